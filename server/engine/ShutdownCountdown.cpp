#include "ShutdownCountdown.h"
#include "common/ProtocolCodes.h"

#include "CommandSelection.h"
#include "server/model/DriverTables.h"
#include "common/TranslateText.h"

#include <algorithm>

namespace {

std::string Server(const char* text) { return TranslateText(text, TRANSLATE_SERVER); }

}  // namespace

bool ShutdownControlSlot(std::int32_t& control, std::int32_t& slot) {
  control = DriverTables.ShutdownControl;
  slot = DriverTables.ShutdownDelayData;
  if (control < 0 || control >= std::min<std::int32_t>(DriverTables.UserControlCount, MAX_USER_CONTROLS)) return false;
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
  StopCountdown();
  BroadcastCountdown(BROADCAST_CLEAR);
  SetSecondsLeft(-1);
  m_state.upsShutdownDelay = -1;
  m_notifier.NotifyClients(m_statusSummary ? m_statusSummary() : std::string(), gw::protocol::kStatusSummaryReply, CLIENT_CLASS_ALL);
}

void CShutdownCountdown::StartCountdown() {
  if (m_state.countdownTimer || m_begun) return;
  m_state.countdownTimer = std::make_unique<CThreadTimer>(
      kTickMilliseconds, [this](CThreadTimer& timer) { return OnShutdownCountdown(timer); }, m_timers);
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
  if (m_state.countdownTimer.get() != &timer) return 1;  // cancelled or replaced meanwhile

  // Seconds left that are not a multiple of 5 end on the tick at or below 0; the status
  // shows 0 then, never a negative time.
  SetSecondsLeft(std::max(0, SecondsLeft() - kTickSeconds));
  if (m_state.upsShutdownDelay > 0) m_state.upsShutdownDelay -= kTickSeconds;
  const std::int32_t seconds = SecondsLeft();

  m_notifier.NotifyClients(m_statusSummary ? m_statusSummary() : std::string(), gw::protocol::kStatusSummaryReply, CLIENT_CLASS_ALL);

  if ((seconds > 0 && seconds % 60 == 0) || seconds == 30) BroadcastCountdown(BROADCAST_SET);

  std::int32_t control = -1;
  std::int32_t slot = -1;
  if (seconds > 0 && seconds <= kTickSeconds && ShutdownControlSlot(control, slot)) {
    // The UPS switches its output off this long after the operating system has gone down.
    if (slot != -1) {
      DriverTables.UserControls[static_cast<std::size_t>(control)].Data[static_cast<std::size_t>(slot)] =
          std::to_string(m_state.upsShutdownDelay + kTickSeconds);
    }
    if (m_state.upsShutdownDelay > 0) RequestUserControl(control);
  }

  if (seconds >= 1) return 0;

  // The end: this timer goes when the callback returns; the server no longer refers to it.
  std::unique_ptr<CThreadTimer> ending = std::move(m_state.countdownTimer);
  m_begun = true;
  BroadcastCountdown(BROADCAST_SET);
  m_logs.WriteEventAndNetworkCopy(Server("Operating system shutdown initiated"), 0, 1.0f, 5);
  m_osShutdown.Start();
  return 1;
}
