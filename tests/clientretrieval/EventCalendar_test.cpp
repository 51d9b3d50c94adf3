// The Event Calendar end to end: the client's application object connected over TCP to a real
// headless gwserver on the simulated UPS whose event folder holds the March 1998 fixture logs.
// The calendar opens on "today", the 15th of March 1998: the month's marks come from the month
// and week files, today's list from its month, week and day files; a click lists another day.
// A picture of the calendar is kept under <build>/tests/clientretrieval/artefacts/.
#include "client/app/Application.h"
#include "client/app/CalendarParsers.h"
#include "client/app/MainMenu.h"
#include "client/app/program/ClientProgram.h"
#include "client/framework/Dialog.h"
#include "client/views/EventCalendarDlg.h"
#include "platform/TextFile.h"
#include "platform/gui/Grab.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "platform/gui/Window.h"
#include "ClientHarness.h"
#include "LogServer.h"
#include "ViewerTestSupport.h"
#include "QtTestApp.h"

#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using gw::test::MainStandIn;
using gw::test::SortedLines;

using namespace std::chrono;

// The list's rows as the parser's golden files write them: "#<lamp>|time|event|category".
std::vector<std::string> ListRows(const CContainer& list) {
  std::vector<std::string> rows;
  static const int kLamps[] = {0, 1, 2, 4, 5};
  for (int row = 1; row <= list.GetRecordCount(); ++row) {
    std::string lamp = "?";
    const gw::CellValue value = list.GetCellValue(row, 1);
    if (const auto* shown = std::get_if<QPixmap>(&value)) {
      for (int code : kLamps) {
        if (shown->toImage() == list.GetCategoryBitmap(code, 0).toImage()) lamp = std::to_string(code);
      }
    }
    rows.push_back("#" + lamp + "|" + list.GetCellText(row, 2) + "|" + list.GetCellText(row, 3) + "|" +
                   list.GetCellText(row, 4));
  }
  return rows;
}

class EventCalendarLive : public gw::test::LiveClientTest {
 protected:
  static void SetUpTestSuite() {
    s_logs = std::make_unique<gw::test::LogServer>();
    s_port = s_logs->Port();
    ASSERT_GT(s_port, 0) << s_logs->Output();
  }
  static void TearDownTestSuite() { s_logs.reset(); }

  void SetUp() override {
    ASSERT_GT(s_port, 0);
    ASSERT_NO_FATAL_FAILURE(PrepareClient());
    static_cast<void>(RegisterCalendarClasses());
    ASSERT_NO_FATAL_FAILURE(ConnectClient(s_port));
  }
  void TearDown() override {
    DestroyCalendarParsers();
    DisconnectClient();
  }

  // Presses button 1 on the day cell of `day` in March 1998 (the 1st is a Sunday, the first
  // cell), as the mouse does; only while the dialog takes input.
  static void ClickDay(const CEventCalendarDlg& dialog, int day) {
    ASSERT_TRUE(gw::IsWindowEnabled(dialog.Handle()));
    gw::SendMsg(gw::WindowFromId(dialog.Calendar().GetWindow(), kFirstDayCell + day - 1), gw::WM_BUTTON1DOWN, 0, 0);
  }
  // Waits until no retrieval runs and the dialog takes input again.
  static bool WaitForRetrievals(const CEventCalendarDlg& dialog) {
    return gw::test::PumpUntil(
        [&] { return dialog.RunningJob() == nullptr && gw::IsWindowEnabled(dialog.Handle()); }, 60000);
  }

  static std::unique_ptr<gw::test::LogServer> s_logs;
  static int s_port;

};

std::unique_ptr<gw::test::LogServer> EventCalendarLive::s_logs;
int EventCalendarLive::s_port = 0;

TEST_F(EventCalendarLive, MarksMarch1998AndListsTheDaysChosen) {
  CEventCalendarDlg dialog(main->Handle(), [] { return year_month_day{year{1998}, month{3}, day{15}}; });
  ASSERT_NE(dialog.Handle(), nullptr);
  gw::SetWindowPos(dialog.Handle(), {}, gw::SWP_SHOW);
  ASSERT_TRUE(WaitForRetrievals(dialog));

  // The month: Critical and Power on the 3rd, all four on the 15th, Critical on the 30th (the
  // week file of the 30th) and the 31st; a line of April in that week marks nothing.
  const CMonthCalendar& calendar = dialog.Calendar();
  const std::map<int, std::string> marked = {{3, "Style6"},  {9, "Style1"},  {10, "Style1"}, {12, "Style8"},
                                             {15, "Style15"}, {20, "Style1"}, {21, "Style1"}, {30, "Style2"},
                                             {31, "Style2"}};
  for (int day = 1; day <= 31; ++day) {
    const auto it = marked.find(day);
    EXPECT_EQ(calendar.GetDay(day)->GetStyleKey(), it == marked.end() ? "StyleClr" : it->second) << day;
  }
  EXPECT_EQ(calendar.GetSelectedDayNumber(), 15);

  // Today's events from its month, week and day files, each listed once.
  std::string golden;
  ASSERT_TRUE(gw::ReadTextFile(gw::test::LogServer::Fixture("golden/calendar-day-19980315.txt"), golden));
  std::vector<std::string> rows = ListRows(dialog.DayList());
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, SortedLines(golden));

  QDir().mkpath(GW_RETRIEVAL_ARTEFACTS);
  const std::string picture = std::string(GW_RETRIEVAL_ARTEFACTS) + "/event-calendar-march-1998.png";
  EXPECT_TRUE(gw::GrabWindowToPng(dialog.Handle(), picture)) << picture;

  // A Monday: its day file is its week file; the week's one event is listed once.
  ClickDay(dialog, 9);
  ASSERT_TRUE(WaitForRetrievals(dialog));
  EXPECT_EQ(ListRows(dialog.DayList()), (std::vector<std::string>{"#5|07:00:00|Week start|Information"}));

  // The 31st: the month file's event; its week began on the 30th, whose file holds none of it.
  ClickDay(dialog, 31);
  ASSERT_TRUE(WaitForRetrievals(dialog));
  EXPECT_EQ(ListRows(dialog.DayList()), (std::vector<std::string>{"#1|12:00:00|=Odd text|Critical"}));

  // A day without events.
  ClickDay(dialog, 2);
  ASSERT_TRUE(WaitForRetrievals(dialog));
  EXPECT_EQ(dialog.DayList().GetRecordCount(), 0);
  EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(EventCalendarLive, TheMenuOpensItAndOKEndsItOnceItsRetrievalsAreDone) {
  gw::RegisterMenuDialogs(app);
  ASSERT_TRUE(app.HasMenuDialog(gw::IDM_EVENT_CALENDAR));
  bool shown = false;
  gw::test::WhenDialogShown(137, [&](QWidget* dialog) {
    shown = true;
    EXPECT_TRUE(gw::test::PumpUntil(
        [&] { return app.OpenDialogTable.TransferJob() == nullptr && gw::IsWindowEnabled(dialog); }, 60000));
    EXPECT_NE(app.OpenDialogTable.Get(gw::SLOT_EVENT_CALENDAR), nullptr);
    EXPECT_TRUE(gw::test::Click(dialog, 1));
  });
  app.OnCommand(main->Handle(), gw::IDM_EVENT_CALENDAR, 0, 0);
  EXPECT_TRUE(shown);
  EXPECT_EQ(app.OpenDialogTable.Get(gw::SLOT_EVENT_CALENDAR), nullptr);
  EXPECT_EQ(app.OpenDialogTable.TransferJob(), nullptr);
}

TEST_F(EventCalendarLive, ClosingItWhileTheMonthIsFetchedStopsTheRetrieval) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    auto dialog = std::make_unique<CEventCalendarDlg>(main->Handle(),
                                                      [] { return year_month_day{year{1998}, month{3}, day{15}}; });
    // Let the list come and the worker start on it, then go.
    gw::test::PumpUntil([&] { return CalendarMonthParser(nullptr).Running(); }, 5000);
    dialog.reset();
    EXPECT_FALSE(CalendarMonthParser(nullptr).Running());
    EXPECT_EQ(app.OpenDialogTable.TransferJob(), nullptr);
  }
  // The parsers serve the next calendar.
  CEventCalendarDlg dialog(main->Handle(), [] { return year_month_day{year{1998}, month{3}, day{15}}; });
  ASSERT_TRUE(WaitForRetrievals(dialog));
  EXPECT_EQ(dialog.Calendar().GetDay(15)->GetStyleKey(), "Style15");
}

}  // namespace
