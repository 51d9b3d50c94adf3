#include "ManualClock.h"

#include <vector>

// Lock order: a sleeper's mutex may be held while m_mutex is taken (registration), never the
// other way round; Advance notifies sleepers after releasing m_mutex. No wake-up is lost:
// a sleeper registers while it holds its own mutex and before it reads the time, and Advance
// stores the new time before it takes each registered sleeper's mutex to notify it.

CManualClock::CManualClock(Millis start) : m_now(start.count()) {}

CTimerClock::Millis CManualClock::Now() const { return Millis{m_now.load()}; }

void CManualClock::SleepUntil(const std::shared_ptr<CTimerSleeper>& sleeper,
                              std::unique_lock<std::mutex>& lock, Millis deadline,
                              const std::function<bool()>& interrupted) {
  {
    std::lock_guard guard(m_mutex);
    m_sleepers[sleeper.get()] = {sleeper, deadline};
  }
  m_changed.notify_all();
  while (!interrupted() && Now() < deadline) sleeper->wake.wait(lock);
  {
    std::lock_guard guard(m_mutex);
    m_sleepers.erase(sleeper.get());
  }
  m_changed.notify_all();
}

void CManualClock::Advance(Millis step) {
  if (step.count() <= 0) return;
  std::vector<std::shared_ptr<CTimerSleeper>> due;
  {
    std::lock_guard guard(m_mutex);
    m_now.fetch_add(step.count());
    for (const auto& [raw, entry] : m_sleepers) {
      if (entry.second <= Now()) due.push_back(entry.first);
    }
  }
  m_changed.notify_all();
  for (const auto& sleeper : due) {
    { std::lock_guard touch(sleeper->mutex); }
    sleeper->wake.notify_all();
  }
}

std::size_t CManualClock::Sleepers() const {
  std::lock_guard guard(m_mutex);
  return SleepersLocked();
}

bool CManualClock::WaitForSleepers(std::size_t count, std::chrono::milliseconds realLimit) const {
  std::unique_lock guard(m_mutex);
  return m_changed.wait_for(guard, realLimit, [&] { return SleepersLocked() >= count; });
}

std::size_t CManualClock::SleepersLocked() const {
  std::size_t count = 0;
  for (const auto& [raw, entry] : m_sleepers) {
    if (entry.second > Now()) ++count;
  }
  return count;
}
