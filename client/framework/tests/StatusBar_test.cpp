/*
 * Tests CStatusBar on a status-bar control (id 261) in a dialog loaded from a small template.
 * Attach creates twelve panel windows with their bitmaps. Layout puts the panels that have a width
 * side by side from the left. The pointer over a panel takes the capture and, when the panel has
 * hover text, opens a read-only field beside it. Panel text wraps at words, and destroying the bar
 * destroys its windows. SetUp registers the status-bar classes before loading the template, and
 * TearDown drops the bar before the dialog.
 */
#include "client/framework/StatusBar.h"

#include "FrameworkTestSupport.h"
#include "TemplateDialog.h"

#include "platform/gui/Colours.h"
#include "platform/gui/Grab.h"
#include "platform/gui/PresentationSpace.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

using namespace gw;
using gw::test::TemplateDialog;

// Dialog 10, 420 by 60, holding one control of class CStatusBar1 with id 261 at (2, 2), 413 by 22.
constexpr char kScript[] = R"(
dialog 10 "Status" 0 0 420 60 font="8.Helvetica"
  control "CStatusBar1" 261 "" 2 2 413 22 group
end
)";

class StatusBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gw::test::UseFrameworkResources();
    RegisterStatusBarClasses();
    dialog = std::make_unique<TemplateDialog>(kScript, 10);
    barWindow = dialog->Control(261);
    ASSERT_NE(barWindow, nullptr);
  }
  void TearDown() override {
    bar.reset();
    dialog.reset();
  }

  void Attach() {
    bar = std::make_unique<CStatusBar>();
    ASSERT_EQ(bar->Attach(barWindow), 1);
  }
  // The panel window's x position, measured inside the bar.
  int X(int panel) const { return QueryWindowPos(bar->PanelAt(panel)->GetWindow()).x; }
  QWidget* HoverField() const { return WindowFromId(barWindow, kHoverFieldId); }

  std::unique_ptr<TemplateDialog> dialog;
  QWidget* barWindow = nullptr;
  std::unique_ptr<CStatusBar> bar;
};

// QRect's right() and bottom() are inclusive, so the loops cover every pixel of the area.
bool OnlyColour(const QImage& image, const QRect& area, QColor colour) {
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (image.pixelColor(x, y) != colour) return false;
    }
  }
  return true;
}

TEST_F(StatusBarTest, AttachCreatesTwelveHiddenPanelsWithTheirBitmaps) {
  Attach();
  // Slot 0 of the bar window points at the CStatusBar, and slot 0 of each panel window points at
  // its CStatusPanel.
  EXPECT_EQ(QueryWindowPtr(barWindow, 0), bar.get());
  // Indexed by panel number; panels count from 1, so entry 0 is unused.
  const int bitmaps[] = {0, 5002, 5001, 5000, 5003, 5004, 5005, 5006, 5007, 5008, 5009, 5010, 5011};
  for (int n = 1; n <= kStatusPanelCount; ++n) {
    SCOPED_TRACE(n);
    const CStatusPanel* panel = bar->PanelAt(n);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetWindow(), WindowFromId(barWindow, n));
    EXPECT_EQ(QueryWindowPtr(panel->GetWindow(), 0), panel);
    EXPECT_EQ(panel->GetWidth(), 0.0f);
    const WindowPos pos = QueryWindowPos(panel->GetWindow());
    EXPECT_EQ(pos.cx, 0);
    EXPECT_EQ(pos.cy, QueryWindowRect(barWindow).Height());
    // Panel 12's bitmap is 32 by 32; every other panel's is 37 by 32.
    EXPECT_EQ(panel->GetBitmap().size(), n == 12 ? QSize(32, 32) : QSize(37, 32));
    EXPECT_EQ(panel->GetBitmap().toImage(), ProgramResources().Bitmap(bitmaps[n]).toImage());
  }
  EXPECT_EQ(bar->PanelAt(0), nullptr);
  EXPECT_EQ(bar->PanelAt(13), nullptr);

  // Nothing but the bar's background shows until panels get a width.
  const QImage picture = GrabWindow(barWindow);
  // All panels are still 0 wide, so the grab shows only the dialog background.
  EXPECT_TRUE(OnlyColour(picture, picture.rect(), ColourFromIndex(SYSCLR_DIALOGBACKGROUND)));

  // A second attach would orphan the panels the windows point at: refused.
  CStatusPanel* first = bar->PanelAt(1);
  EXPECT_EQ(bar->Attach(barWindow), 0);
  EXPECT_EQ(bar->PanelAt(1), first);
}

TEST_F(StatusBarTest, VisiblePanelsStandSideBySideAndHidingOneShiftsTheRest) {
  Attach();
  bar->PanelAt(1)->SetWidth(41.0f);
  bar->PanelAt(3)->SetWidth(41.0f);
  bar->PanelAt(5)->SetWidth(41.0f);
  bar->PanelAt(12)->SetWidth(120.0f);
  // A width takes effect only at the next layout.
  EXPECT_EQ(X(3), 0);
  // Panels of width 0 are skipped and the rest are placed one after another: 1 at 0, 3 at 41, 5 at
  // 82 and 12 at 123.
  ASSERT_EQ(bar->Layout(), 1);
  EXPECT_EQ(X(1), 0);
  EXPECT_EQ(X(3), 41);
  EXPECT_EQ(X(5), 82);
  EXPECT_EQ(X(12), 123);
  EXPECT_EQ(QueryWindowPos(bar->PanelAt(12)->GetWindow()).cx, 120);

  bar->PanelAt(3)->SetWidth(0.0f);
  bar->Layout();
  EXPECT_EQ(X(1), 0);
  EXPECT_EQ(X(5), 41);
  EXPECT_EQ(X(12), 82);

  // The window's width is the given width truncated toward zero.
  bar->PanelAt(1)->SetWidth(40.9f);
  bar->Layout();
  EXPECT_EQ(bar->PanelAt(1)->GetWidth(), 40.9f);
  // The panel keeps 40.9, but its window is 40 wide, so panel 5 moves to 40 and panel 12 to 40 +
  // 41 = 81.
  EXPECT_EQ(QueryWindowPos(bar->PanelAt(1)->GetWindow()).cx, 40);
  EXPECT_EQ(X(5), 40);
  EXPECT_EQ(X(12), 81);
}

TEST_F(StatusBarTest, HoverFieldsFollowThePointer) {
  Attach();
  for (int n = 1; n <= 3; ++n) bar->PanelAt(n)->SetWidth(41.0f);
  bar->PanelAt(1)->SetHoverText("Server communication lost");
  bar->PanelAt(2)->SetHoverText("Logged in");
  bar->Layout();
  dialog->Show();

  // MovePointer's origin is bottom-left; x 10 lies in panel 1, which spans 0..41.
  dialog->MovePointer(barWindow, {10, 20});
  EXPECT_EQ(bar->GetHoverPanel(), 1);
  QWidget* field = HoverField();
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(QueryWindowText(field), "Server communication lost");
  EXPECT_TRUE(qobject_cast<QLineEdit*>(field)->isReadOnly());
  EXPECT_EQ(QueryCapture(), barWindow);
  // The field lies beside the panel, at the height of its point (1, 1), wide enough for the
  // text in the panels' font, which the panel's own text uses too.
  const WindowPos fieldPos = QueryWindowPos(field);
  // x 41 is panel 1's right edge, so the field starts just beside it.
  EXPECT_EQ(fieldPos.x, 41);
  EXPECT_EQ(fieldPos.y, 1);
  const auto panelPs = GetPS(bar->PanelAt(1)->GetWindow());
  EXPECT_GE(fieldPos.cx, panelPs->TextWidth("Server communication lost") + 2);
  EXPECT_EQ(field->font().pointSizeF(), bar->PanelAt(1)->GetWindow()->font().pointSizeF());
  // The field lies above the panels, so a point inside it finds the field and not panel 1.
  EXPECT_EQ(ChildFromPoint(barWindow, {fieldPos.x + 2, fieldPos.y + 2}), field);
  gw::test::SavePicture(GrabWindow(barWindow), "statusbar-hover");

  // Moving on the same panel, or onto the field itself, keeps the field.
  dialog->MovePointer(barWindow, {30, QueryWindowRect(barWindow).Height() - 2});
  EXPECT_EQ(HoverField(), field);
  dialog->MovePointer(barWindow, {fieldPos.x + fieldPos.cx - 2, fieldPos.y + 2});
  EXPECT_EQ(HoverField(), field);
  EXPECT_EQ(bar->GetHoverPanel(), 1);

  // Onto the next panel: the first move lets go of panel 1, the next one reaches panel 2.
  const int top = QueryWindowRect(barWindow).Height() - 2;
  // x 50 is in panel 2 (41..82), but the first move only closes the field and releases the
  // capture.
  dialog->MovePointer(barWindow, {50, top});
  EXPECT_FALSE(IsWindow(field));
  EXPECT_EQ(bar->GetHoverPanel(), 0);
  EXPECT_EQ(QueryCapture(), nullptr);
  dialog->MovePointer(barWindow, {51, top});
  EXPECT_EQ(bar->GetHoverPanel(), 2);
  ASSERT_NE(HoverField(), nullptr);
  EXPECT_EQ(QueryWindowText(HoverField()), "Logged in");
  // The field for panel 2 starts at its right edge, 82.
  EXPECT_EQ(QueryWindowPos(HoverField()).x, 82);

  // A panel without a hover text becomes the hover panel and takes the capture, but shows nothing.
  dialog->MovePointer(barWindow, {100, top});
  dialog->MovePointer(barWindow, {101, top});
  EXPECT_EQ(bar->GetHoverPanel(), 3);
  EXPECT_EQ(HoverField(), nullptr);
  EXPECT_EQ(QueryCapture(), barWindow);

  // Leaving the panels for the bar's own background, and then the bar altogether.
  dialog->MovePointer(barWindow, {200, top});
  EXPECT_EQ(bar->GetHoverPanel(), 0);
  EXPECT_EQ(QueryCapture(), nullptr);
  dialog->MovePointer(barWindow, {10, 20});
  ASSERT_NE(HoverField(), nullptr);
  // A y above the bar's height is outside the bar altogether.
  dialog->MovePointer(barWindow, {10, QueryWindowRect(barWindow).Height() + 10});
  EXPECT_EQ(HoverField(), nullptr);
  EXPECT_EQ(bar->GetHoverPanel(), 0);
  EXPECT_EQ(QueryCapture(), nullptr);
}

TEST_F(StatusBarTest, PanelTextWrapsAtWordsAndAWordTooWideDrawsNothing) {
  Attach();
  CStatusPanel* panel = bar->PanelAt(12);
  panel->SetWidth(120.0f);
  panel->SetText("ALPHA shutdown in: 00:04:30");
  bar->Layout();
  const QColor background = ColourFromIndex(SYSCLR_DIALOGBACKGROUND);
  const int lineHeight = GetPS(panel->GetWindow())->QueryFontMetrics().maxBaselineExt;
  ASSERT_GT(lineHeight, 0);

  // Which text lines carry ink: line k (from 1) stands k line heights below the top edge.
  auto inkedLines = [&](const QImage& image) {
    std::vector<int> lines;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = kPanelTextIndent; x < image.width(); ++x) {
        if (image.pixelColor(x, y) != background) {
          const int line = y / lineHeight;
          if (lines.empty() || lines.back() != line) lines.push_back(line);
          break;
        }
      }
    }
    return lines;
  };
  const QImage wrapped = GrabWindow(panel->GetWindow());
  gw::test::SavePicture(wrapped, "statusbar-panel-text");
  const std::vector<int> lines = inkedLines(wrapped);
  ASSERT_GE(lines.size(), 2u) << "the text should wrap onto a second line";
  EXPECT_EQ(lines.front(), 1) << "the first line stands one line below the top edge";
  EXPECT_EQ(lines[1], 2);

  // A word wider than the panel leaves no lines to draw.
  panel->SetText("Averyveryverylongwordthatcannotfitanywhere");
  bar->Layout();
  EXPECT_TRUE(inkedLines(GrabWindow(panel->GetWindow())).empty());
}

TEST_F(StatusBarTest, DestroyingTheBarDestroysItsWindows) {
  Attach();
  QWidget* panelWindow = bar->PanelAt(4)->GetWindow();
  // Destroying the bar also destroys the panel windows; TearDown's reset then has nothing left to
  // do.
  bar.reset();
  EXPECT_FALSE(IsWindow(barWindow));
  EXPECT_FALSE(IsWindow(panelWindow));
}

}  // namespace
