// The summary pages as windows: what they ask for when they open, what their readings and
// meters show, their pop-up menu and the layout buttons.
#include "client/views/SumDlg.h"

#include "PageFixture.h"
#include "client/app/ReplyParsers.h"
#include "client/app/tests/RecordingTarget.h"
#include "client/framework/GaugeLayout.h"
#include "client/views/VariableTexts.h"
#include "client/app/Translate.h"
#include "common/TranslateText.h"
#include "platform/TextFile.h"
#include "platform/gui/Colours.h"
#include "platform/gui/Menu.h"
#include "platform/gui/PresentationSpace.h"

#include <QAbstractButton>
#include <QLabel>

#include <QFontMetrics>

#include <filesystem>
#include <memory>
#include <set>

namespace {

using gw::test::PageTest;

// A fixture built on PageTest, whose host, notebook, Place and SavePicture these tests use. Its
// tables hold the UPS variables that the expected texts name.
class SumDlgTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    gw::test::AddUpsVariables(host.tables);
    // Seven reading slots, each holding the variable index it shows or -1 for none. Reading 4
    // shows variable 5, and readings 5 and 6 show nothing.
    host.tables.textVariables = {0, 1, 2, 3, 5, -1, -1};
    // Meters 0 and 3 share variable 0 and meter 2 has none. With this setup, opening a page asks
    // for details in slot order: "202,0", "202,1", "202,0".
    host.tables.meters[0].m_nVariable = 0;
    host.tables.meters[1].m_nVariable = 1;
    host.tables.meters[2].m_nVariable = -1;
    host.tables.meters[3].m_nVariable = 0;
    // The file has a single section, so a choice made on the page appends its key to the end of
    // the file, where the tests can read it back.
    settings.Write("client.ini", "\n[UPSHOST]\nConnect Port=63333\n");
    host.tables.settingsFile = settings.File("client.ini");
  }

  // Builds the page type given as the template argument and places its window on the test's
  // notebook. It is returned through the CSumDlg base.
  template <class Page>
  std::unique_ptr<CSumDlg> Make() {
    auto page = std::make_unique<Page>(host, notebook);
    Place(page->Handle());
    return page;
  }

  // The window text of control id on the page.
  std::string Text(const CSumDlg& page, int id) const { return gw::QueryWindowText(gw::WindowFromId(page.Handle(), id)); }

  // Whether a reading's lamp shows bitmap `id`.
  bool LampIs(const CSumDlg& page, int reading, int id) const {
    // qobject_cast yields null when the control is not a QLabel, and then the answer is false.
    // Otherwise the label's pixmap is compared pixel for pixel with the program's bitmap.
    auto* label = qobject_cast<QLabel*>(gw::WindowFromId(page.Handle(), gw::SummaryReadingControls()[reading].lamp));
    if (!label) return false;
    const QImage shown = label->pixmap().toImage();
    return !shown.isNull() && shown == gw::ProgramResources().Bitmap(id).toImage();
  }

  // Presses mouse button 2 over the middle of control `id`.
  void RightClick(CSumDlg& page, int id) {
    // The click point is the control's middle, computed from its window position. The two
    // coordinates are packed as 16-bit halves of the message parameter.
    const gw::WindowPos pos = gw::QueryWindowPos(gw::WindowFromId(page.Handle(), id));
    gw::SendMsg(page.Handle(), gw::WM_BUTTON2DOWN, gw::MpFrom2Short(static_cast<std::uint16_t>(pos.x + pos.cx / 2),
                                                                   static_cast<std::uint16_t>(pos.y + pos.cy / 2)));
  }
  // The command id goes in the low half and the source is marked as a menu, as if the item had
  // been picked from the pop-up menu.
  void Choose(CSumDlg& page, int command) {
    gw::SendMsg(page.Handle(), gw::WM_COMMAND, gw::MpFrom2Short(static_cast<std::uint16_t>(command), 0),
                gw::MpFrom2Short(gw::CMDSRC_MENU, 0));
  }

  // The temporary folder holds the fixture's client.ini for the life of each test.
  gw::test::TempDir settings;
};

TEST_F(SumDlgTest, OpeningAsksForTheMetersDetailsAndShowsTheReadings) {
  auto page = Make<CSumPgVer>();
  // One detail request for each meter slot that has a variable, in slot order 0, 1, 3. Slot 3 is
  // asked for even though the vertical page does not draw it.
  EXPECT_EQ(host.requests, (std::vector<std::string>{"202,0", "202,1", "202,0"}));
  EXPECT_EQ(Text(*page, 301), "Input Voltage");
  EXPECT_EQ(Text(*page, 345), "230.5 V");
  EXPECT_EQ(Text(*page, 320), "Power Source");
  EXPECT_EQ(Text(*page, 352), "Battery");  // the value's name, not its index
  EXPECT_EQ(Text(*page, 356), "01/31/2024");
  EXPECT_EQ(Text(*page, 363), "");          // reading 5 shows nothing
  // The lamps follow each variable's state: reading 1 is yellow and reading 2 is red. Reading 5
  // has no variable and stays grey.
  EXPECT_TRUE(LampIs(*page, 0, gw::kGreyLampBitmap));
  EXPECT_TRUE(LampIs(*page, 1, gw::kYellowLampBitmap));
  EXPECT_TRUE(LampIs(*page, 2, gw::kRedLampBitmap));
  EXPECT_TRUE(LampIs(*page, 5, gw::kGreyLampBitmap));
  // Opening the vertical layout checks only its own radio button.
  EXPECT_EQ(gw::QueryCheck(gw::WindowFromId(page->Handle(), gw::kVerticalRadio)), 1);
  EXPECT_EQ(gw::QueryCheck(gw::WindowFromId(page->Handle(), gw::kAnalogRadio)), 0);
  // Vertical meters: titles and values in their own texts.
  EXPECT_EQ(Text(*page, 294), "Input Voltage");
  // The vertical page writes meter 0's value, and meter 1's title, into separate text controls.
  EXPECT_EQ(Text(*page, 389), "230.5 V");
  EXPECT_EQ(Text(*page, 328), "Temperature (F)");
  // Gauge values are cut to whole numbers, so 230.5 moves the gauge to 230.
  EXPECT_EQ(page->Gauge(0)->Value(), 230);
  EXPECT_EQ(page->Gauge(1)->Value(), 77);
  // The vertical page draws three meters, so slot 3 has no gauge.
  EXPECT_EQ(page->Gauge(3), nullptr);
}

// Two parsed detail replies give the meters of variables 0 and 1 their ranges and zones. Each
// layout is then built, saved as a picture and destroyed before the next layout is made.
TEST_F(SumDlgTest, EachLayoutDrawsItsMetersAndKeepsAPicture) {
  gw::test::RecordingTarget target;
  target.page = gw::ShownPage::Summary;
  gw::ParseVariableDetail(host.tables, target, "0,160,300,250.0,280.0,210.0,250.0,180.0,210.0");
  gw::ParseVariableDetail(host.tables, target, "1,0,120,100.0,120.0,85.0,100.0,MIN,85.0");

  auto vertical = Make<CSumPgVer>();
  SavePicture(vertical->Handle(), "summary-vertical");
  vertical.reset();

  auto horizontal = Make<CSumPgHor>();
  // The label name is cut at "(", which leaves "Temperature " with its trailing blank, and " - "
  // and the value follow. That is why the text has two blanks.
  EXPECT_EQ(horizontal->Gauge(1)->Label(), "Temperature  - 77 F");
  EXPECT_EQ(horizontal->Gauge(3)->Label(), "Input Voltage - 230.5 V");
  EXPECT_EQ(horizontal->Gauge(2)->Label(), "");  // no variable: left as it was
  SavePicture(horizontal->Handle(), "summary-horizontal");
  horizontal.reset();

  auto analog = Make<CSumPgAlg>();
  // This meter has no limits of its own, so it takes the range 160..300 from the parsed reply.
  EXPECT_EQ(analog->Gauge(0)->minimum, 160);
  EXPECT_EQ(analog->Gauge(0)->maximum, 300);
  EXPECT_EQ(gw::QueryCheck(gw::WindowFromId(analog->Handle(), gw::kAnalogRadio)), 1);
  SavePicture(analog->Handle(), "summary-analog");
}

// A meter over 0 to 280 (an input fault voltage) steps on nearly round values on the page's
// vertical and horizontal meters as they stand in their templates: 0, 40, ..., 280.
TEST_F(SumDlgTest, AMeterFrom0To280StepsOnNearlyRoundValues) {
  gw::test::RecordingTarget target;
  target.page = gw::ShownPage::Summary;
  gw::ParseVariableDetail(host.tables, target, "0,0,280,250.0,280.0,210.0,250.0,180.0,210.0");
  // Recomputes the texts the gauge draws on its scale, using the same steps the gauge uses: the
  // font metrics of its presentation space, the layout for its window, the scale range, the steps
  // for its label count, and then the texts.
  const auto scale = [](const CGauge& gauge) {
    const std::unique_ptr<gw::PresentationSpace> ps = gw::GetPS(gauge.Window());
    const GaugeLayout layout = ComputeGaugeLayout(gauge.Form(), gw::QueryWindowRect(gauge.Window()), ps->QueryFontMetrics(), 1);
    const int range = GaugeScaleRange(gauge.scaleMinimum, gauge.scaleMaximum);
    std::vector<std::string> texts =
        GaugeScaleTexts(layout, gauge.customLabels, GaugeScaleSteps(layout, gauge.labelCount, range), gauge.scaleMinimum, range);
    // The scale texts may carry leading blanks for alignment; these are removed so only the
    // numbers are compared.
    for (std::string& text : texts) text.erase(0, text.find_first_not_of(' '));
    return texts;
  };
  const std::vector<std::string> forties = {"0", "40", "80", "120", "160", "200", "240", "280"};
  auto vertical = Make<CSumPgVer>();
  ASSERT_NE(vertical->Gauge(0), nullptr);
  // Confirms that the reply's 0..280 reached the gauge, so the scale check that follows tests that
  // range.
  ASSERT_EQ(vertical->Gauge(0)->scaleMaximum, 280);
  EXPECT_EQ(scale(*vertical->Gauge(0)), forties);
  SavePicture(vertical->Handle(), "summary-vertical-0-280");
  vertical.reset();
  auto horizontal = Make<CSumPgHor>();
  ASSERT_NE(horizontal->Gauge(3), nullptr);
  ASSERT_EQ(horizontal->Gauge(3)->scaleMaximum, 280);
  EXPECT_EQ(scale(*horizontal->Gauge(3)), forties);
  SavePicture(horizontal->Handle(), "summary-horizontal-0-280");
}

TEST_F(SumDlgTest, AMeterIsRedInItsDangerRangeAndGreenInItsNormalRange) {
  gw::test::RecordingTarget target;
  target.page = gw::ShownPage::Summary;
  gw::ParseVariableDetail(host.tables, target, "0,160,300,250.0,280.0,210.0,250.0,180.0,210.0");
  // The value text and display text are both set to 265, which puts the bar inside the red zone
  // (250..280) and gives the gauge the value 265.
  host.tables.variables.Variables[0].ValueText = "265";
  host.tables.variables.Variables[0].DisplayText = "265";
  auto page = Make<CSumPgVer>();
  CGauge& gauge = *page->Gauge(0);
  EXPECT_EQ(gauge.zones[0].start, 250);  // red: colour 1 of reply 203
  EXPECT_EQ(gauge.zones[2].start, 180);  // green: colour 3
  QWidget* window = gauge.Window();
  // The window is grabbed once, and every pixel sample below reads from that single image.
  const QImage shot = gw::GrabWindow(window);
  SavePicture(window, "input-voltage-meter");
  const GaugeLayout layout = ComputeGaugeLayout(gauge.Form(), gw::QueryWindowRect(window),
                                                gw::GetPS(window)->QueryFontMetrics(), false);
  // Samples a pixel three pixels into the value area at the height GaugePosition gives for the
  // value. GaugePosition counts from the bottom while image rows count from the top, so the row is
  // height - 1 - y.
  const auto at = [&](double value) {
    const int x = layout.valueArea.xLeft + 3;  // beside the bar, inside the border
    const int y = GaugePosition(layout, 160, 300, value);
    return shot.pixelColor(x, shot.height() - 1 - y);
  };
  // 270 lies in the red zone (250..280), 230 in the yellow zone (210..250) and 195 in the green
  // zone (180..210).
  EXPECT_EQ(at(270), gw::ColourFromIndex(gw::CLR_RED));
  EXPECT_EQ(at(230), gw::ColourFromIndex(gw::CLR_YELLOW));
  EXPECT_EQ(at(195), gw::ColourFromIndex(gw::CLR_GREEN));
  EXPECT_EQ(gauge.Value(), 265);
}

TEST_F(SumDlgTest, ARightClickOnAReadingsLampOpensItsMenuWithoutMinMax) {
  auto page = Make<CSumPgHor>();
  RightClick(*page, 410);  // reading 2's lamp
  QMenu* menu = page->PopupMenuHandle();
  ASSERT_NE(menu, nullptr);
  // The page records the reading it was opened over; later commands act on this target.
  EXPECT_EQ(page->MenuTarget(), (gw::SummaryTarget{gw::SummaryTargetKind::Reading, 2}));
  // A reading's menu has exactly two items, the variable submenu and thresholds, with no min/max
  // item.
  ASSERT_EQ(gw::MenuItemCount(menu), 2);
  EXPECT_EQ(gw::MenuItemIdAt(menu, 0), gw::kSelectVariableMenu);
  EXPECT_EQ(gw::MenuItemIdAt(menu, 1), gw::kSetThresholdsCommand);
  EXPECT_TRUE(gw::IsMenuItemEnabled(menu, gw::kSetThresholdsCommand));
  QMenu* variables = gw::QuerySubmenu(menu, gw::kSelectVariableMenu);
  ASSERT_NE(variables, nullptr);
  // Five variables are offered, and the one the reading shows is checked. Item ids are 581 plus
  // the variable index, so 583 is variable 2.
  EXPECT_EQ(gw::MenuItemCount(variables), 5);
  EXPECT_TRUE(gw::IsMenuItemChecked(variables, 583));
  EXPECT_FALSE(gw::IsMenuItemChecked(variables, 581));
  EXPECT_EQ(gw::QueryMenuItemText(variables, 586), "Battery Capacity");
  // The thresholds dialog is opened with 1 and the slot for a reading; the meter test below shows
  // 0 and the slot for a meter. The menu is gone afterwards.
  Choose(*page, gw::kSetThresholdsCommand);
  EXPECT_EQ(host.openedDialogs, (std::vector<std::string>{"thresholds 1 2"}));
  EXPECT_EQ(page->PopupMenuHandle(), nullptr);
}

TEST_F(SumDlgTest, AMetersMenuOpensItsRangeAndThresholdsDialogs) {
  auto page = Make<CSumPgAlg>();
  RightClick(*page, 392);  // meter 2's dial
  QMenu* menu = page->PopupMenuHandle();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(gw::IsMenuItemEnabled(menu, gw::kSetMinMaxCommand));
  EXPECT_TRUE(gw::IsMenuItemEnabled(menu, gw::kSetThresholdsCommand));
  Choose(*page, gw::kSetMinMaxCommand);
  // Choosing an item ended the previous menu, so the dial is clicked again before the second
  // command.
  RightClick(*page, 392);
  Choose(*page, gw::kSetThresholdsCommand);
  EXPECT_EQ(host.openedDialogs, (std::vector<std::string>{"minmax 2", "thresholds 0 2"}));
}

// Picking variable 1 (581 + 1) for reading 5 redraws its name and value straight from the table.
// No detail request is sent. The key is written one-based, as Text6.
TEST_F(SumDlgTest, AReadingChoiceRedrawsTheRowAndWritesTheGoldenSection) {
  auto page = Make<CSumPgVer>();
  host.requests.clear();
  RightClick(*page, 338);  // reading 5's name
  ASSERT_NE(page->PopupMenuHandle(), nullptr);
  Choose(*page, 581 + 1);
  EXPECT_EQ(Text(*page, 338), "Temperature (F)");
  EXPECT_EQ(Text(*page, 363), "77 F");
  EXPECT_EQ(host.tables.textVariables[5], 1);
  EXPECT_TRUE(host.requests.empty());
  EXPECT_EQ(page->PopupMenuHandle(), nullptr);  // a change ends the menu
  EXPECT_EQ(settings.Read("client.ini"), "\n[UPSHOST]\nConnect Port=63333\nText6=Temperature (F)\n");

  // The same variable again: nothing sent, nothing written.
  RightClick(*page, 338);
  // Choosing the variable already shown leaves the file untouched and, unlike a change, keeps the
  // menu open.
  Choose(*page, 581 + 1);
  EXPECT_EQ(settings.Read("client.ini"), "\n[UPSHOST]\nConnect Port=63333\nText6=Temperature (F)\n");
  EXPECT_NE(page->PopupMenuHandle(), nullptr);
}

TEST_F(SumDlgTest, AMeterChoiceAsksForTheNewVariablesDetails) {
  auto page = Make<CSumPgAlg>();
  host.requests.clear();
  RightClick(*page, 392);  // meter 2's dial
  QMenu* menu = page->PopupMenuHandle();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(gw::MenuItemIdAt(menu, 1), gw::kSetMinMaxCommand);
  // A meter's submenu lists only the two variables allowed on a meter.
  EXPECT_EQ(gw::MenuItemCount(gw::QuerySubmenu(menu, gw::kSelectVariableMenu)), 2);  // the meter variables
  // Item 582 selects variable 1. The meter asks for its details, stores the choice and writes
  // Meter3, its slot counted from one.
  Choose(*page, 582);
  EXPECT_EQ(host.requests, (std::vector<std::string>{"202,1"}));
  EXPECT_EQ(host.tables.meters[2].m_nVariable, 1);
  EXPECT_NE(settings.Read("client.ini").find("Meter3=Temperature (F)\n"), std::string::npos);
  // The details arrive and the meter takes the variable.
  EXPECT_TRUE(page->UpdateVariable(1, 1));
  EXPECT_EQ(page->Gauge(2)->Label(), "Temperature  - 77 F");
}

TEST_F(SumDlgTest, ControlsOutsideTheReadingsAndMetersOpenNothing) {
  auto page = Make<CSumPgVer>();
  RightClick(*page, gw::kHorizontalRadio);
  EXPECT_EQ(page->PopupMenuHandle(), nullptr);
  const gw::Rect whole = gw::QueryWindowRect(page->Handle());
  // A point two pixels inside the page's top right corner, away from every reading and meter.
  gw::SendMsg(page->Handle(), gw::WM_BUTTON2DOWN,  // the empty top right corner
              gw::MpFrom2Short(static_cast<std::uint16_t>(whole.xRight - 2), static_cast<std::uint16_t>(whole.yTop - 2)));
  EXPECT_EQ(page->PopupMenuHandle(), nullptr);
  // Escape does nothing.
  Choose(*page, gw::DID_CANCEL);
  EXPECT_TRUE(gw::IsWindow(page->Handle()));
}

TEST_F(SumDlgTest, TheOtherLayoutsButtonsSwitchTheLayoutAndTheShownOnesDoNothing) {
  auto page = Make<CSumPgVer>();
  auto click = [&](int id) { qobject_cast<QAbstractButton*>(gw::WindowFromId(page->Handle(), id))->click(); };
  // Clicking the radio button of the layout already shown reports no display mode and keeps it
  // checked.
  click(gw::kVerticalRadio);
  EXPECT_TRUE(host.displayModes.empty());
  EXPECT_EQ(gw::QueryCheck(gw::WindowFromId(page->Handle(), gw::kVerticalRadio)), 1);
  click(gw::kAnalogRadio);
  click(gw::kHorizontalRadio);
  // The analog button reported 3 and then the horizontal button reported 2, in click order.
  EXPECT_EQ(host.displayModes, (std::vector<int>{3, 2}));
}

TEST_F(SumDlgTest, APageShownAgainCatchesUpWithValuesThatChangedMeanwhile) {
  auto page = Make<CSumPgHor>();
  EXPECT_TRUE(page->UpdateVariable(0, 1));  // the details: the rebuild ends
  gw::CVariable& voltage = host.tables.variables.Variables[0];
  // The table changes without any notice to the page, so only Refresh can bring the new value in.
  voltage.ValueText = voltage.DisplayText = "241.0";  // changed while another page was shown
  host.requests.clear();
  // Refresh asks again for every meter slot's details and redraws from the table, so the gauge,
  // its label and the reading all show 241.0.
  page->Refresh();
  EXPECT_EQ(host.requests, (std::vector<std::string>{"202,0", "202,1", "202,0"}));
  EXPECT_EQ(page->Gauge(0)->Value(), 241);
  EXPECT_EQ(page->Gauge(0)->Label(), "Input Voltage - 241.0 V");
  EXPECT_EQ(Text(*page, 345), "241.0 V");
}

// An index outside the page answers 0, and so do a meter the layout does not draw and a meter with
// no variable. Reading 6 answers 1 even though it has no variable.
TEST_F(SumDlgTest, BadIndexesAnswer0AndTheClientGoesOn) {
  auto page = Make<CSumPgVer>();
  EXPECT_EQ(page->UpdateReading(7), 0);
  EXPECT_EQ(page->UpdateReading(-1), 0);
  EXPECT_EQ(page->UpdateMeter(4), 0);
  EXPECT_EQ(page->UpdateMeter(3), 0);  // stored and requested, never drawn on this page
  EXPECT_EQ(page->UpdateMeter(2), 0);  // no variable
  EXPECT_EQ(page->UpdateMeter(0), 1);
  EXPECT_EQ(page->UpdateReading(6), 1);
}

TEST_F(SumDlgTest, NoticesForUnknownVariablesChangeNothingShown) {
  auto page = Make<CSumPgHor>();
  // A notice of details ends the rebuild, so the notices that follow are treated as single
  // updates.
  EXPECT_TRUE(page->UpdateVariable(2, 1));  // ends the rebuild
  const std::string before = Text(*page, 345);
  // Variable indexes outside the table return false and leave every text unchanged.
  EXPECT_FALSE(page->UpdateVariable(39, 0));
  EXPECT_FALSE(page->UpdateVariable(-7, 1));
  EXPECT_EQ(Text(*page, 345), before);
}

// The names of the variables of every shipped driver: the "Name" lines of its [Variables].
std::vector<std::string> ShippedVariableNames() {
  // The set sorts the names and merges names that several drivers share.
  std::set<std::string> names;
  // Reads every .drv file in the resources' Drivers folder and skips any other file.
  for (const auto& entry : std::filesystem::directory_iterator(std::string(GW_RESOURCES_DIR) + "/Drivers")) {
    if (entry.path().extension() != ".drv") continue;
    std::vector<std::string> lines;
    EXPECT_TRUE(gw::ReadTextLines(entry.path().string(), lines)) << entry.path();
    bool variables = false;
    for (const std::string& line : lines) {
      // Every line that starts with "[" opens a section, and names are gathered only while that
      // section is [Variables].
      if (!line.empty() && line.front() == '[') variables = line == "[Variables]";
      // rfind at position 0 tests the "Name=" prefix; substr(5) keeps what follows it.
      if (variables && line.rfind("Name=", 0) == 0) names.insert(line.substr(5));
    }
  }
  return {names.begin(), names.end()};
}

// Any variable of a shipped driver can be chosen for a reading row: its name, in every language,
// stands whole in the row's name field.
TEST_F(SumDlgTest, EveryShippedVariableNameFitsAReadingRowInEveryLanguage) {
  const std::vector<std::string> names = ShippedVariableNames();
  // The lower bound keeps an empty or partial scan of the drivers from passing this check
  // trivially.
  ASSERT_GE(names.size(), 15u);
  // The current translation folder is saved here and restored at the end, so the test's switch
  // does not reach later tests.
  const std::string folder = TranslationFolder();
  SetTranslationFolder(std::string(GW_RESOURCES_DIR) + "/gward");
  auto page = Make<CSumPgVer>();
  QWidget* field = gw::WindowFromId(page->Handle(), gw::SummaryReadingControls()[0].name);
  ASSERT_NE(field, nullptr);
  // Widths are measured with the name field's own font.
  const QFontMetrics metrics(field->font());
  for (const char* language : {"EN", "FR", "GE", "SP"}) {
    gw::SetClientLanguage(language);
    for (const std::string& name : names) {
      // Reading 0 shows variable 0, so renaming that variable and updating the reading puts each
      // name, translated, into the field.
      host.tables.variables.Variables[0].Name = name;
      page->UpdateReading(0);
      const QString shown = QString::fromStdString(Text(*page, gw::SummaryReadingControls()[0].name));
      // The name fits when its drawn width is no more than the field's width.
      EXPECT_LE(metrics.horizontalAdvance(shown), field->width()) << language << " \"" << shown.toStdString() << "\"";
    }
  }
  // The language goes back to English before the folder is restored.
  gw::SetClientLanguage("EN");
  SetTranslationFolder(folder);
}

}  // namespace
