// Event Manager (dialog 163): what the server does when one event is set: broadcast (238 with
// the delays 290/295), paging (258, delay 344, recipient list 488), a command file (245, delay
// 618, files 327 and 334), the operating-system shutdown (252, 308), the UPS shutdown (265, 314),
// the message to the remote shutdown clients (703, 706) and the SNMP trap (707, shown only). One
// event at a time, chosen in list 195: request 516 asks for its actions, reply 515 shows them,
// reply 510 its new mask, Apply and OK store them with request 517. Request 551 asks for the
// paging recipients, reply 550 refills list 488; "Recipients..." (498) runs the recipient
// dialog, "Pager Codes..." (486) the pager codes report. What it decides lives in
// EventManagerModel; this dialog maps controls onto it.
//
// Modal: its opener makes it on the stack and runs Process; it stands in slot 11 while it
// lives, so a reply that comes after it has gone reaches nothing. Without a login it shows the
// login prompt, and only viewing is possible until the login reply enables the controls. GUI
// thread only.
#pragma once

#include "client/app/ClientTexts.h"
#include "client/app/OpenDialogTable.h"
#include "client/config/EventManagerModel.h"
#include "client/framework/Dialog.h"

#include <string>
#include <string_view>
#include <vector>

class CEventManagerDlg : public CDialog, public gw::OpenDialog {
 public:
  // `eventIndex` is the event shown first (-1: the first event).
  CEventManagerDlg(int eventIndex, QWidget* owner);
  ~CEventManagerDlg() override;

  gw::MResult OnInitDialog(QWidget* focusWindow, void* creationData) override;
  gw::MResult OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) override;
  gw::MResult OnControl(std::uint16_t controlId, std::uint16_t code, gw::MParam mp2) override;
  // 1: the recipient list's text into the recipient text; 0: the other way.
  virtual void DataExchange(int toMembers);

  // Reply 515 (its body), reply 510 (the event whose mask EventTable now holds), reply 550.
  void OnEventActions(std::string_view body);
  void OnActionMask(std::int32_t event);
  void OnRecipientList(std::string_view body);
  void EnableControls(int enable) override;
  // 1 to go on saving, 0 when the user declined a timing warning.
  int CheckShutdownTiming();
  // 1 when request 517 went out; 0 when nothing was sent (no event shown, a refused file name).
  int SaveEvent();

  // Slot 11's part: replies 510, 515 and 550 reach the dialog; closing ends it.
  bool OnReply(int code, std::string_view body) override;
  void CloseOpenDialog(int result) override { EndDialog(result); }
  // Changes not yet applied, also while no login lets them be applied.
  bool HoldsTyping() override { return m_pending; }

  // For the recipient dialog: the names of the recipient list as it stood when it was opened,
  // and the recipient it picked.
  std::vector<std::string> RecipientNames() const;
  void SetChosenRecipient(const std::string& name) { m_recipients.SetChosen(name); }
  const std::string& ChosenRecipient() const { return m_recipients.Chosen(); }

  const gw::EventManagerModel& Model() const { return m_model; }

 private:
  bool LoggedIn() const;
  bool ApplyPending() const;
  void SetPending(bool pending);
  void LoadEventList();
  void SelectEvent(int event);
  void OnEventSelected();
  void AskRecipients();
  void ShowChecks();
  void ShowDelay(int delay);
  void ShowRecipient(const std::string& name);
  void FillRecipientList(const std::string& select);
  void ApplyEnables();
  // Save with its checks; true when request 517 went out.
  enum class SaveResult { Sent, Declined, Refused };
  SaveResult Save();
  void OnRecipientsButton();
  void OnPagerCodesButton();

  gw::EventManagerModel m_model;
  gw::RecipientListModel m_recipients;
  gw::DurationWords m_words;
  int m_initialEvent = -1;
  int m_recipientCount = 0;
  std::string m_recipientText;
  bool m_starting = false;
  bool m_filling = false;
  bool m_pending = false;
  bool m_loggedIn = false;
  gw::SlotMembership m_slot;
};
