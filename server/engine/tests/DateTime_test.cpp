/*
 * Tests the calendar arithmetic of CDateTime and the two calendar clocks. Day numbers count from 1
 * January 1970, and every day of four centuries must read back as the date it was built from.
 * Parts outside their ranges carry into the larger ones, as the calendar does. Adding and
 * comparing moments, and reading a scheduled date and time, are checked too. One clock follows a
 * manual timer clock, and the other reads the system's local time.
 */
#include "server/engine/CalendarClock.h"
#include "server/engine/DateTime.h"
#include "server/engine/ManualClock.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>

namespace {

// The year is held as long long so that the huge years from ScheduledMoment compare without
// narrowing.
struct Civil {
  long long year;
  int month;
  int day;
  int hour;
  int minute;
  int second;
};

Civil Parts(const CDateTime& t) { return {static_cast<long long>(t.Year()), t.Month(), t.Day(), t.Hour(), t.Minute(), t.Second()}; }

void ExpectParts(const CDateTime& t, const Civil& want) {
  const Civil got = Parts(t);
  EXPECT_EQ(got.year, want.year);
  EXPECT_EQ(got.month, want.month);
  EXPECT_EQ(got.day, want.day);
  EXPECT_EQ(got.hour, want.hour);
  EXPECT_EQ(got.minute, want.minute);
  EXPECT_EQ(got.second, want.second);
}

// Every day over four centuries (leap-year rules of 1900, 2000 and 2100 included) reads back as
// the date it was made from, and consecutive dates are consecutive day numbers.
TEST(DateTime, EveryDayFrom1899To2301ReadsBackAndCountsContinuously) {
  const int daysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Counting starts at the day number of 1899-01-01, and each following day must be exactly one
  // more.
  std::int64_t expectedDay = CDateTime(1899, 1, 1, 0, 0, 0).DayNumber();
  for (int year = 1899; year <= 2301; ++year) {
    // By the Gregorian rule 1900 and 2100 are not leap years, while 2000 is.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    for (int month = 1; month <= 12; ++month) {
      const int days = daysInMonth[month - 1] + (month == 2 && leap ? 1 : 0);
      for (int day = 1; day <= days; ++day) {
        const CDateTime t(year, month, day, 0, 0, 0);
        ASSERT_EQ(t.DayNumber(), expectedDay) << year << "-" << month << "-" << day;
        ASSERT_EQ(t.Year(), year);
        ASSERT_EQ(t.Month(), month);
        ASSERT_EQ(t.Day(), day);
        ++expectedDay;
      }
    }
  }
}

TEST(DateTime, DayZeroIsTheFirstOfJanuary1970AndAThursday) {
  const CDateTime epoch(1970, 1, 1, 0, 0, 0);
  EXPECT_EQ(epoch.DayNumber(), 0);
  EXPECT_EQ(epoch, CDateTime());
  // Weekday counts Monday as 0, so Thursday is 3.
  EXPECT_EQ(epoch.Weekday(), 3);
  EXPECT_EQ(CDateTime(1998, 4, 6, 0, 0, 0).Weekday(), 0);   // Monday
  EXPECT_EQ(CDateTime(1998, 4, 11, 0, 0, 0).Weekday(), 5);  // Saturday
  EXPECT_EQ(CDateTime(1998, 4, 12, 0, 0, 0).Weekday(), 6);  // Sunday
  EXPECT_EQ(CDateTime(1960, 2, 29, 0, 0, 0).Weekday(), 0);  // Monday, before day 0
}

TEST(DateTime, OutOfRangePartsCarryTheCalendarsWay) {
  ExpectParts(CDateTime(1998, 13, 1, 0, 0, 0), {1999, 1, 1, 0, 0, 0});
  ExpectParts(CDateTime(1998, 0, 1, 0, 0, 0), {1997, 12, 1, 0, 0, 0});
  // Day 0 is the last day of the month before: 28 February in 1998, and 29 February in the leap
  // year 2000.
  ExpectParts(CDateTime(1998, 3, 0, 0, 0, 0), {1998, 2, 28, 0, 0, 0});
  ExpectParts(CDateTime(2000, 3, 0, 0, 0, 0), {2000, 2, 29, 0, 0, 0});
  // 31 February 1998 overshoots February's 28 days by 3, which gives 3 March.
  ExpectParts(CDateTime(1998, 2, 31, 0, 0, 0), {1998, 3, 3, 0, 0, 0});
  ExpectParts(CDateTime(1998, 12, 31, 24, 0, 0), {1999, 1, 1, 0, 0, 0});
  ExpectParts(CDateTime(1998, 1, 1, 0, 0, -1), {1997, 12, 31, 23, 59, 59});
  // 75 s carries to 1 min 15 s, and the resulting 91 min to 1 h 31 min.
  ExpectParts(CDateTime(1998, 1, 1, 0, 90, 75), {1998, 1, 1, 1, 31, 15});
  // Month -11 is twelve months before month 1, so January of the year before.
  ExpectParts(CDateTime(1998, -11, 1, 0, 0, 0), {1997, 1, 1, 0, 0, 0});
  // What a "Date" without separators gives: month 5, day 0, year 0.
  ExpectParts(CDateTime(0, 5, 0, 0, 0, 0), {0, 4, 30, 0, 0, 0});
}

TEST(DateTime, ArithmeticAndComparison) {
  CDateTime t(1998, 1, 15, 3, 0, 0);
  const CDateTime start = t;
  // 03:00:00 minus 10801 s crosses midnight, giving 23:59:59 on the day before.
  t.AddSeconds(-3 * 3600 - 1);  // borrows a day
  ExpectParts(t, {1998, 1, 14, 23, 59, 59});
  EXPECT_EQ(t.SecondsSince(start), -3 * 3600 - 1);
  EXPECT_EQ(start.SecondsSince(t), 3 * 3600 + 1);
  // Twenty days on from 14 January 23:59:59 is 3 February 23:59:59, and one more second gives 4
  // February 00:00:00.
  t.AddSeconds(86400 * 20 + 1);
  ExpectParts(t, {1998, 2, 4, 0, 0, 0});
  // 35 days back from 4 February: 4 days reach 31 January, and 31 more reach 31 December 1997.
  t.AddDays(-35);
  ExpectParts(t, {1997, 12, 31, 0, 0, 0});

  const CDateTime a(1998, 4, 8, 14, 3, 9);
  const CDateTime b(1998, 4, 8, 14, 3, 10);
  const CDateTime c(1998, 4, 9, 0, 0, 0);
  EXPECT_TRUE(a < b);
  EXPECT_TRUE(b < c);  // the date decides before the time of day
  EXPECT_TRUE(c > a);
  EXPECT_FALSE(a < a);
  EXPECT_TRUE(a == CDateTime(1998, 4, 8, 14, 3, 9));
  EXPECT_FALSE(a == b);
}

TEST(DateTime, ScheduledMomentReadsTheWrittenDateAndTime) {
  ExpectParts(ScheduledMoment("01/15/1998", "08:05"), {1998, 1, 15, 8, 5, 0});
  ExpectParts(ScheduledMoment("1/5/1998", "8:5"), {1998, 1, 5, 8, 5, 0});
  ExpectParts(ScheduledMoment(" 12/31/1998", "23:58"), {1998, 12, 31, 23, 58, 0});
  // Missing separators give 0 for the missing parts, and the calendar carries them.
  ExpectParts(ScheduledMoment("12/31/1998", "10"), {1998, 12, 31, 10, 0, 0});
  ExpectParts(ScheduledMoment("05", "00:00"), {0, 4, 30, 0, 0, 0});
  // With nothing given, month 0 and day 0 of year 0 carry back to 30 November of year -1.
  ExpectParts(ScheduledMoment("", ""), {-1, 11, 30, 0, 0, 0});
  // Nonsense and huge numbers never fail.
  const CDateTime huge = ScheduledMoment("99999999999/99999999999/99999999999", "99999999999:99999999999");
  // The checks here are only that nothing fails and that the huge year carries through.
  EXPECT_GT(huge.Year(), 1000000);
}

TEST(CalendarClock, ManualCalendarMovesWithTheTimerClock) {
  auto timers = std::make_shared<CManualClock>(std::chrono::milliseconds(123456));
  CManualCalendarClock calendar(CDateTime(1998, 4, 8, 23, 59, 58), timers);
  ExpectParts(calendar.LocalNow(), {1998, 4, 8, 23, 59, 58});
  timers->Advance(std::chrono::milliseconds(999));
  // 999 ms is not yet a whole second, so the calendar still shows 23:59:58; the next 1001 ms make
  // 2 s in all, which crosses midnight.
  ExpectParts(calendar.LocalNow(), {1998, 4, 8, 23, 59, 58});
  timers->Advance(std::chrono::milliseconds(1001));
  ExpectParts(calendar.LocalNow(), {1998, 4, 9, 0, 0, 0});
  CDateTime now;
  now.Now(calendar);
  EXPECT_EQ(now, calendar.LocalNow());
}

TEST(CalendarClock, SystemCalendarIsTheLocalTime) {
  CSystemCalendarClock clock;
  // The system time is read before and after; since both readings have whole-second resolution,
  // the check is only that the clock's time lies between them.
  const std::time_t before = std::time(nullptr);
  const CDateTime now = clock.LocalNow();
  const std::time_t after = std::time(nullptr);
  std::tm a{};
  std::tm b{};
  localtime_r(&before, &a);
  localtime_r(&after, &b);
  const CDateTime low(a.tm_year + 1900, a.tm_mon + 1, a.tm_mday, a.tm_hour, a.tm_min, a.tm_sec);
  const CDateTime high(b.tm_year + 1900, b.tm_mon + 1, b.tm_mday, b.tm_hour, b.tm_min, b.tm_sec);
  EXPECT_FALSE(now < low);
  EXPECT_FALSE(now > high);
}

}  // namespace
