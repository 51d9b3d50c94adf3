/*
 * Exercises the window utilities on live Qt windows while a SinkRecorder intercepts every message
 * box, so text, caption, owner, style flags and answers are checked without a box appearing. The
 * fixture loads the server's resources once per suite and builds dialogs and frames on demand.
 * After each test it destroys them and resets the process-wide copy to the server's. Menu and
 * frame tests read menu ids and frame controls back after each call.
 */
#include "winutil/shcommon.h"

#include "platform/gui/Dialog.h"
#include "platform/gui/Frame.h"
#include "platform/gui/Menu.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "platform/gui/Window.h"

#include "QtTestApp.h"

#include <QApplication>
#include <QWidget>

#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Records every message box and answers with `answer`.
class SinkRecorder {
 public:
  // Installs itself as the message-box sink for its lifetime; each request is appended to boxes
  // and answered with m_answer. Copying is deleted because the lambda captures this.
  explicit SinkRecorder(int answer) : m_answer(answer) {
    m_previous = gw::SetMessageBoxSink([this](const gw::MessageBoxRequest& r) {
      boxes.push_back(r);
      return m_answer;
    });
  }
  // Puts back whichever sink was there before, so recorders nest in reverse order of construction.
  ~SinkRecorder() { gw::SetMessageBoxSink(m_previous); }
  SinkRecorder(const SinkRecorder&) = delete;
  SinkRecorder& operator=(const SinkRecorder&) = delete;

  std::vector<gw::MessageBoxRequest> boxes;

 private:
  int m_answer;
  gw::MessageBoxSink m_previous;
};

class WinUtilTest : public ::testing::Test {
 protected:
  // Resources load once for the whole suite from the server's program, and the string ids used
  // below come from that table.
  static void SetUpTestSuite() {
    gw::test::EnsureQtApplication();
    std::string error;
    ASSERT_TRUE(gw::LoadProgramResources("gwserver", &error)) << error;
    // A client class that does only default processing, used by Frame and by the plain windows in
    // the centring tests.
    gw::RegisterWindowClass("WC_TESTCLIENT", [](QWidget* w, gw::Msg msg, gw::MParam mp1, gw::MParam mp2) {
      return gw::DefWindowProc(w, msg, mp1, mp2);
    });
  }
  // g_copy is process-wide, so each test restores the server's copy; without this a test that
  // selects the installer would change captions and menus in later tests. Windows are destroyed
  // here even when an assertion ended the test early.
  void TearDown() override {
    SelectUtilityCopy(UtilityCopy::Server);
    for (QWidget* w : m_windows) gw::DestroyWindow(w);
  }
  QWidget* AboutDialog() {
    // Dialog template 102 from the loaded resources, unowned; the menu tests rely on it having
    // more than two system-menu items.
    QWidget* d = gw::LoadDialog(nullptr, nullptr, gw::DefDialogProc, 102);
    if (d) m_windows.push_back(d);
    return d;
  }
  QWidget* Frame() {
    QWidget* client = nullptr;
    QWidget* f = gw::CreateStdWindow(gw::FCF_TITLEBAR | gw::FCF_SYSMENU | gw::FCF_MENU | gw::FCF_SIZEBORDER |
                                         gw::FCF_MINMAX | gw::FCF_ICON | gw::FCF_ACCELTABLE,
                                     "WC_TESTCLIENT", "Gridwarden Server", 100, &client);
    if (f) m_windows.push_back(f);
    return f;
  }
  std::vector<QWidget*> m_windows;
};

// Reads ids in menu order, so a vector comparison also checks their order.
std::vector<int> SystemMenuIds(QWidget* window) {
  std::vector<int> ids;
  QMenu* menu = gw::QuerySystemMenu(window);
  for (int i = 0; i < gw::MenuItemCount(menu); ++i) ids.push_back(gw::MenuItemIdAt(menu, i));
  return ids;
}

TEST_F(WinUtilTest, TheServersStringThousandIsASystemModalErrorBox) {
  SinkRecorder sink(gw::MBID_OK);
  // String 1000 exists in the server's table, so it replaces the null text; the answer 1 is the
  // recorder's MBID_OK passed straight through.
  EXPECT_EQ(DisplayMessages(1000, nullptr, 48), 1);
  ASSERT_EQ(sink.boxes.size(), 1u);
  const gw::MessageBoxRequest& box = sink.boxes[0];
  EXPECT_EQ(box.text,
            "Another copy of the Gridwarden Server is already running on this machine.\n\n"
            "You can only run one copy of the Gridwarden Server at a time.");
  EXPECT_EQ(box.caption, "Gridwarden Server");
  EXPECT_EQ(box.windowId, 999);
  EXPECT_EQ(box.owner, nullptr);
  // The low nibble holds the button set and the next one the icon, so each is compared whole.
  EXPECT_EQ(box.style & 0x000F, gw::MB_OK);
  EXPECT_EQ(box.style & 0x00F0, gw::MB_ERROR);
  EXPECT_TRUE(box.style & gw::MB_SYSTEMMODAL);
  EXPECT_TRUE(box.style & gw::MB_MOVEABLE);
}

TEST_F(WinUtilTest, StyleCodesSelectButtonsIconAndModality) {
  struct Case {
    int code;
    unsigned buttons;
    unsigned icon;
    bool systemModal;
    int answer;
  };
  // Style 80 appears twice so that both a Yes and a No from the sink are shown to come back
  // unchanged.
  for (const Case c : {Case{48, gw::MB_OK, gw::MB_ERROR, true, gw::MBID_OK},
                       Case{64, gw::MB_OK, gw::MB_INFORMATION, false, gw::MBID_OK},
                       Case{80, gw::MB_YESNO, gw::MB_QUERY, false, gw::MBID_NO},
                       Case{80, gw::MB_YESNO, gw::MB_QUERY, false, gw::MBID_YES},
                       Case{96, gw::MB_OK, gw::MB_WARNING, false, gw::MBID_OK}}) {
    SinkRecorder sink(c.answer);
    EXPECT_EQ(DisplayMessages(0, "Save Window Position?", c.code), c.answer) << c.code;
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(sink.boxes[0].text, "Save Window Position?");
    EXPECT_EQ(sink.boxes[0].style & 0x000F, c.buttons) << c.code;
    EXPECT_EQ(sink.boxes[0].style & 0x00F0, c.icon) << c.code;
    EXPECT_EQ((sink.boxes[0].style & gw::MB_SYSTEMMODAL) != 0, c.systemModal) << c.code;
    EXPECT_TRUE(sink.boxes[0].style & gw::MB_MOVEABLE);
  }
}

TEST_F(WinUtilTest, AnUnknownStyleCodeShowsNothing) {
  SinkRecorder sink(gw::MBID_OK);
  // Codes next to valid ones (47, 49, 65) and 0 check that only exact matches show a box; none of
  // them reaches the sink.
  for (int code : {0, 16, 47, 49, 65, 112}) {
    EXPECT_EQ(DisplayMessages(0, "text", code), 0xFFFF) << code;
  }
  EXPECT_TRUE(sink.boxes.empty());
}

TEST_F(WinUtilTest, AMissingStringShowsTheGivenTextOrNamesTheMissingMessage) {
  SinkRecorder sink(gw::MBID_OK);
  // 4711 has no entry, so the given text stays; with no text, the shown message must name the id.
  DisplayMessages(4711, "fallback", 64);
  DisplayMessages(4711, nullptr, 64);
  ASSERT_EQ(sink.boxes.size(), 2u);
  EXPECT_EQ(sink.boxes[0].text, "fallback");
  EXPECT_NE(sink.boxes[1].text.find("4711"), std::string::npos);
  // A string that exists wins over the given text.
  DisplayMessages(900, "ignored", 64);
  EXPECT_EQ(sink.boxes[2].text, "Version 10.1 - Internal Revision Date Dec 30, 1998");
}

TEST_F(WinUtilTest, EachProgramsCopyHasItsOwnCaptionAndTheInstallersItsOwner) {
  QWidget* owner = AboutDialog();
  ASSERT_NE(owner, nullptr);
  SinkRecorder sink(gw::MBID_OK);
  SelectUtilityCopy(UtilityCopy::Installer);
  // The owner form passes a live dialog through as the box owner; switching to the viewer then
  // changes the next box's caption, and that box is unowned.
  DisplayMessages(owner, 0, "Installing", 64);
  SelectUtilityCopy(UtilityCopy::Viewer);
  DisplayMessages(0, "Reading", 64);
  ASSERT_EQ(sink.boxes.size(), 2u);
  EXPECT_EQ(sink.boxes[0].caption, "Gridwarden Installation");
  EXPECT_EQ(sink.boxes[0].owner, owner);
  EXPECT_EQ(sink.boxes[1].caption, "Velmora Gridwarden Readme");
  EXPECT_EQ(sink.boxes[1].owner, nullptr);
}

TEST_F(WinUtilTest, CenterDialogMovesWithoutResizing) {
  QWidget* dialog = AboutDialog();
  ASSERT_NE(dialog, nullptr);
  const gw::WindowPos before = gw::QueryWindowPos(dialog);
  ASSERT_TRUE(CenterDialog(dialog));
  const gw::WindowPos after = gw::QueryWindowPos(dialog);
  EXPECT_EQ(after.cx, before.cx);
  EXPECT_EQ(after.cy, before.cy);
  EXPECT_EQ(after.x, (gw::ScreenWidth() - before.cx) / 2);
  EXPECT_EQ(after.y, (gw::ScreenHeight() - before.cy) / 2);
  EXPECT_FALSE(CenterDialog(nullptr));
}

TEST_F(WinUtilTest, CenterDialogOnCentresOnTheOwnersWindowAndKeepsToTheScreen) {
  // Top-level windows at the origin with the given size, recorded for TearDown.
  const auto window = [this](int cx, int cy) {
    QWidget* w = gw::CreateWindow(nullptr, nullptr, "WC_TESTCLIENT", 1, "", {0, 0, cx, cy});
    if (w) m_windows.push_back(w);
    return w;
  };
  QWidget* owner = window(300, 200);
  QWidget* dialog = window(100, 50);
  ASSERT_NE(owner, nullptr);
  ASSERT_NE(dialog, nullptr);
  owner->show();
  const int width = gw::ScreenWidth(), height = gw::ScreenHeight();
  // Worked cases: at {20, 30} the dialog lands at x 20 + 100 and y 30 + 75. At {-250, -180} the
  // raw x is -150 and both coordinates clamp to 0. At W - 60 the raw x is W + 40 and clamps to W -
  // 100, and y likewise clamps to H - 50.
  const struct {
    const char* where;
    gw::Point at;
    gw::Point expected;
  } cases[] = {
      {"away from the middle", {20, 30}, {20 + (300 - 100) / 2, 30 + (200 - 50) / 2}},
      {"partly off the screen's left and bottom", {-250, -180}, {0, 0}},
      {"partly off its right and top", {width - 60, height - 40}, {width - 100, height - 50}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    // Only SWP_MOVE is passed, so the owner keeps its 300 x 200 size, which the expected values
    // assume.
    ASSERT_TRUE(gw::SetWindowPos(owner, {c.at.x, c.at.y, 0, 0}, gw::SWP_MOVE));
    ASSERT_TRUE(CenterDialogOn(dialog, owner));
    const gw::WindowPos pos = gw::QueryWindowPos(dialog);
    EXPECT_EQ(pos.x, c.expected.x);
    EXPECT_EQ(pos.y, c.expected.y);
    EXPECT_EQ(pos.cx, 100);
    EXPECT_EQ(pos.cy, 50);
  }
  // A hidden owner or none: the middle of the screen.
  owner->hide();
  for (QWidget* none : {owner, static_cast<QWidget*>(nullptr)}) {
    ASSERT_TRUE(CenterDialogOn(dialog, none));
    EXPECT_EQ(gw::QueryWindowPos(dialog).x, (width - 100) / 2);
    EXPECT_EQ(gw::QueryWindowPos(dialog).y, (height - 50) / 2);
  }
  EXPECT_FALSE(CenterDialogOn(nullptr, owner));
}

TEST_F(WinUtilTest, CenteringUsesIntegerDivisionForOddSizes) {
  // Odd sizes make (W - 201) / 2 and (H - 101) / 2 drop a half; the expected values use the same
  // integer division.
  QWidget* window = gw::CreateWindow(nullptr, nullptr, "WC_TESTCLIENT", 1, "", {0, 0, 201, 101});
  ASSERT_NE(window, nullptr);
  m_windows.push_back(window);
  ASSERT_TRUE(CenterDialog(window));
  const gw::WindowPos pos = gw::QueryWindowPos(window);
  EXPECT_EQ(pos.x, (gw::ScreenWidth() - 201) / 2);
  EXPECT_EQ(pos.y, (gw::ScreenHeight() - 101) / 2);
}

TEST_F(WinUtilTest, SetTheSysMenuLeavesMoveAndCloseInTheirOrder) {
  QWidget* dialog = AboutDialog();
  ASSERT_NE(dialog, nullptr);
  const std::vector<int> before = SystemMenuIds(dialog);
  ASSERT_GT(before.size(), 2u);  // a standard system menu holds more
  // The server's copy keeps Close, and a null text leaves Close with its old text.
  SetTheSysMenu(dialog, nullptr);
  EXPECT_EQ(SystemMenuIds(dialog), (std::vector<int>{gw::SC_MOVE, gw::SC_CLOSE}));
  EXPECT_EQ(gw::QueryMenuItemText(gw::QuerySystemMenu(dialog), gw::SC_CLOSE), "~Close\tAlt+F4");
  // A second call changes nothing; the setup program's form sets no text.
  SetTheSysMenu(dialog);
  EXPECT_EQ(SystemMenuIds(dialog), (std::vector<int>{gw::SC_MOVE, gw::SC_CLOSE}));
  // Close still closes: the dialog's default processing cancels it.
  dialog->show();
  dialog->close();
  QApplication::processEvents();
  EXPECT_FALSE(dialog->isVisible());
}

TEST_F(WinUtilTest, SetTheSysMenuGivesCloseItsNewText) {
  QWidget* dialog = AboutDialog();
  ASSERT_NE(dialog, nullptr);
  SetTheSysMenu(dialog, "~Close Search Facility\tAlt+F4");
  EXPECT_EQ(gw::QueryMenuItemText(gw::QuerySystemMenu(dialog), gw::SC_CLOSE), "~Close Search Facility\tAlt+F4");
}

TEST_F(WinUtilTest, TheInstallersSystemMenuKeepsMoveOnlyAndTheWindowCannotBeClosed) {
  QWidget* dialog = AboutDialog();
  ASSERT_NE(dialog, nullptr);
  SelectUtilityCopy(UtilityCopy::Installer);
  // The text has no effect, because Close is deleted in the installer's copy.
  SetTheSysMenu(dialog, "~Close");
  EXPECT_EQ(SystemMenuIds(dialog), (std::vector<int>{gw::SC_MOVE}));
  EXPECT_FALSE(dialog->windowFlags() & Qt::WindowCloseButtonHint);
  dialog->show();
  dialog->close();  // as the window manager would: refused, the dialog stays
  QApplication::processEvents();
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(gw::IsWindow(dialog));
}

TEST_F(WinUtilTest, TwoCallsOfHideControlsLeaveTheFrameAsBefore) {
  QWidget* frame = Frame();
  ASSERT_NE(frame, nullptr);
  frame->show();
  // Baseline taken after show, so that the second toggle can be compared with it, window flags
  // included.
  const unsigned shown = gw::QueryFrameControls(frame);
  const Qt::WindowFlags flags = frame->windowFlags();
  EXPECT_EQ(shown, gw::FCF_TITLEBAR | gw::FCF_SYSMENU | gw::FCF_MENU | gw::FCF_MINMAX);

  // The first call takes all four controls away: without a title bar the window turns frameless,
  // and the menu bar is hidden while the frame stays visible.
  EXPECT_EQ(HideControls(frame), 1);
  EXPECT_EQ(gw::QueryFrameControls(frame), 0u);
  EXPECT_TRUE(frame->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_FALSE(gw::QueryMenuBar(frame)->isVisible());
  EXPECT_TRUE(frame->isVisible());

  EXPECT_EQ(HideControls(frame), 1);
  EXPECT_EQ(gw::QueryFrameControls(frame), shown);
  EXPECT_EQ(frame->windowFlags(), flags);
  EXPECT_TRUE(gw::QueryMenuBar(frame)->isVisible());
  EXPECT_TRUE(frame->isVisible());
}

TEST_F(WinUtilTest, TheInstallersHideControlsMovesTheMenuAlone) {
  SelectUtilityCopy(UtilityCopy::Installer);
  QWidget* frame = Frame();
  ASSERT_NE(frame, nullptr);
  frame->show();
  EXPECT_EQ(HideControls(frame), 1);
  // Only the menu goes; the title bar, system menu and min/max buttons stay, so the window keeps
  // its frame.
  EXPECT_EQ(gw::QueryFrameControls(frame), gw::FCF_TITLEBAR | gw::FCF_SYSMENU | gw::FCF_MINMAX);
  EXPECT_FALSE(frame->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_FALSE(gw::QueryMenuBar(frame)->isVisible());
  EXPECT_EQ(HideControls(frame), 1);
  EXPECT_TRUE(gw::QueryMenuBar(frame)->isVisible());
}

TEST_F(WinUtilTest, HideControlsKeepsEachFramesOwnState) {
  QWidget* first = Frame();
  QWidget* second = Frame();
  ASSERT_TRUE(first && second);
  HideControls(first);
  // The second frame's first call hides its own controls; it is never handed the first's.
  EXPECT_EQ(HideControls(second), 1);
  EXPECT_EQ(gw::QueryFrameControls(second), 0u);
  EXPECT_EQ(gw::QueryFrameControls(first), 0u);
  // Toggling first back must leave second, which is still hidden, untouched.
  HideControls(first);
  EXPECT_NE(gw::QueryFrameControls(first), 0u);
  EXPECT_EQ(gw::QueryFrameControls(second), 0u);
  // A null pointer is no window, so the result is 0 and no state changes.
  EXPECT_EQ(HideControls(nullptr), 0);
}

}  // namespace
