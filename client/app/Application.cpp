// The application object's state, its link to the server and the requests that leave by it.
// The handling of what arrives is in ReplyDispatch.cpp, the login in Login.cpp.
#include "client/app/Application.h"

#include "client/app/ClientTexts.h"
#include "client/app/KeepAliveTimer.h"
#include "client/app/LinkWatch.h"
#include "client/app/LoginPromptTexts.h"
#include "client/app/LoginSession.h"
#include "client/app/MainWindowView.h"
#include "client/app/MessageBoxTexts.h"
#include "client/app/Registration.h"
#include "client/app/ServerLink.h"
#include "client/app/TransferJob.h"
#include "client/app/Translate.h"
#include "client/config/ClientSettings.h"
#include "client/framework/ClientState.h"
#include "client/framework/Dialog.h"
#include "common/LanLibrary.h"
#include "platform/gui/BackgroundWait.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Window.h"

#include <string>
#include <utility>

// Until the program names its own, the parsers fill the tables (while a main dialog exists)
// and tell no page; their requests still go out, and the status bar is still told.
class CApplication::DefaultReplyTarget final : public gw::ClientReplyTarget {
 public:
  explicit DefaultReplyTarget(CApplication& app) : m_app(app) {}

  bool MainDialogExists() const override { return m_app.MainWindow() != nullptr; }
  gw::ShownPage PageShown() const override { return gw::ShownPage::None; }
  bool UpdateVariable(std::int32_t, int) override { return false; }
  void UpdateEvent(std::int32_t) override {}
  bool AddAlarm(const gw::AlarmEntry&) override { return false; }
  void InsertAlarm(int) override {}
  void UpdatePicture() override {}
  void ShowMainWindow() override {}
  void UpdateMenu() override {}
  void RefreshStatusBar(int layoutOnly) override { ::RefreshStatusBar(layoutOnly); }
  void SendRequest(const std::string& request) override { m_app.SendRequest(request); }
  void EventSummaryUpdateEvent(std::int32_t) override {}
  void EventManagerActionMask(std::int32_t event) override {
    m_app.OpenDialogTable.ReplyToDialog(gw::SLOT_EVENT_MANAGER, 510, std::to_string(event));
  }
  void EventManagerEventActions(const gw::EventActionFields& fields) override {
    m_app.OpenDialogTable.ReplyToDialog(gw::SLOT_EVENT_MANAGER, 515, gw::EventActionsBody(fields));
  }
  void EventManagerRecipientList(const std::string& body) override {
    m_app.OpenDialogTable.ReplyToDialog(gw::SLOT_EVENT_MANAGER, 550, body);
  }
  void RecipientDialogRecipientList(const std::string& body) override {
    m_app.OpenDialogTable.ReplyToDialog(gw::SLOT_RECIPIENT, 552, body);
  }

 private:
  CApplication& m_app;
};

CApplication::CApplication()
    : m_defaultTarget(std::make_unique<DefaultReplyTarget>(*this)),
      m_computerName([] { return GetLanComputerName().value_or(std::string()); }) {
  SetStatusRecord(&m_tables.status);
  // Message boxes speak the client's language like its dialogs, buttons included.
  gw::SetMessageBoxButtonTexts(gw::ClientMessageBoxButtonText);
}

CApplication::~CApplication() {
  m_keepAlive.reset();
  if (m_link) m_link->Close();
  m_link.reset();
  if (m_loginWorker.joinable()) m_loginWorker.join();
  if (&StatusRecord() == &m_tables.status) SetStatusRecord(nullptr);
  gw::SetMessageBoxButtonTexts({});
}

CApplication* CApplication::Instance() { return dynamic_cast<CApplication*>(CApplicationBase::Current()); }

QWidget* CApplication::MainWindow() const {
  QWidget* window = m_pMainDlg ? m_pMainDlg->Handle() : nullptr;
  return gw::IsWindow(window) ? window : nullptr;
}

gw::ClientReplyTarget& CApplication::ReplyTarget() {
  return m_replyTarget ? *m_replyTarget : static_cast<gw::ClientReplyTarget&>(*m_defaultTarget);
}

std::string CApplication::ComputerName() const { return m_computerName ? m_computerName() : std::string(); }

void CApplication::ShowInfo(QWidget* owner, const std::string& text, const std::string& caption, unsigned style) {
  gw::MessageBox(owner, text, caption, 0, style);
}

void CApplication::SetLinkDown(bool down) {
  m_linkMarkedDown = down;
  ShowLinkState();
}

void CApplication::ShowLinkState() {
  const bool up = gw::LinkShownUp(!m_linkMarkedDown, m_keepAlive ? m_keepAlive->TickCount() : 0);
  const int value = up ? 0 : 1;
  if (m_tables.status.bLinkDown != value) {
    m_tables.status.bLinkDown = value;
    ReplyTarget().RefreshStatusBar(0);
  }
  if (m_readingsCurrent != up) {
    m_readingsCurrent = up;
    if (m_mainView) m_mainView->ShowReadingsCurrent(up);
  }
}

void CApplication::RefreshTitle() {
  gw::SetWindowTitle(MainWindow(), m_bTcpMode, m_link && m_linkConnected, SystemName());
}

bool CApplication::Connect(const std::string& systemName, std::int32_t port) {
  return ConnectLink(systemName, port, false);
}

bool CApplication::ConnectLink(const std::string& systemName, std::int32_t port, bool loginFirst) {
  if (m_link) Disconnect(true);
  m_loginBeforeHello = loginFirst;
  m_choice.Connecting();
  ++m_linkGeneration;
  m_carryOver.Clear();
  m_registrationRefused = false;

  auto link = std::make_shared<CServerLink>();
  if (!link->Create()) {
    const int error = link->LastError();
    m_link = std::move(link);
    Disconnect(false);
    m_bTcpMode = false;  // for the rest of the run: the local link takes over
    ShowInfo(nullptr, "Create socket failed = " + std::to_string(error), "Gridwarden", gw::MB_OK | gw::MB_INFORMATION);
    return false;
  }
  link->SetNotifyWindow(MainWindow());

  // The attempt may take up to ten seconds (a slow name look-up, a host that does not answer):
  // it runs on a worker while the windows go on. Whatever a handler does meanwhile cannot
  // touch this link, which is not current yet.
  const std::uint32_t generation = m_linkGeneration;
  bool connected = false;
  CServerLink* attempt = link.get();
  gw::RunWhileHandlingEvents([&] { connected = attempt->Connect(systemName, port); });
  if (m_linkGeneration != generation) return false;  // another connect or disconnect came first

  m_link = std::move(link);
  m_linkConnected = connected;
  if (!connected) {
    // The unconnected link stays current until the next connect or disconnect.
    ShowInfo(nullptr,
             gw::TranslateClientText("Failed to connect with specified server and port") + " (" + systemName + ", " +
                 std::to_string(port) + ")",
             "Gridwarden", gw::MB_OK | gw::MB_INFORMATION);
    return false;
  }
  // Watched only now that its notifications reach it: what the server wrote meanwhile (a notice
  // before the hello's answer) is there for the reader's first look.
  m_link->StartReader();
  // The silence of the server before counts for nothing on this one.
  if (m_keepAlive) m_keepAlive->SetTickCount(0);

  SetSystemName(systemName);
  m_nPort = port;
  if (!m_tables.settingsFile.empty()) gw::WriteConnectionSettings(m_tables.settingsFile, systemName, port);
  // This server's definitions make the pages anew (its driver may name other variables and
  // events), and its own display settings choose their rows: until they come, nothing of the
  // previous system's choices is shown.
  m_bFirstData = true;
  m_variableDefinitions = false;
  m_eventDefinitions = false;
  gw::ForgetDisplayChoices(m_tables);

  // The hello goes straight over the link, unless a login is to come first.
  if (!loginFirst) SetLinkDown(m_link->Send(gw::TcpHello(systemName, ComputerName())) < 0);
  if (QWidget* window = MainWindow()) {
    gw::SetWindowText(window, gw::TranslateClientText("Gridwarden") + " - " + systemName);
  }
  return true;
}

void CApplication::Disconnect(bool sendLeaveNotice) {
  if (m_link) {
    if (sendLeaveNotice && m_linkConnected) static_cast<void>(m_link->Send("103"));
    SetLinkDown(true);
    // Close wakes and joins the reader before it closes the socket; a notification the reader
    // posted already is dropped (OnLinkReadable). A worker that still holds the link sees its
    // sends fail.
    m_link->Close();
    m_link.reset();
  }
  m_linkConnected = false;
  ++m_linkGeneration;
  m_carryOver.Clear();
  m_registrationRefused = false;
  m_login.reset();  // an exchange belongs to its connection
  ++m_loginSerial;
  RefreshTitle();
}

gw::SystemChoice::Dialogs CApplication::DialogsOnPick(const std::string& systemName, std::int32_t port) {
  return gw::SystemChoice::DialogsOnPick({SystemName(), m_nPort}, {systemName, port}, OpenDialogTable.AnyOpen(),
                                         OpenDialogTable.AnyHoldsTyping());
}

bool CApplication::ConnectPicked(const std::string& systemName, std::int32_t port) {
  const bool keep = DialogsOnPick(systemName, port) == gw::SystemChoice::Dialogs::Keep;
  const bool wasLoggedIn = m_bLoggedIn;
  m_loginAgain = false;
  LogOut();
  // Connect runs the windows while it waits: the login state is told before.
  OpenDialogTable.EnableLoginControls(0);
  const bool connected = Connect(systemName, port);
  if (!connected) return false;
  if (!keep) {
    // Nothing of the system left stays open over the one connected.
    CloseAllDialogs();
    return true;
  }
  m_loginAgain = wasLoggedIn && OpenDialogTable.FirstLoginSlotOpen() != 0;
  return true;
}

void CApplication::AskLoginAgain() {
  if (!std::exchange(m_loginAgain, false) || m_bLoggedIn || !m_hooks.loginPrompt) return;
  const char* message = gw::LoginPromptOfSlot(OpenDialogTable.FirstLoginSlotOpen());
  if (message) m_hooks.loginPrompt(gw::TranslateClientText(message));
}

bool CApplication::OpenLocalLink() {
  const bool opened = m_local.Open(m_blockNames);
  m_localOpen = m_local.RequestBlockOpen() || m_local.ReplyBlockOpen();
  const std::string computer = ComputerName();
  SetSystemName(computer);
  if (!m_tables.settingsFile.empty()) gw::WriteConnectionSettings(m_tables.settingsFile, computer, m_nPort);
  SendRequest(gw::LocalHello(computer));
  if (QWidget* window = MainWindow()) gw::StartTimer(window, kLocalPollTimerId, kLocalPollMs);
  // The link shows as up once the server has answered (PollSharedMemory), not before.
  ReplyTarget().RefreshStatusBar(0);
  RefreshTitle();
  return opened;
}

void CApplication::PollSharedMemory() {
  QWidget* window = MainWindow();
  if (window) gw::StopTimer(window, kLocalPollTimerId);
  m_local.Flush();  // requests that waited for room
  const std::string text = m_local.Take();
  // Started again before the text is handled: a handler's modal loop must not stop the poll
  // (nor, through it, the keep-alive's resets).
  if (window && m_localOpen) gw::StartTimer(window, kLocalPollTimerId, kLocalPollMs);
  if (text.empty()) return;
  m_localAnswered = true;
  SetLinkDown(false);
  DispatchReplies(text);
}

int CApplication::SendRequest(const std::string& request) {
  int result = -1;
  if (m_bTcpMode) {
    if (m_link) result = m_link->Send(request);
  } else if (m_localOpen) {
    result = m_local.Send(request);
  }
  if (result < 0) {
    SetLinkDown(true);
  } else if (m_bTcpMode || m_localAnswered) {
    SetLinkDown(false);
  }
  return result;
}

bool CApplication::OnMainTimer(int timerId) {
  if (m_keepAlive && timerId == m_keepAlive->TimerId()) {
    m_keepAlive->OnTimer(timerId);
    // A server that lets a whole period pass without answering is shown silent (it may have
    // been given up meanwhile: then the link is down anyway).
    ShowLinkState();
    return true;
  }
  if (timerId == kLocalPollTimerId) {
    PollSharedMemory();
    return true;
  }
  return false;
}

void CApplication::OnServerLost() {
  if (!m_choice.GiveUp()) return;
  ChooseAnotherSystem();
}

void CApplication::ChooseAnotherSystem() {
  // The retrieval's worker must not wait for a server that is gone: it ends with status 2 and
  // its owner hears of it as usual.
  if (CTransferJob* job = OpenDialogTable.TransferJob()) job->Cancel();
  m_loginBeforeHello = false;
  Disconnect(false);
  SetLinkDown(true);
  ReplyTarget().RefreshStatusBar(0);
  if (m_hooks.serverLost) m_hooks.serverLost();
}

std::span<const CUserControl> CurrentUserControls() {
  CApplication* app = CApplication::Instance();
  return app ? app->Tables().controls.Given() : std::span<const CUserControl>();
}
