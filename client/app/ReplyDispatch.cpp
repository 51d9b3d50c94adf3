// What arrives from the server: the reassembly of messages, the routing of each by its code,
// the registration and the server's exit notice.
#include "client/app/Application.h"

#include "client/app/KeepAliveTimer.h"
#include "client/app/LinkWatch.h"
#include "client/app/Registration.h"
#include "client/app/ReplyRoutes.h"
#include "client/app/ServerLink.h"
#include "client/app/Translate.h"
#include "client/config/ClientSettings.h"
#include "common/LenientNumbers.h"
#include "platform/gui/MessageBox.h"

#include <string>

void CApplication::OnLinkReadable(CServerLink& link, std::intptr_t) {
  // A notification of a link that is no longer current (an unconnected one, say) is dropped.
  if (&link != m_link.get()) return;
  DispatchReplies({});
}

void CApplication::DispatchReplies(const std::string& text) {
  if (m_bTcpMode) {
    if (!m_link) return;
    char buffer[CServerLink::kReceiveRoom];
    const int received = m_link->Receive(buffer, static_cast<int>(sizeof buffer));
    if (gw::JudgeReceive(received) == gw::ReceiveVerdict::ServerGone) {
      // Killed, crashed, or its machine reset the connection: nothing more will come, and what
      // the pages show is no longer current. Told as a goodbye is, at once.
      OnServerGone();
      return;
    }
    SetLinkDown(false);
    DispatchReceived(std::string_view(buffer, static_cast<std::size_t>(received)));
    return;
  }
  if (text.empty() || m_registrationRefused) return;
  // Each poll brings whole messages; a running pass may still hold some of the last one's.
  if (m_dispatching) {
    m_carryOver.Append(text);
  } else {
    m_carryOver.Replace(text);
  }
  RunPass();
}

void CApplication::DispatchReceived(std::string_view bytes) {
  if (m_registrationRefused) return;  // a refused server's text is not handled
  m_carryOver.Append(bytes);
  RunPass();
}

void CApplication::RunPass() {
  if (m_keepAlive) m_keepAlive->SetTickCount(0);
  ShowLinkState();  // a silent server has spoken again
  if (m_carryOver.Overflowing()) {
    // Megabytes without a terminator: whatever talks there does not speak the protocol.
    m_carryOver.Clear();
    OnServerLost();
    return;
  }
  // Called again from a handler's modal loop: the running pass takes the new text in turn.
  if (m_dispatching) return;

  for (;;) {
    const std::uint32_t generation = m_linkGeneration;
    m_dispatching = true;
    bool refused = false;
    bool replaced = false;
    std::string message;
    while (m_carryOver.Next(message)) {
      if (message.empty()) continue;  // "||||": nothing to handle, and no reason to wait
      const gw::MessageParts parts = gw::SplitMessage(message);
      refused = !HandleMessage(parts.code, parts.body);
      replaced = m_linkGeneration != generation;
      if (refused || replaced) break;
    }
    m_dispatching = false;
    if (refused) return;
    if (!replaced) break;
    // A handler connected anew (a login after a hello refused for room). What the new link
    // brought while the handler's dialog ran waits here, and the server may send nothing more
    // until it is answered: a pass of its own handles it now.
    if (m_carryOver.Size() == 0) return;
  }

  if (m_variableDefinitions && m_eventDefinitions && m_bFirstData) {
    m_bFirstData = false;  // before the hook: its modal loop may bring a nested pass
    if (m_hooks.firstData) m_hooks.firstData();
    AskLoginAgain();
  }
}

// False only when a registration was refused: nothing more is handled from that server.
bool CApplication::HandleMessage(int code, std::string_view body) {
  using gw::ReplyAction;
  gw::ClientReplyTarget& target = ReplyTarget();
  const gw::ReplyRoute route = gw::RouteOfReply(code);
  switch (route.action) {
    case ReplyAction::Ignore:
      break;
    case ReplyAction::Register:
      if (!OnRegisterReply(body)) {
        // The client stays connected but idle; the same refusal is never shown twice.
        m_registrationRefused = true;
        m_carryOver.Clear();
        return false;
      }
      break;
    case ReplyAction::RegisterFailed:
      OnRegisterFailed(LenientInt(body));
      break;
    case ReplyAction::ServerExit:
      OnServerGone();
      break;
    case ReplyAction::LoginAccepted:
      OnLoginAccepted(body);
      break;
    case ReplyAction::LoginRefused:
      OnLoginRefused();
      break;
    case ReplyAction::LoginChallenge:
      OnLoginChallenge(body);
      break;
    case ReplyAction::ToDialog:
      if (m_hooks.toDialog) m_hooks.toDialog(route.slot, code, body);
      break;
    case ReplyAction::LoggingSettings:
      if (m_hooks.toDialog) m_hooks.toDialog(gw::SLOT_LOG_SETUP, code, body);
      gw::StoreLoggingSettings(m_tables, body);
      // The Network Alert Log viewer waits for the server's name to start its retrieval.
      if (m_hooks.toDialog) m_hooks.toDialog(gw::SLOT_NETWORK_ALERT_LOG, code, body);
      break;
    case ReplyAction::VariableValues:
      gw::ParseVariables(m_tables, target, body, false);
      break;
    case ReplyAction::VariableDetail:
      gw::ParseVariableDetail(m_tables, target, body);
      break;
    case ReplyAction::VariableDefinitions:
      gw::ParseVariables(m_tables, target, body, true);
      m_variableDefinitions = true;
      break;
    case ReplyAction::Status:
      gw::ParseStatus(m_tables, target, body);
      break;
    case ReplyAction::ServerInfo:
      gw::OnServerInfoReply(m_tables, target, body);
      break;
    case ReplyAction::DisplayConfig:
      gw::OnDisplayConfigReply(m_tables, target, body, SystemName());
      break;
    case ReplyAction::UserControls:
      gw::OnUserControlsReply(m_tables, body);
      break;
    case ReplyAction::EventDefinitions:
      gw::ParseEventDefinitions(m_tables, body);
      m_eventDefinitions = true;
      break;
    case ReplyAction::EventState:
      if (gw::ParseEventState(m_tables, target, body) && m_bPopupSystem) PopUpMainWindow();
      break;
    case ReplyAction::AlarmUpdate:
      if (gw::ParseAlarmUpdate(m_tables, target, body) && m_bPopupThreshold) PopUpMainWindow();
      break;
    case ReplyAction::EventActionMask:
      gw::ParseEventActionMask(m_tables, target, body);
      break;
    case ReplyAction::EventInfo:
      gw::ParseEventInfo(m_tables, target, body);
      break;
    case ReplyAction::EventInfoChanged:
      gw::ParseEventInfoChanged(m_tables, target, body);
      break;
    case ReplyAction::RecipientReply:
      gw::ForwardRecipientReply(target, code, body);
      break;
    case ReplyAction::TransferStatus:
      if (m_hooks.transferStatus) m_hooks.transferStatus(body);
      break;
  }
  return true;
}

bool CApplication::OnRegisterReply(std::string_view body) {
  const gw::RegisterAnswer answer = gw::ReadRegisterReply(body);
  if (answer.verdict == gw::RegisterVerdict::Malformed) return false;
  if (answer.verdict == gw::RegisterVerdict::TooOld) {
    ShowInfo(MainWindow(), gw::VersionMismatchText(answer.major, answer.minor), "Gridwarden",
             gw::MB_OK | gw::MB_INFORMATION);
    return false;
  }
  if (!m_tables.settingsFile.empty()) gw::WriteConnectionSettings(m_tables.settingsFile, SystemName(), m_nPort);
  if (m_hooks.clearAlarms) m_hooks.clearAlarms();
  for (const char* request : gw::kRegistrationRequests) SendRequest(request);
  ReplyTarget().RefreshStatusBar(0);
  if (m_keepAlive) {
    m_keepAlive->SetTickCount(0);
    m_keepAlive->Enable(true);
  } else {
    m_keepAlive = std::make_unique<CKeepAliveTimer>(
        MainWindow(),
        [this] {
          // Over TCP the keep-alive watches a connection that reached its server: one lost
          // already (its box may still be waiting) or none at all is not given up again.
          if (!m_bTcpMode || LinkConnected()) OnServerLost();
        },
        [this] { SendRequest("190"); }, CKeepAliveTimer::kTimerId,
        CKeepAliveTimer::kTickLimit, m_keepAlivePeriod);
  }
  return true;
}

void CApplication::OnRegisterFailed(std::int32_t error) {
  if (gw::LogInBeforeHello(error, m_bTcpMode, m_bLoggedIn) && m_hooks.loginPrompt) {
    // Clients without login hold every place their kind may have; an operator must still get
    // in (to cancel a shutdown, say): the places kept for logged-in users are reached by
    // logging in before the hello. The server closes this connection: it goes first, so that
    // while the prompt asks nothing shows this system as connected, nor the readings of the
    // system before it as current.
    Disconnect(false);
    m_loginBeforeHello = true;
    m_hooks.loginPrompt(gw::TranslateClientText(gw::kNoRoomLoginPrompt));
    if (m_loginBeforeHello && !m_login) OnLoginBeforeHelloAbandoned();
    return;
  }
  ShowInfo(MainWindow(), "Server Registration Failed: Error " + std::to_string(error), "Gridwarden",
           gw::MB_OK | gw::MB_INFORMATION);
}

void CApplication::OnServerGone() {
  if (!m_choice.GiveUp()) return;
  const gw::SystemChoice::Connection lost = m_choice.Current();
  // The link goes before the box: while it shows, nothing seems connected, and the end of the
  // data that follows a goodbye names a link that is no longer current (it is dropped).
  const std::string caption = gw::TranslateClientText("Gridwarden") + " - " + SystemName();
  Disconnect(false);
  ShowInfo(MainWindow(), gw::TranslateClientText("The server has exited.  You will need to select another system to continue"),
           caption, gw::MB_OK | gw::MB_WARNING);
  // The box may wait a long time. Meanwhile a Select System that was open already may have
  // connected elsewhere, or the client may be ending: its OK then asks for nothing more.
  if (m_choice.ChooseAfterLossTold(lost)) ChooseAnotherSystem();
}

void CApplication::OnLoginBeforeHelloAbandoned() {
  // The system chosen was not reached, and the one before it was left: another is chosen as
  // when a server is lost (at start, or refused, the client ends).
  OnServerLost();
}
