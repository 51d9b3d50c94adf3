/*
 * Tests for the calendar helpers behind the chart's time axis, where a CTimeStamp pairs a second
 * of the day with a Julian day number. They check day numbers against known dates and back through
 * CivilDateOfDay, the difference of two stamps in seconds, seconds added to a stamp with days
 * carried or borrowed, and the texts made from a stamp. Several tests also require the second of
 * the day to stay within 0 to 86399, even for wild offsets.
 */
#include "client/framework/ChartTime.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(ChartTime, JulianDayNumbersOfKnownDates) {
  EXPECT_EQ(JulianDayNumber(1970, 1, 1), 2440588);
  EXPECT_EQ(JulianDayNumber(2000, 1, 1), 2451545);
  EXPECT_EQ(JulianDayNumber(2000, 3, 1) - JulianDayNumber(2000, 2, 28), 2);  // a leap year
  EXPECT_EQ(JulianDayNumber(1900, 3, 1) - JulianDayNumber(1900, 2, 28), 1);  // not one
  // Worked: from 5 March 1998 it is 27 days to 1 April, 275 more to the new year and 365 through
  // 1999, so 667 days.
  EXPECT_EQ(JulianDayNumber(1998, 3, 5), 2451545 - 667);
}

TEST(ChartTime, CivilDatesRoundTrip) {
  // Steps of 13 days pass through 1900 and 2100, which are not leap years, as well as through
  // 2000, which is.
  for (int day = JulianDayNumber(1899, 12, 25); day < JulianDayNumber(2101, 1, 10); day += 13) {
    const CivilDate date = CivilDateOfDay(day);
    ASSERT_EQ(JulianDayNumber(date.year, date.month, date.day), day) << day;
  }
  const CivilDate leap = CivilDateOfDay(JulianDayNumber(2024, 2, 29));
  EXPECT_EQ(leap.year, 2024);
  EXPECT_EQ(leap.month, 2);
  EXPECT_EQ(leap.day, 29);
}

TEST(ChartTime, TimeDifferenceCountsDaysAndSeconds) {
  struct Case {
    CTimeStamp a, b;
    double expected;
  };
  // The result is b minus a: from 23:59:59 on one day to midnight of the next is one second.
  const Case cases[] = {
      {{100, 2450000}, {100, 2450000}, 0.0},
      {{100, 2450000}, {100, 2450001}, 86400.0},
      {{100, 2450001}, {100, 2450000}, -86400.0},
      {{86399, 2450000}, {0, 2450001}, 1.0},
      {{0, 2450001}, {86399, 2450000}, -1.0},
      {{3600, 2450000}, {0, 2450000}, -3600.0},
      // Far apart origins: no 32-bit overflow.
      {{0, 2400000}, {0, 2450000}, 50000.0 * 86400.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(TimeDifference(c.a, c.b), c.expected) << c.a.day << " " << c.b.day;
  }
}

TEST(ChartTime, SecondsAddedTruncateAndBorrowADay) {
  struct Case {
    CTimeStamp origin;
    double seconds;
    CTimeStamp expected;
  };
  // Worked: -200.7 truncates to -200, and 100 - 200 = -100 borrows a day, giving 86400 - 100 =
  // 86300.
  const Case cases[] = {
      {{100, 2450000}, 0.0, {100, 2450000}},
      {{100, 2450000}, 59.9, {159, 2450000}},
      {{100, 2450000}, -0.9, {100, 2450000}},     // toward zero
      {{100, 2450000}, -100.0, {0, 2450000}},
      {{100, 2450000}, -200.7, {86300, 2449999}},  // borrows one day
      {{100, 2450000}, 86400.0, {100, 2450001}},
      {{86000, 2450000}, 500.0, {100, 2450001}},
      {{100, 2450000}, -3.0 * 86400.0, {100, 2449997}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TimeStampPlusSeconds(c.origin, c.seconds), c.expected) << c.seconds;
  }
}

TEST(ChartTime, WildOffsetsStayInRange) {
  const CTimeStamp origin{0, 2450000};
  for (double seconds : {1e308, -1e308, 1e30, std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::infinity()}) {
    const CTimeStamp t = TimeStampPlusSeconds(origin, seconds);
    EXPECT_GE(t.seconds, 0);
    EXPECT_LT(t.seconds, 86400);
    EXPECT_EQ(FormatHourMinute(t).size(), 5u);
  }
  EXPECT_EQ(TimeStampPlusSeconds(origin, std::numeric_limits<double>::quiet_NaN()), origin);
}

TEST(ChartTime, Texts) {
  const CTimeStamp stamp{14 * 3600 + 3 * 60 + 7, JulianDayNumber(1998, 3, 5)};
  EXPECT_EQ(FormatHourMinute(stamp), "14:03");
  // The text starts with a space before the day and has no month name; EnglishMonthName supplies
  // names for 1 to 12 and an empty string outside that range.
  EXPECT_EQ(FormatDayYearTime(stamp), " 05, 1998  14:03:07");
  EXPECT_EQ(FormatHourMinute({0, 0}), "00:00");
  EXPECT_EQ(FormatHourMinute({86399, 0}), "23:59");
  EXPECT_EQ(EnglishMonthName(1), "January");
  EXPECT_EQ(EnglishMonthName(12), "December");
  EXPECT_EQ(EnglishMonthName(0), "");
  EXPECT_EQ(EnglishMonthName(13), "");
}

TEST(ChartTime, NowIsAPlausibleLocalTime) {
  // This reads the real clock, so only bounds are checked.
  const CTimeStamp now = CurrentLocalTimeStamp();
  EXPECT_GE(now.seconds, 0);
  EXPECT_LT(now.seconds, 86400);
  EXPECT_GT(now.day, JulianDayNumber(2020, 1, 1));
}

}  // namespace
