/*
 * Finds a locale's date order, date separator, clock type and time separator. It formats one fixed
 * probe moment with the locale's %x and %X and searches the output for the known field values.
 * Anything that cannot be found keeps the CountryFormat defaults. FormatCountryDate and
 * FormatCountryTime then print any moment with those settings as fixed-width numbers.
 * CurrentCountryFormat uses the environment's locale and falls back to the classic locale when
 * that one cannot be built.
 */
#include "CountryFormat.h"

#include <cstdio>
#include <iterator>
#include <sstream>

namespace gw {
namespace {

std::string PutTime(const std::locale& locale, const std::tm& when, char conversion) {
  std::ostringstream out;
  // The stream is imbued with the same locale, so the details the facet takes from the stream it
  // writes to match the facet itself; ' ' is the fill character.
  out.imbue(locale);
  const auto& facet = std::use_facet<std::time_put<char>>(locale);
  facet.put(std::ostreambuf_iterator<char>(out), out, ' ', &when, conversion);
  return out.str();
}

// The text between the end of the field at `first` (of `firstLength` characters) and the
// next digit.
std::string SeparatorAfter(const std::string& text, std::size_t first, std::size_t firstLength) {
  // The scan starts just past the field and collects characters up to the next digit. For
  // "22.11.2033" with the day at 0 and length 2 it gives "."; a field that ends the text gives "".
  std::size_t pos = first + firstLength;
  std::string separator;
  while (pos < text.size() && (text[pos] < '0' || text[pos] > '9')) separator += text[pos++];
  return separator;
}

}  // namespace

CountryFormat CountryFormatFromLocale(const std::locale& locale) {
  // 22 November 2033, 13:44:55: every field has a value no other field can be mistaken for.
  std::tm probe{};
  probe.tm_year = 2033 - 1900;
  // tm_mon counts from 0, so 10 is November and prints as "11". The weekday (2, Tuesday) and the
  // day of the year (325, from 0) match that date, so locales that print them stay consistent.
  probe.tm_mon = 10;
  probe.tm_mday = 22;
  probe.tm_hour = 13;
  probe.tm_min = 44;
  probe.tm_sec = 55;
  probe.tm_wday = 2;
  probe.tm_yday = 325;

  CountryFormat format;
  const std::string date = PutTime(locale, probe, 'x');
  const auto day = date.find("22");
  const auto month = date.find("11");
  auto year = date.find("2033");
  std::size_t yearLength = 4;
  if (year == std::string::npos) {
    // Some locales print a two-digit year, such as "11/22/33", so "33" is the fallback, with a
    // length of 2.
    year = date.find("33");
    yearLength = 2;
  }
  if (day != std::string::npos && month != std::string::npos && year != std::string::npos) {
    // The year coming first gives year-month-day ("2033-11-22" gives "-"). Otherwise the day
    // before the month gives day-month-year ("22.11.2033"), and anything else is month-day-year
    // ("11/22/2033").
    if (year < month && year < day) {
      format.dateOrder = DateOrder::YearMonthDay;
      format.dateSeparator = SeparatorAfter(date, year, yearLength);
    } else if (day < month) {
      format.dateOrder = DateOrder::DayMonthYear;
      format.dateSeparator = SeparatorAfter(date, day, 2);
    } else {
      format.dateOrder = DateOrder::MonthDayYear;
      format.dateSeparator = SeparatorAfter(date, month, 2);
    }
  }
  // An empty separator means the fields were not found or a field was directly followed by digits,
  // so "/" is used.
  if (format.dateSeparator.empty()) format.dateSeparator = "/";

  const std::string time = PutTime(locale, probe, 'X');
  const auto hour24 = time.find("13");
  const auto minutes = time.find("44");
  // "13" appears only on a 24-hour clock; "1:44:55 PM" lacks it and selects 12-hour. When the
  // minutes cannot be found either, the 24-hour default is kept.
  format.twentyFourHour = hour24 != std::string::npos || minutes == std::string::npos;
  if (minutes != std::string::npos) {
    std::size_t hourEnd = minutes;
    while (hourEnd > 0 && (time[hourEnd - 1] < '0' || time[hourEnd - 1] > '9')) --hourEnd;
    format.timeSeparator = time.substr(hourEnd, minutes - hourEnd);
  }
  if (format.timeSeparator.empty()) format.timeSeparator = ":";
  return format;
}

CountryFormat CurrentCountryFormat() {
  try {
    return CountryFormatFromLocale(std::locale(""));
  } catch (const std::exception&) {  // the environment names a locale that is not installed
    return CountryFormatFromLocale(std::locale::classic());
  }
}

std::string FormatCountryDate(const std::tm& when, const CountryFormat& format) {
  // tm_year counts from 1900 and tm_mon from 0, so both are shifted to calendar values before
  // printing.
  const int year = when.tm_year + 1900;
  const int month = when.tm_mon + 1;
  const char* sep = format.dateSeparator.c_str();
  char text[96];
  switch (format.dateOrder) {
    case DateOrder::MonthDayYear:
      // 5 March 2026 with "/" prints as "03/05/2026"; the day-month-year and year-month-day
      // branches give "05/03/2026" and "2026/03/05".
      std::snprintf(text, sizeof text, "%02d%s%02d%s%d", month, sep, when.tm_mday, sep, year);
      break;
    case DateOrder::DayMonthYear:
      std::snprintf(text, sizeof text, "%02d%s%02d%s%d", when.tm_mday, sep, month, sep, year);
      break;
    case DateOrder::YearMonthDay:
      std::snprintf(text, sizeof text, "%d%s%02d%s%02d", year, sep, month, sep, when.tm_mday);
      break;
  }
  return text;
}

std::string FormatCountryTime(const std::tm& when, const CountryFormat& format) {
  const char* sep = format.timeSeparator.c_str();
  char text[96];
  if (format.twentyFourHour) {
    std::snprintf(text, sizeof text, "%02d%s%02d%s%02d", when.tm_hour, sep, when.tm_min, sep, when.tm_sec);
  } else {
    // (hour + 11) % 12 + 1 maps 0 to 12, 12 to 12 and 14 to 2, so 14:07 prints as "2:07 PM".
    std::snprintf(text, sizeof text, "%d%s%02d %cM", (when.tm_hour + 11) % 12 + 1, sep, when.tm_min,
                  when.tm_hour < 12 ? 'A' : 'P');
  }
  return text;
}

}  // namespace gw
