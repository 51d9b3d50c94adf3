// Configure Recipient (dialog 167): the server's paging recipients. List 500 holds the names
// (copied from the event manager's list), the fields show the selected one: name 508, pager
// number 240, pager type (radios 511 Numeric, 514 Alphanumeric) and the paging service's number
// 515. Request 551 asks for a recipient and reply 552 shows it; Add (249) and Apply (448) send
// 553 or 554, Delete (197) sends 555. OK and Cancel hand the chosen recipient back to the event
// manager. What it decides lives in RecipientModel; this dialog maps controls onto it.
//
// Modal, run by the event manager over its own window; it stands in slot 7 while it lives and
// reaches the event manager only through slot 11, so either may go first. Without a login it
// shows the login prompt, and nothing can be changed until the login reply. GUI thread only.
#pragma once

#include "client/app/OpenDialogTable.h"
#include "client/config/RecipientModel.h"
#include "client/framework/Dialog.h"

#include <string>
#include <string_view>

class CRecipientDlg : public CDialog, public gw::OpenDialog {
 public:
  // `recipient`: the event manager's recipient, selected when listed; `owner` its window.
  CRecipientDlg(const std::string& recipient, QWidget* owner);
  ~CRecipientDlg() override;

  gw::MResult OnInitDialog(QWidget* focusWindow, void* creationData) override;
  gw::MResult OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) override;
  gw::MResult OnControl(std::uint16_t controlId, std::uint16_t code, gw::MParam mp2) override;
  // Nothing to exchange: the fields are read where they are needed.
  virtual void DataExchange(int toMembers) { static_cast<void>(toMembers); }
  virtual void OnOK();
  virtual void OnCancel();

  // Reply 552's body.
  void OnRecipientList(std::string_view body);
  void EnableControls(int enable) override;
  bool OnReply(int code, std::string_view body) override;
  void CloseOpenDialog(int result) override { EndDialog(result); }
  // Whatever its fields hold may be the user's, not yet sent or stored: it is never closed
  // unasked.
  bool HoldsTyping() override { return true; }

  const gw::RecipientModel& Model() const { return m_model; }

 private:
  enum EditMode { kEditing = 0, kBrowsing = 1 };
  bool LoggedIn() const;
  gw::RecipientRecord Fields() const;
  void ShowFields(const gw::RecipientRecord& record);
  void FillList(const std::string& select);
  std::string SelectedName() const;
  void OnRecipientSelected();
  void AskApplyChanges();
  bool ApplyRecipient();
  void OnApply();
  void AddRecipient();
  void DeleteRecipient();
  void SetEditMode(EditMode mode);
  void UpdateApplyButton();
  void SetChosenRecipient(const std::string& name);

  gw::RecipientModel m_model;
  bool m_filling = false;
  bool m_modified = false;
  bool m_adding = false;
  bool m_applied = false;
  bool m_loggedIn = false;
  std::string m_initialName;
  std::string m_nameOnEntry;
  gw::SlotMembership m_slot;
};
