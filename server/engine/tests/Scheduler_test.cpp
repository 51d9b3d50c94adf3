/*
 * Tests when scheduled actions fall due, and how the scheduler runs them. ScheduledActionDueTime
 * is checked directly: from a reference moment and an action's date, time and frequency, it gives
 * the next due moment. The fixture puts each action both in DriverTables and in the FWLINE.DRC
 * configuration file. Restart then works out the due actions and arms one timer, and the fake
 * clock is advanced to fire it. The checks cover the requested user controls, the event log, the
 * 703 removal notices sent to monitor clients, and the configuration left behind.
 */
#include "EventTestSupport.h"

#include "server/model/ScheduledActionRewrite.h"

#include <filesystem>

namespace {

using eventtest::EngineFixture;

// The seconds default to 0 because the schedule times are whole minutes.
CDateTime At(int year, int month, int day, int hour, int minute, int second = 0) {
  return CDateTime(year, month, day, hour, minute, second);
}

// Frequency 0 runs once, 1 daily, 2 weekly and 3 monthly; other values, such as 7, also run once.
// A monthly action keeps the weekday and its place in the month: 01/29/1998 is the fifth Thursday.
// In a month with no fifth Thursday, it falls on the last one, March 26. A reference moment
// exactly at the due second is still due. One second later moves on a whole period.
TEST(ScheduledActionDueTime, DailyWeeklyMonthlyAndOnce) {
  struct Case {
    const char* what;
    CDateTime reference;
    const char* date;
    const char* time;
    std::int32_t frequency;
    CDateTime due;
  } cases[] = {
      {"daily, later that day", At(1998, 1, 15, 3, 0), "01/10/1998", "02:00", 1, At(1998, 1, 16, 2, 0)},
      {"daily, earlier that day", At(1998, 1, 15, 1, 0), "01/10/1998", "02:00", 1, At(1998, 1, 15, 2, 0)},
      {"daily, not begun yet", At(1998, 1, 5, 3, 0), "01/10/1998", "02:00", 1, At(1998, 1, 10, 2, 0)},
      {"daily, due this second", At(1998, 1, 15, 2, 0), "01/10/1998", "02:00", 1, At(1998, 1, 15, 2, 0)},
      {"weekly", At(1998, 1, 21, 12, 0), "01/05/1998", "08:00", 2, At(1998, 1, 26, 8, 0)},
      {"weekly, due this second", At(1998, 1, 19, 8, 0), "01/05/1998", "08:00", 2, At(1998, 1, 19, 8, 0)},
      {"weekly, a second late", At(1998, 1, 19, 8, 0, 1), "01/05/1998", "08:00", 2, At(1998, 1, 26, 8, 0)},
      {"monthly, third Thursday", At(1998, 2, 1, 0, 0), "01/15/1998", "08:00", 3, At(1998, 2, 19, 8, 0)},
      {"monthly, fifth Thursday", At(1998, 1, 30, 0, 0), "01/29/1998", "08:00", 3, At(1998, 2, 26, 8, 0)},
      {"monthly, no fifth in March", At(1998, 2, 27, 0, 0), "01/29/1998", "08:00", 3, At(1998, 3, 26, 8, 0)},
      {"monthly, a fifth in April", At(1998, 3, 27, 0, 0), "01/29/1998", "08:00", 3, At(1998, 4, 30, 8, 0)},
      {"monthly, not begun yet", At(1998, 1, 1, 0, 0), "01/29/1998", "08:00", 3, At(1998, 1, 29, 8, 0)},
      {"once, past", At(1998, 4, 8, 0, 0), "01/29/1998", "08:00", 0, At(1998, 1, 29, 8, 0)},
      {"frequency 7 is once", At(1998, 4, 8, 0, 0), "12/31/1998", "23:58", 7, At(1998, 12, 31, 23, 58)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CDateTime due = ScheduledActionDueTime(c.reference, c.date, c.time, c.frequency);
    // On failure the due moment is printed field by field.
    EXPECT_EQ(due, c.due) << due.Year() << "-" << due.Month() << "-" << due.Day() << " " << due.Hour() << ":" << due.Minute();
  }
}

// With a year of -2000000000, stepping one period at a time would never end. The results are only
// checked to land within a period of now. The monthly result must keep the written date's weekday
// and the same week of the month; (Day-1)/7 gives 2 for the 19th, meaning the third such weekday.
TEST(ScheduledActionDueTime, DatesWrittenFarBackAreWorkedOutAtOnce) {
  const CDateTime now = At(1998, 4, 8, 14, 3, 9);
  const CDateTime weekly = ScheduledActionDueTime(now, "01/01/-2000000000", "08:00", 2);
  EXPECT_FALSE(weekly < now);
  EXPECT_LT(weekly.SecondsSince(now), 7 * 86400);
  const CDateTime written = ScheduledMoment("01/19/-2000000000", "08:00");
  const CDateTime monthly = ScheduledActionDueTime(now, "01/19/-2000000000", "08:00", 3);
  EXPECT_FALSE(monthly < now);
  EXPECT_LT(monthly.SecondsSince(now), 40 * 86400);
  EXPECT_EQ(monthly.Weekday(), written.Weekday());
  EXPECT_EQ((monthly.Day() - 1) / 7, (written.Day() - 1) / 7);
}

// The configuration starts with an empty ScheduledActions section. Action numbers index the two
// user controls, 0 "Self test" and 1 "Beeper"; -1 asks for a shutdown. The fixture clock stands at
// 04/08/1998 14:03:09.
class SchedulerTest : public EngineFixture {
 protected:
  SchedulerTest() {
    dir.Write("FWLINE/FWLINE.DRC", "[UPS]\r\nVersion=1.0\r\n\r\n[ScheduledActions]\r\n");
    DriverTables.UserControlCount = 2;
    DriverTables.UserControls[0].SetStartValues("Self test");
    DriverTables.UserControls[1].SetStartValues("Beeper");
  }

  // The action goes into both the in-memory table and the configuration file, because removals are
  // checked in both. The table index is not bounds-checked here.
  void AddAction(const std::string& date, const std::string& time, std::int32_t frequency, std::int32_t action) {
    CScheduledAction& record = DriverTables.ScheduledActions[static_cast<std::size_t>(DriverTables.ScheduledActionCount++)];
    record.Date = date;
    record.Time = time;
    record.Frequency = frequency;
    record.Action = action;
    ASSERT_EQ(AddScheduledAction(ConfigurationPath(), date, time, frequency, action), 1);
  }

  std::string ConfigurationPath() const { return dir.File("FWLINE/FWLINE.DRC"); }

  // Restart and Interval take the fixture lock around each scheduler call.
  void Restart() {
    std::lock_guard guard(*lock);
    scheduler.RestartScheduler();
  }
  std::int32_t Interval() {
    std::lock_guard guard(*lock);
    return scheduler.ArmedInterval();
  }
  // Moves the clock on by `seconds`, waits for the run (`ran`) and for the new schedule timer.
  template <typename Ran>
  void Fire(std::int64_t seconds, Ran ran, std::size_t sleepers = 1) {
    clock->Advance(std::chrono::milliseconds(seconds * 1000));
    elapsed += seconds;
    WaitFor(ran);
    ASSERT_TRUE(clock->WaitForSleepers(sleepers));
  }
  // Only the 703 notices are collected, each expected for the monitor client class. Each text is
  // "date,time,frequency,action".
  std::vector<std::string> Removed() const {
    std::vector<std::string> texts;
    for (const auto& notice : recorder.Notices(703)) {
      EXPECT_EQ(notice.key, CLIENT_CLASS_MONITOR);
      texts.push_back(notice.text);
    }
    return texts;
  }

  std::unique_ptr<CThreadTimer> scheduleTimer;
  // scheduleTimer is declared first because the scheduler is built with it; members are
  // constructed in declaration order.
  CScheduler scheduler{CSchedulerParts{timers, scheduleTimer, calendar, ConfigurationPath(), recorder, logs, countdown}};
};

TEST_F(SchedulerTest, NoActionsNoTimer) {
  Restart();
  EXPECT_EQ(Interval(), -1);
  EXPECT_EQ(DriverTables.DueActions, "None");
}

// The daily action began on 04/01, so it falls due today at 14:05 together with the first one-time
// action. Due actions run in table order, which puts Beeper (1) before Self test (0). The one-time
// action at 14:06 waits for the next timer.
TEST_F(SchedulerTest, ActionsDueTogetherRunInOneCallbackInTableOrder) {
  AddAction("04/08/1998", "14:05", 0, 1);  // once
  AddAction("04/01/1998", "14:05", 1, 0);  // daily
  AddAction("04/08/1998", "14:06", 0, 0);  // once, a minute later
  Restart();
  EXPECT_EQ(DriverTables.DueActions, "1,0");
  // 51 s to 14:04:00, then 60 s more.
  EXPECT_EQ(Interval(), 111000);  // 14:03:09 to 14:05:00

  Fire(111, [] { return DriverTables.UserControls[0].Requested == 1 && DriverTables.UserControls[1].Requested == 1; });
  EXPECT_EQ(DriverTables.WaitingUserControls, 2);
  EXPECT_EQ(EventLogTexts(), (std::vector<std::string>{"Beeper executed (scheduled)", "Self test executed (scheduled)"}));
  EXPECT_EQ(EventLogLines()[0], "1998,04,08,14:05:00,0,1.0,5,Beeper executed (scheduled)");
  // The one-time action that ran is gone from the table, the configuration and the clients.
  EXPECT_EQ(Removed(), std::vector<std::string>{"04/08/1998,14:05,0,1"});
  // The surviving actions move down; the daily action now sits at index 0.
  EXPECT_EQ(DriverTables.ScheduledActionCount, 2);
  EXPECT_EQ(DriverTables.ScheduledActions[0].Frequency, 1);
  EXPECT_EQ(dir.Read("FWLINE/FWLINE.DRC").find("Action=1"), std::string::npos);
  // Next: the one-time action a minute later.
  EXPECT_EQ(DriverTables.DueActions, "0");
  EXPECT_EQ(Interval(), 60000);
}

// The 14:03 action is already 9 s old, so the restart drops it without requesting Beeper.
// Frequency 5 counts as one-time, but 14:04 is still ahead. The weekly action is never removed.
// Interval: 14:03:09 to 14:04:00 is 51000 ms.
TEST_F(SchedulerTest, OneTimeActionsInThePastAreRemovedWithoutRunningAtStart) {
  AddAction("04/08/1998", "14:03", 0, 1);  // 9 seconds ago
  AddAction("04/08/1998", "14:04", 5, 0);
  AddAction("01/01/1990", "00:00", 2, 1);  // weekly: never removed
  Restart();
  EXPECT_EQ(Removed(), std::vector<std::string>{"04/08/1998,14:03,0,1"});
  EXPECT_EQ(DriverTables.ScheduledActionCount, 2);
  EXPECT_EQ(DriverTables.ScheduledActions[0].Time, "14:04");  // moved down into the freed place
  EXPECT_EQ(DriverTables.UserControls[1].Requested, 0);
  const std::string configuration = dir.Read("FWLINE/FWLINE.DRC");
  EXPECT_EQ(configuration.find("Time=14:03"), std::string::npos);
  EXPECT_NE(configuration.find("Time=14:04"), std::string::npos);
  EXPECT_EQ(DriverTables.DueActions, "0");
  EXPECT_EQ(Interval(), 51000);
}

// What the schedule requests ask before they add an action: whether the restart that follows
// would drop it at once. The actions it calls passed are exactly those a restart removes.
TEST_F(SchedulerTest, APassedActionIsOneARestartWouldRemove) {
  const struct {
    const char* date;
    const char* time;
    std::int32_t frequency;
    bool passed;
  } cases[] = {
      {"04/08/1998", "14:03", 0, true},  // 9 seconds ago
      {"04/08/1998", "14:04", 0, false},
      {"04/07/1998", "20:00", 6, true},  // any other frequency runs once
      {"04/08/1998", "14:02", 1, false},  // daily, weekly, monthly: never
      {"01/01/1990", "00:00", 2, false},
      {"01/01/1990", "00:00", 3, false},
      {"12/31/1999", "23:59", 0, false},
  };
  // The expected removals are collected in table order, the order in which Restart reports them.
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.date) + " " + c.time + " " + std::to_string(c.frequency));
    {
      std::lock_guard guard(*lock);
      EXPECT_EQ(scheduler.HasPassed(c.date, c.time, c.frequency), c.passed);
    }
    AddAction(c.date, c.time, c.frequency, 0);
    if (c.passed) expected.push_back(std::string(c.date) + "," + c.time + "," + std::to_string(c.frequency) + ",0");
  }
  Restart();
  EXPECT_EQ(Removed(), expected);
}

// A one-time action that falls due a few seconds after another action's run, or after a change
// of the schedule, still runs at its own moment.
TEST_F(SchedulerTest, AOneTimeActionDueSecondsAfterARunIsKeptAndRuns) {
  AddAction("04/08/1998", "14:05", 0, 1);
  AddAction("04/08/1998", "14:06", 0, 0);
  Restart();
  // The timer fires late, three seconds before the second action is due.
  Fire(168, [] { return DriverTables.UserControls[1].Requested == 1; });
  EXPECT_EQ(DriverTables.ScheduledActionCount, 1);
  EXPECT_EQ(DriverTables.UserControls[0].Requested, 0);
  EXPECT_EQ(Interval(), 3000);
  Fire(3, [] { return DriverTables.UserControls[0].Requested == 1; }, 0);
  EXPECT_EQ(DriverTables.ScheduledActionCount, 0);
  EXPECT_EQ(Removed(), (std::vector<std::string>{"04/08/1998,14:05,0,1", "04/08/1998,14:06,0,0"}));
  EXPECT_EQ(Interval(), -1);

  // Added three seconds before its moment, it is kept too.
  clock->Advance(std::chrono::milliseconds(57000));  // 14:06:57
  AddAction("04/08/1998", "14:07", 0, 1);
  Restart();
  EXPECT_EQ(DriverTables.ScheduledActionCount, 1);
  EXPECT_EQ(Interval(), 3000);
}

// A due moment ten days ahead (864000 s) is armed as at most 600000 s. That wake-up runs nothing
// and re-arms for what is left. The 9 in the remainder is the fixture's 14:03:09 start against the
// action's 14:03:00.
TEST_F(SchedulerTest, AFarDueTimeIsReachedThroughWakeUpsThatRunNothing) {
  AddAction("04/18/1998", "14:03", 0, 0);  // ten days ahead
  Restart();
  EXPECT_EQ(Interval(), 600000000);
  EXPECT_EQ(DriverTables.DueActions, "None");
  Fire(600000, [&] { return scheduler.ArmedInterval() != 600000000; });
  EXPECT_EQ(Interval(), (864000 - 9 - 600000) * 1000);
  EXPECT_EQ(DriverTables.DueActions, "0");
  EXPECT_EQ(DriverTables.UserControls[0].Requested, 0);
  EXPECT_TRUE(EventLogLines().empty());
  Fire(864000 - 9 - 600000, [] { return DriverTables.UserControls[0].Requested == 1; }, 0);
}

// Action -1 runs no user control; it starts a 300-second shutdown countdown. The one sleeper left
// afterwards is the countdown's timer, and no schedule timer is armed.
TEST_F(SchedulerTest, AScheduledShutdownStartsAFiveMinuteCountdown) {
  AddAction("04/08/1998", "14:04", 0, -1);
  Restart();
  Fire(51, [&] { return countdown.Requesters() == 1; }, 1);  // the countdown timer sleeps
  EXPECT_EQ(status.ShutdownSecondsLeft, 300);
  EXPECT_TRUE(countdown.CountdownRunning());
  EXPECT_EQ(Interval(), -1);
}

// The second Restart arms 171000 ms (51 s + 120 s) for 14:06 in place of the 14:05 timer. Moving
// the clock to 14:05 therefore logs nothing.
TEST_F(SchedulerTest, ARestartReplacesThePendingTimer) {
  AddAction("04/08/1998", "14:05", 0, 1);
  Restart();
  // The action moves a minute on, as a removal and an addition of the schedule requests do.
  DriverTables.ScheduledActions[0].Time = "14:06";
  Restart();
  EXPECT_EQ(Interval(), 171000);
  ASSERT_TRUE(clock->WaitForSleepers(1));
  clock->Advance(std::chrono::milliseconds(111000));  // 14:05: the replaced timer's time
  EXPECT_TRUE(EventLogLines().empty());
  Fire(60, [] { return DriverTables.UserControls[1].Requested == 1; }, 0);
  EXPECT_EQ(EventLogLines().size(), 1u);
}

// After each run the request and the waiting count are cleared, so every day starts from none.
// Each later interval is one day, 86400000 ms, and the third run is dated 04/10.
TEST_F(SchedulerTest, ADailyActionRunsOnceADay) {
  AddAction("04/08/1998", "14:04", 1, 0);
  Restart();
  std::size_t runs = 0;
  std::int64_t wait = 51;
  for (int day = 0; day < 3; ++day) {
    Fire(wait, [&] { return EventLogLines().size() == runs + 1; });
    ++runs;
    DriverTables.UserControls[0].Requested = 0;
    DriverTables.WaitingUserControls = 0;
    EXPECT_EQ(Interval(), 86400000);
    wait = 86400;
  }
  const auto lines = EventLogLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2].substr(0, 19), "1998,04,10,14:04:00");
}

// Action 9 names no control, as there are only two. It is still listed as due, but only Beeper
// runs and is logged.
TEST_F(SchedulerTest, ActionsNamingNoControlAreSkipped) {
  AddAction("04/08/1998", "14:04", 2, 9);
  AddAction("04/08/1998", "14:04", 2, 1);
  Restart();
  EXPECT_EQ(DriverTables.DueActions, "9,1");
  Fire(51, [] { return DriverTables.UserControls[1].Requested == 1; });
  EXPECT_EQ(EventLogTexts(), std::vector<std::string>{"Beeper executed (scheduled)"});
}

}  // namespace
