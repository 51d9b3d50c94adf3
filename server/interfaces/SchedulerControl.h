// The scheduler as the schedule requests restart it after a change to the scheduled actions.
// The engine's CScheduler implements it; the request family holds it. Under the server lock.
#pragma once

#include <cstdint>
#include <string_view>

class SchedulerControl {
 public:
  virtual ~SchedulerControl() = default;
  // Whether a one-time action stored for `date` and `time` (frequency `frequency`; a recurring
  // one never is) has already passed, so that a restart now would remove it at once. Under the
  // server lock.
  virtual bool HasPassed(std::string_view date, std::string_view time, std::int32_t frequency) const = 0;
  // Computes the due actions from the scheduled-actions table anew and sets the schedule timer
  // for the next one. Under the server lock.
  virtual void RestartScheduler() = 0;
};
