// The Add Action dialog's decisions: its title, the day's one-time choice, the hours of the
// user's clock, the typed numbers, the action list, the one-time checks against an injected
// present, and request 702.
#include "client/config/AddActionModel.h"

#include <gtest/gtest.h>

#include <vector>

namespace gw {
namespace {

namespace chrono = std::chrono;

// Builds a local wall-clock moment with no time zone attached, so the one-time checks below
// compare against a fixed present that does not depend on the machine's zone or its real clock.
chrono::local_seconds At(int year, int month, int day, int hour, int minute, int second) {
  return chrono::local_days(chrono::year(year) / chrono::month(static_cast<unsigned>(month)) /
                            chrono::day(static_cast<unsigned>(day))) +
         chrono::hours(hour) + chrono::minutes(minute) + chrono::seconds(second);
}

// The exact refusal texts CheckOneTimeMoment returns; they are compared with EXPECT_EQ, so any
// change in wording must be made in both places.
const char kShutdownTooSoon[] =
    "The sheduled time for an operating system shutdown must be at least 7 minutes from now";
const char kInThePast[] = "One-time actions can not be scheduled in the past";

// The day in the words and the order of the dialog's language.
TEST(AddActionModel, TheTitleNamesTheDay) {
  EXPECT_EQ(AddActionTitle("Add Action", "Friday", "December", 11, 2026, "EN"), "Add Action - Friday, December 11, 2026");
  EXPECT_EQ(AddActionTitle("Ajouter une action", "lundi", "mars", 1, 1990, "FR"),
            "Ajouter une action - lundi, 1 mars 1990");
  EXPECT_EQ(AddActionTitle("Aktion hinzufügen", "Freitag", "Dezember", 11, 2026, "GE"),
            "Aktion hinzufügen - Freitag, 11. Dezember 2026");
  EXPECT_EQ(AddActionTitle("Agregar acción", "viernes", "diciembre", 11, 2026, "SP"),
            "Agregar acción - viernes, 11 de diciembre de 2026");
}

// With the present at 00:00:05 on 11 December 2026, only earlier calendar days count as before
// today. The day itself is accepted even at 23:59:59, so the check compares dates, not times of
// day.
TEST(AddActionModel, OnlyDaysBeforeTodayRefuseAOneTimeAction) {
  const auto now = At(2026, 12, 11, 0, 0, 5);
  EXPECT_TRUE(IsBeforeToday(10, 12, 2026, now));
  EXPECT_TRUE(IsBeforeToday(31, 12, 2025, now));
  EXPECT_TRUE(IsBeforeToday(30, 11, 2026, now));
  EXPECT_FALSE(IsBeforeToday(11, 12, 2026, now));
  EXPECT_FALSE(IsBeforeToday(11, 12, 2026, At(2026, 12, 11, 23, 59, 59)));
  EXPECT_FALSE(IsBeforeToday(12, 12, 2026, now));
  EXPECT_FALSE(IsBeforeToday(1, 1, 2027, now));
}

// On the 12-hour clock the hour field runs 1..12 and AM/PM picks the half of the day: 12 AM is
// hour 0, 12 PM is hour 12, and 11 PM gives 11 + 12 = 23. On the 24-hour clock the pm flag changes
// nothing, so 12 with pm set stays 12.
TEST(AddActionModel, HoursOfTheUsersClockAndTheirHourOfTheDay) {
  EXPECT_EQ(HoursOf(true).lowest, 0);
  EXPECT_EQ(HoursOf(true).highest, 23);
  EXPECT_EQ(HoursOf(false).lowest, 1);
  EXPECT_EQ(HoursOf(false).highest, 12);
  struct Case {
    int hour;
    bool twentyFour;
    bool pm;
    int dayHour;
  };
  const Case cases[] = {{12, false, false, 0},  {12, false, true, 12}, {1, false, true, 13}, {11, false, true, 23},
                        {1, false, false, 1},   {11, false, false, 11}, {0, true, false, 0}, {12, true, true, 12},
                        {23, true, false, 23}};
  for (const Case& c : cases) {
    EXPECT_EQ(DayHour(c.hour, c.twentyFour, c.pm), c.dayHour) << c.hour << (c.pm ? " PM" : " AM");
  }
}

// Text that is not a number, and empty text, fall to the lowest bound ("abc" in 1..12 gives 1).
// Values past either end are clamped ("25" in 0..23 gives 23, "-3" in 1..12 gives 1), and a
// leading zero is still read as decimal ("07" gives 7).
TEST(AddActionModel, TypedNumbersAreHeldWithinTheirRange) {
  EXPECT_EQ(ReadClampedField("25", 0, 23), 23);
  EXPECT_EQ(ReadClampedField("07", 0, 23), 7);
  EXPECT_EQ(ReadClampedField("abc", 1, 12), 1);
  EXPECT_EQ(ReadClampedField("", 0, 59), 0);
  EXPECT_EQ(ReadClampedField("-3", 1, 12), 1);
  EXPECT_EQ(ReadClampedField("99", 0, 59), 59);
  EXPECT_EQ(ClampToRange(24, 0, 23), 23);
  EXPECT_EQ(ClampToRange(-1, 0, 59), 0);
  EXPECT_EQ(TwoDigits(5), "05");
  EXPECT_EQ(TwoDigits(23), "23");
}

// Only controls whose Schedule is 1 are listed, so Toggle Beeper (0) and Odd (2) are dropped; each
// listed control keeps its index in the control table, and the built-in shutdown entry has index
// -1. The list is sorted by translated text, so the "c:" and "d:" prefixes reorder it. Control
// names are translated with driverText true, the shutdown text with false, and an empty control
// list still yields the shutdown entry.
TEST(AddActionModel, TheActionListHoldsTheSchedulableControlsAndTheShutdownSorted) {
  std::vector<CUserControl> controls(4);
  controls[0].Name = "Shutdown and Restore";
  controls[0].Schedule = 1;
  controls[1].Name = "Toggle Beeper";
  controls[2].Name = "Battery Test";
  controls[2].Schedule = 1;
  controls[3].Name = "Odd";
  controls[3].Schedule = 2;
  const auto translate = [](const std::string& text, bool driverText) { return (driverText ? "d:" : "c:") + text; };
  EXPECT_EQ(ActionEntries(controls, translate),
            (std::vector<ActionEntry>{{"c:Operating System Shutdown", -1}, {"d:Battery Test", 2},
                                      {"d:Shutdown and Restore", 0}}));
  const auto plain = [](const std::string& text, bool) { return text; };
  EXPECT_EQ(ActionEntries(controls, plain),
            (std::vector<ActionEntry>{{"Battery Test", 2}, {"Operating System Shutdown", -1},
                                      {"Shutdown and Restore", 0}}));
  EXPECT_EQ(ActionEntries({}, plain), (std::vector<ActionEntry>{{"Operating System Shutdown", -1}}));
}

// Seconds of the present are dropped before comparing. For the shutdown (-1), 7 whole minutes are
// needed: from 10:00:30, 10:07 passes and 10:06 fails; from 23:56:59, 00:03 the next day passes,
// while from 23:57:00 it fails. Any other action needs at least the next minute, so 10:01 passes
// and 10:00 fails. The same rule holds across midnight and into a new year.
TEST(AddActionModel, OneTimeMomentsAgainstThePresent) {
  struct Case {
    const char* what;
    chrono::local_seconds now;
    int day, month, year, hour, minute;
    std::int32_t action;
    const char* refusal;  // null: accepted
  };
  const auto ten = At(2026, 12, 11, 10, 0, 30);
  const Case cases[] = {
      {"shutdown seven minutes on", ten, 11, 12, 2026, 10, 7, -1, nullptr},
      {"shutdown six minutes on", ten, 11, 12, 2026, 10, 6, -1, kShutdownTooSoon},
      {"shutdown now", ten, 11, 12, 2026, 10, 0, -1, kShutdownTooSoon},
      {"shutdown tomorrow, earlier in the day", ten, 12, 12, 2026, 9, 0, -1, nullptr},
      {"shutdown past midnight at 23:56", At(2026, 12, 11, 23, 56, 0), 12, 12, 2026, 0, 3, -1, nullptr},
      {"shutdown past midnight at 23:57", At(2026, 12, 11, 23, 57, 0), 12, 12, 2026, 0, 3, -1, kShutdownTooSoon},
      {"shutdown past midnight at 23:56:59", At(2026, 12, 11, 23, 56, 59), 12, 12, 2026, 0, 3, -1, nullptr},
      {"shutdown into the new year", At(2026, 12, 31, 23, 56, 10), 1, 1, 2027, 0, 3, -1, nullptr},
      {"shutdown into the new year, too soon", At(2026, 12, 31, 23, 57, 10), 1, 1, 2027, 0, 3, -1, kShutdownTooSoon},
      {"UPS action next minute", ten, 11, 12, 2026, 10, 1, 0, nullptr},
      {"UPS action this minute", ten, 11, 12, 2026, 10, 0, 0, kInThePast},
      {"UPS action a minute ago", ten, 11, 12, 2026, 9, 59, 3, kInThePast},
      {"UPS action yesterday", ten, 10, 12, 2026, 23, 59, 0, kInThePast},
      {"UPS action at midnight tomorrow", At(2026, 12, 11, 23, 59, 59), 12, 12, 2026, 0, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    const auto refusal = CheckOneTimeMoment(c.day, c.month, c.year, c.hour, c.minute, c.action, c.now);
    if (c.refusal) {
      ASSERT_TRUE(refusal) << c.what;
      EXPECT_EQ(*refusal, c.refusal) << c.what;
    } else {
      EXPECT_FALSE(refusal) << c.what << ": " << refusal.value_or("");
    }
  }
}

// SetScheduleClock installs the function whose value ScheduleNow returns, and an empty function
// restores the real clock. The test detects the real clock as a moment after 2020 that differs
// from the fixed one; the reset line puts it back before the test ends.
TEST(AddActionModel, TheInjectedClockIsThePresentUntilReset) {
  const auto fixed = At(2026, 12, 11, 10, 0, 30);
  SetScheduleClock([fixed] { return fixed; });
  EXPECT_EQ(ScheduleNow(), fixed);
  SetScheduleClock({});
  EXPECT_GT(ScheduleNow(), At(2020, 1, 1, 0, 0, 0));
  EXPECT_NE(ScheduleNow(), fixed);
}

// The request is code 702, then the date as month/day/year with two-digit month and day, the time
// as HH:MM on the 24-hour clock, the frequency and the action index. For example, day 5 of month 2
// is written 02/05/2027.
TEST(AddActionModel, TheRequestCarriesDateTimeFrequencyAndAction) {
  EXPECT_EQ(AddActionRequest(11, 12, 2026, 0, 0, 0, -1), "702,12/11/2026,00:00,0,-1");
  EXPECT_EQ(AddActionRequest(5, 2, 2027, 13, 7, 2, 4), "702,02/05/2027,13:07,2,4");
}

}  // namespace
}  // namespace gw
