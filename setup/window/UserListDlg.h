// The user manager (dialog 132, "Server Setup User Manager"): the users of "AuthFile.dat" in
// file order, with Add and Password (through the user dialog, PasswordDlg.h) and Delete (after
// a question). What it shows and changes comes from gw::setup::UserManager; this class maps
// the list box and the four buttons to those calls.
//
// The object lives in the dialog's window word 0 from WM_INITDLG on. GUI thread only.
#pragma once

#include "platform/gui/Message.h"
#include "setup/UserFile.h"
#include "setup/UserManager.h"
#include "setup/window/SetupPlugins.h"

#include <string>

class QWidget;

class CUserListDlg {
 public:
  // `users` defaults to the list in the working directory (the server folder).
  explicit CUserListDlg(QWidget* owner,
                        gw::setup::UserManager users = gw::setup::UserManager(gw::setup::kUserFileName));
  virtual ~CUserListDlg();
  CUserListDlg(const CUserListDlg&) = delete;
  CUserListDlg& operator=(const CUserListDlg&) = delete;

  // Runs dialog 132 modally, owned by `owner`; 1 OK, 2 Close or Escape.
  int DoModal();
  static gw::MResult DlgProc(QWidget* window, gw::Msg msg, gw::MParam mp1, gw::MParam mp2);

  // Looks up the four controls (the flag is not used).
  virtual void DataExchange(int flag);
  virtual void OnCancel();
  virtual void OnOK();
  virtual gw::MResult OnInitDialog();

  void FillUserList();
  void OnAdd();
  void OnDelete();
  void OnPassword();
  // Asks, then takes `name` out of the list; 0 when the change failed (after its message).
  int DeleteUser(const std::string& name);

  QWidget* Window() const { return m_hWnd; }

 private:
  std::string SelectedName() const;

  QWidget* m_deleteButton = nullptr;
  QWidget* m_passwordButton = nullptr;
  QWidget* m_addButton = nullptr;
  QWidget* m_list = nullptr;
  QWidget* m_hWnd = nullptr;
  QWidget* m_owner = nullptr;
  gw::setup::UserManager m_users;
};

// The user manager behind the main dialog's "~User Manager..." (SetupPlugins::users): the
// user list of the working directory.
class SetupUsers : public SetupUserManager {
 public:
  void ShowUsers(QWidget* owner) override;
};
