// A clock for tests: its time stands still until the test advances it. Every thread asleep on
// it wakes when the time passes its deadline. WaitForSleepers lets a test wait, without
// sleeping itself, until its timers have gone back to sleep before it moves time on:
//
//   clock->WaitForSleepers(1);   // the timer is asleep
//   clock->Advance(5000ms);      // one tick of a five-second timer is due
//   clock->WaitForSleepers(1);   // ... it ran and sleeps again
//
// Any thread may call every operation.
#pragma once

#include "TimerClock.h"

#include <atomic>
#include <map>

class CManualClock final : public CTimerClock {
 public:
  explicit CManualClock(Millis start = Millis{0});

  Millis Now() const override;
  void SleepUntil(const std::shared_ptr<CTimerSleeper>& sleeper, std::unique_lock<std::mutex>& lock,
                  Millis deadline, const std::function<bool()>& interrupted) override;

  // Moves the time forward (a negative step is ignored) and wakes the sleepers it concerns.
  void Advance(Millis step);

  // Threads asleep on this clock whose deadline still lies ahead.
  std::size_t Sleepers() const;

  // Waits until at least `count` threads sleep with a deadline still ahead. Returns false when
  // that has not happened within `realLimit` of real time (a stuck timer, not a slow machine).
  bool WaitForSleepers(std::size_t count, std::chrono::milliseconds realLimit = std::chrono::seconds(30)) const;

 private:
  std::size_t SleepersLocked() const;

  std::atomic<Millis::rep> m_now;
  mutable std::mutex m_mutex;                 // guards m_sleepers
  mutable std::condition_variable m_changed;  // a sleeper came or went, or the time moved
  std::map<CTimerSleeper*, std::pair<std::shared_ptr<CTimerSleeper>, Millis>> m_sleepers;
};
