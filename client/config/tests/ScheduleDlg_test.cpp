// The Schedule Command and Add Action dialogs on their templates, with the present fixed at
// Friday, December 11, 2026, 10:00:30: the schedule asked for and listed, the day marks and the
// selected day's rows, paging, deleting on the server's notice, the login prompt, and what
// Add Action checks and sends.
#include "ConfigDialogTest.h"
#include "TimeColumnCheck.h"

#include "client/app/DateTime.h"
#include "client/app/Translate.h"
#include "client/config/AddActionModel.h"
#include "client/config/ScheduleDlg.h"
#include "client/config/ScheduleItem.h"
#include "platform/gui/Container.h"
#include "platform/gui/Controls.h"
#include "platform/gui/WindowText.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace gw::test {
namespace {

namespace chrono = std::chrono;

// Dialog template numbers, in the form WhenDialogShown and FindDialog take them.
constexpr int kScheduleDialog = 139;
constexpr int kAddActionDialog = 141;
constexpr int kLoginPromptDialog = 170;

// A local time with no zone, built by calendar arithmetic; the fixture's frozen clock returns one
// of these.
chrono::local_seconds At(int year, int month, int day, int hour, int minute, int second) {
  return chrono::local_days(chrono::year(year) / chrono::month(static_cast<unsigned>(month)) /
                            chrono::day(static_cast<unsigned>(day))) +
         chrono::hours(hour) + chrono::minutes(minute) + chrono::seconds(second);
}

// Freezes the present at Friday 10:00:30 on the 24-hour clock and lists three controls, of which
// only the first and third have Schedule set. Those two and the operating system shutdown are what
// Add Action offers, and a reply's last field names them as 0, 2 and -1.
class ScheduleDialog : public ConfigDialogTest {
 protected:
  void SetUp() override {
    ConfigDialogTest::SetUp();
    // The return value is not needed here; the cast discards it.
    static_cast<void>(RegisterCalendarClasses());
    SetScheduleClock([] { return At(2026, 12, 11, 10, 0, 30); });
    SetTwentyFourHourClock(true);
    UserControlTable& controls = app->Tables().controls;
    controls.Count = 3;
    controls.Controls[0].Name = "Shutdown and Restore";
    controls.Controls[0].Schedule = 1;
    controls.Controls[1].Name = "Toggle Beeper";
    controls.Controls[2].Name = "Battery Test";
    controls.Controls[2].Schedule = 1;
  }
  void TearDown() override {
    // Put back the clock and the 12-hour display so no later test sees this fixture's present.
    SetScheduleClock({});
    SetTwentyFourHourClock(false);
    ConfigDialogTest::TearDown();
  }

  // Runs the schedule dialog with `act` once it is up; `act` may end it (with `result`),
  // otherwise OK does.
  void RunSchedule(const std::function<void(QWidget*, CScheduleDlg&)>& act, int result = DID_OK) {
    // Set before Process runs, because the shown callback runs inside Process's modal loop and
    // reaches the dialog only through this pointer.
    CScheduleDlg* running = nullptr;
    WhenDialogShown(kScheduleDialog, [&](QWidget* d) {
      PictureOnFailure picture([d] { return d; });
      ASSERT_NE(running, nullptr);
      act(d, *running);
      // If `act` already ended the dialog there is nothing to click; otherwise OK ends it, which
      // matches the default result.
      if (FindDialog(kScheduleDialog)) Click(d, DID_OK);
    });
    {
      // Scoped so the dialog is destroyed before the open dialog table is checked, since its slot
      // must be empty by then.
      CScheduleDlg dialog(nullptr);
      running = &dialog;
      EXPECT_EQ(dialog.Process(), result);
    }
    EXPECT_EQ(app->OpenDialogTable.Get(SLOT_SCHEDULE), nullptr);
  }

  // Clicks day `day` of the month the calendar shows.
  static void ClickDay(CScheduleDlg& dialog, int day) {
    CMonthCalendar& calendar = dialog.Calendar();
    const CCalendarMonthRef month = calendar.GetCurrentMonth();
    // Day cells follow one another from kFirstDayCell, and day 1 sits in the weekday column of the
    // month's first day, so day n is n - 1 cells after that.
    const int first = WeekdayOf(1, month->GetMonth(), month->GetYear());
    QWidget* cell = WindowFromId(calendar.GetWindow(), kFirstDayCell + first - 1 + day - 1);
    ASSERT_NE(cell, nullptr);
    // A press on the cell selects the day; the assert checks that the click landed on the intended
    // day.
    SendMsg(cell, WM_BUTTON1DOWN, 0, 0);
    ASSERT_EQ(calendar.GetSelectedDayNumber(), day);
  }

  // The style keys of the days that carry one other than "StyleClr", as "day:key".
  static std::vector<std::string> StyledDays(CScheduleDlg& dialog) {
    std::vector<std::string> days;
    // Only the month shown is counted, from day 1 to its day count.
    const int count = dialog.Calendar().GetCurrentMonth()->GetDayCount();
    for (int d = 1; d <= count; ++d) {
      const std::string& key = dialog.Calendar().GetDay(d)->GetStyleKey();
      if (key != "StyleClr") days.push_back(std::to_string(d) + ":" + key);
    }
    return days;
  }

  // The rows of the list: action, time, frequency.
  static std::vector<std::string> Rows(CScheduleDlg& dialog) {
    std::vector<std::string> rows;
    CContainer& list = dialog.List();
    for (int r = 1; r <= list.GetRecordCount(); ++r) {
      // Columns 2, 3 and 4 are read; column 1 is left out.
      rows.push_back(list.GetCellText(r, 2) + " | " + list.GetCellText(r, 3) + " | " + list.GetCellText(r, 4));
    }
    return rows;
  }
};

TEST_F(ScheduleDialog, ListsTheServersScheduleOnceAndMarksItsDays) {
  RunSchedule([&](QWidget* d, CScheduleDlg& dialog) {
    // Request 700 asks for the schedule when the dialog opens, and the title carries the server's
    // name.
    ASSERT_TRUE(peer.WaitForMessage("700"));
    EXPECT_EQ(QueryWindowText(d), "Schedule Command - ALPHA");
    EXPECT_EQ(dialog.Calendar().GetCurrentMonth()->GetMonth(), 12);
    EXPECT_EQ(dialog.Calendar().GetCurrentMonth()->GetYear(), 2026);
    EXPECT_EQ(dialog.Calendar().GetSelectedDayNumber(), 11);
    // Add (249) is on and Delete (197) is off, because today has no row to delete yet.
    EXPECT_TRUE(IsEnabled(d, 249));
    EXPECT_FALSE(IsEnabled(d, 197));
    // The same action reported twice (reply 701 and notice 702) is listed once.
    Reply("701,12/10/2026,10:00,2,2");
    Reply("702,12/10/2026,10:00,2,2");
    // The fields are date, time, frequency and action. Frequency 0 is one-time, 1 daily, 2 weekly
    // and 3 monthly; action -1 is the operating system shutdown and other numbers index the
    // control table.
    Reply("701,12/11/2026,22:15,0,-1");
    Reply("701,01/30/2026,08:05,3,0");
    EXPECT_EQ(dialog.Items().GetCount(), 3);
    // The weekly item from Thursday 12/10 marks every Thursday from the 10th to the 31st. The
    // monthly one from Friday 01/30/2026, that month's last Friday, marks December's last Friday,
    // the 25th, and today's one-time shutdown marks the 11th.
    EXPECT_EQ(StyledDays(dialog),
              (std::vector<std::string>{"10:Style2", "11:Style1", "17:Style2", "24:Style2", "25:Style2", "31:Style2"}));
    // Only rows of the selected day, the 11th, are listed, and Delete comes on once there is one.
    EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"Operating System Shutdown | 22:15:00 | One-Time (12/11/2026)"}));
    EXPECT_TRUE(IsEnabled(d, 197));

    // Days 31 and 25 list the weekly and the monthly item; day 3 has neither, so Delete goes off
    // again.
    ClickDay(dialog, 31);
    EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"Battery Test | 10:00:00 | Weekly (Thursday)"}));
    ClickDay(dialog, 25);
    EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"Shutdown and Restore | 08:05:00 | Monthly  (Last Friday)"}));
    ClickDay(dialog, 3);
    EXPECT_TRUE(Rows(dialog).empty());
    EXPECT_FALSE(IsEnabled(d, 197));
  });
}

TEST_F(ScheduleDialog, TimesFollowTheUsersClockAndDatesItsLayout) {
  // Times on the 12-hour clock end in AM or PM, so 00:05 shows as 12:05:00 AM, and date layout 5
  // puts the year first.
  SetTwentyFourHourClock(false);
  SetUserDateLayout(5);
  RunSchedule([&](QWidget*, CScheduleDlg& dialog) {
    Reply("701,12/11/2026,22:15,0,-1");
    Reply("701,12/11/2026,00:05,1,2");
    EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"Operating System Shutdown | 10:15:00 PM | One-Time (2026-12-11)",
                                                      "Battery Test | 12:05:00 AM | Daily"}));
  });
  // Back to layout 0 for the tests that follow.
  SetUserDateLayout(0);
}

TEST_F(ScheduleDialog, PagingKeepsTheDayNumberAndCrossesYearsUpToTheCalendarsLimits) {
  RunSchedule([&](QWidget* d, CScheduleDlg& dialog) {
    Reply("701,12/10/2026,10:00,2,2");
    // Day 14 is kept across the page. Next month (306) shows January 2027, where the Thursdays are
    // 7, 14, 21 and 28, and focus returns to the list (430).
    ClickDay(dialog, 14);
    EXPECT_TRUE(Click(d, 306));
    EXPECT_EQ(dialog.Calendar().GetCurrentMonth()->GetMonth(), 1);
    EXPECT_EQ(dialog.Calendar().GetCurrentMonth()->GetYear(), 2027);
    EXPECT_EQ(StyledDays(dialog), (std::vector<std::string>{"7:Style2", "14:Style2", "21:Style2", "28:Style2"}));
    EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"Battery Test | 10:00:00 | Weekly (Thursday)"}));
    EXPECT_EQ(FocusId(d), 430);
    // Two pages back (302) reach November 2026, before the weekly item starts on 12/10, so nothing
    // is marked or listed.
    EXPECT_TRUE(Click(d, 302));
    EXPECT_TRUE(Click(d, 302));
    EXPECT_EQ(dialog.Calendar().GetCurrentMonth()->GetMonth(), 11);
    EXPECT_EQ(dialog.Calendar().GetCurrentMonth()->GetYear(), 2026);
    EXPECT_TRUE(StyledDays(dialog).empty());
    EXPECT_TRUE(Rows(dialog).empty());

    // At December 2037 the next-month button stays put, and at January 1990 the previous-month
    // button does; these are the calendar's ends.
    dialog.Calendar().SetDate("12/01/2037");
    EXPECT_TRUE(Click(d, 306));
    EXPECT_EQ(dialog.Calendar().GetCurrentMonth()->GetMonth(), 12);
    EXPECT_EQ(dialog.Calendar().GetCurrentMonth()->GetYear(), 2037);
    dialog.Calendar().SetDate("01/01/1990");
    EXPECT_TRUE(Click(d, 302));
    EXPECT_EQ(dialog.Calendar().GetCurrentMonth()->GetMonth(), 1);
    EXPECT_EQ(dialog.Calendar().GetCurrentMonth()->GetYear(), 1990);
  });
}

TEST_F(ScheduleDialog, DeleteAsksSendsAndWaitsForTheServersNotice) {
  RunSchedule([&](QWidget* d, CScheduleDlg& dialog) {
    Reply("701,12/11/2026,10:30,0,0");
    Reply("701,12/11/2026,23:00,1,2");
    ASSERT_EQ(Rows(dialog).size(), 2u);
    dialog.List().SelectRow(2);
    bool emphasised = false;
    // Runs while the question is up: the row being asked about must carry source emphasis at that
    // moment.
    boxes.OnNextBox([&](const MessageBoxRequest&) {
      auto* list = dynamic_cast<Container*>(Control(d, 430));
      emphasised = list && list->HasSourceEmphasis(list->RowRecord(2));
    });
    // The first answer is No, so nothing is sent, but that box is still recorded, which makes the
    // Yes box the second.
    boxes.QueueAnswer(MBID_NO);
    EXPECT_TRUE(Click(d, 197));
    EXPECT_TRUE(emphasised);
    boxes.QueueAnswer(MBID_YES);
    EXPECT_TRUE(Click(d, 197));
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[1].text, "Delete selected scheduled action?");
    EXPECT_EQ(boxes.Boxes()[1].style, static_cast<unsigned>(MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE));
    // The request repeats the item's own date, time, frequency and action.
    EXPECT_EQ(Sent("703,"), (std::vector<std::string>{"703,12/11/2026,23:00,1,2"}));
    // Listed until the server says it is gone.
    EXPECT_EQ(dialog.Items().GetCount(), 2);
    // Only the server's notice 703 removes the item and its mark.
    Reply("703,12/11/2026,23:00,1,2");
    EXPECT_EQ(dialog.Items().GetCount(), 1);
    EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"Shutdown and Restore | 10:30:00 | One-Time (12/11/2026)"}));
    EXPECT_EQ(StyledDays(dialog), (std::vector<std::string>{"11:Style2"}));
    // With no row selected, the first is the one.
    boxes.QueueAnswer(MBID_YES);
    EXPECT_TRUE(Click(d, 197));
    EXPECT_EQ(Sent("703,").back(), "703,12/11/2026,10:30,0,0");
  });
}

TEST_F(ScheduleDialog, TheServersDropOfAShutdownAtItsStoredMomentRemovesTheListedOne) {
  RunSchedule([&](QWidget*, CScheduleDlg& dialog) {
    Reply("701,01/01/2027,00:03,0,-1");
    Reply("701,12/11/2026,10:30,0,1");
    ASSERT_EQ(dialog.Items().GetCount(), 2);
    Reply("703,12/11/2026,10:25,0,1");  // a UPS action is named as listed: no shift
    EXPECT_EQ(dialog.Items().GetCount(), 2);
    // The shutdown listed at 00:03 on 01/01/2027 is named five minutes earlier, at 23:58 on
    // 12/31/2026, so the notice crosses into the previous year and still removes it.
    Reply("703,12/31/2026,23:58,0,-1");
    EXPECT_EQ(dialog.Items().GetCount(), 1);
    EXPECT_EQ(StyledDays(dialog), (std::vector<std::string>{"11:Style2"}));
  });
}

TEST_F(ScheduleDialog, BadRepliesChangeNothing) {
  RunSchedule([&](QWidget*, CScheduleDlg& dialog) {
    // A two-digit year, month 13, an unpadded time, missing or empty fields, a frequency that is
    // not a number, February 30 and a bare 703 are each ignored.
    for (const char* bad : {"701,2/5/99,10:00,0,0", "701,13/45/2025,10:00,0,0", "701,12/10/2026,9:5,0,0",
                            "701,12/10/2026", "701,12/10/2026,10:00", "701,,10:00,0,0", "701,12/10/2026,,0,0",
                            "702,12/10/2026,10:00,x,0", "701,02/30/2026,10:00,1,0", "701,", "703,12/10/2026"}) {
      Reply(bad);
    }
    EXPECT_EQ(dialog.Items().GetCount(), 0);
    EXPECT_TRUE(StyledDays(dialog).empty());
    // Frequency 7 and action 99 build items; the unknown frequency marks nothing.
    Reply("701,12/10/2026,10:00,7,0");
    Reply("701,12/12/2026,10:00,0,99");
    // The second identical reply adds nothing: three replies, two items.
    Reply("701,12/12/2026,10:00,0,99");
    EXPECT_EQ(dialog.Items().GetCount(), 2);
    EXPECT_EQ(StyledDays(dialog), (std::vector<std::string>{"12:Style2"}));
    // Marks is indexed by day number from 1, and no day's count goes above 3.
    for (int d = 1; d <= 31; ++d) EXPECT_LE(dialog.Marks()[static_cast<std::size_t>(d)], 3) << d;
  });
}

TEST_F(ScheduleDialog, WithoutALoginTheScheduleIsOnlyShownUntilTheLoginSucceeds) {
  app->m_bLoggedIn = false;
  // The login prompt comes first and is cancelled, and the schedule still opens, but only to show.
  WhenDialogShown(170, [](QWidget* prompt) { EXPECT_TRUE(Click(prompt, DID_CANCEL)); });
  RunSchedule([&](QWidget* d, CScheduleDlg& dialog) {
    EXPECT_FALSE(IsEnabled(d, 249));
    EXPECT_FALSE(IsEnabled(d, 197));
    Reply("701,12/11/2026,10:30,0,0");
    EXPECT_EQ(Rows(dialog).size(), 1u);
    EXPECT_FALSE(IsEnabled(d, 197));
    app->m_bLoggedIn = true;
    // Turning the login controls on enables Add, and Delete too while the selected day has a row.
    app->OpenDialogTable.EnableLoginControls(1);
    EXPECT_TRUE(IsEnabled(d, 249));
    EXPECT_TRUE(IsEnabled(d, 197));
    // Day 12 has no row, so Delete goes off.
    ClickDay(dialog, 12);
    EXPECT_FALSE(IsEnabled(d, 197));
    // Turning the login controls on again does not enable Delete for an empty day, and the click
    // then shows no question and sends nothing.
    app->OpenDialogTable.EnableLoginControls(1);
    EXPECT_TRUE(Click(d, 197));
    EXPECT_FALSE(IsEnabled(d, 197));
    EXPECT_TRUE(boxes.Boxes().empty());
  });
  EXPECT_TRUE(Sent("703,").empty());
}

// In every language the list names each action as Add Action's list does, and each time of day
// on the 12-hour clock shows whole in its column.
TEST_F(ScheduleDialog, ActionNamesReadAsAddActionListsThemAndTimesFitInEveryLanguage) {
  // Held across the whole loop, so every language runs with it.
  TwelveHourClockInLanguages clock;
  for (const char* language : TwelveHourClockInLanguages::kLanguages) {
    SCOPED_TRACE(language);
    SetClientLanguage(language);
    RunSchedule([&](QWidget* d, CScheduleDlg& dialog) {
      // Actions 2, -1 and 0 all show on the 11th: the one-time item, the daily one from the 10th
      // and the weekly one on that Friday.
      Reply("701,12/11/2026,23:59,0,2");
      Reply("701,12/10/2026,11:00,1,-1");
      Reply("701,12/11/2026,12:41,2,0");
      CContainer& list = dialog.List();
      ASSERT_EQ(list.GetRecordCount(), 3);
      std::vector<std::string> names;
      for (int row = 1; row <= 3; ++row) names.push_back(list.GetCellText(row, 2));
      std::vector<std::string> offered;
      // Collects what Add Action offers, then closes it with 198, as RunAdd does when `act` left
      // it open.
      WhenDialogShown(kAddActionDialog, [&](QWidget* add) {
        QWidget* actions = Control(add, 232);
        for (int i = 0; i < ListItemCount(actions); ++i) offered.push_back(ListItemText(actions, i));
        EXPECT_TRUE(Click(add, 198));
      });
      EXPECT_TRUE(Click(d, 249));
      ASSERT_EQ(offered.size(), 3u);
      for (const std::string& name : names) {
        EXPECT_TRUE(std::find(offered.begin(), offered.end(), name) != offered.end()) << "\"" << name << "\" is not offered";
      }
      // The first row's name must be the translated driver text; German is also checked against a
      // known word.
      EXPECT_EQ(names[0], TranslateClientText("Battery Test", kDriverTexts));
      if (std::string(language) == "GE") {
        EXPECT_EQ(names[0], "Batterietest");
      }
      // Each of the three time cells must show whole.
      ExpectEveryTimeFits(list, 3, std::string("schedule ") + language);
    });
  }
}

// In every language the Action column holds its longest name ("Herunterfahren des
// Betriebssystems", a control with a long name) whole where the list has room: it takes from the
// frequency column what that column has beyond its own widest text, and no frequency is cut.
TEST_F(ScheduleDialog, TheActionColumnHoldsItsLongestNameInEveryLanguage) {
  // A fourth control with a long name, sent as action 3, makes the action column compete for
  // width.
  UserControlTable& controls = app->Tables().controls;
  controls.Count = 4;
  controls.Controls[3].Name = "Runtime Calibration By A Full Discharge";
  controls.Controls[3].Schedule = 1;
  for (const char* language : {"EN", "FR", "GE", "SP"}) {
    SCOPED_TRACE(language);
    SetClientLanguage(language);
    RunSchedule([&](QWidget*, CScheduleDlg& dialog) {
      Reply("701,12/11/2026,23:59,3,-1");
      Reply("701,12/11/2026,12:41,2,0");
      Reply("701,12/11/2026,06:15,1,3");
      CContainer& list = dialog.List();
      ASSERT_EQ(list.GetRecordCount(), 3);
      auto* control = dynamic_cast<Container*>(list.Window());
      ASSERT_NE(control, nullptr);
      int actionNeeds = 0;
      // The frequency column needs at least its heading's width as well as that of its widest
      // cell.
      int frequencyNeeds = list.TextCellWidth(TranslateClientText("Frequency"));
      for (int row = 1; row <= 3; ++row) {
        actionNeeds = std::max(actionNeeds, list.TextCellWidth(list.GetCellText(row, 2)));
        frequencyNeeds = std::max(frequencyNeeds, list.TextCellWidth(list.GetCellText(row, 4)));
      }
      const int action = control->ColumnWidth(2);
      const int frequency = control->ColumnWidth(4);
      EXPECT_GE(frequency, frequencyNeeds) << "a frequency is cut";
      // The action names are whole, or the frequencies have given all they can spare.
      EXPECT_TRUE(action >= actionNeeds || frequency == frequencyNeeds)
          << "action column " << action << " px for " << actionNeeds << ", frequency column " << frequency
          << " px for " << frequencyNeeds;
    });
  }
  // Back to English for the tests that follow.
  SetClientLanguage("EN");
}

// Escape, Alt+F4 and the title bar's close button end it as Cancel, as every dialog.
TEST_F(ScheduleDialog, EscapeAltF4AndTheCloseButtonEndItAsCancel) {
  // Each gesture must end the dialog with DID_CANCEL, and PumpUntil waits until the window is
  // gone.
  for (const CloseGesture& gesture : CloseGestures()) {
    SCOPED_TRACE(gesture.name);
    RunSchedule([&](QWidget* d, CScheduleDlg&) {
      gesture.close(d);
      EXPECT_TRUE(PumpUntil([] { return FindDialog(kScheduleDialog) == nullptr; }));
    }, DID_CANCEL);
  }
}

// Ends each dialog of template `id` that shows while it lives, as Cancel, and counts them.
class CancelEach {
 public:
  // A zero-interval timer also fires inside nested modal loops, so a dialog shown by a blocking
  // call can still be ended.
  explicit CancelEach(int id) {
    m_timer.setInterval(0);
    QObject::connect(&m_timer, &QTimer::timeout, [this, id] {
      QWidget* shown = FindDialog(id);
      // m_last is a QPointer and turns null when that window is destroyed, so a later dialog at
      // the same address is still counted.
      if (!shown || shown == m_last) return;
      m_last = shown;
      ++ended;
      // The same command a Cancel button sends, with CMDSRC_OTHER as its source.
      SendMsg(shown, WM_COMMAND, MpFrom2Short(DID_CANCEL, 0), MpFrom2Short(CMDSRC_OTHER, 0));
    });
    m_timer.start();
  }
  int ended = 0;

 private:
  QTimer m_timer;
  QPointer<QWidget> m_last;
};

// The menu's Schedule Command while one is open: no second window, the open one comes forward.
TEST_F(ScheduleDialog, ASecondChoiceFromTheMenuBringsTheOpenOneForward) {
  // A second top-level window for the open dialog to be brought in front of.
  QWidget* other = CreateWindow(nullptr, nullptr, "static", 1, "main", {10, 10, 200, 100});
  ASSERT_NE(other, nullptr);
  bool ran = false;
  WhenDialogShown(kScheduleDialog, [&](QWidget* d) {
    ran = true;
    // Choosing Schedule Command again while this dialog is up must bring it forward instead of
    // opening another.
    ExpectChoosingAgainBringsForward(d, kScheduleDialog, other, [] { CScheduleDlg::OpenFromMenu(); });
    EXPECT_TRUE(Click(d, DID_OK));
  });
  CScheduleDlg::OpenFromMenu();
  EXPECT_TRUE(ran);
  EXPECT_EQ(FindDialog(kScheduleDialog), nullptr);
  EXPECT_EQ(app->OpenDialogTable.Get(SLOT_SCHEDULE), nullptr);
  // Once it has gone, the menu opens a new one.
  {
    // Scoped so its timer stops before the cleanup; exactly one new dialog must come up and be
    // cancelled.
    CancelEach close(kScheduleDialog);
    CScheduleDlg::OpenFromMenu();
    EXPECT_EQ(close.ended, 1);
  }
  DestroyWindow(other);
}

// Logged out, the schedule asks for a login first: a second choice meanwhile brings that prompt
// forward, with no second schedule and no second prompt.
TEST_F(ScheduleDialog, ASecondChoiceWhileTheLoginPromptIsUpBringsThePromptForward) {
  app->m_bLoggedIn = false;
  QWidget* other = CreateWindow(nullptr, nullptr, "static", 1, "main", {10, 10, 200, 100});
  ASSERT_NE(other, nullptr);
  // Counts schedule dialogs and cancels each one; none may appear while the prompt is up.
  CancelEach schedules(kScheduleDialog);
  int prompts = 0;
  WhenDialogShown(kLoginPromptDialog, [&](QWidget* prompt) {
    ++prompts;
    ExpectChoosingAgainBringsForward(prompt, kLoginPromptDialog, other, [] { CScheduleDlg::OpenFromMenu(); });
    EXPECT_EQ(schedules.ended, 0) << "a second schedule came up";
    // Cancelling the prompt still lets the single schedule open, and the canceller then ends it:
    // one prompt, one schedule.
    CloseGestures().front().close(prompt);  // Escape: Cancel
  });
  CScheduleDlg::OpenFromMenu();
  EXPECT_EQ(prompts, 1);
  EXPECT_EQ(schedules.ended, 1);
  EXPECT_EQ(FindDialog(kScheduleDialog), nullptr);
  DestroyWindow(other);
}

// Runs the Add Action dialog from the schedule's "Add" on day `day` of December 2026.
class AddActionDialog : public ScheduleDialog {
 protected:
  // Opens Add (249) on the chosen day. Afterwards Add Action must be gone from the screen and from
  // the open dialog table, and focus must be back on the list (430).
  void RunAdd(int day, const std::function<void(QWidget*)>& act) {
    RunSchedule([&](QWidget* d, CScheduleDlg& dialog) {
      ClickDay(dialog, day);
      WhenDialogShown(kAddActionDialog, [&](QWidget* add) {
        PictureOnFailure picture([add] { return add; });
        act(add);
        if (FindDialog(kAddActionDialog)) {
          // 198 closes Add Action when `act` left it open.
          EXPECT_TRUE(Click(add, 198));
        }
      });
      EXPECT_TRUE(Click(d, 249));
      EXPECT_EQ(FindDialog(kAddActionDialog), nullptr);
      EXPECT_EQ(app->OpenDialogTable.Get(SLOT_ADD_ACTION), nullptr);
      EXPECT_EQ(FocusId(d), 430);
    });
  }
  static void Choose(QWidget* add, const std::string& action) {
    QWidget* list = Control(add, 232);
    // The search asks for an exact match, so a missing action fails the test here instead of
    // leaving nothing selected.
    const int index = ListSearch(list, action, true);
    ASSERT_NE(index, LIT_NONE) << action;
    ListSelectItem(list, index);
  }
};

TEST_F(AddActionDialog, TheDayTheActionsAndTheOneTimeShutdownChecks) {
  RunAdd(11, [&](QWidget* add) {
    // The title spells out the selected day in full.
    EXPECT_EQ(QueryWindowText(add), "Add Action - Friday, December 11, 2026");
    EXPECT_EQ(app->OpenDialogTable.Get(SLOT_ADD_ACTION) != nullptr, true);
    QWidget* list = Control(add, 232);
    // The actions are sorted by name, and each item's handle is the action number sent in 702: 2,
    // -1 and 0.
    ASSERT_EQ(ListItemCount(list), 3);
    EXPECT_EQ(ListItemText(list, 0), "Battery Test");
    EXPECT_EQ(ListItemText(list, 1), "Operating System Shutdown");
    EXPECT_EQ(ListItemText(list, 2), "Shutdown and Restore");
    EXPECT_EQ(ListItemHandle(list, 0), 2);
    EXPECT_EQ(ListItemHandle(list, 1), -1);
    EXPECT_EQ(ListItemHandle(list, 2), 0);
    EXPECT_EQ(ListSelection(list), 0);
    // Today allows One-Time (271), which starts checked. AM and PM (321, 326) stay off on the
    // 24-hour clock, and the time starts at 12:00.
    EXPECT_TRUE(IsEnabled(add, 271));
    EXPECT_EQ(QueryCheck(Control(add, 271)), 1);
    EXPECT_EQ(QueryCheck(Control(add, 278)), 0);
    EXPECT_FALSE(IsEnabled(add, 321));
    EXPECT_FALSE(IsEnabled(add, 326));
    EXPECT_EQ(Text(add, 237), "12");
    EXPECT_EQ(Text(add, 251), "00");

    Choose(add, "Operating System Shutdown");
    SetText(add, 237, "10");
    SetText(add, 251, "06");
    // The present is 10:00:30. 10:06 is six minutes past the present's minute and is refused with
    // a box that leaves the dialog up; 10:07, seven minutes past, is sent.
    EXPECT_TRUE(Click(add, 264));
    ASSERT_NE(FindDialog(kAddActionDialog), nullptr);
    SetText(add, 251, "07");
    EXPECT_TRUE(Click(add, 264));
  });
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{
                               "The sheduled time for an operating system shutdown must be at least 7 minutes from now"}));
  EXPECT_EQ(boxes.Boxes()[0].style, static_cast<unsigned>(MB_OK | MB_MOVEABLE));
  // The request holds date, time, frequency 0 (one-time) and action -1.
  EXPECT_EQ(Sent("702,"), (std::vector<std::string>{"702,12/11/2026,10:07,0,-1"}));
}

TEST_F(AddActionDialog, OneTimeUpsActionsMustLieInALaterMinuteRepeatingOnesNeedNot) {
  RunAdd(11, [&](QWidget* add) {
    // 10:00 is the present's minute, so the one-time Battery Test is refused; switching to Daily
    // (278) sends the same time.
    SetText(add, 237, "10");
    SetText(add, 251, "00");
    EXPECT_TRUE(Click(add, 264));
    ASSERT_NE(FindDialog(kAddActionDialog), nullptr);
    EXPECT_TRUE(Click(add, 278));  // Daily: a past time of day is fine
    EXPECT_TRUE(Click(add, 264));
  });
  RunAdd(11, [&](QWidget* add) {
    // 10:01 lies in a later minute and goes through as a one-time Shutdown and Restore.
    Choose(add, "Shutdown and Restore");
    SetText(add, 237, "10");
    SetText(add, 251, "01");
    EXPECT_TRUE(Click(add, 264));
  });
  RunAdd(11, [&](QWidget* add) {
    // Radio 289 is sent as frequency 3. The hour 25 is out of range and goes as 23, and the
    // unreadable minute goes as 00.
    EXPECT_TRUE(Click(add, 289));
    SetText(add, 237, "25");
    SetText(add, 251, "x");
    EXPECT_TRUE(Click(add, 264));
  });
  // Only the first run shows a box.
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"One-time actions can not be scheduled in the past"}));
  EXPECT_EQ(Sent("702,"), (std::vector<std::string>{"702,12/11/2026,10:00,1,2", "702,12/11/2026,10:01,0,0",
                                                    "702,12/11/2026,23:00,3,2"}));
}

TEST_F(AddActionDialog, InTwelveHourModeTwelveAmIsHourZeroAndOnePmIsThirteen) {
  SetTwentyFourHourClock(false);
  struct Case {
    const char* hour;
    int radio;
    const char* sent;
  };
  // 321 is AM and 326 is PM: 12 AM is hour 0, 12 PM stays 12, 1 PM is 13, and an hour of 0 is read
  // as 1 AM.
  const Case cases[] = {{"12", 321, "702,12/15/2026,00:30,1,2"},
                        {"12", 326, "702,12/15/2026,12:30,1,2"},
                        {"1", 326, "702,12/15/2026,13:30,1,2"},
                        {"0", 321, "702,12/15/2026,01:30,1,2"}};
  for (const Case& c : cases) {
    RunAdd(15, [&](QWidget* add) {
      EXPECT_TRUE(IsEnabled(add, 321));
      EXPECT_EQ(QueryCheck(Control(add, 321)), 1);
      // Daily (278) is sent as frequency 1.
      EXPECT_TRUE(Click(add, 278));
      SetText(add, 237, c.hour);
      SetText(add, 251, "30");
      EXPECT_TRUE(Click(add, c.radio));
      EXPECT_TRUE(Click(add, 264));
    });
    EXPECT_EQ(Sent("702,").back(), c.sent) << c.hour;
  }
}

TEST_F(AddActionDialog, ADayBeforeTodayOffersNoOneTimeAction) {
  // For the day before today, One-Time is disabled and unchecked and Daily is checked instead;
  // RunAdd's close with 198 then sends nothing.
  RunAdd(10, [&](QWidget* add) {
    EXPECT_EQ(QueryWindowText(add), "Add Action - Thursday, December 10, 2026");
    EXPECT_FALSE(IsEnabled(add, 271));
    EXPECT_EQ(QueryCheck(Control(add, 271)), 0);
    EXPECT_EQ(QueryCheck(Control(add, 278)), 1);
  });
  EXPECT_TRUE(Sent("702,").empty());
}

TEST_F(AddActionDialog, TheSpinArrowsWriteTwoDigitsWithinTheRange) {
  RunAdd(11, [&](QWidget* add) {
    // The hour (244) and minute (256) spin buttons write their value padded to two digits.
    SpinSetValue(Control(add, 244), 7);
    EXPECT_EQ(Text(add, 237), "07");
    SpinSetValue(Control(add, 256), 59);
    EXPECT_EQ(Text(add, 251), "59");
    SpinSetValue(Control(add, 256), 3);
    EXPECT_EQ(Text(add, 251), "03");
  });
}

TEST_F(AddActionDialog, WithoutALoginAddStaysDisabled) {
  RunSchedule([&](QWidget* d, CScheduleDlg&) {
    // Logged out while the schedule is up, Add Action still opens, but its 264 button is disabled.
    app->m_bLoggedIn = false;
    WhenDialogShown(kAddActionDialog, [&](QWidget* add) {
      EXPECT_FALSE(IsEnabled(add, 264));
      // Closing the window ends it as "Cancel" does.
      SendMsg(add, WM_COMMAND, MpFrom2Short(DID_CANCEL, 0), MpFrom2Short(CMDSRC_OTHER, 0));
    });
    EXPECT_TRUE(Click(d, 249));
    EXPECT_EQ(FindDialog(kAddActionDialog), nullptr);
    // Restores the logged-in state the fixture started with.
    app->m_bLoggedIn = true;
  });
  EXPECT_TRUE(Sent("702,").empty());
}

}  // namespace
}  // namespace gw::test
