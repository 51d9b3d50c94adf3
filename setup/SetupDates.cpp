/*
 * Formats and parses the grid's dates in six numbered formats. ReadSetupDate finds the format's
 * separator twice, reads the three parts with LenientInt in the format's order and checks the
 * date. ParseGridDate reduces that result to a flag, and ParseSetupDate to a packed year-month-day
 * number or an error code.
 */
#include "setup/SetupDates.h"

#include "common/CivilDate.h"
#include "common/LenientNumbers.h"

#include <cstdio>

namespace gw::setup {
namespace {

char SeparatorOf(int format) {
  switch (format) {
    case 0: case 2: case 4: return '/';
    case 1: case 3: case 5: return '-';
    // An index outside 0..5 gets no separator, so ReadSetupDate rejects it even though
    // FormatSetupDate falls back to format 0.
    default: return '\0';
  }
}

}  // namespace

std::string FormatSetupDate(int year, int month, int day, int format) {
  char text[64];
  switch (format) {
    case 1: std::snprintf(text, sizeof text, "%02d-%02d-%04d", month, day, year); break;
    case 2: std::snprintf(text, sizeof text, "%02d/%02d/%04d", day, month, year); break;
    case 3: std::snprintf(text, sizeof text, "%02d-%02d-%04d", day, month, year); break;
    case 4: std::snprintf(text, sizeof text, "%04d/%02d/%02d", year, month, day); break;
    case 5: std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day); break;
    default: std::snprintf(text, sizeof text, "%02d/%02d/%04d", month, day, year); break;
  }
  return text;
}

ParsedDate ReadSetupDate(std::string_view text, int format) {
  ParsedDate date;
  const char separator = SeparatorOf(format);
  if (separator == '\0') return date;
  const auto first = text.find(separator);
  if (first == std::string_view::npos) return date;
  const auto second = text.find(separator, first + 1);
  if (second == std::string_view::npos) return date;
  date.separated = true;
  const int a = LenientInt(text.substr(0, first));
  const int b = LenientInt(text.substr(first + 1, second - first - 1));
  // Everything after the second separator, further separators included, is read as the third part.
  const int c = LenientInt(text.substr(second + 1));
  switch (format) {
    case 0: case 1: date.month = a; date.day = b; date.year = c; break;
    case 2: case 3: date.day = a; date.month = b; date.year = c; break;
    default: date.year = a; date.month = b; date.day = c; break;
  }
  // For example, format 2 with "29/02/2001" reads day 29, month 2, year 2001 and fails, since
  // February 2001 has 28 days.
  date.valid = date.year >= 1990 && date.month >= 1 && date.month <= 12 && date.day >= 1 &&
               date.day <= DaysInMonth(date.year, date.month);
  return date;
}

int ParseGridDate(std::string_view text, int format) { return ReadSetupDate(text, format).valid ? 1 : 0; }

std::int64_t ParseSetupDate(std::string_view text, int format) {
  const ParsedDate date = ReadSetupDate(text, format);
  // For example, "2024-03-05" in format 5 gives 20240305.
  if (date.valid) return std::int64_t{date.year} * 10000 + date.month * 100 + date.day;
  if (!date.separated) return -1;
  if (date.month < 1 || date.month > 12) return 0;
  // Month lengths outside February are the same in every year, so year 2000 serves for all. In
  // format 2, "31/04/2023" gives 0, while "30/02/2023" and "01/01/1980" give -1.
  if (date.month != 2 && date.day > DaysInMonth(2000, date.month)) return 0;
  return -1;
}

}  // namespace gw::setup
