// The user manager (dialog 132, "Server Setup User Manager"): the users of "AuthFile.dat" in
// file order, with Add and Password (through the user dialog, PasswordDlg.h) and Delete (after
// a question). What it shows and changes comes from gw::setup::UserManager; this class maps
// the list box and the four buttons to those calls.
//
// GUI thread only.
#pragma once

#include "platform/gui/Message.h"
#include "setup/UserFile.h"
#include "setup/UserManager.h"
#include "setup/window/SetupModalDlg.h"
#include "setup/window/SetupPlugins.h"

#include <string>

class QWidget;

class CUserListDlg : public CSetupModalDlg {
 public:
  // `users` defaults to the list in the working directory (the server folder).
  explicit CUserListDlg(QWidget* owner,
                        gw::setup::UserManager users = gw::setup::UserManager(gw::setup::kUserFileName));
  ~CUserListDlg() override;

  // Runs dialog 132 modally, owned by `owner`; 1 OK, 2 Close or Escape.
  int DoModal();

  // Looks up the four controls (the flag is not used).
  virtual void DataExchange(int flag);
  void OnCancel() override;
  void OnOK() override;
  gw::MResult OnInitDialog() override;

  void FillUserList();
  void OnAdd();
  void OnDelete();
  void OnPassword();
  // Asks, then takes `name` out of the list; 0 when the change failed (after its message).
  int DeleteUser(const std::string& name);

 protected:
  void PrepareWindow(QWidget* window) override;
  bool OnDialogCommand(std::uint16_t id) override;

 private:
  std::string SelectedName() const;

  QWidget* m_deleteButton = nullptr;
  QWidget* m_passwordButton = nullptr;
  QWidget* m_addButton = nullptr;
  QWidget* m_list = nullptr;
  gw::setup::UserManager m_users;
};

// The user manager behind the main dialog's "~User Manager..." (SetupPlugins::users): the
// user list of the working directory.
class SetupUsers : public SetupUserManager {
 public:
  void ShowUsers(QWidget* owner) override;
};
