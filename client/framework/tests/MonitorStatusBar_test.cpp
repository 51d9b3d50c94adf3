/*
 * Tests for CMonitorStatusBar, which turns the shared client status record into status-bar icons.
 * Each test fills the record through State::Apply, calls Refresh on a bar attached to control 261
 * of a template dialog, and then checks which icons show, with what hover text, width and
 * position. The status record, the current language and the main-status-bar pointer are shared
 * between tests, so the fixture resets them both before and after each test. Shown() is the common
 * check, and several tests also grab the drawn window and compare its pixels against bitmaps and
 * the background colour.
 */
#include "client/framework/MonitorStatusBar.h"

#include "client/framework/ClientState.h"
#include "client/framework/StatusBarLayout.h"
#include "common/TranslateText.h"

#include "FrameworkTestSupport.h"
#include "TemplateDialog.h"
#include "TestSupport.h"

#include "platform/gui/Colours.h"
#include "platform/gui/Grab.h"
#include "platform/gui/PresentationSpace.h"

#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <map>
#include <string>

namespace {

using namespace gw;
using gw::test::TemplateDialog;

// One dialog holding a single control of the class registered in SetUp; the bar attaches to its id
// 261.
constexpr char kScript[] = R"(
dialog 10 "Gridwarden" 0 0 420 60 font="8.Helvetica"
  control "CStatusBar1" 261 "" 2 2 413 22 group
end
)";

// The client state the bar reads, as a test sets it.
struct State {
  // Flags are 0 or 1, as the cases use them. For power, 0 is utility power and 1 is battery.
  // Battery takes a percentage, -1 for a contact-closure "OK" and -2 for "Low".
  int linkDown = 0;
  int newAlarms = 0;
  int loggedIn = 0;
  int upsComm = 0;
  int power = 0;
  int battery = 100;
  std::string shutdown = "NA";
  std::string system = "ALPHA";

  // Every field is written each time, so applying a State replaces the whole record and no case
  // inherits fields from the one before it.
  void Apply() const {
    StatusRecord().bLinkDown = linkDown;
    StatusRecord().bNewAlarms = newAlarms;
    StatusRecord().bLoggedIn = loggedIn;
    StatusRecord().bUpsCommLost = upsComm;
    StatusRecord().bOnBattery = power;
    StatusRecord().nBattery = battery;
    StatusRecord().strShutdownTime = shutdown;
    StatusRecord().strSystemName = system;
  }
};

// The values the application starts with.
void ResetClientState() {
  // Link down, battery -1 and an empty system name: the "application start" case shows that only
  // icon 1 results.
  State initial;
  initial.linkDown = 1;
  initial.battery = -1;
  initial.system.clear();
  initial.Apply();
}

class MonitorStatusBarTest : public ::testing::Test {
 protected:
  // Resources, class registration, the record and the language are set before the dialog is built,
  // and the bar must bind to the control before any test runs.
  void SetUp() override {
    gw::test::UseFrameworkResources();
    RegisterStatusBarClasses();
    ResetClientState();
    SetCurrentLanguage("EN");
    dialog = std::make_unique<TemplateDialog>(kScript, 10);
    bar = std::make_unique<CMonitorStatusBar>();
    ASSERT_EQ(bar->Attach(dialog->Control(261)), 1);
  }
  // The main-bar pointer is cleared before the bar is destroyed, and the state is reset so the
  // next test starts from the same values.
  void TearDown() override {
    SetMainStatusBar(nullptr);
    bar.reset();
    dialog.reset();
    ResetClientState();
    SetCurrentLanguage("EN");
  }

  // Icon -> hover text of the icons shown now; checks on the way that every icon's width,
  // window and place agree with what is shown.
  std::map<int, std::string> Shown() const {
    std::map<int, std::string> shown;
    int x = 0;
    for (int n = 1; n <= SB_NUM_ICONS; ++n) {
      const CStatusPanel* panel = bar->GetPanel(n);
      const WindowPos pos = QueryWindowPos(panel->GetWindow());
      // A hidden icon has zero width, and its window and both texts must be empty too.
      if (panel->GetWidth() == 0.0f) {
        EXPECT_EQ(pos.cx, 0) << "icon " << n;
        EXPECT_EQ(panel->GetHoverText(), "") << "icon " << n;
        EXPECT_EQ(panel->GetText(), "") << "icon " << n;
        continue;
      }
      // Only icon 12 (the shutdown countdown) is 120 wide and shows its hover text as panel text;
      // every other shown icon is 41 wide with no text.
      const int width = n == 12 ? 120 : 41;
      EXPECT_EQ(panel->GetWidth(), static_cast<float>(width)) << "icon " << n;
      EXPECT_EQ(pos.cx, width) << "icon " << n;
      // x advances only over shown icons, so they pack from the left. For example, shown icons 2,
      // 6 and 7 stand at x 0, 41 and 82.
      EXPECT_EQ(pos.x, x) << "icon " << n << " stands right of the icons shown before it";
      EXPECT_EQ(panel->GetText(), n == 12 ? panel->GetHoverText() : "") << "icon " << n;
      x += width;
      shown[n] = panel->GetHoverText();
    }
    return shown;
  }

  std::unique_ptr<TemplateDialog> dialog;
  std::unique_ptr<CMonitorStatusBar> bar;
};

TEST_F(MonitorStatusBarTest, ClientStatesMapToIconsWidthsAndHoverTexts) {
  State up;  // link and UPS up, logged out, utility power, full battery, no shutdown
  // Copies the all-up state and applies one change, so each case names only what differs.
  auto with = [&](auto change) {
    State s = up;
    change(s);
    return s;
  };
  State initial;
  initial.linkDown = 1;
  initial.battery = -1;

  struct Case {
    const char* name;
    State state;
    std::map<int, std::string> shown;
  };
  // The battery thresholds, as the cases pin them: above 75 gives icon 7, 51 to 75 gives 8, 26 to
  // 50 gives 9, and 25 or below gives 10. The default shutdown text "NA" shows no icon 12, while
  // an empty text still does.
  const Case cases[] = {
      {"application start", initial, {{1, "Server communication lost"}}},
      {"link down hides all but the alarms",
       with([](State& s) {
         // The other fields are set as well, to prove a down link hides them all and leaves only
         // icons 1 and 11.
         s.linkDown = 1;
         s.newAlarms = 1;
         s.loggedIn = 1;
         s.battery = 50;
         s.shutdown = "00:04:30";
       }),
       {{1, "Server communication lost"}, {11, "There are new alarms"}}},
      {"logged out", up, {{2, "Logged out"}, {6, "UPS is on utility power"}, {7, "100%"}}},
      {"logged in", with([](State& s) { s.loggedIn = 1; }),
       {{3, "Logged in"}, {6, "UPS is on utility power"}, {7, "100%"}}},
      {"new alarms", with([](State& s) { s.newAlarms = 1; }),
       {{2, "Logged out"}, {6, "UPS is on utility power"}, {7, "100%"}, {11, "There are new alarms"}}},
      {"UPS communication lost hides power, battery and shutdown",
       with([](State& s) {
         // Power, shutdown and alarms are all set, yet only the alarm icon survives beside icon 4.
         s.upsComm = 1;
         s.newAlarms = 1;
         s.power = 1;
         s.shutdown = "00:04:30";
       }),
       {{2, "Logged out"}, {4, "UPS communication lost"}, {11, "There are new alarms"}}},
      {"on battery", with([](State& s) { s.power = 1; }),
       {{2, "Logged out"}, {5, "UPS is on battery"}, {7, "100%"}}},
      {"battery 76", with([](State& s) { s.battery = 76; }),
       {{2, "Logged out"}, {6, "UPS is on utility power"}, {7, "76%"}}},
      {"battery 75", with([](State& s) { s.battery = 75; }),
       {{2, "Logged out"}, {6, "UPS is on utility power"}, {8, "75%"}}},
      {"battery 51", with([](State& s) { s.battery = 51; }),
       {{2, "Logged out"}, {6, "UPS is on utility power"}, {8, "51%"}}},
      {"battery 50", with([](State& s) { s.battery = 50; }),
       {{2, "Logged out"}, {6, "UPS is on utility power"}, {9, "50%"}}},
      {"battery 26", with([](State& s) { s.battery = 26; }),
       {{2, "Logged out"}, {6, "UPS is on utility power"}, {9, "26%"}}},
      {"battery 25", with([](State& s) { s.battery = 25; }),
       {{2, "Logged out"}, {6, "UPS is on utility power"}, {10, "25%"}}},
      {"battery 0", with([](State& s) { s.battery = 0; }),
       {{2, "Logged out"}, {6, "UPS is on utility power"}, {10, "0%"}}},
      {"contact closure, battery OK", with([](State& s) { s.battery = -1; }),
       {{2, "Logged out"}, {6, "UPS is on utility power"}, {7, "Battery OK"}}},
      {"contact closure, battery low", with([](State& s) { s.battery = -2; }),
       {{2, "Logged out"}, {6, "UPS is on utility power"}, {10, "Battery Low"}}},
      {"shutdown pending",
       with([](State& s) {
         s.loggedIn = 1;
         s.power = 1;
         s.battery = 20;
         s.shutdown = "00:04:30";
       }),
       {{3, "Logged in"}, {5, "UPS is on battery"}, {10, "20%"}, {12, "ALPHA shutdown in: 00:04:30"}}},
      {"an empty shutdown time still shows the icon", with([](State& s) { s.shutdown = ""; }),
       {{2, "Logged out"}, {6, "UPS is on utility power"}, {7, "100%"}, {12, "ALPHA shutdown in: "}}},
      {"link lost again", initial, {{1, "Server communication lost"}}},
  };
  // One bar through all the states in turn: each refresh must also clear what the one before showed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.state.Apply();
    // Refresh(0) is the full refresh that reads the record; it returns 1 when the bar has a
    // window.
    ASSERT_EQ(bar->Refresh(0), 1);
    EXPECT_EQ(Shown(), c.shown);
  }
}

// Power source 7 and battery 150 fall outside every known value: icons 5 and 8 keep what the
// earlier refresh showed, while the login icon still updates.
TEST_F(MonitorStatusBarTest, UnknownPowerSourceOrBatteryLevelKeepsThoseIconsAsTheyWere) {
  State s;
  s.power = 1;
  s.battery = 60;
  s.Apply();
  bar->Refresh(0);
  s.power = 7;
  s.battery = 150;
  s.loggedIn = 1;
  s.Apply();
  bar->Refresh(0);
  const std::map<int, std::string> expected = {{3, "Logged in"}, {5, "UPS is on battery"}, {8, "60%"}};
  EXPECT_EQ(Shown(), expected);
}

// A power source or battery level the UPS does not give: its icons go, rather than show the
// last state as if it were still true.
TEST_F(MonitorStatusBarTest, PowerSourceOrBatteryLevelNotAvailableHidesThoseIcons) {
  State s;
  s.power = 1;
  s.battery = 60;
  s.Apply();
  bar->Refresh(0);
  // A battery that is not available drops the battery icon but leaves the power icon standing.
  s.battery = kBatteryNotAvailable;
  s.Apply();
  bar->Refresh(0);
  EXPECT_EQ(Shown(), (std::map<int, std::string>{{2, "Logged out"}, {5, "UPS is on battery"}}));
  s.power = kPowerSourceNotAvailable;
  s.Apply();
  bar->Refresh(0);
  EXPECT_EQ(Shown(), (std::map<int, std::string>{{2, "Logged out"}}));
  // Valid values again bring both icons back, so hiding does not stick.
  s.power = 0;
  s.battery = 30;
  s.Apply();
  bar->Refresh(0);
  EXPECT_EQ(Shown(), (std::map<int, std::string>{{2, "Logged out"}, {6, "UPS is on utility power"}, {9, "30%"}}));
}

// Refresh(1) only lays the bar out. The link-down flag written after the first refresh is ignored,
// so the same icons stay.
TEST_F(MonitorStatusBarTest, LayoutOnlyRefreshLeavesTheIconsAlone) {
  State().Apply();
  bar->Refresh(0);
  const auto before = Shown();
  StatusRecord().bLinkDown = 1;
  EXPECT_EQ(bar->Refresh(1), 1);
  EXPECT_EQ(Shown(), before);
  // But it does lay the bar out.
  bar->GetPanel(1)->SetWidth(41.0f);
  bar->Refresh(1);
  EXPECT_EQ(QueryWindowPos(bar->GetPanel(2)->GetWindow()).x, 41);
}

TEST_F(MonitorStatusBarTest, RefreshNeedsAWindowAndReachesTheMainStatusBar) {
  CMonitorStatusBar unattached;
  // A bar with no window refuses both kinds of refresh.
  EXPECT_EQ(unattached.Refresh(0), 0);
  EXPECT_EQ(unattached.Refresh(1), 0);

  // RefreshStatusBar goes to the main bar, returning 0 while none is set.
  EXPECT_EQ(RefreshStatusBar(0), 0);
  SetMainStatusBar(bar.get());
  EXPECT_EQ(RefreshStatusBar(0), 1);
  // SetUp left the link down, so the main bar shows only icon 1 until the flag is cleared.
  EXPECT_EQ(Shown(), (std::map<int, std::string>{{1, "Server communication lost"}}));
  StatusRecord().bLinkDown = 0;
  EXPECT_EQ(RefreshStatusBar(0), 1);
  EXPECT_EQ(Shown().count(1), 0u);

  // A bar that goes stops being the main one.
  bar.reset();
  EXPECT_EQ(MainStatusBar(), nullptr);
  EXPECT_EQ(RefreshStatusBar(0), 0);
}

TEST_F(MonitorStatusBarTest, ShowAndHideIconDoNotLayOut) {
  // ShowIcon sets the width and text, but windows move only on Layout(). Icon 4 then takes x 0 and
  // pushes icon 6 to 41.
  bar->ShowIcon(4, 0, {});
  bar->ShowIcon(6, 1, "Custom text");
  EXPECT_EQ(bar->GetPanel(6)->GetHoverText(), "Custom text");
  EXPECT_EQ(QueryWindowPos(bar->GetPanel(6)->GetWindow()).x, 0) << "not moved before a layout";
  bar->Layout();
  EXPECT_EQ(QueryWindowPos(bar->GetPanel(6)->GetWindow()).x, 41);
  // Hiding zeroes icon 4's width, but icon 6 stays at 41 because nothing has laid the bar out.
  bar->HideIcon(4);
  EXPECT_EQ(bar->GetPanel(4)->GetWidth(), 0.0f);
  EXPECT_EQ(QueryWindowPos(bar->GetPanel(6)->GetWindow()).x, 41);
}

// Runs the test in a folder with its own client language file, and goes back afterwards.
class LanguageFolder {
 public:
  explicit LanguageFolder(const std::string& clientLng) {
    m_dir.Write("client.lng", clientLng);
    // getcwd with a null buffer allocates the path, which is released with free; "." stands in if
    // it fails.
    char* old = getcwd(nullptr, 0);
    m_old = old ? old : ".";
    std::free(old);
    EXPECT_EQ(chdir(m_dir.Path().c_str()), 0);
  }
  ~LanguageFolder() { EXPECT_EQ(chdir(m_old.c_str()), 0); }

 private:
  // Declared before m_old, so the folder is destroyed only after the destructor body has left it.
  gw::test::TempDir m_dir;
  std::string m_old;
};

TEST_F(MonitorStatusBarTest, HoverTextsComeFromTheLanguageFileButNotThePercentages) {
  // Section names are the English texts in capitals. The "[75%]" section is present to show that
  // percentages are never looked up.
  LanguageFolder folder(
      "[LOGGED IN]\nFR=Connecte\n"
      "[BATTERY OK]\nFR=Batterie bonne\n"
      "[SHUTDOWN IN: ]\nFR=arret dans : \n"
      "[75%]\nFR=soixante-quinze\n"
      "[CUSTOM TEXT]\nFR=Texte choisi\n");
  SetCurrentLanguage("FR");

  State s;
  s.loggedIn = 1;
  s.battery = 75;
  s.shutdown = "00:01:00";
  s.Apply();
  bar->Refresh(0);
  auto shown = Shown();
  EXPECT_EQ(shown[3], "Connecte");
  EXPECT_EQ(shown[8], "75%");
  // The countdown text is built as system name, translated words, then time, so the translation
  // sits between the other two.
  EXPECT_EQ(shown[12], "ALPHA arret dans : 00:01:00");
  // A text with no section in the file falls back to its English form.
  EXPECT_EQ(shown[6], "UPS is on utility power") << "no section: the English text";

  StatusRecord().nBattery = -1;
  bar->Refresh(0);
  EXPECT_EQ(Shown()[7], "Batterie bonne");

  // Text passed to ShowIcon is translated as well.
  bar->ShowIcon(11, 1, "Custom text");
  EXPECT_EQ(bar->GetPanel(11)->GetHoverText(), "Texte choisi");
}

TEST_F(MonitorStatusBarTest, IconNumbersOutsideTheBarStopTheProgram) {
  // The threadsafe style re-runs the test binary in the child process instead of forking the
  // running one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(bar->GetPanel(0), "GWSTAT");
  EXPECT_DEATH(bar->GetPanel(SB_NUM_ICONS + 1), "GWSTAT");
  EXPECT_DEATH(bar->ShowIcon(-1, 0, {}), "GWSTAT");
}

// A long system name gives way to the countdown, which always shows in the panel; the hover
// text keeps the whole name.
TEST_F(MonitorStatusBarTest, TheCountdownShowsWhateverTheSystemName) {
  State s;
  s.shutdown = "00:04:35";
  for (const char* name : {"FILESERVER-BUILDING-2", "SRV1"}) {
    SCOPED_TRACE(name);
    s.system = name;
    s.Apply();
    bar->Refresh(0);
    CStatusPanel* panel = bar->GetPanel(12);
    EXPECT_EQ(panel->GetHoverText(), std::string(name) + " shutdown in: 00:04:35");
    const std::string text = panel->GetText();
    // Both names are checked, one longer and one shorter than the panel can show whole.
    ASSERT_GE(text.size(), 8u);
    // 21 is the length of "shutdown in: 00:04:35": the panel text always ends with the complete
    // countdown.
    EXPECT_EQ(text.substr(text.size() - 21), "shutdown in: 00:04:35");
    // rfind at position 0 tests for a prefix: the name may be shortened, but its first three
    // characters lead the text.
    EXPECT_EQ(text.rfind(std::string(name).substr(0, 3), 0), 0u) << text;

    // Drawn as the panel draws it: every line of the text shows whole, the countdown's included.
    QWidget* window = panel->GetWindow();
    const auto ps = GetPS(window);
    const int lineHeight = ps->QueryFontMetrics().maxBaselineExt;
    const int textWidth = 120 - kPanelTextIndent;
    // Lines are broken exactly as the panel breaks them, at the 120-pixel width less the text
    // indent and one pixel.
    const std::vector<std::string> lines =
        PanelTextLines(text, textWidth - 1, [&ps](const std::string& t) { return ps->TextWidth(t); });
    const int height = QueryWindowRect(window).Height();
    ASSERT_FALSE(lines.empty());
    ASSERT_LE(static_cast<int>(lines.size()), PanelTextLineCount(height, lineHeight)) << text;
    EXPECT_EQ(lines.back().substr(lines.back().size() - 8), "00:04:35");

    // Ink in the band of every line, the last one (the countdown) included.
    const QImage picture = GrabWindow(window).convertToFormat(QImage::Format_ARGB32);
    const QColor background = ColourFromIndex(SYSCLR_DIALOGBACKGROUND);
    for (int k = 1; k <= static_cast<int>(lines.size()); ++k) {
      int ink = 0;
      // Line k is looked for in rows k·h to (k+1)·h−1 counted from the top, where h is the font's
      // line height.
      for (int row = k * lineHeight; row < (k + 1) * lineHeight; ++row) {  // from the top
        for (int x = kPanelTextIndent; x < picture.width(); ++x) ink += picture.pixelColor(x, row) != background;
      }
      EXPECT_GT(ink, 10) << "line " << k << " of \"" << text << "\"";
    }
    // The panel's text is no smaller than the hover text.
    gw::SendMsg(bar->GetWindow(), ::WM_CONTROLPOINTER, gw::MpFrom2Short(12, 0), 0);
    ASSERT_NE(WindowFromId(bar->GetWindow(), kHoverFieldId), nullptr);
    EXPECT_GE(window->font().pointSizeF(), WindowFromId(bar->GetWindow(), kHoverFieldId)->font().pointSizeF());
    gw::SendMsg(bar->GetWindow(), ::WM_CONTROLPOINTER, 0, 0);
  }
}

// In each shipped language the countdown panel says its own words and shows the whole time,
// beside a long system name too.
TEST_F(MonitorStatusBarTest, TheCountdownShowsWholeInEveryShippedLanguage) {
  // The shipped language file is read from the test resources and written into the temporary
  // folder.
  QFile file(":/gw/frameworktest/client.lng");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  LanguageFolder folder(file.readAll().toStdString());
  State s;
  s.shutdown = "00:04:35";
  s.system = "FILESERVER-BUILDING-2";
  s.Apply();
  for (const char* code : {"FR", "GE", "SP"}) {
    SCOPED_TRACE(code);
    SetCurrentLanguage(code);
    const std::string words = TranslateText("shutdown in: ", TRANSLATE_CLIENT);
    // Each language must really translate the words, or the test would only check English again.
    ASSERT_NE(words, "shutdown in: ");
    bar->Refresh(0);
    CStatusPanel* panel = bar->GetPanel(12);
    EXPECT_EQ(panel->GetHoverText(), "FILESERVER-BUILDING-2 " + words + "00:04:35");
    const std::string text = panel->GetText();
    ASSERT_GT(text.size(), words.size() + 8);
    // The translated words plus the eight-character time must end the panel text.
    EXPECT_EQ(text.substr(text.size() - words.size() - 8), words + "00:04:35");
    // Drawn as the panel draws it, the text takes no more lines than the panel holds.
    QWidget* window = panel->GetWindow();
    const auto ps = GetPS(window);
    const std::vector<std::string> lines = PanelTextLines(
        text, 120 - kPanelTextIndent - 1, [&ps](const std::string& t) { return ps->TextWidth(t); });
    ASSERT_FALSE(lines.empty());
    EXPECT_LE(static_cast<int>(lines.size()),
              PanelTextLineCount(QueryWindowRect(window).Height(), ps->QueryFontMetrics().maxBaselineExt))
        << text;
    EXPECT_EQ(lines.back().substr(lines.back().size() - 8), "00:04:35") << text;
  }
  // Back to English while the folder still exists, before its destructor changes directory again.
  SetCurrentLanguage("EN");
}

TEST_F(MonitorStatusBarTest, PictureShowsEachIconInItsPlace) {
  State s;
  s.loggedIn = 1;
  s.power = 1;
  s.battery = 40;
  s.newAlarms = 1;
  s.shutdown = "00:04:30";
  s.Apply();
  bar->Refresh(0);
  QWidget* barWindow = bar->GetWindow();
  const QImage picture = GrabWindow(barWindow).convertToFormat(QImage::Format_ARGB32);
  gw::test::SavePicture(picture, "monitor-statusbar");

  const QColor background = ColourFromIndex(SYSCLR_DIALOGBACKGROUND);
  // Icon to bitmap id for this state: logged in (3), on battery (5), battery 40 (9), new alarms
  // (11) and shutdown (12).
  const std::map<int, int> expectedIcons = {{3, 5000}, {5, 5004}, {9, 5008}, {11, 5010}, {12, 5011}};
  ASSERT_EQ(Shown().size(), expectedIcons.size());
  int right = 0;
  for (const auto& [icon, bitmapId] : expectedIcons) {
    SCOPED_TRACE(icon);
    const WindowPos pos = QueryWindowPos(bar->GetPanel(icon)->GetWindow());
    const QImage bitmap = ProgramResources().BitmapImage(bitmapId).convertToFormat(QImage::Format_ARGB32);
    // The bitmap stands at the panel's left edge, centred in its height: every opaque pixel of
    // it shows as it is, every clear one shows the background.
    const int top = picture.height() - (picture.height() - bitmap.height()) / 2 - bitmap.height();
    int opaque = 0;
    for (int y = 0; y < bitmap.height(); ++y) {
      for (int x = 0; x < bitmap.width(); ++x) {
        const QColor want = bitmap.pixelColor(x, y);
        const QColor got = picture.pixelColor(pos.x + x, top + y);
        // Partly transparent pixels are skipped because their blended colour cannot be predicted.
        if (want.alpha() == 255) {
          ++opaque;
          ASSERT_EQ(got, want) << "at " << x << "," << y;
        } else if (want.alpha() == 0) {
          ASSERT_EQ(got, background) << "at " << x << "," << y;
        }
      }
    }
    EXPECT_GT(opaque, 100);
    // The map runs in ascending icon order, matching left-to-right placement, so this ends at the
    // right edge of icon 12.
    right = pos.x + pos.cx;
  }
  // The shutdown icon's own text is drawn right of its bitmap; nothing right of the last panel.
  const WindowPos shutdown = QueryWindowPos(bar->GetPanel(12)->GetWindow());
  int ink = 0;
  for (int y = 0; y < picture.height(); ++y) {
    // Counts non-background pixels from the text indent to the panel's right edge, which is the
    // countdown text.
    for (int x = shutdown.x + kPanelTextIndent; x < right; ++x) ink += picture.pixelColor(x, y) != background;
  }
  EXPECT_GT(ink, 20);
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = right; x < picture.width(); ++x) ASSERT_EQ(picture.pixelColor(x, y), background);
  }
}

}  // namespace
