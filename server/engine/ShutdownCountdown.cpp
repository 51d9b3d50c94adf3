#include "ShutdownCountdown.h"
#include "common/ProtocolCodes.h"

#include "CommandSelection.h"
#include "server/model/DriverTables.h"
#include "common/TranslateText.h"

#include <algorithm>
#include <optional>

namespace {

std::string Server(const char* text) { return TranslateText(text, TRANSLATE_SERVER); }

// The event-log lines of the countdown: category 0, value 1.0; colour 5, or 1 (red) for an
// operating-system shutdown that goes ahead against a cancel and a UPS shutdown not sent.
constexpr std::int32_t kLineCategory = 0;
constexpr float kLineValue = 1.0f;
constexpr std::int32_t kLineColour = 5;
constexpr std::int32_t kAttentionColour = 1;

}  // namespace

bool ShutdownControlSlot(std::int32_t& control, std::int32_t& slot) {
  control = DriverTables.ShutdownControl;
  slot = DriverTables.ShutdownDelayData;
  if (!IsUserControlIndex(control)) return false;
  if (slot < 0 || slot >= MAX_CONTROL_PARAMETERS) slot = -1;
  return true;
}

CShutdownCountdown::CShutdownCountdown(const CShutdownCountdownParts& parts)
    : m_timers(parts.timers),
      m_state(parts.state),
      m_notifier(parts.notifier),
      m_statusSummary(parts.statusSummary),
      m_broadcaster(parts.broadcaster),
      m_logs(parts.logs),
      m_osShutdown(parts.osShutdown) {}

CShutdownCountdown::~CShutdownCountdown() { m_state.countdownTimer.reset(); }

void CShutdownCountdown::AddRequester(std::int32_t seconds) {
  ++m_state.requesters;
  KeepCountdown();
  const std::int32_t left = SecondsLeft();
  SetSecondsLeft(left == -1 ? seconds : std::min(left, seconds));
  if (m_state.requesters == 1) StartCountdown();
}

void CShutdownCountdown::RequestUpsShutdown(std::int32_t seconds) {
  m_state.upsShutdownDelay = m_state.upsShutdownDelay == -1 ? seconds : std::min(m_state.upsShutdownDelay, seconds);
}

void CShutdownCountdown::WithdrawRequester() {
  m_state.requesters = std::max(0, m_state.requesters - 1);
  if (m_state.requesters != 0 || m_begun) return;
  if (HoldForUpsShutdown()) {
    m_cancelBroadcast = true;
    return;
  }
  EndCountdown(true);
}

void CShutdownCountdown::EndCountdown(bool broadcast) {
  StopCountdown();
  if (broadcast) BroadcastCountdown(BROADCAST_CLEAR);
  if (m_cancelNoticeOwed) {
    m_cancelNoticeOwed = false;
    m_notifier.NotifyClients("0", gw::protocol::kNoticeShutdownCancelled, CLIENT_CLASS_SHUTDOWN);
  }
  SetSecondsLeft(-1);
  m_state.upsShutdownDelay = -1;
  m_cancelWanted = false;
  m_cancelBroadcast = false;
  m_cancelAwaitsStatus = false;
  m_cancelAwaitsReading = false;
  m_ticksPastEnd = 0;
  NotifyStatus();
}

void CShutdownCountdown::NotifyStatus() {
  m_notifier.NotifyClients(m_statusSummary ? m_statusSummary() : std::string(), gw::protocol::kStatusSummaryReply,
                           CLIENT_CLASS_ALL);
}

bool CShutdownCountdown::HoldForUpsShutdown() {
  switch (m_ups) {
    case UpsShutdown::None:
      return false;
    case UpsShutdown::Requested:
      if (!m_upsShutdownSent) {
        // It never reached the UPS: it is not sent at all.
        if (IsUserControlIndex(DriverTables.ShutdownControl)) EndUserControl(DriverTables.ShutdownControl);
        m_ups = UpsShutdown::None;
        return false;
      }
      m_cancelWanted = true;  // the UPS's answer decides
      return true;
    case UpsShutdown::Set:
      m_cancelWanted = true;
      StartUpsCancel();
      return true;
    case UpsShutdown::Cancelling:
      m_cancelWanted = true;
      return true;
  }
  return false;
}

void CShutdownCountdown::StartUpsCancel() {
  const std::int32_t cancel = DriverTables.ShutdownCancelControl;
  if (!IsUserControlIndex(cancel)) {
    if (m_begun) {
      // Nothing is left to go ahead with: the UPS's shutdown stands, and the log says so.
      m_cancelWanted = false;
      m_logs.WriteEventAndNetworkCopy(Server("The UPS shutdown stands: the driver has no control to cancel it"),
                                      kLineCategory, kLineValue, kAttentionColour);
      return;
    }
    GoAhead("the UPS shutdown is set and the driver has no control to cancel it");
    return;
  }
  m_ups = UpsShutdown::Cancelling;
  // A unit that answers no control tells only by its status whether the cancel took, and that
  // needs a reading after the shutdown went out as well as one after the cancel: a cancel that
  // came at once waits for the first.
  if (DriverReadsShutdownStatus() && !m_statusSinceShutdown) {
    m_cancelAwaitsReading = true;
  } else {
    RequestUserControl(cancel);
  }
  m_logs.WriteEventAndNetworkCopy(Server("Cancelling the UPS shutdown"), kLineCategory, kLineValue, kLineColour);
  NotifyStatus();
}

void CShutdownCountdown::GoAhead(const char* reason) {
  DropCancel(reason);
  // Never called from the countdown's own tick: the timer can go at once.
  StopCountdown();
  Begin();
  NotifyStatus();
}

void CShutdownCountdown::DropCancel(const char* reason) {
  m_logs.WriteEventAndNetworkCopy(Server("Operating system shutdown goes ahead") + ": " + Server(reason), kLineCategory,
                                  kLineValue, kAttentionColour);
  m_cancelWanted = false;
  m_cancelBroadcast = false;
  m_cancelNoticeOwed = false;
  m_cancelAwaitsStatus = false;
  m_cancelAwaitsReading = false;
}

void CShutdownCountdown::Begin() {
  m_begun = true;
  SetSecondsLeft(0);
  BroadcastCountdown(BROADCAST_SET);
  m_logs.WriteEventAndNetworkCopy(Server("Operating system shutdown initiated"), kLineCategory, kLineValue, kLineColour);
  m_osShutdown.Start();
}

bool CShutdownCountdown::RequestUpsShutdownControl() {
  std::int32_t control = -1;
  std::int32_t slot = -1;
  if (!ShutdownControlSlot(control, slot)) return false;
  if (const std::optional<std::string> refusal = m_osShutdown.KnownRefusal(); refusal && !refusal->empty()) {
    // The UPS would switch its output off under a machine that keeps running.
    if (!m_upsWithheld) {
      m_upsWithheld = true;
      m_logs.WriteEventAndNetworkCopy(
          Server("UPS shutdown not sent: this server cannot shut the machine down") + ": " + *refusal, kLineCategory,
          kLineValue, kAttentionColour);
    }
    return false;
  }
  // The UPS switches its output off this long after the operating system has gone down.
  if (slot != -1) {
    DriverTables.UserControls[static_cast<std::size_t>(control)].Data[static_cast<std::size_t>(slot)] =
        std::to_string(m_state.upsShutdownDelay + kTickSeconds);
  }
  if (m_state.upsShutdownDelay == 0) {
    // Asked for, but its delay ended before the operating system's: the setting does nothing.
    m_logs.WriteEventAndNetworkCopy(
        Server("UPS shutdown not sent: its delay ran out before the operating system shutdown"), kLineCategory,
        kLineValue, kAttentionColour);
  }
  if (m_state.upsShutdownDelay <= 0) return false;
  RequestUserControl(control);
  m_ups = UpsShutdown::Requested;
  m_upsShutdownSent = false;
  m_shutdownSeenActive = false;
  m_statusSinceShutdown = false;
  return true;
}

void CShutdownCountdown::OnControlSending(int index) {
  if (m_ups == UpsShutdown::Requested && index == DriverTables.ShutdownControl) m_upsShutdownSent = true;
}

void CShutdownCountdown::OnUpsShutdownStatus(bool active) {
  const bool sent = m_ups == UpsShutdown::Set || m_ups == UpsShutdown::Cancelling ||
                    (m_ups == UpsShutdown::Requested && m_upsShutdownSent);
  if (!m_cancelAwaitsStatus) {
    if (active && sent) m_shutdownSeenActive = true;
    if (sent) m_statusSinceShutdown = true;
    if (m_cancelAwaitsReading) {
      m_cancelAwaitsReading = false;
      // A requester that came back meanwhile keeps the shutdown: there is nothing to cancel.
      if (m_cancelWanted) {
        RequestUserControl(DriverTables.ShutdownCancelControl);
      } else {
        m_ups = UpsShutdown::Set;
      }
    }
    return;
  }
  m_cancelAwaitsStatus = false;
  if (active) {
    UpsCancelFailed("the UPS did not answer the cancel of its shutdown and its status still shows it");
  } else {
    UpsCancelTook();
  }
}

void CShutdownCountdown::OnControlDone(int index, bool answered) {
  if (m_ups == UpsShutdown::Requested && index == DriverTables.ShutdownControl) {
    m_ups = UpsShutdown::Set;
    if (m_cancelWanted) StartUpsCancel();
    return;
  }
  if (m_ups != UpsShutdown::Cancelling || index != DriverTables.ShutdownCancelControl) return;
  if (answered) {
    UpsCancelTook();
    return;
  }
  // A unit that answers no control shows in its status whether the shutdown still stands: a
  // shutdown seen set that the next reading shows clear was cancelled.
  if (m_shutdownSeenActive) {
    m_cancelAwaitsStatus = true;
    return;
  }
  UpsCancelFailed("the UPS did not answer the cancel of its shutdown");
}

void CShutdownCountdown::UpsCancelFailed(const char* reason) {
  m_ups = UpsShutdown::Set;
  if (m_cancelWanted && !m_begun) GoAhead(reason);
}

void CShutdownCountdown::UpsCancelTook() {
  m_ups = UpsShutdown::None;
  m_logs.WriteEventAndNetworkCopy(Server("UPS shutdown cancelled"), kLineCategory, kLineValue, kLineColour);
  if (m_begun) return;
  if (m_cancelWanted) {
    EndCountdown(m_cancelBroadcast);
    return;
  }
  // A requester came back meanwhile: the countdown goes on, and so does the UPS's shutdown.
  const std::int32_t seconds = SecondsLeft();
  if (seconds > 0 && seconds <= kTickSeconds) RequestUpsShutdownControl();
  NotifyStatus();
}

void CShutdownCountdown::OnControlRefused(int index) {
  if (m_ups == UpsShutdown::Requested && index == DriverTables.ShutdownControl) {
    m_ups = UpsShutdown::None;
    if (m_cancelWanted && !m_begun) EndCountdown(m_cancelBroadcast);
    return;
  }
  if (m_ups != UpsShutdown::Cancelling || index != DriverTables.ShutdownCancelControl) return;
  UpsCancelFailed("the UPS refused to cancel its shutdown");
}

void CShutdownCountdown::OnControlNotDelivered(int index) {
  if (m_ups != UpsShutdown::Requested || index != DriverTables.ShutdownControl) return;
  // Nothing reached the UPS: a cancel withdraws the control as one that never went out.
  m_upsShutdownSent = false;
  if (!m_cancelWanted || m_begun) return;
  EndUserControl(index);
  m_ups = UpsShutdown::None;
  EndCountdown(m_cancelBroadcast);
}

ShutdownCountdownControl::ClientRequest CShutdownCountdown::AddClientRequester(std::int32_t seconds) {
  constexpr std::int32_t kSecondsLeftKept = 3600;  // a countdown this close is not moved
  ++m_state.requesters;
  KeepCountdown();
  const std::int32_t left = SecondsLeft();
  if (left == -1 || left > kSecondsLeftKept) SetSecondsLeft(seconds);
  const bool start = m_state.requesters == 1 && !CountdownRunning() && !m_begun;
  if (start) StartCountdown();
  return {start, SecondsLeft(), m_state.requesters};
}

bool CShutdownCountdown::StartCountdownWithoutRequester() {
  const bool start = !CountdownRunning() && !m_begun;
  if (start) StartCountdown();
  return start;
}

bool CShutdownCountdown::CancelByClient(bool& wasRunning) {
  wasRunning = false;
  if (m_begun) return false;
  m_state.requesters = 0;
  wasRunning = CountdownRunning();
  if (HoldForUpsShutdown()) {
    m_cancelBroadcast = wasRunning;
    m_cancelNoticeOwed = true;
    return true;
  }
  EndCountdown(wasRunning);
  return true;
}

void CShutdownCountdown::StartCountdown() {
  if (m_state.countdownTimer || m_begun) return;
  m_state.countdownTimer = std::make_unique<CThreadTimer>(
      kTickMilliseconds, [this](CThreadTimer& timer) { return OnShutdownCountdown(timer); }, m_timers);
  // Whether this server may shut the machine down is known before the UPS's shutdown is armed.
  m_upsWithheld = false;
  m_osShutdown.CheckAhead();
}

void CShutdownCountdown::OnMachineStaysUp(const std::string& why) {
  if (m_machineStaysUp) return;
  m_machineStaysUp = true;
  m_logs.WriteEventAndNetworkCopy(Server("System shutdown failed: the machine could not be shut down") + ": " + why,
                                  kLineCategory, kLineValue, kAttentionColour);
  m_broadcaster.BroadcastAlert(COUNTDOWN_BROADCAST, BROADCAST_SET, Server("System shutdown failed"));
  // A UPS shutdown asked for all the same (the answer ahead had not come, or said yes) is taken
  // back, as a cancel would.
  switch (m_ups) {
    case UpsShutdown::None:
    case UpsShutdown::Cancelling:
      break;
    case UpsShutdown::Requested:
      if (!m_upsShutdownSent) {
        if (IsUserControlIndex(DriverTables.ShutdownControl)) EndUserControl(DriverTables.ShutdownControl);
        m_ups = UpsShutdown::None;
        m_logs.WriteEventAndNetworkCopy(Server("UPS shutdown withdrawn"), kLineCategory, kLineValue, kLineColour);
      } else {
        m_cancelWanted = true;  // the UPS's answer decides; its cancel follows (OnControlDone)
      }
      break;
    case UpsShutdown::Set:
      m_cancelWanted = true;
      StartUpsCancel();
      break;
  }
  SetSecondsLeft(-1);
  NotifyStatus();
}

bool CShutdownCountdown::StopCountdown() {
  if (!m_state.countdownTimer) return false;
  // The timers' guard is the server lock, which the caller holds: the timer's callback is not
  // running now and never runs again once it is disabled.
  m_state.countdownTimer.reset();
  return true;
}

std::string CShutdownCountdown::CountdownText(std::int32_t kind) const {
  if (kind == BROADCAST_CLEAR) return Server("System shutdown cancelled");
  const std::int32_t seconds = SecondsLeft();
  if (seconds <= 0) return Server("System beginning shutdown");
  const std::string lead = Server("System will begin shutdown in");
  if (seconds == 30) return lead + " 30 " + Server("seconds");
  if (seconds == 60) return lead + " 1 " + Server("minute");
  return lead + " " + std::to_string(seconds / 60) + " " + Server("minutes");
}

void CShutdownCountdown::BroadcastAlert(std::int32_t eventIndex, std::int32_t kind) {
  if (eventIndex == COUNTDOWN_BROADCAST) {
    BroadcastCountdown(kind);
    return;
  }
  if (eventIndex < 0 || eventIndex >= std::min<std::int32_t>(DriverTables.EventCount, MAX_EVENTS)) return;
  const CUpsEvent& event = DriverTables.Events[static_cast<std::size_t>(eventIndex)];
  m_broadcaster.BroadcastAlert(eventIndex, kind, kind == BROADCAST_CLEAR ? event.NameClear : event.NameSet);
}

std::int32_t CShutdownCountdown::BroadcastCountdown(std::int32_t kind) {
  return m_broadcaster.BroadcastAlert(COUNTDOWN_BROADCAST, kind, CountdownText(kind));
}

void CShutdownCountdown::ArmUpsShutdown() {
  std::int32_t control = -1;
  std::int32_t slot = -1;
  if (!ShutdownControlSlot(control, slot)) return;
  if (slot != -1) {
    DriverTables.UserControls[static_cast<std::size_t>(control)].Data[static_cast<std::size_t>(slot)].assign(1, '0');
  }
  RequestUserControl(control);
}

std::int32_t CShutdownCountdown::OnShutdownCountdown(CThreadTimer& timer) {
  GW_EXPECT_SERVER_LOCK(m_timers.guard.get());
  if (m_state.countdownTimer.get() != &timer) return 1;  // cancelled or replaced meanwhile

  // Seconds left that are not a multiple of 5 end on the tick at or below 0; the status
  // shows 0 then, never a negative time.
  SetSecondsLeft(std::max(0, SecondsLeft() - kTickSeconds));
  // A delay that is not a multiple of 5 runs out at 0, never into the "none pending" -1.
  if (m_state.upsShutdownDelay > 0) m_state.upsShutdownDelay = std::max(0, m_state.upsShutdownDelay - kTickSeconds);
  const std::int32_t seconds = SecondsLeft();

  m_notifier.NotifyClients(m_statusSummary ? m_statusSummary() : std::string(), gw::protocol::kStatusSummaryReply, CLIENT_CLASS_ALL);

  if ((seconds > 0 && seconds % 60 == 0) || seconds == 30) BroadcastCountdown(BROADCAST_SET);

  if (seconds > 0 && seconds <= kTickSeconds && !m_cancelWanted) RequestUpsShutdownControl();

  if (seconds >= 1) return 0;
  // A cancel waits for the UPS's answer a few ticks more.
  if (m_cancelWanted && ++m_ticksPastEnd <= kCancelWaitTicks) return 0;

  // The end: this timer goes when the callback returns; the server no longer refers to it.
  std::unique_ptr<CThreadTimer> ending = std::move(m_state.countdownTimer);
  if (m_cancelWanted) {
    DropCancel(m_cancelAwaitsStatus    ? "no status of the UPS came after the unanswered cancel of its shutdown"
               : m_cancelAwaitsReading ? "no status of the UPS came after its shutdown was sent"
               : m_ups == UpsShutdown::Cancelling ? "the UPS did not answer the cancel of its shutdown"
                                                  : "the UPS did not answer its shutdown request");
  }
  Begin();
  return 1;
}
