// Calendar arithmetic on the proleptic Gregorian calendar, as every part of the system counts
// days: the server's date and time, the formula function that counts the days between two
// dates, the client's chart time axis and month calendar. Built on std::chrono's civil
// calendar; years far outside its range are carried by whole 400-year cycles, which repeat
// exactly. Pure functions: any thread.
#pragma once

#include <cstdint>

namespace gw {

// Days from 1 January 1970 to `day` `month` `year`. A month outside 1..12 rolls over into the
// neighbouring years (month 13 is January of the next year, month 0 December of the one
// before), and a day outside its month counts on from the first of the month (day 0 is the
// last day of the month before), as the C library's time normalisation does.
std::int64_t DaysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day);

// The date `days` after 1 January 1970 (month 1..12, day 1..31).
struct CivilDay {
  std::int64_t year = 1970;
  int month = 1;
  int day = 1;
};
CivilDay CivilFromDays(std::int64_t days);

// Whether `year` has 29 February.
bool IsLeapYear(std::int64_t year);

// The number of days of `month` (1..12) in `year`; 0 for any other month.
int DaysInMonth(std::int64_t year, int month);

}  // namespace gw
