/*
 * Tests controls made by class name inside a host window whose messages go to a Recorder, the way
 * a program's main window makes its own controls. The "ControlsHost" class is registered once per
 * suite. Each test then gets a fresh, shown host that was given &recorder at creation, and
 * TearDown destroys it. Each test makes controls through Make with a class name, id, text,
 * rectangle and style string. It then checks the Qt widget behind the control, the wrapper
 * queries, and the notifications the recorder counted.
 */
#include "GuiTestSupport.h"

#include "platform/gui/Colours.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Resources.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

#include <list>

#include <gtest/gtest.h>

namespace gw {
namespace {

using test::Recorder;

// Controls made by code inside a window of a recording class, as a program's main window does.
class ControlsTest : public ::testing::Test {
 protected:
  // Runs once before any test, so the class exists before the first CreateWindow in SetUp names
  // it.
  static void SetUpTestSuite() {
    test::UseTestResources();
    RegisterWindowClass("ControlsHost", test::RecordingWindowProc);
  }
  void SetUp() override {
    // The recorder goes in as creation data; later tests read the notifications of the host's
    // controls from it.
    host = CreateWindow(nullptr, nullptr, "ControlsHost", 1, "Host", {0, 0, 400, 300}, "", &recorder);
    ASSERT_NE(host, nullptr);
    host->show();
  }
  void TearDown() override { DestroyWindow(host); }
  // The host is both parent and owner, so each control's notifications land in the same recorder.
  QWidget* Make(const char* cls, int id, const char* text, const WindowPos& pos, const char* styles = "") {
    return CreateWindow(host, host, cls, id, text, pos, styles);
  }
  // A fixture member, so it lives until after TearDown has destroyed the host that reports to it.
  Recorder recorder;
  QWidget* host = nullptr;
};

TEST_F(ControlsTest, AReadOnlyMultiLineEditTakesTextFontAndColours) {
  QWidget* log = Make("mle", 101, "", {0, 25, 400, 220}, "readonly hscroll vscroll border");
  ASSERT_NE(log, nullptr);
  auto* mle = qobject_cast<QPlainTextEdit*>(log);
  ASSERT_NE(mle, nullptr);
  EXPECT_TRUE(mle->isReadOnly());
  EXPECT_EQ(mle->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_TRUE(SetWindowFont(log, "8.Courier"));
  EXPECT_EQ(QueryWindowFont(log), "8.Courier");  // the face asked for, not the one drawn
  EXPECT_EQ(log->font().pointSize(), 8);
  EXPECT_FALSE(SetWindowFont(log, "Courier"));  // no size: refused, font kept
  EXPECT_EQ(log->font().pointSize(), 8);
  EXPECT_TRUE(SetWindowColour(log, ColourRole::Background, ColourFromIndex(SYSCLR_WINDOW)));
  // The background role of a multi-line edit lands in the palette's Base colour, not Window.
  EXPECT_EQ(log->palette().color(QPalette::Base), ColourFromIndex(SYSCLR_WINDOW));

  SetWindowText(log, "first");
  SetWindowText(log, QueryWindowText(log) + "\nsecond");
  EXPECT_EQ(QueryWindowText(log), "first\nsecond");
  // Each of the two SetWindowText calls counts as one MLN_CHANGE, even though the second keeps the
  // first text.
  EXPECT_EQ(recorder.Notifications(101, MLN_CHANGE), 2);
  // The rectangle reads back as given; the font change did not move or resize the control.
  EXPECT_EQ(QueryWindowPos(log), (WindowPos{0, 25, 400, 220}));
}

TEST_F(ControlsTest, AnIconButtonTakesANewImageAndStillSendsItsCommand) {
  // With the "icon" style, text "#600" shows no caption, yet QueryWindowText still returns it.
  QWidget* status = Make("pushbutton", 500, "#600", {350, 250, 50, 50}, "icon");
  ASSERT_NE(status, nullptr);
  auto* button = qobject_cast<QPushButton*>(status);
  EXPECT_TRUE(button->text().isEmpty());
  EXPECT_EQ(QueryWindowText(status), "#600");
  QPixmap red(16, 16);
  red.fill(Qt::red);
  ASSERT_TRUE(SetControlImage(status, red));
  EXPECT_FALSE(button->icon().isNull());
  button->click();
  const test::Received* command = recorder.Last(WM_COMMAND);
  ASSERT_NE(command, nullptr);
  // The low short of mp1 carries the button's id, 500.
  EXPECT_EQ(Short1FromMp(command->mp1), 500);

  QWidget* text = Make("static", 103, "Server Version 10.1", {0, 0, 400, 20});
  ASSERT_NE(text, nullptr);
  // A static ignores the mouse, so clicks on it fall through to whatever lies beneath.
  EXPECT_TRUE(text->testAttribute(Qt::WA_TransparentForMouseEvents));
  SetWindowText(text, "Communications Lost");
  EXPECT_EQ(qobject_cast<QLabel*>(text)->text(), "Communications Lost");
}

TEST_F(ControlsTest, APictureStaticKeepsShowingThePictureItsTextNames) {
  QWidget* picture = Make("bitmap", 104, "#150", {0, 0, 20, 20});
  ASSERT_NE(picture, nullptr);
  auto* label = qobject_cast<QLabel*>(picture);
  ASSERT_NE(label, nullptr);
  const QImage lamp = ProgramResources().BitmapImage(150);
  ASSERT_FALSE(lamp.isNull());
  // The text "#150" makes the static load bitmap 150 from the program resources.
  EXPECT_EQ(label->pixmap().toImage(), lamp);
  EXPECT_EQ(QueryWindowText(picture), "#150");
  // Setting its text again (as translating a dialog does) leaves the picture, not a text.
  SetWindowText(picture, QueryWindowText(picture));
  // Setting the same "#150" again reloads the picture instead of showing the characters.
  EXPECT_TRUE(label->text().isEmpty());
  EXPECT_EQ(label->pixmap().toImage(), lamp);
  EXPECT_EQ(QueryWindowText(picture), "#150");
  // A text that names no picture leaves the static empty.
  SetWindowText(picture, "Critical");
  EXPECT_TRUE(label->text().isEmpty());
  // "Critical" names no bitmap, so both the label's text and its pixmap end up empty.
  EXPECT_TRUE(label->pixmap().isNull());
}

TEST_F(ControlsTest, SlidersAndProgressBarsReportAndKeepTheirRanges) {
  QWidget* slider = Make("slider", 201, "", {10, 10, 200, 20}, "horizontal min=0 max=10");
  QWidget* bar = Make("progressbar", 202, "", {10, 40, 200, 20}, "max=100");
  ASSERT_TRUE(slider && bar);
  ASSERT_TRUE(SetSliderPosition(slider, 7));
  EXPECT_EQ(QuerySliderPosition(slider), 7);
  // Moving the slider from code still raises one SLN_CHANGE.
  EXPECT_EQ(recorder.Notifications(201, SLN_CHANGE), 1);
  ASSERT_TRUE(SetSliderRange(bar, 0, 12));
  EXPECT_TRUE(SetSliderPosition(bar, 99));  // a progress bar stops at its end
  EXPECT_EQ(QuerySliderPosition(bar), 12);
  // A range whose low end (5) is above its high end (1) is refused.
  EXPECT_FALSE(SetSliderRange(bar, 5, 1));
  // The host is no slider, so the query gives an empty optional instead of a number.
  EXPECT_FALSE(QuerySliderPosition(host).has_value());
}

TEST_F(ControlsTest, ListsKeepSortedInsertsHandlesAndSearches) {
  QWidget* list = Make("listbox", 300, "", {10, 10, 150, 100});
  ASSERT_NE(list, nullptr);
  // The four names go in out of order; each LIT_SORTASCENDING insert puts its item in place,
  // giving the order checked below.
  for (const char* name : {"delta", "Alpha", "charlie", "bravo"}) ListInsertItem(list, LIT_SORTASCENDING, name);
  std::vector<std::string> items;
  for (int i = 0; i < ListItemCount(list); ++i) items.push_back(ListItemText(list, i));
  EXPECT_EQ(items, (std::vector<std::string>{"Alpha", "bravo", "charlie", "delta"}));
  // With the third argument false, "CHARLIE" matches "charlie" at index 2; with true, the case
  // must match, so nothing is found.
  EXPECT_EQ(ListSearch(list, "CHARLIE", false), 2);
  EXPECT_EQ(ListSearch(list, "CHARLIE", true), LIT_NONE);
  // The fourth argument allows a prefix match: "br" finds "bravo" at 1.
  EXPECT_EQ(ListSearch(list, "br", false, true), 1);
  // The handle is a per-item number, set on index 3 ("delta") and read back unchanged.
  ASSERT_TRUE(ListSetItemHandle(list, 3, 4711));
  EXPECT_EQ(ListItemHandle(list, 3), 4711);
  EXPECT_EQ(ListSelection(list), LIT_NONE);
  ListSelectItem(list, 3);
  EXPECT_EQ(ListSelection(list), 3);
  EXPECT_EQ(ListSelection(list, 3), LIT_NONE);
  ASSERT_TRUE(ListDeleteItem(list, 0));
  // Deleting index 0 shifts the rest up, so "bravo" moves from 1 to 0.
  EXPECT_EQ(ListItemText(list, 0), "bravo");
  EXPECT_FALSE(ListDeleteItem(list, 10));
  EXPECT_TRUE(ListDeleteAll(list));
  EXPECT_EQ(ListItemCount(list), 0);
}

TEST_F(ControlsTest, ComboBoxesKeepTheirEntryText) {
  QWidget* editable = Make("combobox", 400, "start", {10, 10, 150, 80}, "dropdown");
  QWidget* choose = Make("combobox", 401, "", {10, 100, 150, 80}, "dropdownlist");
  ASSERT_TRUE(editable && choose);
  EXPECT_EQ(QueryWindowText(editable), "start");
  ListInsertItem(editable, LIT_END, "one");
  ListInsertItem(editable, LIT_END, "two");
  EXPECT_EQ(QueryWindowText(editable), "start");  // filling the list leaves the entry alone
  EXPECT_EQ(ListSelection(editable), LIT_NONE);
  // Clearing the log first makes the count below cover only the next SetWindowText.
  recorder.log.clear();
  SetWindowText(editable, "typed");
  EXPECT_EQ(recorder.Notifications(400, CBN_EFCHANGE), 1);
  EXPECT_TRUE(ListDeleteAll(editable));
  // Emptying the list leaves the entry field's text, "typed", untouched.
  EXPECT_EQ(QueryWindowText(editable), "typed");
  EXPECT_TRUE(SetTextLimit(editable, 4));

  // A choose-only box shows a text of its list, or stands empty with the text given.
  ListInsertItem(choose, LIT_END, "SERVER1");
  SetWindowText(choose, "SERVER1");
  EXPECT_EQ(ListSelection(choose), 0);
  SetWindowText(choose, "ELSEWHERE");
  EXPECT_EQ(ListSelection(choose), LIT_NONE);
  EXPECT_EQ(QueryWindowText(choose), "ELSEWHERE");
  // WindowPos y counts up from the host's bottom: with a height of 300, a y of 100 and a cy of 80,
  // the top edge is at 300 - 180 = 120.
  EXPECT_EQ(choose->y(), host->height() - (100 + 80));  // at the top of its rectangle
}

// A spin button of arrows only shows its arrows at its left, beside the text before it that
// names the value, and no empty field; the arrows step the value where they are drawn.
TEST_F(ControlsTest, AnArrowsOnlySpinButtonShowsItsArrowsAndNoEmptyField) {
  QWidget* spin = Make("spinbutton", 600, "", {10, 10, 60, 24}, "numeric readonly min=1 max=75 arrows");
  ASSERT_NE(spin, nullptr);
  ASSERT_TRUE(SpinSetValue(spin, 5));
  auto* box = qobject_cast<QSpinBox*>(spin);
  ASSERT_NE(box, nullptr);
  auto* field = box->findChild<QLineEdit*>();
  ASSERT_NE(field, nullptr);
  // The spin box's inner line edit exists but is hidden.
  EXPECT_FALSE(field->isVisible());
  const QImage shot = host->grab().toImage();
  const QPoint origin = spin->mapTo(host, QPoint(0, 0));
  const QColor ground = host->palette().color(QPalette::Window);
  // Across columns 36 to 59 at mid-height (y 12), every pixel must match the host's background, so
  // no field is drawn right of the arrows.
  for (int x = 36; x < 60; ++x) {
    EXPECT_EQ(shot.pixelColor(origin + QPoint(x, 12)), ground) << "an empty field at x " << x;
  }
  EXPECT_NE(shot.pixelColor(origin + QPoint(4, 12)), ground);  // the arrows' frame and buttons
  const auto press = [spin](QPoint at) {
    // Press and release go straight to the spin widget with local and global positions, without
    // the window system.
    QMouseEvent down(QEvent::MouseButtonPress, at, spin->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(spin, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, at, spin->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(spin, &up);
  };
  const int before = recorder.Notifications(600, SPBN_UPARROW);
  // (7, 5) is the upper arrow and steps 5 to 6; (7, 19) is the lower one and steps back to 5.
  press({7, 5});
  EXPECT_EQ(SpinQueryValue(spin, false), 6);
  EXPECT_EQ(recorder.Notifications(600, SPBN_UPARROW), before + 1);
  press({7, 19});
  EXPECT_EQ(SpinQueryValue(spin, false), 5);
  // (50, 5) lies right of the arrows, so the value stays at 5.
  press({50, 5});  // right of the arrows: nothing
  EXPECT_EQ(SpinQueryValue(spin, false), 5);
}

TEST_F(ControlsTest, UnreadableFieldsHideWhatIsTyped) {
  QWidget* password = Make("entryfield", 500, "", {10, 10, 100, 20}, "unreadable margin limit=11");
  ASSERT_NE(password, nullptr);
  EXPECT_EQ(qobject_cast<QLineEdit*>(password)->echoMode(), QLineEdit::Password);
  // "limit=11" in the style string becomes the text limit the query reports.
  EXPECT_EQ(QueryTextLimit(password), 11);
  SetWindowText(password, "secret");
  EXPECT_EQ(QueryWindowText(password), "secret");
  EXPECT_TRUE(SetTextSelection(password, 0, 0));
  // A selection from 0 to 0 leaves the cursor at the start of the text.
  EXPECT_EQ(qobject_cast<QLineEdit*>(password)->cursorPosition(), 0);
  // The "wordbreak" style is not accepted for an entry field, so creation fails and gives null.
  EXPECT_EQ(CreateWindow(host, host, "entryfield", 501, "", {0, 0, 1, 1}, "wordbreak"), nullptr);
}

}  // namespace
}  // namespace gw
