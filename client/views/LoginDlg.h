// The two Log In dialogs. CLoginDlg (dialog 168) is the menu's Log In...; CLoginPromptDlg
// (dialog 170) carries a message line and is opened by the setting dialogs when the user is not
// logged in, and by the client after a refused login. Both ask for a name (up to 11 characters)
// and a password (up to 64), check them (LoginFields.h) and start the login; its answer comes
// later as a reply. While open they stand in slots 27 and 18 of the open-dialog table. The
// prompt grows to show its whole message, in whatever language it comes.
//
// Modal: the opener makes one on the stack, runs Process and lets it go. The password is kept
// only until OK hands it to the login. GUI thread only.
#pragma once

#include "client/app/OpenDialogTable.h"
#include "client/framework/Dialog.h"

#include <string>

class CLoginDlg : public CDialog, public gw::OpenDialog {
 public:
  explicit CLoginDlg(QWidget* owner);
  ~CLoginDlg() override;

  gw::MResult OnInitDialog(QWidget* focusWindow, void* creationData) override;
  gw::MResult OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) override;
  // 1: the fields to the members; 0: the members to the fields.
  virtual void DataExchange(int toMembers);
  virtual void OnOK();

  void CloseOpenDialog(int result) override { EndDialog(result); }

 protected:
  QWidget* m_hwndPassword = nullptr;
  QWidget* m_hwndName = nullptr;
  std::string m_strName;
  std::string m_strPassword;

 private:
  gw::SlotMembership m_slot;
};

// Makes the prompt `dialog` (template 170) tall enough for the text of its message line at the
// line's width: the line grows upward and the dialog with it (up to the screen's height); a
// message that fits changes nothing. The prompt calls it once its message is set.
void FitLoginPromptMessage(QWidget* dialog);

class CLoginPromptDlg : public CDialog, public gw::OpenDialog {
 public:
  // `owner` may be null (the dialog then belongs to the desktop).
  CLoginPromptDlg(const std::string& message, QWidget* owner);
  ~CLoginPromptDlg() override;

  gw::MResult OnInitDialog(QWidget* focusWindow, void* creationData) override;
  gw::MResult OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) override;
  virtual void DataExchange(int toMembers);
  virtual void OnOK();

  void CloseOpenDialog(int result) override { EndDialog(result); }

 protected:
  std::string m_strName;
  std::string m_strPassword;
  std::string m_strMessage;

 private:
  gw::SlotMembership m_slot;
};
