// The shutdown countdown as request 600 asks for it and cancels it. The countdown itself (its
// five-second ticks, warnings, the UPS shutdown and the operating-system shutdown at the end)
// and the rule of its requesters (who adds one, who withdraws, who may cancel) belong to the
// engine's CShutdownCountdown, which implements this interface.
// Every call is made under the server lock.
#pragma once

#include <cstdint>

class ShutdownCountdownControl {
 public:
  virtual ~ShutdownCountdownControl() = default;

  // What a client's request for a shutdown did.
  struct ClientRequest {
    bool started = false;          // the countdown started with it
    std::int32_t secondsLeft = -1;  // the countdown's seconds left after it
    std::int32_t requesters = 0;    // outstanding requesters after it
  };
  // A client asks for a shutdown in `seconds`: one more requester. The seconds left become
  // `seconds` while none are set or more than an hour is left (a countdown this close is not
  // moved). The first requester starts the countdown unless one runs or the shutdown has begun.
  virtual ClientRequest AddClientRequester(std::int32_t seconds) = 0;

  // A client asks for the countdown timer alone, without becoming a requester. True when it
  // started; false when one runs or the shutdown has begun.
  virtual bool StartCountdownWithoutRequester() = 0;

  // A client cancels the shutdown. Refused (false, nothing changed) once the countdown has run
  // out and the operating-system shutdown has begun. Otherwise every requester is withdrawn,
  // the countdown timer stops (`wasRunning` tells whether one ran; the LAN then hears the
  // countdown's cancel message), the seconds left and the UPS shutdown delay become -1, and
  // the status notice 301 goes to all clients. The UPS is never asked for its shutdown before
  // the operating-system shutdown has begun, so a cancel that is taken has nothing to take back.
  virtual bool CancelByClient(bool& wasRunning) = 0;
};
