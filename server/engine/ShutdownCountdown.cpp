#include "ShutdownCountdown.h"
#include "common/ProtocolCodes.h"

#include "CommandSelection.h"
#include "server/model/DriverTables.h"
#include "common/TranslateText.h"

#include <algorithm>
#include <optional>

namespace {

std::string Server(const char* text) { return TranslateText(text, TRANSLATE_SERVER); }

// The event-log lines of the countdown: category 0, value 1.0; colour 5, or 1 (red) for a UPS
// shutdown not sent and a shutdown that failed.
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

bool CShutdownCountdown::AtRest() const {
  return !CountdownRunning() && SecondsLeft() == -1 && m_state.upsShutdownDelay == -1 && !m_begun;
}

bool CShutdownCountdown::UpsShutdownOwed() const {
  const std::int32_t control = DriverTables.ShutdownControl;
  return m_upsOwed && IsUserControlIndex(control) &&
         DriverTables.UserControls[static_cast<std::size_t>(control)].Requested != 0;
}

void CShutdownCountdown::AddRequester(std::int32_t seconds) {
  ++m_state.requesters;
  if (m_begun) {
    m_nextSeconds = m_nextSeconds == -1 ? seconds : std::min(m_nextSeconds, seconds);
    return;
  }
  const std::int32_t left = SecondsLeft();
  SetSecondsLeft(left == -1 ? seconds : std::min(left, seconds));
  StartCountdown();
}

void CShutdownCountdown::RequestUpsShutdown(std::int32_t seconds) {
  std::int32_t& delay = m_begun ? m_nextUpsDelay : m_state.upsShutdownDelay;
  delay = delay == -1 ? seconds : std::min(delay, seconds);
}

void CShutdownCountdown::WithdrawRequester() {
  m_state.requesters = std::max(0, m_state.requesters - 1);
  if (m_state.requesters != 0) return;
  m_nextSeconds = -1;
  m_nextUpsDelay = -1;
  if (m_begun) {
    // A shutdown under way is not cancelled; one the system took is over for the countdown.
    if (m_taken) ReturnToRest();
    return;
  }
  if (AtRest()) return;  // nothing is set: nothing to cancel
  EndCountdown(true);
}

void CShutdownCountdown::EndCountdown(bool broadcast) {
  StopCountdown();
  if (broadcast) BroadcastCountdown(BROADCAST_CLEAR);
  SetSecondsLeft(-1);
  m_state.upsShutdownDelay = -1;
  m_upsArmed = false;
  NotifyStatus();
}

void CShutdownCountdown::ReturnToRest() {
  m_begun = false;
  m_taken = false;
  EndCountdown(false);
}

void CShutdownCountdown::NotifyStatus() {
  m_notifier.NotifyClients(m_statusSummary ? m_statusSummary() : std::string(), gw::protocol::kStatusSummaryReply,
                           CLIENT_CLASS_ALL);
}

void CShutdownCountdown::Begin() {
  m_begun = true;
  m_taken = false;
  SetSecondsLeft(0);
  // A shutdown the system has already refused is not announced as beginning; it is tried all
  // the same, and its failure is said when it comes.
  if (const std::optional<std::string> refusal = m_osShutdown.KnownRefusal(); !refusal || refusal->empty()) {
    BroadcastCountdown(BROADCAST_SET);
  }
  m_logs.WriteEventAndNetworkCopy(Server("Operating system shutdown initiated"), kLineCategory, kLineValue, kLineColour);
  m_osShutdown.Start();
}

void CShutdownCountdown::ArmUpsShutdownWithTheSystem() {
  std::int32_t control = -1;
  std::int32_t slot = -1;
  if (!ShutdownControlSlot(control, slot)) return;
  if (const std::optional<std::string> refusal = m_osShutdown.KnownRefusal(); refusal && !refusal->empty()) {
    // The UPS would switch its output off under a machine that keeps running.
    if (!m_upsWithheld) {
      m_upsWithheld = true;
      m_logs.WriteEventAndNetworkCopy(
          Server("UPS shutdown not sent: this server cannot shut the machine down") + ": " + *refusal, kLineCategory,
          kLineValue, kAttentionColour);
    }
    return;
  }
  // The UPS switches its output off this long after the command reaches it, which is after the
  // system has taken the operating-system shutdown.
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
  m_upsArmed = m_state.upsShutdownDelay > 0;
}

void CShutdownCountdown::OnMachineGoingDown() {
  if (!m_begun || m_taken) return;
  m_taken = true;
  if (m_upsArmed && IsUserControlIndex(DriverTables.ShutdownControl)) {
    m_upsArmed = false;
    RequestUserControl(DriverTables.ShutdownControl);
    m_upsOwed = true;
  }
  // The requesters withdrew while the system was asked: nothing is left for the countdown.
  if (m_state.requesters == 0) ReturnToRest();
}

void CShutdownCountdown::OnMachineStaysUp(const std::string& why) {
  if (!m_begun || m_taken) return;
  m_machineStaysUp = true;
  m_logs.WriteEventAndNetworkCopy(Server("System shutdown failed: the machine could not be shut down") + ": " + why,
                                  kLineCategory, kLineValue, kAttentionColour);
  // The countdown's last word: a later cancel needs a warning of its own countdown.
  m_broadcaster.BroadcastAlert(COUNTDOWN_BROADCAST, BROADCAST_END, Server("System shutdown failed"));
  // Nothing of the UPS's shutdown has gone out: it stays armed for no one.
  ReturnToRest();
  // A request that came while the shutdown was under way gets a countdown of its own.
  const std::int32_t seconds = m_nextSeconds;
  const std::int32_t upsDelay = m_nextUpsDelay;
  m_nextSeconds = -1;
  m_nextUpsDelay = -1;
  if (seconds == -1 || m_state.requesters == 0) return;
  SetSecondsLeft(seconds);
  m_state.upsShutdownDelay = upsDelay;
  StartCountdown();
}

void CShutdownCountdown::UpsShutdownDone(int index) {
  if (index == DriverTables.ShutdownControl) m_upsOwed = false;
}

void CShutdownCountdown::OnControlSending(int) {}

void CShutdownCountdown::OnControlDone(int index, bool) { UpsShutdownDone(index); }

void CShutdownCountdown::OnControlRefused(int index) { UpsShutdownDone(index); }

// A step that reached no listening unit goes again after the next status reading: still owed.
void CShutdownCountdown::OnControlNotDelivered(int) {}

// The UPS's own shutdown status tells the countdown nothing: the shutdown goes out only behind
// the operating system's.
void CShutdownCountdown::OnUpsShutdownStatus(bool) {}

ShutdownCountdownControl::ClientRequest CShutdownCountdown::AddClientRequester(std::int32_t seconds) {
  constexpr std::int32_t kSecondsLeftKept = 3600;  // a countdown this close is not moved
  ++m_state.requesters;
  if (m_begun) {
    m_nextSeconds = m_nextSeconds == -1 ? seconds : std::min(m_nextSeconds, seconds);
    return {false, SecondsLeft(), m_state.requesters};
  }
  const std::int32_t left = SecondsLeft();
  if (left == -1 || left > kSecondsLeftKept) SetSecondsLeft(seconds);
  const bool start = !CountdownRunning();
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
  EndCountdown(wasRunning);
  return true;
}

void CShutdownCountdown::StartCountdown() {
  if (m_state.countdownTimer || m_begun) return;
  m_state.countdownTimer = std::make_unique<CThreadTimer>(
      kTickMilliseconds, [this](CThreadTimer& timer) { return OnShutdownCountdown(timer); }, m_timers);
  m_upsWithheld = false;
  m_upsArmed = false;
  m_machineStaysUp = false;
  // This countdown may end in a shutdown of its own, whatever became of the one before.
  m_osShutdown.Rearm();
  // Whether this server may shut the machine down is known before the UPS's shutdown is armed.
  m_osShutdown.CheckAhead();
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

  if (seconds > 0 && seconds <= kTickSeconds) ArmUpsShutdownWithTheSystem();

  if (seconds >= 1) return 0;
  // The end: this timer goes when the callback returns; the server no longer refers to it.
  std::unique_ptr<CThreadTimer> ending = std::move(m_state.countdownTimer);
  Begin();
  return 1;
}
