// The picture, Variables, Events and Alarms pages as windows.
#include "client/views/AlarmsPage.h"
#include "client/views/EventsPage.h"
#include "client/views/PicturePage.h"
#include "client/views/VariablesPage.h"

#include "PageFixture.h"
#include "TimeColumnCheck.h"
#include "client/app/DateTime.h"
#include "client/views/ListRowsModel.h"
#include "client/views/MonitorPageFactory.h"
#include "client/views/PageColumns.h"
#include "client/app/Translate.h"
#include "common/TranslateText.h"
#include "platform/gui/Container.h"
#include "platform/gui/WindowText.h"

#include <QAbstractButton>
#include <QLabel>

#include <memory>

namespace {

using gw::test::PageTest;

// The text of every cell of a column, top row first.
std::vector<std::string> Column(const CContainer& container, int column) {
  std::vector<std::string> texts;
  // Rows and columns are numbered from 1, so the loop runs through GetRecordCount inclusive; an
  // empty container gives an empty vector.
  for (int row = 1; row <= container.GetRecordCount(); ++row) texts.push_back(container.GetCellText(row, column));
  return texts;
}

// Whether a cell shows the container's lamp `lamp` (GetCategoryBitmap with `flag`).
bool CellShows(const CContainer& container, int row, int column, int lamp, int flag) {
  const gw::CellValue value = container.GetCellValue(row, column);
  const QPixmap* shown = std::get_if<QPixmap>(&value);
  // A cell holding text, not a pixmap, makes get_if return null and the answer false; pixmaps are
  // compared as images, pixel by pixel.
  return shown && shown->toImage() == container.GetCategoryBitmap(lamp, flag).toImage();
}

using PicturePageTest = PageTest;

TEST_F(PicturePageTest, AsksForTheStatusAndShowsThePictureOfThePowerSource) {
  CPicturePage page(host, notebook);
  Place(page.Handle());
  // Making the page sends exactly one request, "300", which the recording host keeps in order.
  EXPECT_EQ(host.requests, (std::vector<std::string>{"300"}));
  EXPECT_EQ(page.Shown(), gw::PowerPicture::Utility);
  auto* picture = qobject_cast<QLabel*>(gw::WindowFromId(page.Handle(), gw::kPictureControl));
  ASSERT_NE(picture, nullptr);
  const QImage utility = gw::ProgramResources().Bitmap(gw::kUtilityPictureBitmap).toImage();
  const QImage battery = gw::ProgramResources().Bitmap(gw::kBatteryPictureBitmap).toImage();
  // The bitmap's size is fixed first because the placement checks below depend on it being 580 ×
  // 290.
  ASSERT_EQ(utility.size(), QSize(580, 290));
  EXPECT_EQ(picture->pixmap().toImage(), utility);

  // The control is no larger than the picture, and centred in the page.
  const gw::WindowPos at = gw::QueryWindowPos(picture);
  const gw::Rect whole = gw::QueryWindowRect(page.Handle());
  EXPECT_LE(at.cx, 580);
  EXPECT_LE(at.cy, 290);
  // Centring uses integer halves of the room left over, so an odd leftover puts the extra pixel on
  // the right or bottom.
  EXPECT_EQ(at.x, (whole.Width() - at.cx) / 2);
  EXPECT_EQ(at.y, (whole.Height() - at.cy) / 2);

  host.tables.status.bOnBattery = 1;
  page.UpdatePicture();
  EXPECT_EQ(page.Shown(), gw::PowerPicture::Battery);
  EXPECT_EQ(picture->pixmap().toImage(), battery);
  // The same state again leaves the picture alone: a picture put there meanwhile stays.
  const QPixmap marker = gw::ProgramResources().Bitmap(116);
  picture->setPixmap(marker);
  page.UpdatePicture();
  // State 7 is neither 0 nor 1, so the page keeps both its picture and its Shown() value.
  host.tables.status.bOnBattery = 7;  // no such state
  page.UpdatePicture();
  EXPECT_EQ(picture->pixmap().toImage(), marker.toImage());
  EXPECT_EQ(page.Shown(), gw::PowerPicture::Battery);
  // The real battery picture goes back before the artefact is saved, so the saved image shows the
  // page rather than the marker.
  picture->setPixmap(gw::ProgramResources().Bitmap(gw::kBatteryPictureBitmap));
  SavePicture(page.Handle(), "picture-battery");
  host.tables.status.bOnBattery = 0;
  // State 0 while Battery is shown differs, so the utility picture returns.
  page.UpdatePicture();
  EXPECT_EQ(picture->pixmap().toImage(), utility);
}

class VariablesPageTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    // The page reads the host's tables when it is made, so the variables must be in them before
    // each test creates its page.
    gw::test::AddUpsVariables(host.tables);
  }
};

TEST_F(VariablesPageTest, ListsTheListedVariablesWithTheirValuesAndLamps) {
  CVariablesPage page(host, notebook);
  Place(page.Handle());
  CContainer& c = page.Container();
  EXPECT_EQ(c.GetColumnCount(), 3);
  // Only five rows appear although the table holds more variables: index 4 is in the table but not
  // listed.
  EXPECT_EQ(c.GetRecordCount(), 5);
  EXPECT_EQ(Column(c, 2),
            (std::vector<std::string>{"Input Voltage", "Temperature (F)", "Power Source", "Last Test", "Battery Capacity"}));
  EXPECT_EQ(Column(c, 3), (std::vector<std::string>{"230.5 V", "77 F", "Battery", "01/31/2024", "100 %"}));
  // Column 1 holds the lamp; its lamp number follows each variable's zone state, as ZoneState 1
  // turning row 1 red shows below.
  EXPECT_TRUE(CellShows(c, 2, 1, 2, 0));  // yellow
  EXPECT_TRUE(CellShows(c, 3, 1, 1, 0));  // red
  EXPECT_TRUE(CellShows(c, 1, 1, 0, 0));  // grey

  gw::CVariable& voltage = host.tables.variables.Variables[0];
  voltage.DisplayText = "253.0";
  voltage.ZoneState = 1;
  // UpdateVariable rewrites the row from DisplayText with the unit appended, "253.0" becoming
  // "253.0 V", and the lamp from ZoneState; it returns 1 for any index inside the table.
  EXPECT_EQ(page.UpdateVariable(0, nullptr), 1);
  EXPECT_EQ(c.GetCellText(1, 3), "253.0 V");
  EXPECT_TRUE(CellShows(c, 1, 1, 1, 0));
  EXPECT_EQ(page.UpdateVariable(4, nullptr), 1);  // not listed: nothing written
  EXPECT_EQ(page.UpdateVariable(6, nullptr), 0);  // beyond the table
  EXPECT_EQ(page.UpdateVariable(-1, nullptr), 0);
  // The whole column is read again to prove the unlisted and out-of-range updates touched no other
  // row.
  EXPECT_EQ(Column(c, 3), (std::vector<std::string>{"253.0 V", "77 F", "Battery", "01/31/2024", "100 %"}));
  SavePicture(page.Handle(), "variables");
}

TEST_F(VariablesPageTest, ColumnsShareTheViewportAsTheScreenAllows) {
  CVariablesPage page(host, notebook);
  Place(page.Handle());
  gw::Rect viewport;
  page.Container().QueryViewportRect(viewport);
  // The expected widths come from the same helper the page uses, fed the screen width and the
  // container's real viewport width.
  const std::array<int, 3> widths = gw::LampAndTwoTextColumns(gw::ScreenWidth(), viewport.Width());
  auto* control = static_cast<gw::Container*>(gw::WindowFromId(page.Handle(), gw::kVariablesContainer));
  ASSERT_NE(control, nullptr);
  // The list widget keeps its own smallest section width and stretches the last column over
  // what is left of its viewport; the value column shares W with the name column.
  EXPECT_EQ(control->ColumnWidth(2), widths[1]);
  EXPECT_GE(control->ColumnWidth(1), widths[0]);
  EXPECT_GE(control->ColumnWidth(3), widths[2]);
}

class EventsPageTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    gw::test::AddEvent(host.tables, "On Battery", "On Utility", 2, 1, 3, 0);
    gw::test::AddEvent(host.tables, "Battery Low", "Battery OK", 1, 1, 3, 9);
  }
};

TEST_F(EventsPageTest, RowsFollowTheEventsStates) {
  CEventsPage page(host, notebook);
  Place(page.Handle());
  CContainer& c = page.Container();
  // An event in its clear state shows its clear text in column 2; one not reported yet shows
  // nothing there, but its category still fills column 3.
  EXPECT_EQ(Column(c, 2), (std::vector<std::string>{"On Utility", ""}));
  EXPECT_EQ(Column(c, 3), (std::vector<std::string>{"Power", "Critical"}));
  EXPECT_TRUE(CellShows(c, 1, 1, 3, 0));  // the clear colour
  EXPECT_TRUE(CellShows(c, 2, 1, 0, 0));  // not reported yet: grey

  // State 1 switches row 1 to the event's set text and the red lamp, lamp 1.
  host.tables.events.Events[0].State = 1;
  EXPECT_EQ(page.UpdateEvent(0, nullptr), 1);
  EXPECT_EQ(c.GetCellText(1, 2), "On Battery");
  EXPECT_TRUE(CellShows(c, 1, 1, 1, 0));
  // Indexes past the two events, or negative, return 0 and add no row, so the record count stays
  // 2.
  EXPECT_EQ(page.UpdateEvent(2, nullptr), 0);
  EXPECT_EQ(page.UpdateEvent(-1, nullptr), 0);
  EXPECT_EQ(c.GetRecordCount(), 2);
  SavePicture(page.Handle(), "events");
}

class AlarmsPageTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    gw::SetUserDateLayout(0);
    gw::SetTwentyFourHourClock(true);
    // Each alarm is stamped one second after the one before, on a fixed date, so the date and time
    // columns can be checked exactly: the first alarm gets 08:00:00, the next 08:00:01.
    host.alarms.SetClock([this] { return gw::AlarmStamp{seconds++, std::chrono::year(2024) / 5 / 17}; });
  }
  // Adds an alarm as the parsers do, and inserts it when the page is shown.
  void Notice(CAlarmsPage* page, int lamp, const std::string& text, int category, float value = 0.0f) {
    int removed = 0;
    // Add returns 1 for a stored alarm and sets `removed` when an older alarm was dropped to make
    // room; category 3 alarms also get "High", shown as "Input Voltage = High".
    ASSERT_EQ(host.alarms.Add(lamp, text, category, removed, category == 3 ? "High" : "", value, 0), 1);
    // A shown page is told -2 when an alarm was dropped and -1 otherwise; a null page stands for
    // an alarm that arrives before the page exists.
    if (page) page->InsertAlarm(removed ? -2 : -1, nullptr);
  }
  // Seconds since midnight for the next stamp: 8 × 3600 is 08:00:00.
  int seconds = 8 * 3600;
};

TEST_F(AlarmsPageTest, NewestAlarmOnTopWithItsStampAndCategory) {
  // Noticed before the page exists, this alarm still appears once the page is made, as the oldest,
  // bottom row.
  Notice(nullptr, 3, "On Utility", 2);
  host.tables.status.bNewAlarms = 1;
  CAlarmsPage page(host, notebook);
  Place(page.Handle());
  EXPECT_EQ(host.tables.status.bNewAlarms, 0);  // opening the page lowers the flag
  EXPECT_EQ(gw::QueryCheck(gw::WindowFromId(page.Handle(), gw::kShowThresholdCheck)), 1);
  Notice(&page, 1, "On Battery", 2);
  Notice(&page, 4, "Input Voltage", 3, 253.0f);
  CContainer& c = page.Container();
  // Newest first: the last alarm noticed is row 1; a threshold alarm shows its value to two places
  // in its category.
  EXPECT_EQ(Column(c, 4), (std::vector<std::string>{"Input Voltage = High", "On Battery", "On Utility"}));
  EXPECT_EQ(Column(c, 5), (std::vector<std::string>{"Crossed Threshold (253.00)", "Power", "Power"}));
  EXPECT_EQ(Column(c, 2), (std::vector<std::string>{"05/17/2024", "05/17/2024", "05/17/2024"}));
  EXPECT_EQ(Column(c, 3), (std::vector<std::string>{"08:00:02", "08:00:01", "08:00:00"}));
  EXPECT_TRUE(CellShows(c, 1, 1, 4, 1));
  EXPECT_TRUE(CellShows(c, 2, 1, 1, 1));
  EXPECT_TRUE(CellShows(c, 3, 1, 3, 1));  // green: the second argument is 1
  // Only -1 and -2 insert a row; 3 and -3 are refused with 0.
  EXPECT_EQ(page.InsertAlarm(3, nullptr), 0);
  EXPECT_EQ(page.InsertAlarm(-3, nullptr), 0);
  SavePicture(page.Handle(), "alarms");
}

TEST_F(AlarmsPageTest, The257thAlarmDeletesTheOldestFromTheListAndTheBottomRowFromAShownPage) {
  CAlarmsPage page(host, notebook);
  Place(page.Handle());
  // The list holds at most 256 alarms: the 257th drops "Alarm 1" from the list, and through -2 the
  // page deletes its bottom row, leaving "Alarm 257" on top and "Alarm 2" at the bottom.
  for (int n = 1; n <= 257; ++n) Notice(&page, 1, "Alarm " + std::to_string(n), 1);
  CContainer& c = page.Container();
  EXPECT_EQ(host.alarms.GetCount(), 256);
  EXPECT_EQ(c.GetRecordCount(), 256);
  EXPECT_EQ(c.GetCellText(1, 4), "Alarm 257");
  EXPECT_EQ(c.GetCellText(256, 4), "Alarm 2");
}

TEST_F(AlarmsPageTest, HidingThresholdAlarmsKeepsThemInTheListAndShowingPutsThemBack) {
  CAlarmsPage page(host, notebook);
  Place(page.Handle());
  Notice(&page, 1, "On Battery", 2);
  Notice(&page, 4, "Input Voltage", 3, 3.0f);
  Notice(&page, 3, "On Utility", 2);
  auto* box = qobject_cast<QAbstractButton*>(gw::WindowFromId(page.Handle(), gw::kShowThresholdCheck));
  ASSERT_NE(box, nullptr);
  // The box starts checked, so one click clears it: category 3 rows leave the page while the alarm
  // list keeps all three.
  box->click();
  EXPECT_FALSE(page.ShowThreshold());
  EXPECT_EQ(Column(page.Container(), 4), (std::vector<std::string>{"On Utility", "On Battery"}));
  EXPECT_EQ(host.alarms.GetCount(), 3);
  box->click();
  // A second click brings the threshold alarm back in its time order, between the alarms noticed
  // before and after it.
  EXPECT_EQ(Column(page.Container(), 4), (std::vector<std::string>{"On Utility", "Input Voltage = High", "On Battery"}));
}

// On the 12-hour clock the time column holds "05:41:56 nachm." and "05:41:56 p. m." whole, as
// it holds "17:41:56", and the event and category columns give up the room it takes.
TEST_F(AlarmsPageTest, TheTimeColumnFitsEveryTimeInEveryLanguage) {
  gw::test::TwelveHourClockInLanguages clock;
  // A fresh page for each language, so its column widths are worked out under that language.
  for (const char* language : clock.kLanguages) {
    gw::SetClientLanguage(language);
    CAlarmsPage page(host, notebook);
    Place(page.Handle());
    // The next stamp is 17:41:56, the afternoon time whose 12-hour form the comment above names.
    seconds = 17 * 3600 + 41 * 60 + 56;
    Notice(&page, 1, "On Battery", 2);
    gw::test::ExpectEveryTimeFits(page.Container(), 3, std::string("alarms ") + language);
    gw::test::SaveTimeColumnPicture(page.Handle(), "alarms", language);
  }
}

TEST_F(AlarmsPageTest, ClearAllAlarmsEmptiesThePageAndTheListAndLowersTheFlag) {
  CAlarmsPage page(host, notebook);
  Place(page.Handle());
  Notice(&page, 1, "On Battery", 2);
  host.tables.status.bNewAlarms = 1;
  qobject_cast<QAbstractButton*>(gw::WindowFromId(page.Handle(), gw::kClearAlarmsButton))->click();
  EXPECT_EQ(page.Container().GetRecordCount(), 0);
  EXPECT_EQ(host.alarms.GetCount(), 0);
  EXPECT_EQ(host.tables.status.bNewAlarms, 0);
  // IsWindow confirms the page window still exists after the click.
  EXPECT_TRUE(gw::IsWindow(page.Handle()));  // the button does not end the page
}

}  // namespace

namespace {

TEST_F(PageTest, TheFactoryMakesEveryKindOfPage) {
  // The variables go in first so the pages that list them have rows to build.
  gw::test::AddUpsVariables(host.tables);
  gw::MonitorPageFactory factory(host);
  for (gw::PageKind kind : {gw::PageKind::SummaryVertical, gw::PageKind::SummaryHorizontal, gw::PageKind::SummaryAnalog,
                            gw::PageKind::Picture, gw::PageKind::Variables, gw::PageKind::Events, gw::PageKind::Alarms}) {
    // MakePage hands over the page through a unique_ptr, so each page is destroyed at the end of
    // its pass.
    std::unique_ptr<gw::CNotebookPage> page = factory.MakePage(kind, notebook);
    ASSERT_NE(page, nullptr) << static_cast<int>(kind);
    EXPECT_EQ(page->Kind(), kind);
    EXPECT_EQ(gw::QueryParent(page->PageWindow()), notebook);
    // Refresh runs once on each new page, so a page that fails while refreshing right after
    // creation fails this test.
    page->Refresh();
  }
}


// Another language chosen while the pages exist: their texts and list headings take it, from
// the texts they started from (and back again); a text the program set stays as it is.
TEST_F(PageTest, ThePagesTakeANewLanguage) {
  gw::test::AddUpsVariables(host.tables);
  gw::MonitorPageFactory factory(host);
  std::unique_ptr<gw::CNotebookPage> summary = factory.MakePage(gw::PageKind::SummaryAnalog, notebook);
  std::unique_ptr<gw::CNotebookPage> alarms = factory.MakePage(gw::PageKind::Alarms, notebook);
  std::unique_ptr<gw::CNotebookPage> events = factory.MakePage(gw::PageKind::Events, notebook);
  std::unique_ptr<gw::CNotebookPage> variables = factory.MakePage(gw::PageKind::Variables, notebook);
  ASSERT_TRUE(summary && alarms && events && variables);
  // Reads the window text of control `id` on the page's window.
  const auto text = [](gw::CNotebookPage& page, int id) { return gw::QueryWindowText(gw::WindowFromId(page.PageWindow(), id)); };
  // Collects the column headings 1 to `columns`; a missing container gives an empty vector, which
  // fails the comparison instead of crashing.
  const auto titles = [](gw::CNotebookPage& page, int id, int columns) {
    auto* list = dynamic_cast<gw::Container*>(gw::WindowFromId(page.PageWindow(), id));
    std::vector<std::string> all;
    for (int c = 1; list && c <= columns; ++c) all.push_back(list->ColumnTitle(c));
    return all;
  };
  // The summary page's control 368 starts with its English text, the baseline the translations
  // must return to.
  ASSERT_EQ(text(*summary, 368), "Meter Type");
  // A text the program sets after creation: every language pass checks that TranslateTexts leaves
  // it alone.
  gw::SetWindowText(gw::WindowFromId(alarms->PageWindow(), gw::kShowThresholdCheck), "Set by the program");

  // The current translation folder is kept and the program's own is used, so the French texts can
  // be found; both are restored at the end.
  const std::string folder = TranslationFolder();
  SetTranslationFolder(std::string(GW_RESOURCES_DIR) + "/gward");
  struct Language {
    const char* code;
    std::vector<std::string> summary;
    std::vector<std::string> alarms, events, variables;
  };
  // French first, then English: returning to English shows each page translates from the texts it
  // started from, not from the French.
  const Language languages[] = {
      {"FR", {"Type d'indicateur", "Vertical", "Analogique"}, {"", "Date", "Heure", "Événements", "Catégorie"},
       {"", "Événements disponibles", "Catégorie"}, {"", "Variable", "Valeur"}},
      {"EN", {"Meter Type", "Vertical", "Analog"}, {"", "Date", "Time", "Events", "Category"},
       {"", "Available Events", "Category"}, {"", "Variable", "Value"}},
  };
  for (const Language& l : languages) {
    gw::SetClientLanguage(l.code);
    // After each language change, every page is told to translate its texts again.
    for (gw::CNotebookPage* page : {summary.get(), alarms.get(), events.get(), variables.get()}) page->TranslateTexts();
    EXPECT_EQ((std::vector<std::string>{text(*summary, 368), text(*summary, 371), text(*summary, 376)}), l.summary)
        << l.code;
    EXPECT_EQ(titles(*alarms, gw::kAlarmsContainer, 5), l.alarms) << l.code;
    EXPECT_EQ(titles(*events, gw::kEventsContainer, 3), l.events) << l.code;
    EXPECT_EQ(titles(*variables, gw::kVariablesContainer, 3), l.variables) << l.code;
    EXPECT_EQ(text(*alarms, gw::kShowThresholdCheck), "Set by the program") << l.code;
  }
  // Language and folder are put back so later tests start in English with the original folder.
  gw::SetClientLanguage("EN");
  SetTranslationFolder(folder);
}
}  // namespace
