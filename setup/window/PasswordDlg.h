// The user dialog (133, "Update User Information"): a name, a password and its confirmation,
// typed hidden. Built with an empty name it adds a user; with a listed name it changes that
// user's password, and the name field cannot be edited (the focus passes it by). OK checks and
// changes the user list through gw::setup::UserManager and ends the dialog with 1 when the
// list was changed; a refused change shows its message and keeps the dialog open with the
// typed texts, except when the user is no longer in the list (UserGone; ended with 2).
//
// The typed texts live only as long as the dialog runs: they are overwritten when it ends and
// when the object dies.
// `users` must outlive the object. GUI thread only.
#pragma once

#include "platform/gui/Message.h"
#include "setup/UserManager.h"
#include "setup/window/SetupModalDlg.h"

#include <string>

class QWidget;

class CPasswordDlg : public CSetupModalDlg {
 public:
  CPasswordDlg(const std::string& userName, QWidget* owner, const gw::setup::UserManager& users);
  ~CPasswordDlg() override;

  // Runs dialog 133 modally, owned by `owner`; 1 the list was changed, 2 or 50 cancelled.
  int DoModal();

  // 1: the three fields into the members; 0: the members into the fields.
  virtual void DataExchange(int flag);
  void OnOK() override;
  void OnCancel() override;
  gw::MResult OnInitDialog() override;

  bool ChangePassword();
  bool AddUser();
  // Whether the password's user was found gone: the owner's list is out of date.
  bool UserGone() const { return m_userGone; }
 protected:
  void PrepareWindow(QWidget* window) override;
  bool OnControlNotice(std::uint16_t id, std::uint16_t code) override;
  void OnModalEnd() override;

 private:
  bool CheckConfirmation();
  bool Apply(const gw::setup::UserChange& change);
  void ForgetTexts();

  QWidget* m_confirmField = nullptr;
  QWidget* m_userField = nullptr;
  QWidget* m_passwordField = nullptr;
  std::string m_password;
  std::string m_userName;
  std::string m_confirmation;
  std::string m_givenName;
  int m_mode = 0;  // 0 add a user, 1 change the given user's password
  const gw::setup::UserManager& m_users;
  bool m_userGone = false;
};
