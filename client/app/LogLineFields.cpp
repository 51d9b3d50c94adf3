/*
 * Splits log lines at commas and turns their date and time fields into LogTime values, keys and
 * display texts. ReadLogTime takes exactly four fields in order, leaving the caller's reader at
 * the fifth field.
 */
#include "LogLineFields.h"

#include "client/app/DateTime.h"
#include "common/CivilDate.h"
#include "common/LenientNumbers.h"

#include <cstdio>

namespace gw {

std::string_view LogFields::Next() {
  const std::size_t comma = m_rest.find(',');
  if (comma == std::string_view::npos) {
    const std::string_view field = m_rest;
    m_rest = {};
    // A field with no comma behind it is the line's last one, so Ended turns false and later calls
    // return empty views.
    m_ended = false;
    return field;
  }
  const std::string_view field = m_rest.substr(0, comma);
  m_rest.remove_prefix(comma + 1);
  m_ended = true;
  return field;
}

std::int64_t LogTime::DateKey() const {
  if (year < 0 || year > 9999 || month < 0 || month > 99 || day < 0 || day > 99) return -1;
  return std::int64_t{year} * 10000 + month * 100 + day;
}

std::int32_t LogTime::SecondsOfDay() const {
  const std::int64_t sum = std::int64_t{hours} * 3600 + std::int64_t{minutes} * 60 + seconds;
  // The double modulo keeps a negative sum in range: -60 gives (-60 % 86400 + 86400) % 86400 =
  // 86340, which is 23:59:00.
  return static_cast<std::int32_t>((sum % 86400 + 86400) % 86400);
}

bool LogTime::IsCalendarDate() const {
  return month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

namespace {

// The hours, minutes and seconds of a logged "HH:MM:SS" into `time`.
void ReadClock(std::string_view clock, LogTime& time) {
  time.hours = LenientInt(clock);
  // The fixed offsets 3 and 6 assume two-digit parts. "13:05:09" reads as "05:09" and "09", and
  // LenientInt stops at the colon.
  time.minutes = clock.size() > 3 ? LenientInt(clock.substr(3)) : 0;
  time.seconds = clock.size() > 6 ? LenientInt(clock.substr(6)) : 0;
}

}  // namespace

LogTime ReadLogTime(LogFields& fields, std::string_view* timeText) {
  LogTime time;
  time.year = LenientInt(fields.Next());
  time.month = LenientInt(fields.Next());
  time.day = LenientInt(fields.Next());
  const std::string_view clock = fields.Next();
  ReadClock(clock, time);
  if (timeText) *timeText = clock;
  return time;
}

std::string LogClockText(std::string_view logged, bool twentyFourHour) {
  if (twentyFourHour) return std::string(logged);
  LogTime time;
  ReadClock(logged, time);
  return FormatTimeText(std::chrono::seconds(time.SecondsOfDay()), false);
}

std::string LogSortKey(const LogTime& t) {
  char text[96];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hours, t.minutes, t.seconds);
  return text;
}

std::string LogDateDigits(const LogTime& t) {
  char text[48];
  std::snprintf(text, sizeof text, "%04d%02d%02d", t.year, t.month, t.day);
  return text;
}

}  // namespace gw
