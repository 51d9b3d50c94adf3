/*
 * Runs the user manager dialog. RunModal loads template 132; PrepareWindow centres it and puts
 * icons on its four buttons; OnInitDialog looks up the controls and fills the list. Every change
 * goes through m_users. After Add, Delete or a Password change that reports the user gone, the
 * list is refilled from m_users.List(), which also decides the selection and whether Delete and
 * Password are enabled.
 */
#include "setup/window/UserListDlg.h"

#include "platform/gui/Controls.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Window.h"
#include "setup/window/PasswordDlg.h"
#include "setup/window/SetupCommon.h"
#include "setup/window/SetupIds.h"
#include "setup/window/UserMessageBox.h"
#include "winutil/shcommon.h"

using namespace gw;
using namespace gw::setup;

CUserListDlg::CUserListDlg(QWidget* owner, UserManager users) : CSetupModalDlg(owner), m_users(std::move(users)) {}

CUserListDlg::~CUserListDlg() = default;

int CUserListDlg::DoModal() { return RunModal(IDD_USER_LIST); }

void CUserListDlg::PrepareWindow(QWidget* window) {
  CenterDialog(window);
  SetTheSysMenu(window);
  SetButtonIconText(window, DID_OK, ICON_OK, "~OK");
  SetButtonIconText(window, ID_USER_PASSWORD, ICON_PASSWORD, "~Password");
  SetButtonIconText(window, ID_USER_ADD, ICON_ADD, "~Add");
  SetButtonIconText(window, ID_USER_DELETE, ICON_DELETE, "~Delete");
}

bool CUserListDlg::OnDialogCommand(std::uint16_t id) {
  switch (id) {
    case ID_USER_DELETE:
      OnDelete();
      return true;
    case ID_USER_PASSWORD:
      OnPassword();
      return true;
    case ID_USER_ADD:
      OnAdd();
      return true;
    default:
      return false;
  }
}

void CUserListDlg::DataExchange(int) {
  // This must run before FillUserList and SelectedName, which use the handles it stores.
  m_deleteButton = WindowFromId(m_hWnd, ID_USER_DELETE);
  m_passwordButton = WindowFromId(m_hWnd, ID_USER_PASSWORD);
  m_addButton = WindowFromId(m_hWnd, ID_USER_ADD);
  m_list = WindowFromId(m_hWnd, ID_USER_LIST);
}

void CUserListDlg::OnCancel() { DismissDialog(m_hWnd, DID_CANCEL); }

void CUserListDlg::OnOK() { DismissDialog(m_hWnd, DID_OK); }

MResult CUserListDlg::OnInitDialog() {
  DataExchange(0);
  FillUserList();
  return 0;
}

void CUserListDlg::FillUserList() {
  // The list is rebuilt from scratch, so its contents and order follow m_users rather than
  // anything left in the list box.
  ListDeleteAll(m_list);
  const UserListView view = m_users.List();
  // Any message List returns is shown first, owned by this dialog; the names it returns are still
  // inserted afterwards.
  if (view.message) ShowUserMessage(m_hWnd, *view.message);
  for (const std::string& name : view.names) ListInsertItem(m_list, LIT_END, name);
  EnableWindow(m_deleteButton, view.deleteAndPasswordEnabled);
  EnableWindow(m_passwordButton, view.deleteAndPasswordEnabled);
  if (view.selected >= 0) ListSelectItem(m_list, view.selected);
}

std::string CUserListDlg::SelectedName() const {
  const int selected = ListSelection(m_list);
  // An empty name means nothing is selected; each caller treats it as nothing to do.
  return selected == LIT_NONE ? std::string() : ListItemText(m_list, selected);
}

void CUserListDlg::OnAdd() {
  {
    CPasswordDlg dialog(std::string(), m_hWnd, m_users);
    dialog.DoModal();
  }
  // Add always refills the list, whereas Password refills it only when the dialog reports the user
  // gone.
  FillUserList();
}

void CUserListDlg::OnPassword() {
  const std::string name = SelectedName();
  if (name.empty()) return;
  CPasswordDlg dialog(name, m_hWnd, m_users);
  dialog.DoModal();
  if (dialog.UserGone()) FillUserList();
}

void CUserListDlg::OnDelete() {
  const std::string name = SelectedName();
  if (name.empty()) return;
  DeleteUser(name);
  FillUserList();
}

int CUserListDlg::DeleteUser(const std::string& name) {
  // An empty name or a No answer returns 1 just like success. Only a change that was attempted and
  // failed gives 0.
  if (name.empty()) return 1;
  if (ShowUserMessage(m_hWnd, UserManager::DeleteQuestion(name)) != MBID_YES) return 1;
  const UserChange change = m_users.Delete(name);
  if (change.message) ShowUserMessage(m_hWnd, *change.message);
  return change.done ? 1 : 0;
}

void SetupUsers::ShowUsers(QWidget* owner) {
  // Each call builds a fresh dialog with the default user file, so the list is read again every
  // time.
  CUserListDlg dialog(owner);
  dialog.DoModal();
}
