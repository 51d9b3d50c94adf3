// The Event Calendar's window without a server: the retrievals' ends are handed to the
// program's calendar parsers as the reply dispatcher would (an empty file list ends a job at
// once), after the parsers have read log lines from scratch files. A scripted server answers
// with bad file lists, and the shared-memory link carries no log files. The retrievals end to
// end against a real server are in tests/clientretrieval.
#include "client/views/EventCalendarDlg.h"

#include "ClientWindowTest.h"
#include "TimeColumnCheck.h"
#include "client/app/CalendarParsers.h"
#include "client/app/TransferJob.h"
#include "common/TranslateText.h"
#include "platform/gui/Resources.h"

#include <QDir>
#include <QImage>
#include <QLabel>

#include <algorithm>
#include <array>
#include <memory>

namespace {

using namespace gw;
using namespace std::chrono;

CEventCalendarDlg::TodayClock March15() {
  return [] { return year_month_day{year{1998}, month{3}, day{15}}; };
}

constexpr const char* kUnable = "Unable to retrieve the log files";
constexpr const char* kNeedTcp = "Log files can be viewed only over a TCP/IP connection";

// The main window as the client has it: the link's notifications reach the application
// through its timers.
class MainStandIn : public CDialog {
 public:
  MainStandIn() { Create(103, nullptr, nullptr); }
  MResult OnTimer(std::uint16_t timerId, MParam mp2) override {
    if (CApplication* app = CApplication::Instance(); app && app->OnMainTimer(timerId)) return 0;
    return CDialog::OnTimer(timerId, mp2);
  }
};

class EventCalendarTest : public test::ClientWindowTest {
 protected:
  void SetUp() override {
    ClientWindowTest::SetUp();
    static_cast<void>(RegisterCalendarClasses());
    app->m_bTcpMode = true;  // log files come over TCP only
  }
  void TearDown() override {
    DestroyCalendarParsers();
    if (app) {
      app->Disconnect(false);
      app->SetMainDialog(nullptr);
    }
    main.reset();
    ClientWindowTest::TearDown();
  }

  // Connects over TCP to the scripted server, with 381 reaching the running retrieval as the
  // program wires it (the link's notifications come through the main window's timers).
  void ConnectForLogs() {
    app->LinkHooks().toDialog = [this](int slot, int code, std::string_view body) {
      return slot == SLOT_TRANSFER_JOB && app->OpenDialogTable.ReplyToTransferJob(code, body);
    };
    main = std::make_unique<MainStandIn>();
    app->SetMainDialog(main.get());
    ConnectTo(peer);
  }
  int Requests(const std::string& prefix) const {
    const std::vector<std::string> received = peer.Received();
    return static_cast<int>(std::count_if(received.begin(), received.end(),
                                          [&](const std::string& m) { return m.rfind(prefix, 0) == 0; }));
  }

  // Presses button 1 on the day cell of `day` in March 1998 (the 1st is a Sunday, the first
  // cell), as the mouse does.
  static void ClickDay(const CEventCalendarDlg& dialog, int day) {
    SendMsg(WindowFromId(dialog.Calendar().GetWindow(), kFirstDayCell + day - 1), WM_BUTTON1DOWN, 0, 0);
  }
  // Reads `lines` as one fetched file of `parser`.
  void Analyze(CTransferJob& parser, const std::string& name, const std::string& lines) {
    ASSERT_NE(parser.Analyze(m_dir.Write(name, lines)), 0);
  }
  static std::string RowText(const CContainer& list, int row) {
    return list.GetCellText(row, 2) + "|" + list.GetCellText(row, 3) + "|" + list.GetCellText(row, 4);
  }
  static bool SameImage(const QPixmap* shown, int bitmap) {
    return shown && shown->toImage() == ProgramResources().Bitmap(bitmap).toImage();
  }

  std::unique_ptr<MainStandIn> main;
  test::ScriptedPeer peer;
};

TEST_F(EventCalendarTest, OpensOnTodaysMonthWithItsStylesNamesAndRangeAndFetchesTheMonth) {
  CEventCalendarDlg dialog(nullptr, March15());
  ASSERT_NE(dialog.Handle(), nullptr);
  EXPECT_EQ(QueryWindowText(dialog.Handle()).rfind("Event Calendar", 0), 0u);
  EXPECT_EQ(app->OpenDialogTable.Get(SLOT_EVENT_CALENDAR), &dialog);

  const CMonthCalendar& calendar = dialog.Calendar();
  EXPECT_EQ(calendar.GetCurrentMonth()->GetMonth(), 3);
  EXPECT_EQ(calendar.GetCurrentMonth()->GetYear(), 1998);
  EXPECT_EQ(calendar.GetCurrentMonth()->GetName(), "March");
  EXPECT_EQ(calendar.GetDayName(1)->GetName(), "Sunday");
  EXPECT_EQ(calendar.GetDayName(7)->GetName(), "Saturday");
  EXPECT_EQ(calendar.GetSelectedDayNumber(), 15);
  EXPECT_EQ(calendar.GetSelectBackColor(), QColor(0, 255, 255));
  EXPECT_EQ(calendar.GetSelectTextColor(), QColor(0, 0, 0));

  const CCalendarStyleTable& styles = *calendar.GetStyleTable();
  ASSERT_EQ(styles.GetCount(), 16);
  for (int i = 0; i < 16; ++i) {
    const CalendarStyle& expected = EventCalendarStyles()[static_cast<std::size_t>(i)];
    SCOPED_TRACE(expected.pattern);
    EXPECT_EQ(styles.GetAt(i)->GetPattern(), expected.pattern);
    if (expected.bitmap) {
      EXPECT_TRUE(SameImage(styles.GetAt(i)->GetBitmap(), expected.bitmap));
    } else {
      EXPECT_EQ(styles.GetAt(i)->GetBitmap(), nullptr);
    }
  }
  // The legend's pictures are the single categories'.
  const std::pair<int, int> legend[] = {{230, 112}, {243, 114}, {236, 156}, {250, 153}};
  for (const auto& [control, bitmap] : legend) {
    const auto* picture = qobject_cast<const QLabel*>(WindowFromId(dialog.Handle(), control));
    ASSERT_NE(picture, nullptr) << control;
    const QPixmap shown = picture->pixmap();
    EXPECT_TRUE(SameImage(&shown, bitmap)) << control;
  }
  const std::pair<int, const char*> names[] = {{263, "Critical"}, {277, "Power"}, {270, "Threshold"}, {283, "Information"}};
  for (const auto& [control, name] : names) EXPECT_EQ(QueryWindowText(WindowFromId(dialog.Handle(), control)), name);
  EXPECT_EQ(QueryWindowText(WindowFromId(dialog.Handle(), 218)), "Event Legend");

  // The month's retrieval runs in slot 30 over the 1st to the 31st; the list has its columns.
  CCalendarMonthParser& month = CalendarMonthParser(nullptr);
  EXPECT_EQ(app->OpenDialogTable.TransferJob(), &month);
  EXPECT_EQ(dialog.RunningJob(), &month);
  EXPECT_EQ(month.m_nFirstDate, 19980301);
  EXPECT_EQ(month.m_nLastDate, 19980331);
  EXPECT_TRUE(dialog.State().MonthLoading());
  EXPECT_EQ(dialog.DayList().GetColumnCount(), 4);
  EXPECT_EQ(dialog.DayList().GetRecordCount(), 0);
  for (int day = 1; day <= 31; ++day) EXPECT_EQ(calendar.GetDay(day)->GetStyleKey(), "StyleClr") << day;
}

// On the 12-hour clock the day list's time column holds the afternoon's "05:41:56 nachm."
// whole in every language; the event and category columns give up the room it takes.
TEST_F(EventCalendarTest, TheDayListsTimeColumnFitsEveryTimeInEveryLanguage) {
  test::TwelveHourClockInLanguages clock;
  for (const char* language : clock.kLanguages) {
    SetClientLanguage(language);
    CEventCalendarDlg dialog(nullptr, March15());
    ASSERT_NE(dialog.Handle(), nullptr);
    SetWindowPos(dialog.Handle(), {}, SWP_SHOW);
    CContainer& list = const_cast<CContainer&>(dialog.DayList());
    list.SetRecordCount(1);
    list.SetCellText(2, 1, FormatTimeText(std::chrono::seconds(17 * 3600 + 41 * 60 + 56)));
    list.SetCellText(3, 1, "On Battery");
    test::ExpectEveryTimeFits(dialog.DayList(), 2, std::string("event calendar ") + language);
    test::SaveTimeColumnPicture(dialog.Handle(), "eventcalendar", language);
  }
}

// The weekday headings as drawn: where the whole names do not fit their cells, each language's own
// short names ("Di.", never the first letters "Die"), compared with the same cells drawing those
// names as they stand.
TEST_F(EventCalendarTest, TheWeekdayHeadingsDrawEachLanguagesOwnShortNames) {
  const struct {
    const char* language;
    std::array<const char*, 7> shortNames;
  } cases[] = {
      {"EN", {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}},
      {"FR", {"dim.", "lun.", "mar.", "mer.", "jeu.", "ven.", "sam."}},
      {"GE", {"So.", "Mo.", "Di.", "Mi.", "Do.", "Fr.", "Sa."}},
      {"SP", {"dom", "lun", "mar", "mié", "jue", "vie", "sáb"}},
  };
  const std::string folder = TranslationFolder();
  SetTranslationFolder(std::string(GW_RESOURCES_DIR) + "/gward");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    SetClientLanguage(c.language);
    CEventCalendarDlg dialog(nullptr, March15());
    ASSERT_NE(dialog.Handle(), nullptr);
    SetWindowPos(dialog.Handle(), {}, SWP_SHOW);
    QWidget* month = dialog.Calendar().GetWindow();
    std::vector<QImage> drawn;
    for (int i = 0; i < 7; ++i) drawn.push_back(GrabWindow(WindowFromId(month, kFirstDayNameCell + i)));
    QDir().mkpath(GW_VIEWS_ARTEFACTS);
    EXPECT_TRUE(GrabWindowToPng(dialog.Handle(), std::string(GW_VIEWS_ARTEFACTS) + "/event-calendar-" + c.language + ".png"));
    CMonthCalendar& calendar = const_cast<CMonthCalendar&>(dialog.Calendar());
    for (int i = 1; i <= 7; ++i) calendar.GetDayName(i)->SetName(c.shortNames[static_cast<std::size_t>(i - 1)]);
    for (int i = 0; i < 7; ++i) {
      EXPECT_EQ(drawn[static_cast<std::size_t>(i)], GrabWindow(WindowFromId(month, kFirstDayNameCell + i)))
          << c.shortNames[static_cast<std::size_t>(i)];
    }
  }
  SetClientLanguage("EN");
  SetTranslationFolder(folder);
}

TEST_F(EventCalendarTest, TheMonthsEndMarksTheDaysThenListsToday) {
  CEventCalendarDlg dialog(nullptr, March15());
  ASSERT_NE(dialog.Handle(), nullptr);
  CCalendarMonthParser& month = CalendarMonthParser(nullptr);

  // A click while the month loads does nothing.
  SendMsg(dialog.Handle(), WM_CONTROL, MpFrom2Short(kEventCalendarMonth, MCN_SELECT), 0);
  EXPECT_EQ(dialog.RunningJob(), &month);
  EXPECT_TRUE(dialog.State().MonthLoading());

  Analyze(month, "19980301.EVT",
          "1998,03,03,10:15:00,1,0.0,1,Utility Power Failure\r\n"
          "1998,03,03,10:20:00,0,0.0,3,Server Started\r\n"
          "1998,03,15,01:00:00,0,0.0,3,a\n1998,03,15,02:00:00,1,0.0,1,b\n"
          "1998,03,15,03:00:00,2,0.0,2,c\n1998,03,15,04:00:00,3,1.0,4,d\n"
          "1998,03,31,12:00:00,1,0.0,1,Last day, with a comma\n"
          "1998,04,02,07:30:00,0,0.0,3,Next month\n"
          "1998,03,20,09:00:00,9,0.0,3,Category nine\n"
          "1998,03,xx,10:00:00,1,0.0,1,Letters for the day\n"
          "1998,03\n\n");
  month.OnFileList("");  // as an empty list ends it: at once
  EXPECT_FALSE(dialog.State().MonthLoading());
  EXPECT_EQ(app->OpenDialogTable.TransferJob(), &CalendarDayParser(nullptr));

  const CMonthCalendar& calendar = dialog.Calendar();
  const std::pair<int, const char*> marks[] = {{3, "Style3"},    {15, "Style15"},  {31, "Style2"},
                                               {2, "StyleClr"},  {20, "StyleClr"}, {21, "StyleClr"},
                                               {1, "StyleClr"}};
  for (const auto& [day, key] : marks) EXPECT_EQ(calendar.GetDay(day)->GetStyleKey(), key) << day;
  // Critical and Information: the picture of "Style3" (135); all four: "Style15" (151).
  EXPECT_TRUE(SameImage(calendar.GetStyleTable()->Match(calendar.GetDay(3)->GetStyleKey())->GetBitmap(), 135));
  EXPECT_TRUE(SameImage(calendar.GetStyleTable()->Match(calendar.GetDay(15)->GetStyleKey())->GetBitmap(), 151));
  EXPECT_EQ(calendar.GetSelectedDayNumber(), 15);

  // Today's events: the month, week and day files of the 15th.
  CCalendarDayParser& day = CalendarDayParser(nullptr);
  EXPECT_EQ(dialog.RunningJob(), &day);
  EXPECT_EQ(day.m_strMonthFile, "19980301");
  EXPECT_EQ(day.m_strWeekFile, "19980309");
  EXPECT_EQ(day.m_strDayFile, "19980315");
  EXPECT_EQ(day.m_strDay, "19980315");
  Analyze(day, "19980315.EVT",
          "1998,03,15,12:00:00,1,0.0,1,UPS Mode = On Battery\n"
          "1998,03,15,19:00:00,3,95.0,4,Input Voltage = Low\n"
          "1998,03,14,19:00:00,0,0.0,3,The day before\n");
  day.OnFileList("");
  EXPECT_EQ(dialog.RunningJob(), nullptr);
  EXPECT_EQ(app->OpenDialogTable.TransferJob(), nullptr);
  EXPECT_EQ(dialog.DayList().IsRedrawHeld(), 0);
  ASSERT_EQ(dialog.DayList().GetRecordCount(), 2);
  EXPECT_EQ(RowText(dialog.DayList(), 1), "12:00:00|UPS Mode = On Battery|Critical");
  EXPECT_EQ(RowText(dialog.DayList(), 2), "19:00:00|Input Voltage = Low (95)|Threshold");
  const CellValue cell = dialog.DayList().GetCellValue(2, 1);
  const auto* lamp = std::get_if<QPixmap>(&cell);
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(lamp->toImage(), dialog.DayList().GetCategoryBitmap(4, 0).toImage());
  EXPECT_TRUE(IsWindowEnabled(dialog.Handle()));  // the progress dialog has gone
}

TEST_F(EventCalendarTest, AClickedDayIsListedFromItsFilesEachNamedOnce) {
  CEventCalendarDlg dialog(nullptr, March15());
  ASSERT_NE(dialog.Handle(), nullptr);
  SetWindowPos(dialog.Handle(), {}, SWP_SHOW);
  CalendarMonthParser(nullptr).OnFileList("");
  CCalendarDayParser& day = CalendarDayParser(nullptr);
  Analyze(day, "19980315.EVT", "1998,03,15,12:00:00,1,0.0,1,On Battery\n");
  day.OnFileList("");
  ASSERT_EQ(dialog.DayList().GetRecordCount(), 1);

  struct Case {
    int day;
    const char *month, *week, *file;
  };
  const Case cases[] = {
      {9, "19980301", "19980309", ""},  // a Monday: its day file is its week file
      {1, "19980301", "19980223", ""},  // the 1st: its day file is the month file
      {31, "19980301", "19980330", "19980331"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.day);
    ClickDay(dialog, c.day);
    EXPECT_EQ(dialog.Calendar().GetSelectedDayNumber(), c.day);
    ASSERT_EQ(dialog.RunningJob(), &day);
    // The list is emptied at once and held until the day's events are in.
    EXPECT_EQ(dialog.DayList().GetRecordCount(), 0);
    EXPECT_EQ(dialog.DayList().IsRedrawHeld(), 1);
    EXPECT_EQ(day.m_strMonthFile, c.month);
    EXPECT_EQ(day.m_strWeekFile, c.week);
    EXPECT_EQ(day.m_strDayFile, c.file);
    EXPECT_EQ(day.m_strDay, "199803" + std::string(c.day < 10 ? "0" : "") + std::to_string(c.day));
    day.OnFileList("");
    EXPECT_EQ(dialog.RunningJob(), nullptr);
    EXPECT_EQ(dialog.DayList().IsRedrawHeld(), 0);
    EXPECT_EQ(dialog.DayList().GetRecordCount(), 0);
  }
}

TEST_F(EventCalendarTest, AMonthCalledOffIsNotFollowedByTheDay) {
  CEventCalendarDlg dialog(nullptr, March15());
  ASSERT_NE(dialog.Handle(), nullptr);
  CCalendarMonthParser& month = CalendarMonthParser(nullptr);
  month.Cancel();  // as a lost server does: the end comes once the GUI thread is free
  ASSERT_TRUE(test::PumpUntil([&] { return !dialog.State().MonthLoading(); }, 10000));
  EXPECT_EQ(dialog.RunningJob(), nullptr);
  EXPECT_EQ(app->OpenDialogTable.TransferJob(), nullptr);
  EXPECT_EQ(dialog.Calendar().GetSelectedDayNumber(), 15);
  EXPECT_EQ(dialog.DayList().IsRedrawHeld(), 0);
  // A click then fetches the day.
  SendMsg(dialog.Handle(), WM_CONTROL, MpFrom2Short(kEventCalendarMonth, MCN_SELECT), 0);
  EXPECT_EQ(dialog.RunningJob(), &CalendarDayParser(nullptr));
}

TEST_F(EventCalendarTest, ClosingWhileARetrievalRunsLeavesNoJobAndTheParsersServeTheNext) {
  {
    CEventCalendarDlg dialog(nullptr, March15());
    ASSERT_NE(dialog.Handle(), nullptr);
    ASSERT_EQ(app->OpenDialogTable.TransferJob(), &CalendarMonthParser(nullptr));
  }
  EXPECT_EQ(app->OpenDialogTable.TransferJob(), nullptr);
  EXPECT_EQ(app->OpenDialogTable.Get(SLOT_EVENT_CALENDAR), nullptr);
  EXPECT_EQ(CalendarMonthParser(nullptr).m_pOwner, nullptr);
  EXPECT_EQ(CalendarMonthParser(nullptr).m_pProgressDlg, nullptr);

  // Closing every dialog (the program's end, another server chosen) while the day is fetched.
  CEventCalendarDlg dialog(nullptr, March15());
  ASSERT_NE(dialog.Handle(), nullptr);
  EXPECT_EQ(CalendarMonthParser(nullptr).m_pOwner, &dialog);
  CalendarMonthParser(nullptr).OnFileList("");
  ASSERT_EQ(dialog.RunningJob(), &CalendarDayParser(nullptr));
  app->CloseAllDialogs();
  EXPECT_FALSE(CalendarDayParser(nullptr).Running());
}

// A listed name that is no bare file name ends a retrieval with status 5: the calendar says so
// over what it shows. A failed month is not followed by the day (its files come the same way);
// a day that fails says so too; an empty list and a cancel say nothing.
TEST_F(EventCalendarTest, AFailedRetrievalSaysSoACancelOrAnEmptyListSaysNothing) {
  ConnectForLogs();
  CEventCalendarDlg dialog(nullptr, March15());
  ASSERT_NE(dialog.Handle(), nullptr);
  SetWindowPos(dialog.Handle(), {}, SWP_SHOW);
  ASSERT_TRUE(peer.WaitForMessage("380,"));
  ASSERT_TRUE(peer.Send("381,../19980301.EVT||"));
  ASSERT_TRUE(test::PumpUntil([&] { return !dialog.State().MonthLoading() && !dialog.RunningJob(); }, 10000));
  EXPECT_EQ(CalendarMonthParser(nullptr).m_nStatus, TRANSFER_BAD_NAME);
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{kUnable}));
  ASSERT_FALSE(boxes.Boxes().empty());
  EXPECT_EQ(boxes.Boxes().front().caption, "Gridwarden");
  EXPECT_EQ(Requests("380,"), 1);  // no day followed
  EXPECT_EQ(app->OpenDialogTable.TransferJob(), nullptr);
  EXPECT_EQ(dialog.Calendar().GetDay(15)->GetStyleKey(), "StyleClr");
  EXPECT_EQ(dialog.DayList().IsRedrawHeld(), 0);

  // A clicked day whose list is bad: the same message, the list empty and shown again.
  ClickDay(dialog, 9);
  ASSERT_EQ(dialog.RunningJob(), &CalendarDayParser(nullptr));
  ASSERT_TRUE(test::PumpUntil([&] { return Requests("380,") == 2; }, 10000));
  ASSERT_TRUE(peer.Send("381,19980309||"));  // a name without "."
  ASSERT_TRUE(test::PumpUntil([&] { return !dialog.RunningJob(); }, 10000));
  EXPECT_EQ(CalendarDayParser(nullptr).m_nStatus, TRANSFER_BAD_NAME);
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{kUnable, kUnable}));
  EXPECT_EQ(dialog.DayList().GetRecordCount(), 0);
  EXPECT_EQ(dialog.DayList().IsRedrawHeld(), 0);
  EXPECT_EQ(app->OpenDialogTable.TransferJob(), nullptr);

  // An empty list: nothing logged, nothing said.
  ClickDay(dialog, 10);
  ASSERT_TRUE(test::PumpUntil([&] { return Requests("380,") == 3; }, 10000));
  ASSERT_TRUE(peer.Send("381||"));
  ASSERT_TRUE(test::PumpUntil([&] { return !dialog.RunningJob(); }, 10000));
  EXPECT_EQ(CalendarDayParser(nullptr).m_nStatus, TRANSFER_NO_FILES);
  EXPECT_EQ(boxes.Texts().size(), 2u);
}

TEST_F(EventCalendarTest, ACancelledMonthOrDaySaysNothing) {
  ConnectForLogs();  // the server never answers
  CEventCalendarDlg dialog(nullptr, March15());
  ASSERT_NE(dialog.Handle(), nullptr);
  ASSERT_TRUE(peer.WaitForMessage("380,"));
  CalendarMonthParser(nullptr).Cancel();
  ASSERT_TRUE(test::PumpUntil([&] { return !dialog.State().MonthLoading(); }, 10000));
  EXPECT_EQ(CalendarMonthParser(nullptr).m_nStatus, TRANSFER_CANCELLED);
  SendMsg(dialog.Handle(), WM_CONTROL, MpFrom2Short(kEventCalendarMonth, MCN_SELECT), 0);
  ASSERT_EQ(dialog.RunningJob(), &CalendarDayParser(nullptr));
  ASSERT_TRUE(test::PumpUntil([&] { return Requests("380,") == 2; }, 10000));
  CalendarDayParser(nullptr).Cancel();
  ASSERT_TRUE(test::PumpUntil([&] { return !dialog.RunningJob(); }, 10000));
  EXPECT_EQ(CalendarDayParser(nullptr).m_nStatus, TRANSFER_CANCELLED);
  EXPECT_EQ(dialog.DayList().IsRedrawHeld(), 0);
  EXPECT_TRUE(boxes.Texts().empty());
}

// Log files come over TCP only: on the shared-memory link the calendar says so once when it
// opens, asks the server for nothing, and a click on a day fetches nothing.
TEST_F(EventCalendarTest, OnTheLocalLinkItSaysLogFilesNeedATcpConnectionAndFetchesNothing) {
  ConnectForLogs();
  app->m_bTcpMode = false;
  CEventCalendarDlg dialog(nullptr, March15());
  ASSERT_NE(dialog.Handle(), nullptr);
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{kNeedTcp}));
  EXPECT_EQ(app->OpenDialogTable.Get(SLOT_EVENT_CALENDAR), &dialog);
  EXPECT_EQ(dialog.RunningJob(), nullptr);
  EXPECT_EQ(app->OpenDialogTable.TransferJob(), nullptr);
  EXPECT_FALSE(dialog.State().MonthLoading());
  EXPECT_FALSE(dialog.State().HasLogLink());
  EXPECT_EQ(dialog.Calendar().GetSelectedDayNumber(), 15);
  EXPECT_EQ(dialog.DayList().GetColumnCount(), 4);

  SetWindowPos(dialog.Handle(), {}, SWP_SHOW);
  ClickDay(dialog, 9);
  EXPECT_EQ(dialog.Calendar().GetSelectedDayNumber(), 9);
  EXPECT_EQ(dialog.RunningJob(), nullptr);
  EXPECT_EQ(dialog.DayList().IsRedrawHeld(), 0);
  // Nothing was asked of the server.
  EXPECT_FALSE(peer.WaitForMessage("380,", 500));
  EXPECT_EQ(boxes.Texts().size(), 1u);
  app->m_bTcpMode = true;
}

}  // namespace
