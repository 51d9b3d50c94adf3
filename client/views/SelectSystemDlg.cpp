/*
 * Runs the Select System dialog as a modal object on the stack. Offer first asks the application's
 * SystemChoice whether to open, bring the open one forward or do nothing. The constructor claims
 * g_open when it is free, turns the keep-alive off and takes the system and port from the
 * application; the destructor undoes each of these. OK and Cancel check AnswerCounts, let
 * SelectSystemLogic decide and carry out the result. DataExchange moves values between the fields
 * and the members, and FillList rebuilds the combination box from client.ini.
 */
#include "SelectSystemDlg.h"

#include "ClientWindows.h"
#include "SelectSystemLogic.h"
#include "SystemListDlg.h"
#include "client/app/Application.h"
#include "client/app/KeepAliveTimer.h"
#include "platform/gui/Controls.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowGeometry.h"

using namespace gw;

namespace {

// Control ids of the dialog resource: the system combination box, the hidden port field and the
// System List button.
enum : int {
  IDC_SYSTEM_COMBO = 445,
  IDC_PORT = 286,
  IDC_SYSTEM_LIST = 402,
};

// The instance that counts as open. Only one constructed while this is null claims it, so only
// that one reports opening, closing and connecting to SystemChoice.
CSelectSystemDlg* g_open = nullptr;

}  // namespace

SystemChoice::Offered CSelectSystemDlg::Offer(QWidget* owner) {
  CApplication* app = CApplication::Instance();
  SystemChoice::Request request = SystemChoice::Request::Open;
  // With an application, SystemChoice decides. Without one, an existing dialog is brought forward
  // and otherwise a new one opens.
  if (app) {
    request = app->Choice().RequestSelectSystem();
  } else if (g_open) {
    request = SystemChoice::Request::BringForward;
  }
  switch (request) {
    case SystemChoice::Request::Nothing: return SystemChoice::Offered::NotOpened;
    case SystemChoice::Request::BringForward:
      // Returns BroughtForward even when no dialog is registered to raise.
      if (g_open) BringForward(g_open->m_hWnd);
      return SystemChoice::Offered::BroughtForward;
    case SystemChoice::Request::Open: break;
  }
  CSelectSystemDlg dialog(owner);
  // Process blocks until EndDialog. Only OnConnect's Close outcome ends with DID_OK, so any other
  // result, Cancel included, maps to Left.
  return dialog.Process() == DID_OK ? SystemChoice::Offered::Connected : SystemChoice::Offered::Left;
}

// The members are filled before Create, so OnInitDialog's DataExchange(0) finds the application's
// system and port to put in the fields.
CSelectSystemDlg::CSelectSystemDlg(QWidget* owner) : m_pApp(CApplication::Instance()) {
  if (!g_open) {
    g_open = this;
    if (m_pApp) m_pApp->Choice().SelectSystemOpened();
  }
  if (m_pApp) {
    if (CKeepAliveTimer* keepAlive = m_pApp->KeepAliveTimer()) {
      // Saved so the destructor can put it back. Without a timer it stays false, and the
      // destructor then skips the timer as well.
      m_bKeepAliveWasEnabled = keepAlive->IsEnabled();
      keepAlive->Enable(false);
    }
    m_strSystem = m_pApp->SystemName();
    m_nPort = m_pApp->m_nPort;
  }
  Create(IDD_SELECT_SYSTEM, nullptr, owner);
}

CSelectSystemDlg::~CSelectSystemDlg() {
  // Only the owning instance clears g_open and reports the close. A non-owning instance still
  // restores the keep-alive.
  if (g_open == this) {
    g_open = nullptr;
    if (m_pApp) m_pApp->Choice().SelectSystemClosed();
  }
  if (m_pApp) {
    if (CKeepAliveTimer* keepAlive = m_pApp->KeepAliveTimer()) keepAlive->Enable(m_bKeepAliveWasEnabled);
  }
}

MResult CSelectSystemDlg::OnInitDialog(QWidget*, void*) {
  DataExchange(0);
  CApplication::TranslateDialog(m_hWnd);
  // FillList runs after DataExchange(0) and sets the combination box's text to m_strSystem again
  // after refilling its items.
  FillList();
  return 0;
}

MResult CSelectSystemDlg::OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) {
  switch (command) {
    case DID_OK: OnConnect(); return 0;
    case DID_CANCEL: OnCancel(); return 0;
    // The System List button is handled here and also in OnControl, for its BN_CLICKED
    // notification.
    case IDC_SYSTEM_LIST: OnSystemList(); return 0;
    default: return CDialog::OnCommand(command, source, pointerFlag);
  }
}

MResult CSelectSystemDlg::OnControl(std::uint16_t controlId, std::uint16_t code, MParam mp2) {
  if (controlId == IDC_SYSTEM_LIST && code == BN_CLICKED) {
    OnSystemList();
    return 0;
  }
  return CDialog::OnControl(controlId, code, mp2);
}

// Zero writes the members to the fields, and any other value reads the fields back. On a bad port,
// such as "70000", m_strSystem is already updated but m_nPort keeps its old value and the call
// returns false.
bool CSelectSystemDlg::DataExchange(int toMembers) {
  QWidget* combo = WindowFromId(m_hWnd, IDC_SYSTEM_COMBO);
  if (!toMembers) {
    SetWindowText(combo, m_strSystem);
    SetItemString(IDC_PORT, std::to_string(m_nPort));
    return true;
  }
  m_strSystem = QueryWindowText(combo);
  std::string portText;
  GetItemText(IDC_PORT, portText);
  const std::optional<std::int32_t> port = PortOfField(portText);
  if (!port) return false;
  m_nPort = *port;
  return true;
}

void CSelectSystemDlg::FillList() {
  const std::string inUse = m_pApp ? m_pApp->SystemName() : std::string();
  const std::string ini = m_pApp ? m_pApp->Tables().settingsFile : std::string();
  const std::string computer = m_pApp ? m_pApp->ComputerName() : std::string();
  QWidget* combo = WindowFromId(m_hWnd, IDC_SYSTEM_COMBO);
  ListDeleteAll(combo);
  // SelectableSystems also writes the system in use and this computer's name to client.ini before
  // listing.
  for (const std::string& name : SelectableSystems(ini, inUse, computer)) ListInsertItem(combo, LIT_END, name);
  SetWindowText(combo, m_strSystem);
}

bool CSelectSystemDlg::AnswerCounts() {
  // Without an application every answer counts. When this returns false the dialog has already
  // ended with DID_CANCEL, so callers must return at once.
  if (!m_pApp || m_pApp->Choice().SelectSystemAnswerActs(m_pApp->LinkConnected())) return true;
  EndDialog(DID_CANCEL);
  return false;
}

void CSelectSystemDlg::OnConnect() {
  if (!AnswerCounts()) return;
  std::string portText;
  GetItemText(IDC_PORT, portText);
  const std::string inUse = m_pApp ? m_pApp->SystemName() : std::string();
  const std::string ini = m_pApp ? m_pApp->Tables().settingsFile : std::string();
  // Reads the combination box directly rather than through DataExchange, so the members stay
  // unchanged until a Connect plan is accepted.
  const ConnectPlan plan = PlanConnect(QueryWindowText(WindowFromId(m_hWnd, IDC_SYSTEM_COMBO)), portText, inUse, ini);
  switch (plan.step) {
    // The port field failed PortOfField: no box appears, and the focus moves to Cancel.
    case ConnectPlan::Step::FocusCancel:
      SetFocus(WindowFromId(m_hWnd, DID_CANCEL));
      return;
    case ConnectPlan::Step::AskForSystem:
      ShowClientMessage(m_hWnd, kSpecifySystemText, MB_OK | MB_ERROR | MB_MOVEABLE, false);
      ChooseAgain();
      return;
    case ConnectPlan::Step::Connect: break;
  }
  // The open dialogs stay for the system they belong to; typing that another system would close
  // is not thrown away unasked.
  if (m_pApp && m_pApp->DialogsOnPick(plan.system, plan.port) == SystemChoice::Dialogs::Ask &&
      ShowClientMessage(m_hWnd, kLoseTypingQuestionText, MB_YESNO | MB_QUERY | MB_DEFBUTTON2 | MB_MOVEABLE, false) !=
          MBID_YES) {
    ChooseAgain();
    return;
  }
  // The plan's port can differ from the field's port. For a system other than the one in use, it
  // comes from client.ini.
  m_strSystem = plan.system;
  m_nPort = plan.port;
  bool connected = false;
  if (m_pApp) {
    connected = m_pApp->ConnectPicked(m_strSystem, m_nPort);
    // The window title is refreshed whether or not the connection succeeded.
    if (g_open == this) m_pApp->Choice().SelectSystemConnected();
    if (m_pApp->m_pMainDlg) SetClientWindowTitle(m_pApp->m_pMainDlg->Handle());
  }
  switch (AfterConnect(connected)) {
    case ConnectOutcome::Close: EndDialog(DID_OK); return;
    case ConnectOutcome::ChooseAgain: ChooseAgain(); return;
  }
}

void CSelectSystemDlg::ChooseAgain() {
  // The failure's box belongs to the desktop: once it is gone, another window may be the active
  // one, and the keys would reach nothing here.
  if (!IsWindow(m_hWnd)) return;
  SetWindowPos(m_hWnd, {}, SWP_ACTIVATE);
  QWidget* combo = WindowFromId(m_hWnd, IDC_SYSTEM_COMBO);
  SetFocus(combo);
  // Selects the whole text, for example 0..5 for "alpha", so the first key typed replaces it.
  SetTextSelection(combo, 0, static_cast<int>(QueryWindowText(combo).size()));
}

void CSelectSystemDlg::OnCancel() {
  if (!AnswerCounts()) return;
  // Counts as connected only in TCP mode with the link up. Otherwise Cancel asks whether to exit.
  const bool connected = m_pApp && m_pApp->m_bTcpMode && m_pApp->LinkConnected();
  if (PlanCancel(connected) == CancelPlan::Close) {
    EndDialog(DID_CANCEL);
    return;
  }
  const int answer = ShowClientMessage(m_hWnd, kExitQuestionText, MB_YESNO | MB_QUERY | MB_DEFBUTTON2 | MB_MOVEABLE, false);
  if (answer != MBID_YES) {
    // Back to choosing a system: typing goes to its field and Enter connects.
    ChooseAgain();
    return;
  }
  // The dialog ends before Exit, so Offer's caller sees a Cancel result.
  EndDialog(DID_CANCEL);
  if (m_pApp) m_pApp->Exit();
}

void CSelectSystemDlg::OnSystemList() {
  // A port outside 0..65535 makes the button do nothing.
  if (!DataExchange(1)) return;
  std::string selection = m_strSystem;
  {
    // The scope destroys the list dialog before FillList reads client.ini again.
    CSystemListDlg list(&selection, m_hWnd);
    list.Process();
  }
  FillList();
  // FillList put back the old text, so the selection from the list dialog replaces it here.
  m_strSystem = selection;
  SetWindowText(WindowFromId(m_hWnd, IDC_SYSTEM_COMBO), m_strSystem);
}
