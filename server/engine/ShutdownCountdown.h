// The shutdown countdown: the shared state of every request for an orderly shutdown of the
// operating system (an event's shutdown action, a scheduled shutdown, a client's request) and
// the five-second countdown timer that ends in the operating-system shutdown.
//
// While the countdown runs, every tick lowers the seconds left by 5 (never below 0), sends the
// status notice 301 to all clients, warns the LAN at every full minute and at 30 seconds, arms
// the UPS's own shutdown on the tick that leaves 5 seconds or less, and at 0 logs
// "Operating system shutdown initiated" and starts the operating-system shutdown (OsShutdown.h).
// When every requester has withdrawn before that, the countdown is cancelled.
//
// The UPS's own shutdown goes out only behind an operating-system shutdown the system has taken.
// The tick that leaves 5 seconds or less arms it: the shutdown control's delay slot gets the
// UPS shutdown delay then left plus 5, so the unit still switches its output off that long
// after the command reaches it. The control itself is asked for only when the operating-system
// shutdown reports that the system took it (OnMachineGoingDown): at once, whatever the
// requesters do meanwhile. A shutdown that is refused or cannot run (OnMachineStaysUp) leaves
// the UPS on: the event log says why, the LAN hears "System shutdown failed", and the countdown
// comes back to rest (no timer, no seconds left, no UPS shutdown pending; notice 301), so that the
// next request (the next power failure) runs the whole sequence again. A request that came while
// the refused shutdown was under way starts that sequence at once. After a shutdown the system
// took, the countdown comes back to rest once every requester has withdrawn.
// While a UPS shutdown asked for has not gone out (UpsShutdownOwed), the server sends it on its
// way out, should the system stop it first.
//
// A UPS shutdown whose delay has run out before the countdown's last 5 seconds (a delay at or
// below the operating system's minus 5) is not sent; the event log says so ("UPS shutdown not
// sent: ...").
//
// The countdown asks the operating-system shutdown ahead (COsShutdown::CheckAhead) when it
// starts. An answer that has come back as a refusal is logged when the UPS's shutdown would be
// armed ("UPS shutdown not sent: this server cannot shut the machine down: ...") and keeps the
// LAN from hearing that the shutdown begins; the shutdown is tried all the same, and its own
// answer decides.
//
// State: the requesters, the seconds left (the status record's ShutdownSecondsLeft, -1 while no
// countdown is set), the UPS shutdown delay (-1 while none is pending) and the countdown timer:
// fields of the server object, which this object works on. There is never more than one
// countdown timer. The client requests reach the same state through ShutdownCountdownControl,
// whose rule (how a client adds a requester, starts the timer alone, cancels) is kept here
// beside the engine's own (AddRequester, WithdrawRequester).
//
// Threads: every operation expects the server lock to be held; the timer callback gets it as
// the timers' guard (the timer context must carry the server lock). Everything given to the
// constructor must outlive this object; destroying it stops the countdown timer.
#pragma once

#include "ControlOutcomes.h"
#include "LanBroadcast.h"
#include "OsShutdown.h"
#include "ThreadTimer.h"
#include "server/interfaces/ClientNotifier.h"
#include "server/interfaces/EventLogSink.h"
#include "server/interfaces/ShutdownCountdownControl.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The shutdown state: fields of the server object.
struct CShutdownState {
  std::int32_t& requesters;
  std::int32_t& secondsLeft;  // the status record's ShutdownSecondsLeft
  std::int32_t& upsShutdownDelay;
  std::unique_ptr<CThreadTimer>& countdownTimer;
};

struct CShutdownCountdownParts {
  CTimerContext timers;  // guard: the server lock
  CShutdownState state;
  ClientNotifier& notifier;
  std::function<std::string()> statusSummary;  // the text of notice 301
  CLanBroadcaster& broadcaster;
  EventLogSink& logs;
  COsShutdown& osShutdown;
};

class CShutdownCountdown final : public ShutdownCountdownControl, public CControlOutcomes {
 public:
  static constexpr std::int32_t kTickMilliseconds = 5000;
  static constexpr std::int32_t kTickSeconds = 5;

  explicit CShutdownCountdown(const CShutdownCountdownParts& parts);
  ~CShutdownCountdown() override;
  CShutdownCountdown(const CShutdownCountdown&) = delete;
  CShutdownCountdown& operator=(const CShutdownCountdown&) = delete;

  std::int32_t Requesters() const { return m_state.requesters; }
  std::int32_t SecondsLeft() const { return m_state.secondsLeft; }
  std::int32_t UpsShutdownDelay() const { return m_state.upsShutdownDelay; }
  bool CountdownRunning() const { return m_state.countdownTimer != nullptr; }
  // The countdown has reached 0 and the operating-system shutdown has begun; it has not come
  // back refused, nor has the countdown come back to rest after it.
  bool ShutdownBegun() const { return m_begun; }
  // The system took the operating-system shutdown that has begun.
  bool ShutdownTaken() const { return m_begun && m_taken; }
  // No countdown, no seconds left, no UPS shutdown delay, no shutdown under way.
  bool AtRest() const;
  // The UPS shutdown has been asked for behind a shutdown the system took, and has not gone
  // out to the UPS yet (it waits for the poll cycle).
  bool UpsShutdownOwed() const;

  // One more requester that asks for a shutdown in `seconds`: the seconds left become the
  // smaller of the two (or `seconds` while none is set), and the countdown starts when none
  // runs. While a shutdown is under way the request is kept for a countdown after it, should it
  // be refused.
  void AddRequester(std::int32_t seconds);
  // The UPS shutdown that goes with the operating-system shutdown: its delay becomes the smaller
  // of the two (or `seconds` while none is pending).
  void RequestUpsShutdown(std::int32_t seconds);
  // A requester withdraws. When none is left, the countdown is cancelled: the timer stops, the
  // LAN hears "System shutdown cancelled" (when it heard a warning), the seconds left and the
  // UPS shutdown delay become -1, and notice 301 goes to all clients. A shutdown under way is
  // not cancelled; one the system took comes back to rest.
  void WithdrawRequester();

  // Creates the countdown timer when none exists (and no shutdown is under way).
  void StartCountdown();
  // Stops the countdown timer and forgets it; true when there was one.
  bool StopCountdown();

  // What the client requests use (ShutdownCountdownControl).
  ClientRequest AddClientRequester(std::int32_t seconds) override;
  bool StartCountdownWithoutRequester() override;
  bool CancelByClient(bool& wasRunning) override;

  // The event's texts, or for -1 the countdown's (BroadcastCountdown).
  void BroadcastAlert(std::int32_t eventIndex, std::int32_t kind);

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

  // The operating-system shutdown could not run or was refused (`why`): the machine stays up.
  void OnMachineStaysUp(const std::string& why);
  // The system took the operating-system shutdown: the UPS shutdown armed goes out.
  void OnMachineGoingDown();
  // The last shutdown that began was refused or could not run (until the next countdown starts).
  bool MachineStayedUp() const { return m_machineStaysUp; }

  // What became of the shutdown control (CControlOutcomes, from the poll cycle).
  void OnControlSending(int index) override;
  void OnControlDone(int index, bool answered) override;
  void OnControlRefused(int index) override;
  void OnControlNotDelivered(int index) override;
  void OnUpsShutdownStatus(bool active) override;

 private:
  void SetSecondsLeft(std::int32_t seconds) { m_state.secondsLeft = seconds; }
  void NotifyStatus();
  // The tick that leaves 5 seconds or less: the shutdown control's delay slot, and whether the
  // UPS shutdown goes with the operating-system shutdown.
  void ArmUpsShutdownWithTheSystem();
  // The countdown's own cancel: timer, LAN message (`broadcast`), seconds and delay, notice 301.
  void EndCountdown(bool broadcast);
  // Back to rest after a shutdown that began: nothing under way, notice 301.
  void ReturnToRest();
  // The end: the beginning text, the event-log line and the operating-system shutdown thread.
  void Begin();
  // The shutdown control has had its last step (or was refused): it is owed no more.
  void UpsShutdownDone(int index);

  CTimerContext m_timers;
  CShutdownState m_state;
  ClientNotifier& m_notifier;
  std::function<std::string()> m_statusSummary;
  CLanBroadcaster& m_broadcaster;
  EventLogSink& m_logs;
  COsShutdown& m_osShutdown;
  bool m_begun = false;
  bool m_taken = false;        // the system took the shutdown that began
  bool m_upsArmed = false;     // the UPS shutdown goes out once the system takes the shutdown
  bool m_upsOwed = false;      // asked for behind a shutdown the system took, not gone out yet
  bool m_upsWithheld = false;  // said once per countdown: this server cannot shut down
  bool m_machineStaysUp = false;
  // Requests that came while a shutdown was under way: the seconds and the UPS shutdown delay
  // of a countdown after it, -1 while none came.
  std::int32_t m_nextSeconds = -1;
  std::int32_t m_nextUpsDelay = -1;
};

// The shutdown control and its delay slot, when the driver names them; -1 for the slot when
// the control has none (or names one out of range). False when there is no shutdown control.
bool ShutdownControlSlot(std::int32_t& control, std::int32_t& slot);
