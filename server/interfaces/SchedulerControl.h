// The scheduler as the schedule requests restart it after a change to the scheduled actions.
// The engine's CScheduler implements it; the request family holds it. Under the server lock.
#pragma once

class SchedulerControl {
 public:
  virtual ~SchedulerControl() = default;
  // Computes the due actions from the scheduled-actions table anew and sets the schedule timer
  // for the next one. Under the server lock.
  virtual void RestartScheduler() = 0;
};
