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
// The UPS's shutdown is never left set behind a machine that keeps running. A cancel that comes
// after the countdown asked for it:
// - while the shutdown control has not gone out yet (or went out to a unit that had gone, and
//   waits to go again: CControlOutcomes::OnControlNotDelivered), withdraws it, and the countdown
//   ends;
// - while it is on its way, waits for the UPS's answer: refused, nothing is set and the countdown
//   ends; taken (an answer or silence), as below;
// - once the UPS took it, asks for the driver's cancel control ("Cancelling the UPS shutdown" in
//   the event log). When the UPS accepts that with a fitting answer, "UPS shutdown cancelled"
//   is logged and the countdown ends. A cancel the UPS does not answer is judged by the UPS's
//   shutdown-active status where the driver reads one (its ShutdownActiveEvent): when a reading
//   showed the shutdown set after it was sent, the next reading after the cancel decides: clear,
//   the cancel took (as above); still set, the shutdown goes ahead. So that a reading between the
//   two is never missing, the cancel control waits for the first reading after the shutdown went
//   out (a cancel right after it comes before any). When the driver has no
//   cancel control, or the UPS refuses it, or does not answer it and no status shows it taken,
//   or no outcome has come kCancelWaitTicks ticks after the countdown ran out, the
//   operating-system shutdown goes ahead at once, and the event log says why ("Operating system
//   shutdown goes ahead: ..."). Until then the countdown goes on, and notice 301 tells the
//   clients what happened either way.
// A requester that comes back meanwhile keeps the countdown: a cancelled UPS shutdown is asked
// for again when 5 seconds or less are left.
//
// A UPS shutdown whose delay has run out before the countdown's last 5 seconds (a delay at or
// below the operating system's minus 5) is not sent; the event log says so ("UPS shutdown not
// sent: ...").
//
// Nor is the UPS's shutdown sent for a server that cannot shut the machine down: the countdown
// asks the operating-system shutdown ahead (COsShutdown::CheckAhead) when it starts, and an
// answer that has come back as a refusal keeps the UPS's shutdown from being asked for ("UPS
// shutdown not sent: this server cannot shut the machine down: ..."). No answer yet: the
// shutdown is taken to hold. When the shutdown at the end could not run or was refused
// (OnMachineStaysUp), the event log says so, the LAN hears "System shutdown failed", the
// countdown shows none any more (notice 301), and a UPS shutdown asked for all the same is taken
// back: withdrawn before it goes out, else cancelled through the driver's cancel control.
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
  // Ticks past the end the countdown waits for the outcome of the UPS's cancel.
  static constexpr std::int32_t kCancelWaitTicks = 2;

  // Where the UPS's own shutdown stands, as far as the countdown asked for it.
  enum class UpsShutdown {
    None,        // not asked for, refused, or cancelled
    Requested,   // the shutdown control waits for its turn or is on its way
    Set,         // the UPS took it
    Cancelling,  // the cancel control waits for its turn or is on its way
  };

  explicit CShutdownCountdown(const CShutdownCountdownParts& parts);
  ~CShutdownCountdown() override;
  CShutdownCountdown(const CShutdownCountdown&) = delete;
  CShutdownCountdown& operator=(const CShutdownCountdown&) = delete;

  std::int32_t Requesters() const { return m_state.requesters; }
  std::int32_t SecondsLeft() const { return m_state.secondsLeft; }
  std::int32_t UpsShutdownDelay() const { return m_state.upsShutdownDelay; }
  bool CountdownRunning() const { return m_state.countdownTimer != nullptr; }
  // The countdown has reached 0 and the operating-system shutdown has begun.
  bool ShutdownBegun() const { return m_begun; }
  UpsShutdown UpsShutdownState() const { return m_ups; }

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

  // Creates the countdown timer when none exists (and the shutdown has not begun).
  void StartCountdown();
  // Stops the countdown timer and forgets it; true when there was one.
  bool StopCountdown();

  // What the client requests use (ShutdownCountdownControl).
  ClientRequest AddClientRequester(std::int32_t seconds) override;
  bool StartCountdownWithoutRequester() override;
  bool CancelByClient(bool& wasRunning) override;
  bool CancelWaitsForUps() const override { return m_cancelNoticeOwed; }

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
  // The machine stayed up after the countdown's end.
  bool MachineStayedUp() const { return m_machineStaysUp; }

  // What became of the shutdown and cancel controls (CControlOutcomes, from the poll cycle).
  void OnControlSending(int index) override;
  void OnControlDone(int index, bool answered) override;
  void OnControlRefused(int index) override;
  void OnControlNotDelivered(int index) override;
  void OnUpsShutdownStatus(bool active) override;

 private:
  void SetSecondsLeft(std::int32_t seconds) { m_state.secondsLeft = seconds; }
  void NotifyStatus();
  // Asks for the UPS shutdown control with its delay; true when it was asked for.
  bool RequestUpsShutdownControl();
  // A cancel found the UPS shutdown asked for or set: true when the countdown must go on until
  // the UPS's answer (or goes ahead), false when nothing is left set and it may end now.
  bool HoldForUpsShutdown();
  void StartUpsCancel();
  // The UPS has taken the cancel of its shutdown: nothing of it is left set.
  void UpsCancelTook();
  // The UPS did not take the cancel (`reason`): its shutdown stands, and a wanted cancel gives
  // way to the operating-system shutdown.
  void UpsCancelFailed(const char* reason);
  // The countdown's own cancel: timer, LAN message (`broadcast`), seconds and delay, notice 301.
  void EndCountdown(bool broadcast);
  // A requester came back: the cancel is no longer wanted.
  void KeepCountdown() { m_cancelWanted = false; }
  // The operating-system shutdown despite the cancel, with the reason in the event log.
  void GoAhead(const char* reason);
  // The cancel is given up: the event-log line with its reason, and nothing of it stays owed.
  void DropCancel(const char* reason);
  // The end: the beginning text, the event-log line and the operating-system shutdown thread.
  void Begin();

  CTimerContext m_timers;
  CShutdownState m_state;
  ClientNotifier& m_notifier;
  std::function<std::string()> m_statusSummary;
  CLanBroadcaster& m_broadcaster;
  EventLogSink& m_logs;
  COsShutdown& m_osShutdown;
  bool m_begun = false;
  UpsShutdown m_ups = UpsShutdown::None;
  bool m_upsShutdownSent = false;  // the requested shutdown control has gone out
  bool m_cancelWanted = false;     // every requester withdrew while the UPS shutdown stood
  bool m_cancelBroadcast = false;  // that cancel's LAN message is due when the countdown ends
  bool m_cancelNoticeOwed = false;  // a client's cancel is told to shutdown clients when it ends
  bool m_shutdownSeenActive = false;  // a status reading showed the sent UPS shutdown set
  bool m_cancelAwaitsStatus = false;  // a silent cancel waits for the next status reading
  bool m_statusSinceShutdown = false;  // a status reading came after the shutdown went out
  bool m_cancelAwaitsReading = false;  // the cancel control waits for that reading to go out
  std::int32_t m_ticksPastEnd = 0;
  bool m_upsWithheld = false;    // the UPS shutdown was not sent: this server cannot shut down
  bool m_machineStaysUp = false;  // the shutdown at the end could not run or was refused
};

// The shutdown control and its delay slot, when the driver names them; -1 for the slot when
// the control has none (or names one out of range). False when there is no shutdown control.
bool ShutdownControlSlot(std::int32_t& control, std::int32_t& slot);
