// Time stamps of the chart's time axes: a (seconds of the day, Julian day number) pair, the
// difference of two stamps, a stamp moved by a number of seconds, and the date and time texts
// the chart draws. The texts are formatted here rather than through strftime, so that the
// month names and digits stay the same whatever locale the program runs under.
// Plain values and pure functions; any thread.
#pragma once

#include <string>

// Seconds of the day 0 to 86399, and the Julian day number of the date.
struct CTimeStamp {
  int seconds = 0;
  int day = 0;
  friend bool operator==(const CTimeStamp&, const CTimeStamp&) = default;
};

// (day of b - day of a) * 86400 + (seconds of b - seconds of a), in seconds.
double TimeDifference(const CTimeStamp& a, const CTimeStamp& b);

// The stamp `seconds` after `origin`, the seconds truncated toward zero; a negative remainder
// borrows one day. Offsets beyond a few thousand years are held there (the dates a chart can
// show), so that no value, however wild, overflows the arithmetic.
CTimeStamp TimeStampPlusSeconds(const CTimeStamp& origin, double seconds);

// The local date and time now.
CTimeStamp CurrentLocalTimeStamp();

// Julian day number of a date of the proleptic Gregorian calendar, and back.
int JulianDayNumber(int year, int month, int day);
struct CivilDate {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
};
CivilDate CivilDateOfDay(int julianDay);

// The full English name of a month 1 to 12 ("January"); empty for any other number.
std::string EnglishMonthName(int month);

// "%H:%M" of the stamp: the labels of the time axis's ticks within two days (its dates are
// written in the language's order, ChartLayout.h).
std::string FormatHourMinute(const CTimeStamp& stamp);
// " %d, %Y  %H:%M:%S" of the stamp (the part after the month name in the value display).
std::string FormatDayYearTime(const CTimeStamp& stamp);
