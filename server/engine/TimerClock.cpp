/*
 * Gives timers their default clock: Now reads std::chrono::steady_clock, and SleepUntil waits on
 * the sleeper's condition variable until the deadline passes or `interrupted()` holds.
 */
#include "TimerClock.h"

namespace {

class CSteadyClock final : public CTimerClock {
 public:
  Millis Now() const override {
    return std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now().time_since_epoch());
  }

  void SleepUntil(const std::shared_ptr<CTimerSleeper>& sleeper, std::unique_lock<std::mutex>& lock,
                  Millis deadline, const std::function<bool()>& interrupted) override {
    // Now() counts from the steady clock's epoch, so the deadline turns straight back into a
    // steady_clock time point on the same origin.
    const std::chrono::steady_clock::time_point until{deadline};
    sleeper->wake.wait_until(lock, until, interrupted);
  }
};

}  // namespace

std::shared_ptr<CTimerClock> SteadyTimerClock() {
  // Deliberately leaked: timer threads that outlive main() may still read it.
  static auto* clock = new std::shared_ptr<CTimerClock>(std::make_shared<CSteadyClock>());
  return *clock;
}
