/*
 * Adds a user or changes a user's password in a modal dialog; the mode is fixed at construction by
 * whether a name was given. OnInitDialog seeds the fields. OK reads them through DataExchange and
 * lets CheckPasswordForm either pick a field to refocus or accept the form. An accepted form goes
 * to the UserManager, and Apply's result decides whether the dialog ends. The password and
 * confirmation are wiped through ForgetSecret on each read, on a failed confirmation, at the end
 * of the modal run and in the destructor.
 */
#include "setup/window/PasswordDlg.h"

#include "platform/gui/Controls.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/Window.h"
#include "setup/window/SetupCommon.h"
#include "setup/window/SetupIds.h"
#include "setup/window/UserMessageBox.h"
#include "winutil/shcommon.h"

using namespace gw;
using namespace gw::setup;

// An empty name gives mode 0 (add) and any other name gives mode 1 (change); m_givenName keeps the
// name for ChangePassword.
CPasswordDlg::CPasswordDlg(const std::string& userName, QWidget* owner, const UserManager& users)
    : CSetupModalDlg(owner), m_givenName(userName), m_mode(userName.empty() ? 0 : 1), m_users(users) {}

CPasswordDlg::~CPasswordDlg() { ForgetTexts(); }

int CPasswordDlg::DoModal() { return RunModal(IDD_PASSWORD); }

void CPasswordDlg::OnModalEnd() {
  // The typed password must not outlive the dialog, in its fields or here.
  for (QWidget* field : {m_passwordField, m_confirmField, m_userField}) SetWindowText(field, "");
  ForgetTexts();
}

void CPasswordDlg::PrepareWindow(QWidget* window) {
  CenterDialog(window);
  SetTheSysMenu(window);
}

// Returning true marks the notice handled; every other notice returns false.
bool CPasswordDlg::OnControlNotice(std::uint16_t id, std::uint16_t code) {
  // In change mode the name is fixed: the focus passes the name field by.
  if (id == ID_USER_NAME && code == EN_SETFOCUS && m_mode == 1) {
    SetFocus(m_passwordField);
    return true;
  }
  return false;
}

void CPasswordDlg::DataExchange(int flag) {
  m_confirmField = WindowFromId(m_hWnd, ID_USER_CONFIRM);
  m_userField = WindowFromId(m_hWnd, ID_USER_NAME);
  m_passwordField = WindowFromId(m_hWnd, ID_USER_PASSWORD_FIELD);
  if (flag == 1) {
    // The texts read before are overwritten, not just let go.
    ForgetTexts();
    m_password = QueryWindowText(m_passwordField);
    m_userName = QueryWindowText(m_userField);
    m_confirmation = QueryWindowText(m_confirmField);
  } else {
    SetWindowText(m_passwordField, m_password);
    SetWindowText(m_userField, m_userName);
    SetWindowText(m_confirmField, m_confirmation);
  }
}

MResult CPasswordDlg::OnInitDialog() {
  // Besides writing the member texts, this fetches the field handles that the limit and focus
  // calls below need.
  DataExchange(0);
  SetTextLimit(m_userField, kUserNameLimit);
  SetTextLimit(m_passwordField, kPasswordLimit);
  SetTextLimit(m_confirmField, kPasswordLimit);
  if (m_mode == 1) {
    SetWindowText(m_userField, m_givenName);
    SetFocus(m_passwordField);
  } else {
    SetFocus(m_userField);
  }
  // Reads the fields back so that m_userName holds the given name as the field holds it.
  DataExchange(1);
  return 1;  // the focus is set
}

void CPasswordDlg::OnOK() {
  DataExchange(1);
  // Any step other than Ready refocuses a field or reports the mismatch, and leaves the dialog
  // open with its texts.
  switch (CheckPasswordForm(m_mode == 1, m_userName, m_password, m_confirmation)) {
    case PasswordFormStep::FocusName:
      SetFocus(m_userField);
      return;
    case PasswordFormStep::FocusPassword:
      SetFocus(m_passwordField);
      return;
    case PasswordFormStep::FocusConfirmation:
      SetFocus(m_confirmField);
      return;
    case PasswordFormStep::NotConfirmed:
      CheckConfirmation();
      return;
    case PasswordFormStep::Ready:
      break;
  }
  const bool changed = m_mode == 1 ? ChangePassword() : AddUser();
  if (changed) {
    DismissDialog(m_hWnd, DID_OK);
  } else if (m_userGone) {
    DismissDialog(m_hWnd, DID_CANCEL);  // nothing left to change: the list must be read again
  }
}

void CPasswordDlg::OnCancel() { DismissDialog(m_hWnd, DID_CANCEL); }

bool CPasswordDlg::CheckConfirmation() {
  if (m_password == m_confirmation) return true;
  ShowUserMessage(m_hWnd, NotConfirmedMessage());
  ForgetSecret(m_password);
  ForgetSecret(m_confirmation);
  // Writes the emptied password and confirmation into their fields, then reads all three back so
  // the members and fields agree.
  DataExchange(0);
  DataExchange(1);
  SetFocus(m_passwordField);
  return false;
}

bool CPasswordDlg::AddUser() { return Apply(m_users.Add(m_userName, m_password)); }

// The given name, not the field's text: the field may show a long name cut to its limit.
bool CPasswordDlg::ChangePassword() { return Apply(m_users.ChangePassword(m_givenName, m_password)); }

bool CPasswordDlg::Apply(const UserChange& change) {
  // m_userGone is overwritten by each change, so it reflects only the last attempt.
  if (change.message) ShowUserMessage(m_hWnd, *change.message);
  m_userGone = change.userGone;
  return change.done;
}

void CPasswordDlg::ForgetTexts() {
  ForgetSecret(m_password);
  ForgetSecret(m_confirmation);
}
