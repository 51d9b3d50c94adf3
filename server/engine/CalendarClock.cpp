#include "CalendarClock.h"

#include <ctime>

CDateTime CSystemCalendarClock::LocalNow() const {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!localtime_r(&now, &local)) return CDateTime();
  return CDateTime(local.tm_year + 1900LL, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                   // A leap second (60) counts as the last second of its minute.
                   local.tm_sec > 59 ? 59 : local.tm_sec);
}

CManualCalendarClock::CManualCalendarClock(const CDateTime& start, std::shared_ptr<CTimerClock> clock)
    : m_start(start), m_clock(std::move(clock)), m_origin(m_clock->Now()) {}

CDateTime CManualCalendarClock::LocalNow() const {
  const auto elapsed = m_clock->Now() - m_origin;
  CDateTime now = m_start;
  auto milliseconds = elapsed.count();
  // Whole seconds, rounded down also before the origin.
  auto seconds = milliseconds / 1000 - ((milliseconds % 1000 < 0) ? 1 : 0);
  now.AddSeconds(seconds);
  return now;
}
