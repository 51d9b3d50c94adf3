// The clock that timers sleep on. The server runs on the steady clock; tests run on a manual
// clock (ManualClock.h) whose time moves only when the test advances it, so a countdown of
// minutes runs in milliseconds and never depends on how busy the machine is.
//
// A sleeper is the mutex and condition variable of one sleeping thread. Whoever wants the
// sleeper awake early (a timer being stopped) sets its own flag under the sleeper's mutex and
// notifies `wake`; SleepUntil then returns once `interrupted()` is true. Clocks keep sleepers
// alive through the shared pointer while they may notify them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

struct CTimerSleeper {
  std::mutex mutex;
  std::condition_variable wake;
};

class CTimerClock {
 public:
  using Millis = std::chrono::milliseconds;

  CTimerClock() = default;
  virtual ~CTimerClock() = default;
  CTimerClock(const CTimerClock&) = delete;
  CTimerClock& operator=(const CTimerClock&) = delete;

  // Monotonic time in milliseconds from an arbitrary origin. Any thread.
  virtual Millis Now() const = 0;

  // Blocks the calling thread until Now() reaches `deadline` or `interrupted()` is true.
  // `lock` holds `sleeper->mutex` on entry and on return; `interrupted` is evaluated under it.
  virtual void SleepUntil(const std::shared_ptr<CTimerSleeper>& sleeper,
                          std::unique_lock<std::mutex>& lock, Millis deadline,
                          const std::function<bool()>& interrupted) = 0;
};

// The process-wide steady clock (never destroyed, so detached timer threads may use it to the end).
std::shared_ptr<CTimerClock> SteadyTimerClock();
