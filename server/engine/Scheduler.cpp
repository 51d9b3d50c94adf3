#include "Scheduler.h"

#include "CommandSelection.h"
#include "common/ProtocolCodes.h"
#include "TimerInterval.h"
#include "server/model/DriverTables.h"
#include "server/model/IniSectionReader.h"
#include "server/model/ScheduledActionRewrite.h"
#include "server/model/ScheduledActionsSection.h"
#include "common/TranslateText.h"

#include <algorithm>

namespace {

constexpr std::int64_t kSecondsPerWeek = 7 * 86400;
constexpr std::int64_t kDaysPer400Years = 146097;  // the calendar, weekdays included, repeats after this

bool IsRecurring(std::int32_t frequency) {
  return frequency == SCHEDULE_DAILY || frequency == SCHEDULE_WEEKLY || frequency == SCHEDULE_MONTHLY;
}

// A one-time action whose moment is earlier than `before` has expired.
bool Expired(std::string_view date, std::string_view time, std::int32_t frequency, const CDateTime& before) {
  return !IsRecurring(frequency) && ScheduledMoment(date, time) < before;
}

int ActionsInUse() { return std::clamp<int>(DriverTables.ScheduledActionCount, 0, MAX_SCHEDULED_ACTIONS); }

int WeekOfMonth(const CDateTime& d) { return (d.Day() - 1) / 7; }

CDateTime MonthlyDueTime(CDateTime d, const CDateTime& reference) {
  const int week = WeekOfMonth(d);
  if (!(d < reference)) return d;
  // A date written centuries back would take millions of steps; whole calendar cycles change
  // nothing of what the steps below look at while the date stays behind the reference.
  const std::int64_t behind = reference.DayNumber() - d.DayNumber();
  if (behind > 2 * kDaysPer400Years) d.AddDays((behind / kDaysPer400Years - 1) * kDaysPer400Years);
  for (;;) {
    d.AddDays(7);
    if (week == 4 && d.Day() < 8 && d > reference) {
      // The month just left had no fifth such weekday: its last one stands in.
      CDateTime lastOfMonth = d;
      lastOfMonth.AddDays(-7);
      if (!(lastOfMonth < reference)) return lastOfMonth;
    }
    if (!(d < reference) && WeekOfMonth(d) == week) return d;
  }
}

}  // namespace

CDateTime ScheduledActionDueTime(const CDateTime& reference, std::string_view date, std::string_view time,
                                 std::int32_t frequency) {
  CDateTime d = ScheduledMoment(date, time);
  switch (frequency) {
    case SCHEDULE_DAILY:
      if (d < reference) {
        d = reference;
        d.AddSeconds(ScheduledMoment(date, time).TimeOfDay() - reference.TimeOfDay());
        if (d < reference) d.AddDays(1);
      }
      return d;
    case SCHEDULE_WEEKLY:
      if (d < reference) {
        const std::int64_t weeks = (reference.SecondsSince(d) + kSecondsPerWeek - 1) / kSecondsPerWeek;
        d.AddDays(7 * weeks);
      }
      return d;
    case SCHEDULE_MONTHLY:
      return MonthlyDueTime(d, reference);
    default:
      return d;
  }
}

CScheduler::CScheduler(const CSchedulerParts& parts)
    : m_timers(parts.timers),
      m_timer(parts.scheduleTimer),
      m_calendar(parts.calendar),
      m_configurationPath(parts.configurationPath),
      m_notifier(parts.notifier),
      m_logs(parts.logs),
      m_countdown(parts.countdown) {}

CScheduler::~CScheduler() { m_timer.reset(); }

std::int32_t CScheduler::FindNextScheduledAction(CDateTime& next) {
  return FindNextScheduledAction(m_calendar->LocalNow(), next);
}

std::int32_t CScheduler::FindNextScheduledAction(const CDateTime& reference, CDateTime& next) {
  DriverTables.PreviousDueActions = DriverTables.DueActions;
  DriverTables.DueActions = "None";
  const int count = ActionsInUse();
  for (int i = 0; i < count; ++i) {
    const CScheduledAction& action = DriverTables.ScheduledActions[static_cast<std::size_t>(i)];
    const CDateTime due = ScheduledActionDueTime(reference, action.Date, action.Time, action.Frequency);
    const std::string number = std::to_string(action.Action);
    if (i == 0 || due < next) {
      next = due;
      DriverTables.DueActions = number;
    } else if (due == next) {
      DriverTables.DueActions += "," + number;
    }
  }
  return DriverTables.DueActions != "None" ? 1 : 0;
}

void CScheduler::Arm(const CDateTime& reference, bool fromTimer) {
  CDateTime next;
  if (!FindNextScheduledAction(reference, next)) return;
  std::int64_t wait = next.SecondsSince(m_calendar->LocalNow());
  if (wait < 0) wait = 0;
  if (wait > MAX_SCHEDULE_WAIT) {
    // Only a wake-up to work the next time out again.
    wait = MAX_SCHEDULE_WAIT;
    DriverTables.DueActions = "None";
    if (fromTimer) DriverTables.PreviousDueActions = "None";
  }
  m_armedDueTime = next;
  m_timer = std::make_unique<CThreadTimer>(
      SecondsToTimerInterval(wait), [this](CThreadTimer& timer) { return OnScheduleTimer(timer); }, m_timers);
}

void CScheduler::RestartScheduler() {
  // The caller holds the server lock, the timers' guard: a timer stopped now never fires.
  m_timer.reset();
  const CDateTime now = m_calendar->LocalNow();
  RemoveExpiredOneTimeActions(now);
  Arm(now, false);
}

bool CScheduler::HasPassed(std::string_view date, std::string_view time, std::int32_t frequency) const {
  return Expired(date, time, frequency, m_calendar->LocalNow());
}

std::int32_t CScheduler::OnScheduleTimer(CThreadTimer& timer) {
  GW_EXPECT_SERVER_LOCK(m_timers.guard.get());
  if (m_timer.get() != &timer) return 1;  // replaced meanwhile
  const std::unique_ptr<CThreadTimer> ending = std::move(m_timer);

  const bool due = DriverTables.DueActions != "None";
  if (due && !(m_hasRun && m_lastRunDueTime == m_armedDueTime)) {
    RunDueActions();
    m_hasRun = true;
    m_lastRunDueTime = m_armedDueTime;
  }

  const CDateTime now = m_calendar->LocalNow();
  CDateTime reference = now;
  if (due) {
    // The one-time actions of this due time have run; those that fall due later, however
    // soon, stay for their own run.
    CDateTime afterDue = m_armedDueTime;
    afterDue.AddSeconds(1);
    RemoveExpiredOneTimeActions(afterDue);
    // Work the next time out from the second after this one, so that nothing due now comes
    // round again within the same second.
    if (reference < afterDue) reference = afterDue;
  } else {
    RemoveExpiredOneTimeActions(now);
  }
  Arm(reference, true);
  return 1;
}

void CScheduler::RunDueActions() {
  const std::string list = DriverTables.DueActions;
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    const std::int32_t number = LenientInt(std::string_view(list).substr(start, comma - start));
    start = comma + 1;
    if (number == SCHEDULED_SHUTDOWN_ACTION) {
      m_countdown.AddRequester(SCHEDULED_SHUTDOWN_SECONDS);
      continue;
    }
    if (!IsUserControlIndex(number)) continue;
    const CUserControl& control = DriverTables.UserControls[static_cast<std::size_t>(number)];
    m_logs.WriteEventAndNetworkCopy(
        TranslateText(control.Name, TRANSLATE_DRIVER) + " " + TranslateText("executed (scheduled)", TRANSLATE_SERVER),
        0, 1.0f, 5);
    RequestUserControl(number);
  }
}

void CScheduler::RemoveExpiredOneTimeActions(const CDateTime& before) {
  int index = 0;
  while (index < ActionsInUse()) {
    const CScheduledAction& action = DriverTables.ScheduledActions[static_cast<std::size_t>(index)];
    if (Expired(action.Date, action.Time, action.Frequency, before)) {
      RemoveAction(index);  // the record moved into its place is looked at next
    } else {
      ++index;
    }
  }
}

void CScheduler::RemoveAction(int index) {
  const CScheduledAction action = DriverTables.ScheduledActions[static_cast<std::size_t>(index)];
  // The entry leaves the table whether or not the driver configuration could be rewritten.
  static_cast<void>(
      RemoveScheduledAction(m_configurationPath, action.Date, action.Time, action.Frequency, action.Action));
  m_notifier.NotifyClients(action.Date + "," + action.Time + "," + std::to_string(action.Frequency) + "," +
                               std::to_string(action.Action),
                           gw::protocol::kRemoveScheduledAction, CLIENT_CLASS_MONITOR);
  const int count = ActionsInUse();
  for (int i = index; i + 1 < count; ++i) {
    DriverTables.ScheduledActions[static_cast<std::size_t>(i)] = DriverTables.ScheduledActions[static_cast<std::size_t>(i + 1)];
  }
  DriverTables.ScheduledActions[static_cast<std::size_t>(count - 1)] = CScheduledAction();
  DriverTables.ScheduledActionCount = count - 1;
}

std::int32_t CScheduler::ArmedInterval() const { return m_timer ? m_timer->Interval() : -1; }
