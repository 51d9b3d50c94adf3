/*
 * Keeps a moment as a day count plus seconds within that day. Every input is normalised by floor
 * division, so negative or oversized parts carry into the neighbouring unit. The constructor turns
 * the civil date into days through DaysFromCivil and then adds the time as seconds. Civil converts
 * the days back into a date, and ScheduledMoment parses schedule text and passes it to the
 * constructor.
 */
#include "DateTime.h"

#include "CalendarClock.h"
#include "common/CivilDate.h"
#include "server/model/IniSectionReader.h"

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// Floor division and its remainder, for carrying negative values the calendar's way.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  // Example: FloorDiv(-1, 86400) is -1 where plain division gives 0, and FloorMod(-1, 86400) is
  // 86399.
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
std::int64_t FloorMod(std::int64_t a, std::int64_t b) { return a - FloorDiv(a, b) * b; }

// The clamp keeps the arithmetic, differences in seconds included, far from overflow whatever a
// settings file holds; no calendar date that matters lies anywhere near these limits.
constexpr std::int64_t kPartLimit = std::int64_t{1} << 34;
std::int64_t Clamp(std::int64_t value) {
  return value < -kPartLimit ? -kPartLimit : (value > kPartLimit ? kPartLimit : value);
}

}  // namespace

CDateTime::CDateTime(std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t hour,
                     std::int64_t minute, std::int64_t second) {
  year = Clamp(year);
  month = Clamp(month);
  const std::int64_t monthIndex = month - 1;
  // Example: month 13 gives monthIndex 12, so the year rises by one and month 1 is used; month 0
  // gives month 12 of the previous year.
  year = Clamp(year + FloorDiv(monthIndex, 12));
  m_day = gw::DaysFromCivil(year, FloorMod(monthIndex, 12) + 1, Clamp(day));
  // The time is added as one count of seconds, so hour 25 lands on the next day at 1:00.
  AddSeconds(Clamp(hour) * 3600 + Clamp(minute) * 60 + Clamp(second));
}

void CDateTime::Now(const CCalendarClock& clock) { *this = clock.LocalNow(); }

std::int64_t CDateTime::SecondsSince(const CDateTime& other) const {
  return (m_day - other.m_day) * kSecondsPerDay + (m_timeOfDay - other.m_timeOfDay);
}

void CDateTime::AddDays(std::int64_t days) { m_day += days; }

void CDateTime::AddSeconds(std::int64_t seconds) {
  const std::int64_t total = m_timeOfDay + seconds;
  m_day += FloorDiv(total, kSecondsPerDay);
  // The time of day stays within 0..86399. Example: one second taken from 0:00:00 gives the
  // previous day at 86399.
  m_timeOfDay = static_cast<std::int32_t>(FloorMod(total, kSecondsPerDay));
}

CDateTime::CivilDate CDateTime::Civil() const {
  const std::int64_t z = m_day + 719468;
  const std::int64_t era = FloorDiv(z, 146097);
  const std::int64_t dayOfEra = z - era * 146097;                                        // 0..146096
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  const int month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
  // The year counted here starts in March (monthFromMarch), so January and February belong to the
  // next year's number, hence the +1.
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

std::int64_t CDateTime::Year() const { return Civil().year; }
int CDateTime::Month() const { return Civil().month; }
int CDateTime::Day() const { return Civil().day; }

int CDateTime::Weekday() const {
  // Day 0, 1 January 1970, was a Thursday (3 counting from Monday).
  return static_cast<int>(FloorMod(m_day + 3, 7));
}

CDateTime ScheduledMoment(std::string_view date, std::string_view time) {
  std::int64_t month = 0;
  std::int64_t day = 0;
  std::int64_t year = 0;
  const auto firstSlash = date.find('/');
  // The date is month/day/year, and a missing part stays 0. Example: "7/4" gives month 7, day 4
  // and year 0.
  month = LenientInt(date.substr(0, firstSlash));
  if (firstSlash != std::string_view::npos) {
    const std::string_view rest = date.substr(firstSlash + 1);
    const auto secondSlash = rest.find('/');
    day = LenientInt(rest.substr(0, secondSlash));
    if (secondSlash != std::string_view::npos) year = LenientInt(rest.substr(secondSlash + 1));
  }
  const auto colon = time.find(':');
  const std::int64_t hours = LenientInt(time.substr(0, colon));
  // A time without a colon is whole hours.
  const std::int64_t minutes = colon == std::string_view::npos ? 0 : LenientInt(time.substr(colon + 1));
  return CDateTime(year, month, day, hours, minutes, 0);
}
