#include "LoginDlg.h"

#include "ClientWindows.h"
#include "LoginFields.h"
#include "client/app/Application.h"
#include "client/app/ClientTexts.h"
#include "platform/gui/Controls.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowGeometry.h"

#include <QFontMetrics>
#include <QLabel>

#include <utility>

using namespace gw;

namespace {

enum : int {
  IDC_NAME = 226,
  IDC_PASSWORD = 246,
  IDC_MESSAGE = 483,
};

// OK of either dialog: the checks, then the login. True when the dialog may close.
bool StartLogin(QWidget* dialog, const std::string& name, std::string& password, bool translateCaption) {
  const LoginFieldCheck check = CheckLoginFields(name, password);
  if (!check.accepted) {
    ShowClientMessage(dialog, check.message, MB_OK | MB_NOICON | MB_MOVEABLE, translateCaption);
    SetFocus(WindowFromId(dialog, check.focus == LoginFieldCheck::Field::Name ? IDC_NAME : IDC_PASSWORD));
    return false;
  }
  // The password goes no further than the login: neither the member nor the field keep it.
  if (CApplication* app = CApplication::Instance()) static_cast<void>(app->Login(name, std::move(password)));
  password.clear();
  SetWindowText(WindowFromId(dialog, IDC_PASSWORD), "");
  return true;
}

void LimitFields(QWidget* dialog) {
  SetTextLimit(WindowFromId(dialog, IDC_NAME), kLoginNameLimit);
  SetTextLimit(WindowFromId(dialog, IDC_PASSWORD), kLoginPasswordLimit);
}

}  // namespace

void FitLoginPromptMessage(QWidget* dialog) {
  auto* line = qobject_cast<QLabel*>(WindowFromId(dialog, IDC_MESSAGE));
  if (!line || line->text().isEmpty()) return;
  const QRect inside = line->contentsRect();
  const int needed = QFontMetrics(line->font())
                         .boundingRect(QRect(0, 0, inside.width(), 1 << 20), Qt::TextWordWrap, line->text())
                         .height() +
                     line->height() - inside.height();
  const int growth = MessageLineGrowth(needed, line->height(), dialog->height(), ScreenHeight());
  if (growth == 0) return;
  // Window coordinates count from the bottom: the line grows upward, the dialog's top with it,
  // and the fields and buttons below keep their places.
  WindowPos prompt = QueryWindowPos(dialog);
  prompt.cy += growth;
  SetWindowPos(dialog, prompt, SWP_SIZE);
  WindowPos message = QueryWindowPos(line);
  message.cy += growth;
  SetWindowPos(line, message, SWP_SIZE);
}

CLoginDlg::CLoginDlg(QWidget* owner) { Create(IDD_LOGIN, nullptr, owner); }

CLoginDlg::~CLoginDlg() = default;

MResult CLoginDlg::OnInitDialog(QWidget*, void*) {
  m_hwndName = WindowFromId(m_hWnd, IDC_NAME);
  m_hwndPassword = WindowFromId(m_hWnd, IDC_PASSWORD);
  DataExchange(0);
  LimitFields(m_hWnd);
  CApplication::TranslateDialog(m_hWnd);
  m_slot.Enter(OpenDialogs(), SLOT_LOGIN, this);
  SetClientWindowTitle(m_hWnd);
  return 0;
}

MResult CLoginDlg::OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) {
  if (command == DID_OK) {
    OnOK();
    return 0;
  }
  return CDialog::OnCommand(command, source, pointerFlag);
}

void CLoginDlg::DataExchange(int toMembers) {
  if (toMembers) {
    GetItemText(IDC_NAME, m_strName);
    GetItemText(IDC_PASSWORD, m_strPassword);
  } else {
    SetItemString(IDC_NAME, m_strName);
    SetItemString(IDC_PASSWORD, m_strPassword);
  }
}

void CLoginDlg::OnOK() {
  DataExchange(1);
  if (StartLogin(m_hWnd, m_strName, m_strPassword, true)) EndDialog(DID_OK);
}

CLoginPromptDlg::CLoginPromptDlg(const std::string& message, QWidget* owner) : m_strMessage(message) {
  Create(IDD_LOGIN_PROMPT, nullptr, owner);
}

CLoginPromptDlg::~CLoginPromptDlg() = default;

MResult CLoginPromptDlg::OnInitDialog(QWidget*, void*) {
  DataExchange(0);
  LimitFields(m_hWnd);
  // The message is already in the user's language; the dialog's own texts are translated.
  CApplication::TranslateDialog(m_hWnd);
  SetItemString(IDC_MESSAGE, m_strMessage);
  FitLoginPromptMessage(m_hWnd);
  m_slot.Enter(OpenDialogs(), SLOT_LOGIN_PROMPT, this);
  SetClientWindowTitle(m_hWnd);
  // A login that a hello waits for is a login to the system chosen, which no link reaches yet:
  // the prompt names it all the same.
  if (CApplication* app = CApplication::Instance(); app && app->LoginBeforeHello()) {
    SetWindowTitle(m_hWnd, app->m_bTcpMode, true, app->SystemName());
  }
  return 0;
}

MResult CLoginPromptDlg::OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) {
  if (command == DID_OK) {
    OnOK();
    return 0;
  }
  return CDialog::OnCommand(command, source, pointerFlag);
}

void CLoginPromptDlg::DataExchange(int toMembers) {
  if (toMembers) {
    GetItemText(IDC_NAME, m_strName);
    GetItemText(IDC_PASSWORD, m_strPassword);
  } else {
    SetItemString(IDC_NAME, m_strName);
    SetItemString(IDC_PASSWORD, m_strPassword);
    SetItemString(IDC_MESSAGE, m_strMessage);
  }
}

void CLoginPromptDlg::OnOK() {
  DataExchange(1);
  // The prompt's box is captioned "Gridwarden" as written.
  if (StartLogin(m_hWnd, m_strName, m_strPassword, false)) EndDialog(DID_OK);
}
