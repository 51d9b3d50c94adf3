/*
 * Converts between civil dates and day counts from 1970 by moving the year into 2000..2399 in
 * whole 400-year cycles of 146097 days. std::chrono does the calendar work inside that range, and
 * the cycles are added back. FloorDiv rounds toward negative infinity, so years before 2000 and
 * months below 1 split the right way.
 */
#include "common/CivilDate.h"

#include <chrono>

namespace gw {

namespace {

namespace chrono = std::chrono;

constexpr std::int64_t kYearsPerCycle = 400;
constexpr std::int64_t kDaysPerCycle = 146097;

// C++ division truncates toward zero, so the quotient is lowered by one when a remainder has mixed
// signs: FloorDiv(-1, 12) is -1, not 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// `year` as whole 400-year cycles from 2000 and a year of 2000..2399 inside chrono's range.
struct CycleYear {
  std::int64_t cycles;
  int year;
};
CycleYear SplitYear(std::int64_t year) {
  // 1999 gives cycles -1 and year 2399; 2400 gives cycles 1 and year 2000.
  const std::int64_t cycles = FloorDiv(year - 2000, kYearsPerCycle);
  return {cycles, static_cast<int>(year - cycles * kYearsPerCycle)};
}

}  // namespace

std::int64_t DaysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
  const std::int64_t monthIndex = month - 1;
  // Month 0 gives index -1, so the year drops by one and the month becomes 12; month 13 moves to
  // January of the next year.
  year += FloorDiv(monthIndex, 12);
  const auto monthOfYear = static_cast<unsigned>(monthIndex - FloorDiv(monthIndex, 12) * 12 + 1);
  const CycleYear split = SplitYear(year);
  const chrono::sys_days first{chrono::year{split.year} / chrono::month{monthOfYear} / chrono::day{1}};
  // The day is added as a plain offset from the first, so a day outside its month rolls on.
  return split.cycles * kDaysPerCycle + first.time_since_epoch().count() + (day - 1);
}

CivilDay CivilFromDays(std::int64_t days) {
  // Days of 2000-01-01 .. 2399-12-31 go to chrono whole; the cycles are carried beside.
  constexpr std::int64_t kDaysTo2000 = 10957;
  // 10957 is the day count of 2000-01-01. Days outside the 400-year window are shifted by whole
  // cycles before chrono sees them.
  const std::int64_t cycles = FloorDiv(days - kDaysTo2000, kDaysPerCycle);
  const chrono::sys_days inside{chrono::days{days - cycles * kDaysPerCycle}};
  const chrono::year_month_day date{inside};
  return {static_cast<int>(date.year()) + cycles * kYearsPerCycle, static_cast<int>(static_cast<unsigned>(date.month())),
          static_cast<int>(static_cast<unsigned>(date.day()))};
}

// Leap years repeat every 400 years, so the shifted year gives the same answer.
bool IsLeapYear(std::int64_t year) { return chrono::year{SplitYear(year).year}.is_leap(); }

int DaysInMonth(std::int64_t year, int month) {
  if (month < 1 || month > 12) return 0;
  const chrono::year_month_day_last last{chrono::year{SplitYear(year).year},
                                         chrono::month_day_last{chrono::month{static_cast<unsigned>(month)}}};
  return static_cast<int>(static_cast<unsigned>(last.day()));
}

}  // namespace gw
