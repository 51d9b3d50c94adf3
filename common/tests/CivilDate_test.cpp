#include "common/CivilDate.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct DayCase {
  std::int64_t year, month, day;
  std::int64_t days;  // since 1970-01-01
};

// Known days, with the roll-over of months and days the C library's normalisation gives.
TEST(CivilDate, CountsDaysFromTheEpochAndRollsMonthsAndDaysOver) {
  const DayCase cases[] = {
      {1970, 1, 1, 0},
      {1969, 12, 31, -1},
      {2000, 2, 29, 11016},
      {2000, 3, 1, 11017},
      {1900, 3, 1, -25508},       // 1900 has no 29 February
      {2024, 12, 31, 20088},
      {1, 1, 1, -719162},
      {0, 3, 1, -719468},
      {-400, 3, 1, -719468 - 146097},
      {2024, 13, 1, 20089},       // month 13: January of the next year
      {2025, 0, 1, 20058},        // month 0: December of the year before
      {2024, -11, 1, 19358},      // January 2023
      {2024, 3, 0, 19782},        // day 0: the last day of February 2024
      {2024, 2, 30, 19783},       // 30 February 2024: 1 March
      {2024, 1, -30, 19692},      // 1 December 2023
      {2424, 1, 1, 20089 + 146097 - 366},  // outside chrono's 2000..2399 window: whole cycles
  };
  for (const DayCase& c : cases) {
    EXPECT_EQ(gw::DaysFromCivil(c.year, c.month, c.day), c.days) << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST(CivilDate, DaysAndDatesGoBothWaysFarOutsideTheUsualYears) {
  const std::int64_t years[] = {-5000000, -32768, -1, 0, 1582, 1970, 2399, 2400, 32767, 40000, 17179869184};
  for (const std::int64_t year : years) {
    for (const int month : {1, 2, 3, 12}) {
      const int last = gw::DaysInMonth(year, month);
      for (const int day : {1, last}) {
        const gw::CivilDay date = gw::CivilFromDays(gw::DaysFromCivil(year, month, day));
        EXPECT_EQ(date.year, year);
        EXPECT_EQ(date.month, month);
        EXPECT_EQ(date.day, day);
      }
    }
    // The day after the last of a month is the first of the next.
    EXPECT_EQ(gw::DaysFromCivil(year, 2, gw::DaysInMonth(year, 2)) + 1, gw::DaysFromCivil(year, 3, 1)) << year;
  }
}

TEST(CivilDate, LeapYearsAndMonthLengthsFollowTheGregorianRule) {
  const struct {
    std::int64_t year;
    bool leap;
  } years[] = {{2000, true}, {1900, false}, {1996, true}, {1997, false}, {2400, true}, {2100, false},
               {0, true},    {-4, true},    {-100, false}, {40000, true}, {40100, false}};
  for (const auto& y : years) {
    EXPECT_EQ(gw::IsLeapYear(y.year), y.leap) << y.year;
    EXPECT_EQ(gw::DaysInMonth(y.year, 2), y.leap ? 29 : 28) << y.year;
  }
  const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int month = 1; month <= 12; ++month) EXPECT_EQ(gw::DaysInMonth(1997, month), lengths[month - 1]);
  EXPECT_EQ(gw::DaysInMonth(1997, 0), 0);
  EXPECT_EQ(gw::DaysInMonth(1997, 13), 0);
}

}  // namespace
