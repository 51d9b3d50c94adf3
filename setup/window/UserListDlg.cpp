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

CUserListDlg::CUserListDlg(QWidget* owner, UserManager users) : m_owner(owner), m_users(std::move(users)) {}

CUserListDlg::~CUserListDlg() {
  if (!IsWindow(m_hWnd)) return;
  SetWindowPtr(m_hWnd, 0, nullptr);
  DestroyWindow(m_hWnd);
}

int CUserListDlg::DoModal() {
  if (!LoadDialog(nullptr, m_owner, &CUserListDlg::DlgProc, IDD_USER_LIST, this)) return DID_ERROR;
  const int result = ProcessDialog(m_hWnd);
  SetWindowPtr(m_hWnd, 0, nullptr);
  DestroyWindow(m_hWnd);
  m_hWnd = nullptr;
  return result;
}

MResult CUserListDlg::DlgProc(QWidget* window, Msg msg, MParam mp1, MParam mp2) {
  auto* self = static_cast<CUserListDlg*>(QueryWindowPtr(window, 0));
  if (msg == WM_INITDLG) {
    self = PtrFromMp<CUserListDlg>(mp2);
    if (!self) return DefDialogProc(window, msg, mp1, mp2);
    SetWindowPtr(window, 0, self);
    self->m_hWnd = window;
    CenterDialog(window);
    SetTheSysMenu(window);
    SetButtonIconText(window, DID_OK, ICON_OK, "~OK");
    SetButtonIconText(window, ID_USER_PASSWORD, ICON_PASSWORD, "~Password");
    SetButtonIconText(window, ID_USER_ADD, ICON_ADD, "~Add");
    SetButtonIconText(window, ID_USER_DELETE, ICON_DELETE, "~Delete");
    return self->OnInitDialog();
  }
  if (!self) return DefDialogProc(window, msg, mp1, mp2);
  switch (msg) {
    case WM_HELP:
      DisplayHelp(window);
      return 0;
    case WM_COMMAND:
      switch (Short1FromMp(mp1)) {
        case DID_OK:
          self->OnOK();
          return 0;
        case DID_CANCEL:
          self->OnCancel();
          return 0;
        case ID_USER_DELETE:
          self->OnDelete();
          return 0;
        case ID_USER_PASSWORD:
          self->OnPassword();
          return 0;
        case ID_USER_ADD:
          self->OnAdd();
          return 0;
        default:
          break;
      }
      break;
    default:
      break;
  }
  return DefDialogProc(window, msg, mp1, mp2);
}

void CUserListDlg::DataExchange(int) {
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
  ListDeleteAll(m_list);
  const UserListView view = m_users.List();
  if (view.message) ShowUserMessage(m_hWnd, *view.message);
  for (const std::string& name : view.names) ListInsertItem(m_list, LIT_END, name);
  EnableWindow(m_deleteButton, view.deleteAndPasswordEnabled);
  EnableWindow(m_passwordButton, view.deleteAndPasswordEnabled);
  if (view.selected >= 0) ListSelectItem(m_list, view.selected);
}

std::string CUserListDlg::SelectedName() const {
  const int selected = ListSelection(m_list);
  return selected == LIT_NONE ? std::string() : ListItemText(m_list, selected);
}

void CUserListDlg::OnAdd() {
  {
    CPasswordDlg dialog(std::string(), m_hWnd, m_users);
    dialog.DoModal();
  }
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
  if (name.empty()) return 1;
  if (ShowUserMessage(m_hWnd, UserManager::DeleteQuestion(name)) != MBID_YES) return 1;
  const UserChange change = m_users.Delete(name);
  if (change.message) ShowUserMessage(m_hWnd, *change.message);
  return change.done ? 1 : 0;
}

void SetupUsers::ShowUsers(QWidget* owner) {
  CUserListDlg dialog(owner);
  dialog.DoModal();
}
