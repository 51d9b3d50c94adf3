// The calendar clock: the local date and time that log-file names, log lines and the scheduler
// read. The server reads the system's local time; tests use CManualCalendarClock, which reads
// the same manual timer clock that the test's timers sleep on, so the calendar and every timer
// move together when the test advances time.
//
// Any thread may call LocalNow.
#pragma once

#include "DateTime.h"
#include "TimerClock.h"

#include <memory>

class CCalendarClock {
 public:
  CCalendarClock() = default;
  virtual ~CCalendarClock() = default;
  CCalendarClock(const CCalendarClock&) = delete;
  CCalendarClock& operator=(const CCalendarClock&) = delete;

  virtual CDateTime LocalNow() const = 0;
};

// The system's local time (the time zone of the process), whole seconds.
class CSystemCalendarClock final : public CCalendarClock {
 public:
  CDateTime LocalNow() const override;
};

// `start` at the moment of construction, then moving with `clock` (whole seconds elapsed,
// rounded down).
class CManualCalendarClock final : public CCalendarClock {
 public:
  CManualCalendarClock(const CDateTime& start, std::shared_ptr<CTimerClock> clock);
  CDateTime LocalNow() const override;

 private:
  CDateTime m_start;
  std::shared_ptr<CTimerClock> m_clock;
  CTimerClock::Millis m_origin;
};
