// The shutdown countdown: the shared state of every request for an orderly shutdown of the
// operating system (an event's shutdown action, a scheduled shutdown, a client's request) and
// the five-second countdown timer that ends in the operating-system shutdown.
//
// While the countdown runs, every tick lowers the seconds left by 5 (never below 0), sends the
// status notice 301 to all clients, warns the LAN at every full minute and at 30 seconds, asks
// for the UPS's own shutdown control on the tick that leaves 5 seconds or less, and at 0 logs
// "Operating system shutdown initiated" and starts the operating-system shutdown (OsShutdown.h).
// When every requester has withdrawn before that, the countdown is cancelled.
//
// State: the requesters, the seconds left (the status record's ShutdownSecondsLeft, -1 while no
// countdown is set), the UPS shutdown delay (-1 while none is pending) and the countdown timer.
// There is never more than one countdown timer.
//
// Threads: every operation expects the server lock to be held; the timer callback gets it as
// the timers' guard (the timer context must carry the server lock). Everything given to the
// constructor must outlive this object; destroying it stops the countdown timer.
#pragma once

#include "LanBroadcast.h"
#include "LogFiles.h"
#include "OsShutdown.h"
#include "ThreadTimer.h"
#include "server/model/ServerRecords.h"
#include "server/service/ClientNotifier.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct CShutdownCountdownParts {
  CTimerContext timers;                       // guard: the server lock
  CUpsStatus& status;                         // holds the seconds left
  ClientNotifier& notifier;
  std::function<std::string()> statusSummary;  // the text of notice 301
  CLanBroadcaster& broadcaster;
  CLogFiles& logs;
  COsShutdown& osShutdown;
};

class CShutdownCountdown {
 public:
  static constexpr std::int32_t kTickMilliseconds = 5000;
  static constexpr std::int32_t kTickSeconds = 5;

  explicit CShutdownCountdown(const CShutdownCountdownParts& parts);
  ~CShutdownCountdown();
  CShutdownCountdown(const CShutdownCountdown&) = delete;
  CShutdownCountdown& operator=(const CShutdownCountdown&) = delete;

  std::int32_t Requesters() const { return m_requesters; }
  void SetRequesters(std::int32_t requesters) { m_requesters = requesters; }
  std::int32_t SecondsLeft() const { return m_status.ShutdownSecondsLeft; }
  void SetSecondsLeft(std::int32_t seconds) { m_status.ShutdownSecondsLeft = seconds; }
  std::int32_t UpsShutdownDelay() const { return m_upsShutdownDelay; }
  void SetUpsShutdownDelay(std::int32_t seconds) { m_upsShutdownDelay = seconds; }
  bool CountdownRunning() const { return m_timer != nullptr; }
  // The countdown has reached 0 and the operating-system shutdown has begun.
  bool ShutdownBegun() const { return m_begun; }

  // One more requester that asks for a shutdown in `seconds`: the seconds left become the
  // smaller of the two (or `seconds` while none is set), and the first requester starts the
  // countdown when none runs.
  void AddRequester(std::int32_t seconds);
  // The UPS shutdown that goes with the operating-system shutdown: its delay becomes the smaller
  // of the two (or `seconds` while none is pending).
  void RequestUpsShutdown(std::int32_t seconds);
  // A requester withdraws. When none is left, the countdown is cancelled: the timer stops, the
  // LAN hears "System shutdown cancelled" (when it heard a warning), the seconds left and the
  // UPS shutdown delay become -1, and notice 301 goes to all clients. Once the shutdown has
  // begun there is nothing left to cancel: the count is lowered and nothing else changes.
  void WithdrawRequester();

  // Creates the countdown timer when none exists.
  void StartCountdown();
  // Stops the countdown timer and forgets it; true when there was one.
  bool StopCountdown();

  // The LAN text of the countdown for its current seconds left (kind 1), or the cancel text
  // (kind 0), translated.
  std::string CountdownText(std::int32_t kind) const;
  // BroadcastAlert for the countdown (event index -1) with that text.
  std::int32_t BroadcastCountdown(std::int32_t kind);

  // The UPS shutdown of an event without an operating-system shutdown: the delay slot of the
  // shutdown control gets "0", and the control is asked for.
  void ArmUpsShutdown();

  // The countdown timer's callback: one tick. 0 while the countdown goes on, 1 when it ends.
  std::int32_t OnShutdownCountdown(CThreadTimer& timer);

 private:
  CTimerContext m_timers;
  CUpsStatus& m_status;
  ClientNotifier& m_notifier;
  std::function<std::string()> m_statusSummary;
  CLanBroadcaster& m_broadcaster;
  CLogFiles& m_logs;
  COsShutdown& m_osShutdown;

  std::int32_t m_requesters = 0;
  std::int32_t m_upsShutdownDelay = -1;
  bool m_begun = false;
  std::unique_ptr<CThreadTimer> m_timer;
};

// The shutdown control and its delay slot, when the driver names them; -1 for the slot when
// the control has none (or names one out of range). False when there is no shutdown control.
bool ShutdownControlSlot(std::int32_t& control, std::int32_t& slot);
