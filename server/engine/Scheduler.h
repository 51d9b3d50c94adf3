// Scheduled actions: user controls (a UPS self-test, say) and operating-system shutdowns that
// run at a date and time, once, daily, weekly or monthly (the same weekday of the same week of
// the month). The scheduler keeps exactly one schedule timer: it works out when the next action
// falls due, sleeps until then (at most 600,000 seconds, so the interval fits 32 bits; a farther
// time is reached through wake-ups that run nothing), runs every action due at that moment,
// removes the one-time actions that have run, and arms itself again.
//
// A one-time action is removed only once it has run, or when its moment has already passed at
// the server's start or at a change of the schedule; one that falls due within seconds of
// another's run is kept and runs at its own moment.
//
// Ownership: works on the server object's schedule timer field, and stops the timer when
// destroyed. Everything given to the constructor must outlive it.
// Threads: FindNextScheduledAction, RestartScheduler and RemoveExpiredOneTimeActions expect the
// server lock to be held; OnScheduleTimer gets it as its timer's guard (the timer context's
// guard must be the server lock).
#pragma once

#include "CalendarClock.h"
#include "DateTime.h"
#include "ShutdownCountdown.h"
#include "ThreadTimer.h"
#include "server/interfaces/ClientNotifier.h"
#include "server/interfaces/EventLogSink.h"
#include "server/interfaces/SchedulerControl.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Frequencies of a scheduled action; any other value runs once.
constexpr std::int32_t SCHEDULE_DAILY = 1;
constexpr std::int32_t SCHEDULE_WEEKLY = 2;
constexpr std::int32_t SCHEDULE_MONTHLY = 3;

// The longest wait of the schedule timer, in seconds.
constexpr std::int64_t MAX_SCHEDULE_WAIT = 600000;

// Seconds of the countdown that a scheduled shutdown asks for.
constexpr std::int32_t SCHEDULED_SHUTDOWN_SECONDS = 300;

// The next due time at or after `reference` of an action written for `date` and `time`:
// daily at its time of day; weekly every 7 days from its date; monthly on the same weekday of
// the same week of the month (the fifth week meaning the last such weekday of a month that has
// no fifth); once at its moment as written, even when that has passed.
CDateTime ScheduledActionDueTime(const CDateTime& reference, std::string_view date, std::string_view time,
                                 std::int32_t frequency);

struct CSchedulerParts {
  CTimerContext timers;  // guard: the server lock
  std::unique_ptr<CThreadTimer>& scheduleTimer;  // the server object's field
  std::shared_ptr<CCalendarClock> calendar;
  std::string configurationPath;  // the driver configuration that holds the actions
  ClientNotifier& notifier;
  EventLogSink& logs;
  CShutdownCountdown& countdown;
};

class CScheduler final : public SchedulerControl {
 public:
  explicit CScheduler(const CSchedulerParts& parts);
  ~CScheduler() override;
  CScheduler(const CScheduler&) = delete;
  CScheduler& operator=(const CScheduler&) = delete;

  // Works out the next due time from now into `next`, and DueActions (the due actions'
  // numbers joined by ","; "None" when nothing is due); the previous list moves to
  // PreviousDueActions. 1 when any scheduled action exists, else 0.
  std::int32_t FindNextScheduledAction(CDateTime& next);

  // Re-arms the scheduler after the scheduled actions changed (and at the server's start):
  // stops the pending schedule timer, removes the one-time actions whose moment has passed, and
  // arms the timer for the next due time.
  void RestartScheduler() override;

  // By the calendar clock now, as RestartScheduler judges.
  bool HasPassed(std::string_view date, std::string_view time, std::int32_t frequency) const override;

  // Removes the one-time actions whose moment is earlier than `before`: from the driver
  // configuration, with notice 703 to the monitoring clients, and from the table.
  void RemoveExpiredOneTimeActions(const CDateTime& before);

  // The schedule timer's callback. Returns 1: every schedule timer fires once.
  std::int32_t OnScheduleTimer(CThreadTimer& timer);

  // The armed timer's interval in milliseconds, or -1 when none is armed.
  std::int32_t ArmedInterval() const;

 private:
  std::int32_t FindNextScheduledAction(const CDateTime& reference, CDateTime& next);
  // Arms the timer for the next due time at or after `reference`. `fromTimer`: the wait was
  // capped, so the list of the last run is forgotten too.
  void Arm(const CDateTime& reference, bool fromTimer);
  void RunDueActions();
  // Removes the one-time action at `index` as the removal of expired actions does.
  void RemoveAction(int index);

  CTimerContext m_timers;
  std::unique_ptr<CThreadTimer>& m_timer;
  std::shared_ptr<CCalendarClock> m_calendar;
  std::string m_configurationPath;
  ClientNotifier& m_notifier;
  EventLogSink& m_logs;
  CShutdownCountdown& m_countdown;

  CDateTime m_armedDueTime;  // the due time the timer was armed for, while DueActions is not "None"
  // The due time whose actions ran last: a due time runs once, however often the timer
  // wakes up for it.
  bool m_hasRun = false;
  CDateTime m_lastRunDueTime;
};
