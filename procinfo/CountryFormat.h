// The country's date and time formats of the shutdown notice: date order and separator,
// 12- or 24-hour clock and time separator. Taken from a C++ locale (the user's own by
// default); tests pass a CountryFormat of their own. Pure functions: any thread.
#pragma once

#include <ctime>
#include <locale>
#include <string>

namespace gw {

enum class DateOrder { MonthDayYear, DayMonthYear, YearMonthDay };

struct CountryFormat {
  DateOrder dateOrder = DateOrder::MonthDayYear;
  std::string dateSeparator = "/";
  bool twentyFourHour = true;
  std::string timeSeparator = ":";
};

// Reads the formats from how `locale` writes a date (%x) and a time (%X).
CountryFormat CountryFormatFromLocale(const std::locale& locale);
// The formats of the locale the environment names (LC_ALL, LC_TIME, LANG); the C locale's
// when that locale is not installed.
CountryFormat CurrentCountryFormat();

// "05.03.2026", "03/05/2026", "2026-03-05": two-digit day and month, four-digit year.
std::string FormatCountryDate(const std::tm& when, const CountryFormat& format);
// "14:07:09" on a 24-hour clock; "2:07 PM" on a 12-hour clock (no seconds).
std::string FormatCountryTime(const std::tm& when, const CountryFormat& format);

}  // namespace gw
