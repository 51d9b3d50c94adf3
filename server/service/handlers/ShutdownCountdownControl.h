// The shutdown countdown as request 600 starts and cancels it. The countdown itself (its
// five-second ticks, warnings, the UPS shutdown and the operating-system shutdown at the end)
// belongs to the server's engine; the server object implements this interface over it.
// Every call is made under the server lock.
#pragma once

#include <cstdint>

class ShutdownCountdownControl {
 public:
  virtual ~ShutdownCountdownControl() = default;

  // The countdown's state, kept by the server object.
  virtual std::int32_t& ShutdownRequesters() = 0;   // outstanding shutdown requests
  virtual std::int32_t& ShutdownSecondsLeft() = 0;  // -1 while no countdown is set
  virtual std::int32_t& UpsShutdownDelay() = 0;     // seconds, -1 while no UPS shutdown is pending

  // Whether a countdown timer exists.
  virtual bool HasCountdownTimer() const = 0;
  // Whether a countdown has run out and the operating-system shutdown has begun: nothing is
  // left to cancel then, and no countdown starts again.
  virtual bool ShutdownBegun() const = 0;
  // Creates and starts the countdown timer (every 5000 ms, the countdown's tick). Called only
  // when none exists.
  virtual void StartCountdownTimer() = 0;
  // Disables the countdown timer and forgets it; true when there was one. The timer is never
  // deleted here: its thread may be waiting for the server lock that the caller holds.
  virtual bool CancelCountdownTimer() = 0;
  // Tells the LAN (or the log window in shared-memory mode) about event `eventIndex`; -1 with
  // kind 0 is the countdown's cancel message.
  virtual void BroadcastAlert(std::int32_t eventIndex, std::int32_t kind) = 0;
};
