// CApplication: the client's one application object. It holds the client's tables and the link
// to the server, TCP (CServerLink) or the local shared-memory link (LocalLink), and it is the
// client's half of the protocol: every request leaves through SendRequest, everything the
// server sends comes back through DispatchReplies, which reassembles messages and hands each to
// its parser (ReplyParsers.h), to the dialog waiting for it, or to the registration, login and
// exit handling here.
//
// What the program's windows do in answer (make the notebook pages, prompt for a login, offer
// another system when the server is lost, hand a reply to an open dialog) comes in through
// Hooks and the reply target; a hook left empty does nothing.
//
// The dispatcher is not re-entered: text that arrives while a handler's message box or dialog
// runs is only appended and handled, in order, by the pass that is running. A pass ends when
// its link was replaced (a connect or disconnect in a handler); both empty the carry-over, and
// what a new link brought while the handler ran is handled by a pass of its own right after.
//
// GUI thread only, except where a member says otherwise. Make exactly one, after the Qt
// application; it is the current application object (CApplicationBase::Current) until it goes.
// The main dialog named with SetMainDialog must outlive the links and timers made for it: call
// Disconnect and SetMainDialog(nullptr) before it goes.
#pragma once

#include "client/app/ClientTables.h"
#include "client/app/LocalLink.h"
#include "client/app/MessageStream.h"
#include "client/app/OpenDialogTable.h"
#include "client/app/ReplyParsers.h"
#include "client/app/SystemChoice.h"
#include "client/framework/Application.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <thread>

class CDialog;
class CKeepAliveTimer;
class CNotifyObject;
class CServerLink;
class CTransferJob;
class QWidget;

namespace gw {
class LoginSession;
class MainWindowView;
class NotebookPageFactory;
}

class CApplication : public CApplicationBase {
 public:
  static constexpr std::int32_t kClientMajor = 10;
  static constexpr std::int32_t kClientMinor = 1;
  static constexpr int kLocalPollTimerId = 32766;
  static constexpr int kLocalPollMs = 1000;

  // What the program's windows do for the link. Each runs on the GUI thread and may run a
  // modal loop; an empty one does nothing.
  struct Hooks {
    // Both the variable and the event definitions of the server connected have arrived (at
    // start, and again after each new connection): make the notebook pages and show page 0.
    std::function<void()> firstData;
    // A login was refused: run the Log In prompt with this (translated) message.
    std::function<void(const std::string& message)> loginPrompt;
    // The server is lost and the link is gone: offer another system (TCP) or end the client.
    std::function<void()> serverLost;
    // A login was accepted: each open setting dialog enables its controls.
    std::function<void()> loggedIn;
    // Hands reply `code` with `body` to the dialog (or retrieval job) in OpenDialogTable slot
    // `slot`; false when nothing stands in that slot.
    std::function<bool(int slot, int code, std::string_view body)> toDialog;
    // A registration was accepted: AlarmList is emptied and the Alarms page, if made, cleared.
    std::function<void()> clearAlarms;
    // Reply 803: the status of a log-file transfer.
    std::function<void(std::string_view body)> transferStatus;
  };

  CApplication();
  ~CApplication() override;

  // The current application object as the client's own, or null.
  static CApplication* Instance();

  // --- The link ---------------------------------------------------------------------------

  // Connects to `systemName` on `port` (any earlier link is dropped with the leave notice),
  // says hello and sets the title. The attempt runs on a worker for at most 10 s while this
  // thread keeps handling events. False, after a message box, when no socket could be made (TCP
  // is then off for good) or the server could not be reached.
  bool Connect(const std::string& systemName, std::int32_t port);
  // Drops the current link, first sending "103" when `sendLeaveNotice`; marks the link down and
  // refreshes the title.
  void Disconnect(bool sendLeaveNotice);
  // What becomes of the open dialogs when the user picks `systemName` on `port` in Select System
  // (SystemChoice::DialogsOnPick): they belong to the system last connected.
  gw::SystemChoice::Dialogs DialogsOnPick(const std::string& systemName, std::int32_t port);
  // Select System's connection to the system picked, once the user has agreed to what becomes of
  // the open dialogs: logs out, connects, then closes the open dialogs when another system was
  // connected. Dialogs kept for the same system are told that the new connection has no login
  // yet; when the user was logged in, the Log In prompt of the first of them asks for the login
  // again once the server's definitions are in. Connect's result.
  bool ConnectPicked(const std::string& systemName, std::int32_t port);
  // Local mode: opens the shared-memory blocks, names this computer the current system, says
  // hello and starts the poll timer. False when a block could not be had.
  bool OpenLocalLink();
  // The local poll (timer 32766): writes waiting requests, takes the reply block's text and
  // dispatches it.
  void PollSharedMemory();

  // Sends `request` (without "||") on the link in use; bytes sent (or queued), -1 on failure.
  // Marks the link down on failure and up on success.
  int SendRequest(const std::string& request);
  // TCP: receives from the current link and handles every whole message. Local: handles
  // `text`, what the poll took.
  void DispatchReplies(const std::string& text);
  // Bytes that one receive of the TCP link brought (DispatchReplies receives them itself; a
  // test or benchmark may hand them in directly).
  void DispatchReceived(std::string_view bytes);
  // The text received and not yet handled.
  std::size_t CarryOverSize() const { return m_carryOver.Size(); }
  // The reader of `link` says it can be read (`value` from CServerLink::OnReadable).
  void OnLinkReadable(CServerLink& link, std::intptr_t value);

  // Reply 101 with `body`: true when the server is accepted (the seven registration requests
  // went out and the keep-alive runs).
  bool OnRegisterReply(std::string_view body);
  // Reply 102 with the error number. When the server had no room for the hello of a client
  // without login (87), the Log In prompt asks for a login instead: the login connects anew
  // and says the hello once it is accepted, so it takes a place kept for users who logged in.
  // The refused connection, which the server closes, is dropped before the prompt shows; a
  // prompt left without a login leaves no system connected: the server counts as lost.
  void OnRegisterFailed(std::int32_t error);
  // The server said goodbye (notice 103) or its connection ended without one: the link goes,
  // a box says so, then, when no other connection was tried while the box waited, the
  // serverLost hook. Nothing when this connection was given up already.
  void OnServerGone();
  // The server is given up (the keep-alive, text that is no protocol, a login abandoned): drop
  // the link, mark it down, then the serverLost hook. Nothing when the connection was given up
  // already: each is given up once, by the first path that tells its loss.
  void OnServerLost();
  // The main dialog's timer `timerId`: the keep-alive or the local poll. False for another id.
  bool OnMainTimer(int timerId);

  // --- The login --------------------------------------------------------------------------

  // Starts a login as `name` with `password`: sends "104,n,,n=...,r=...". The proof follows
  // the server's challenge (108), derived on a worker; the password is dropped once the proof
  // is made. After a hello refused for want of room it first connects to the same server anew
  // (the hello follows the accepted login). False when the request could not be sent.
  bool Login(const std::string& name, std::string password);
  // Logs out: "107" to the server (on either link), the flag off, the menu and status bar.
  void LogOut();
  // The proof of login `serial` is made (posted by its worker): it goes to the server.
  void OnLoginProofReady(std::uint32_t serial);

  // --- The program ------------------------------------------------------------------------

  // The client's whole life (client/app/program): the start checks, the splash, the command
  // line, the link's kind, the main dialog's modal loop. The process's exit code: 0, or 1 when
  // the machine went down on a power failure since the server last started.
  int Run(int argc, char** argv);
  // Ends the client from anywhere: every open dialog (after the running retrieval), no page,
  // then the main dialog.
  void Exit();
  void CloseAllDialogs();
  // The main menu's commands (MainMenu.h); every other command gets the base's handling.
  gw::MResult OnCommand(QWidget* dialog, std::uint16_t command, std::uint16_t source,
                        std::uint16_t pointerFlag) override;
  // The dialog menu item `menuId` opens; an item without one stays disabled. Empty removes it.
  void SetMenuDialog(int menuId, std::function<void()> open);
  bool HasMenuDialog(int menuId) const;

  // The notebook's pages Run makes the main dialog with; null (the default) takes the client's
  // own. Must outlive Run.
  void SetNotebookPageFactory(gw::NotebookPageFactory* factory) { m_pageFactory = factory; }
  gw::NotebookPageFactory* NotebookPageFactory() const { return m_pageFactory; }

  // Forwarders to the main window (nothing, or the defaults, without one).
  void SetMainView(gw::MainWindowView* view) { m_mainView = view; }
  gw::MainWindowView* MainView() const { return m_mainView; }
  bool ShowPage(int page);
  // Brings the main window back from the task bar and to the front ("Show Main Screen on System
  // Events" / "... Threshold Events" on a notice 402 / 403).
  void PopUpMainWindow();
  int GetCurrentPage() const;
  void SetDisplayMode(int layout);
  int GetSummaryLayout() const;
  void TranslatePages();
  void UpdateMenu();

  // Whether the current TCP link reached its server.
  bool LinkConnected() const { return m_link && m_linkConnected; }
  // Whether the status bar shows the link up and the pages show their readings as current
  // (LinkWatch.h): false while the link is down or the server silent.
  bool ReadingsCurrent() const { return m_readingsCurrent; }
  // A hello waits for a login (the server had no room for it): the Log In prompt is for
  // SystemName(), which no link reaches until the login is made.
  bool LoginBeforeHello() const { return m_loginBeforeHello; }

  // Which connection a loss, a box and a Select System belong to (SystemChoice.h).
  gw::SystemChoice& Choice() { return m_choice; }
  const gw::SystemChoice& Choice() const { return m_choice; }

  // The open dialogs that take replies, and the running log retrieval.
  gw::OpenDialogTable OpenDialogTable;
  // A viewer's retrieval enters slot 30 before it starts: reply 381 then reaches its
  // OnFileList and each report 803 its OnTransferReport, a lost server cancels it, and closing
  // every dialog stops it (its worker has ended before the owner goes). Replaces a job that
  // stood there.
  void SetTransferJob(CTransferJob* job);
  // The owner's OnTransferDone (or its destructor) clears slot 30 when `job` stands there.
  void ClearTransferJob(const CTransferJob* job);
  // Reply 803 to the running retrieval; false when none runs.
  bool ReportToTransferJob(std::string_view body);

  // --- Windows, tables and settings -----------------------------------------------------

  void SetMainDialog(CDialog* dialog) { m_pMainDlg = dialog; }
  CDialog* MainDialog() const { return m_pMainDlg; }
  QWidget* MainWindow() const;
  // The windows' side of the parsers; null: the parsers tell no window (requests still go out).
  void SetReplyTarget(gw::ClientReplyTarget* target) { m_replyTarget = target; }
  gw::ClientReplyTarget& ReplyTarget();
  Hooks& LinkHooks() { return m_hooks; }
  gw::ClientTables& Tables() { return m_tables; }

  CServerLink* Link() const { return m_link.get(); }
  // The current link for a worker that sends on it (the log-file retrieval's 801 and 803): the
  // object stays valid while the worker holds it; once the link is dropped its socket is closed
  // and the worker's sends fail.
  std::shared_ptr<CServerLink> SharedLink() const { return m_link; }
  CKeepAliveTimer* KeepAliveTimer() const { return m_keepAlive.get(); }
  const gw::LocalLink& Local() const { return m_local; }

  // The current system's name (also the status record's).
  const std::string& SystemName() const { return m_tables.status.strSystemName; }
  void SetSystemName(const std::string& name) { m_tables.status.strSystemName = name; }
  // This computer's LAN name, "" without one.
  std::string ComputerName() const;

  // Settings a test or a second installation changes.
  void SetLocalBlockNames(gw::LocalBlockNames names) { m_blockNames = std::move(names); }
  void SetKeepAlivePeriod(std::chrono::milliseconds period) { m_keepAlivePeriod = period; }
  void SetComputerNameSource(std::function<std::string()> source) { m_computerName = std::move(source); }

  // The application's state, as the rest of the client reads it.
  CDialog* m_pMainDlg = nullptr;
  std::int32_t m_nPort = 63333;
  bool m_bTcpMode = false;
  bool m_bFirstData = true;  // until the notebook pages have been made for the server connected
  bool m_bLoggedIn = false;
  bool m_bDemo = false;
  bool m_bSystemGiven = false;  // SYSTEM= on the command line
  bool m_bPortGiven = false;    // PORT= on the command line
  std::int32_t m_nDateFormat = 0;
  bool m_b24Hour = true;
  bool m_bPopupThreshold = false;
  bool m_bPopupSystem = false;

 private:
  class DefaultReplyTarget;

  void RunPass();
  bool HandleMessage(int code, std::string_view body);
  void OnLoginChallenge(std::string_view body);
  void OnLoginAccepted(std::string_view body);
  void OnLoginRefused();
  void SetLinkDown(bool down);
  // The loss is told: the link goes, the hook offers another system.
  void ChooseAnotherSystem();
  // Shows what LinkShownUp makes of the link's mark and the keep-alive's count: the status
  // bar's link flag and the pages' readings.
  void ShowLinkState();
  // A Log In prompt for a hello that waits for a login ended without one: no system is
  // connected, and none must seem to be.
  void OnLoginBeforeHelloAbandoned();
  // Connect; `loginFirst`: no hello until a login is accepted on the new connection.
  bool ConnectLink(const std::string& systemName, std::int32_t port, bool loginFirst);
  void RefreshTitle();
  // After the definitions of a connection made again to the same system: the kept dialogs'
  // Log In prompt, when ConnectPicked asked for one.
  void AskLoginAgain();
  void ShowInfo(QWidget* owner, const std::string& text, const std::string& caption, unsigned style);

  static CNotifyObject& LoginNotifier();

  gw::ClientTables m_tables;
  Hooks m_hooks;
  std::map<int, std::function<void()>> m_menuDialogs;
  gw::MainWindowView* m_mainView = nullptr;
  gw::NotebookPageFactory* m_pageFactory = nullptr;
  gw::ClientReplyTarget* m_replyTarget = nullptr;
  std::unique_ptr<DefaultReplyTarget> m_defaultTarget;

  std::shared_ptr<CServerLink> m_link;
  std::uint32_t m_linkGeneration = 0;  // changes with every connect and disconnect
  gw::SystemChoice m_choice;
  gw::LocalLink m_local;
  gw::LocalBlockNames m_blockNames;
  bool m_localOpen = false;
  bool m_linkConnected = false;  // the current link reached its server
  bool m_linkMarkedDown = true;  // a failed send, an ended receive, no link (the status record shows more)
  bool m_readingsCurrent = true;  // what the main view was last told
  bool m_localAnswered = false;  // the server has answered on the local link
  std::unique_ptr<CKeepAliveTimer> m_keepAlive;
  std::chrono::milliseconds m_keepAlivePeriod{10000};
  std::function<std::string()> m_computerName;

  gw::MessageStream m_carryOver;
  bool m_dispatching = false;
  bool m_registrationRefused = false;  // the server was refused: its further text is dropped
  bool m_loginBeforeHello = false;     // the hello waits for a login (OnRegisterFailed)
  bool m_variableDefinitions = false;  // reply 204 has arrived
  bool m_eventDefinitions = false;     // reply 401 has arrived

  bool m_loginAgain = false;  // the dialogs kept across a new connection ask for the login again
  std::shared_ptr<gw::LoginSession> m_login;  // the login under way; a proof worker shares it
  std::thread m_loginWorker;
  std::uint32_t m_loginSerial = 0;
};

// The UPS commands the current application object's server gave; none without one.
std::span<const CUserControl> CurrentUserControls();

