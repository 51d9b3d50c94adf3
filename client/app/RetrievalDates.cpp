/*
 * Turns typed dates into YYYYMMDD numbers and decides, from a log file's eight-digit name, whether
 * that file may hold days of a range. ParseRangeDate splits the text on the format's separator,
 * reads the three parts leniently, then checks year, month and day in turn. LogFileCoversRange
 * decodes the stem the same way and, for month and week files, builds a span and compares it with
 * the range through Overlaps. The week span and IsMonday rest on DaysFromCivil and CivilFromDays.
 */
#include "RetrievalDates.h"

#include "common/CivilDate.h"
#include "common/LenientNumbers.h"

#include <limits>

namespace gw {
namespace {

// Whether `value` lies in the span first..last of a month or week file, or the span lies
// strictly inside the range.
bool Overlaps(std::int64_t spanFirst, std::int64_t spanLast, std::int64_t first, std::int64_t last) {
  const bool firstInside = first >= spanFirst && first <= spanLast;
  const bool lastInside = last >= spanFirst && last <= spanLast;
  const bool spanInside = first < spanFirst && spanLast < last;
  return firstInside || lastInside || spanInside;
}

// Packs a civil day the way stems are numbered, so the two compare in date order; e.g. 4 March
// 2024 gives 20240304.
std::int64_t DateNumber(const CivilDay& day) { return day.year * 10000 + day.month * 100 + day.day; }

}  // namespace

std::int32_t ParseRangeDate(std::string_view text, std::int32_t dateFormat) {
  if (dateFormat < 0 || dateFormat > 5) return -1;
  const char separator = dateFormat % 2 == 0 ? '/' : '-';
  const std::size_t first = text.find(separator);
  if (first == std::string_view::npos) return -1;
  const std::size_t second = text.find(separator, first + 1);
  if (second == std::string_view::npos) return -1;
  const std::int64_t parts[3] = {LenientInt(text.substr(0, first)),
                                 LenientInt(text.substr(first + 1, second - first - 1)),
                                 LenientInt(text.substr(second + 1))};
  std::int64_t year = 0, month = 0, day = 0;
  if (dateFormat <= 1) {
    month = parts[0], day = parts[1], year = parts[2];
  } else if (dateFormat <= 3) {
    day = parts[0], month = parts[1], year = parts[2];
  } else {
    year = parts[0], month = parts[1], day = parts[2];
  }
  // A year whose number does not fit is as unusable as one before 1990.
  constexpr std::int64_t kLastYear = (std::numeric_limits<std::int32_t>::max() - 1231) / 10000;
  if (year < 1990 || year > kLastYear || day < 1) return -1;
  // The month is checked before DaysInMonth is called, so DaysInMonth only ever gets 1..12.
  if (month < 1 || month > 12) return 0;
  if (month == 2) {
    if (day > DaysInMonth(year, 2)) return -1;
  } else if (day > DaysInMonth(year, static_cast<int>(month))) {
    return 0;
  }
  return static_cast<std::int32_t>(year * 10000 + month * 100 + day);
}

bool IsMonday(std::int64_t year, std::int64_t month, std::int64_t day) {
  // 1 January 1970 was a Thursday: three days after a Monday.
  const std::int64_t days = DaysFromCivil(year, month, day);
  // Day 0 is a Thursday, so days + 3 is a multiple of 7 on Mondays: day -3 (29 Dec 1969) gives 0,
  // and so does day 4 (5 Jan 1970). The second modulo keeps negative day counts in 0..6.
  return ((days + 3) % 7 + 7) % 7 == 0;
}

bool LogFileCoversRange(std::string_view stem, std::int32_t firstDate, std::int32_t lastDate) {
  if (stem.size() != 8) return false;
  std::int64_t date = 0;
  for (const char c : stem) {
    if (c < '0' || c > '9') return false;
    date = date * 10 + (c - '0');
  }
  const std::int64_t day = date % 100;
  const std::int64_t month = date / 100 % 100;
  const std::int64_t year = date / 10000;
  if (day >= 32) return false;
  if (firstDate <= date && date <= lastDate) return true;
  // Adding 30 to the number gives the 31st of the same month, e.g. 20240201 gives 20240231. That
  // is no real day, but it still bounds every day of February.
  if (day == 1) return Overlaps(date, date + 30, firstDate, lastDate);
  if (IsMonday(year, month, day)) {
    // The next Monday comes through the day count, so it rolls over the end of a month: 20240325
    // gives 20240401.
    const std::int64_t nextMonday = DateNumber(CivilFromDays(DaysFromCivil(year, month, day) + 7));
    return Overlaps(date, nextMonday, firstDate, lastDate);
  }
  return false;
}

}  // namespace gw
