// Setup System Logging (dialog 159): the server's logging settings: data logging on (420), the
// data and event logs' archive periods (radios 429/431/433 and 439/441/442), the data-logging
// interval on the delay scale (spin button 446, its text 447) and the network alert system
// (list 444, "System List" 402 edits the client's system list). It asks with request 150, takes
// reply 151 while it stands in slot 13, and OK sends request 152. What it decides lives in
// LogSetupModel; this dialog maps controls onto it.
//
// Modal: the menu makes one on its stack and runs Process. Without a login it shows the login
// prompt and its controls stay disabled until the login reply. GUI thread only.
#pragma once

#include "client/app/ClientTexts.h"
#include "client/app/OpenDialogTable.h"
#include "client/config/LogSetupModel.h"
#include "client/framework/Dialog.h"

#include <string>
#include <string_view>

class CLogSetupDlg : public CDialog, public gw::OpenDialog {
 public:
  explicit CLogSetupDlg(QWidget* owner);
  ~CLogSetupDlg() override;

  gw::MResult OnInitDialog(QWidget* focusWindow, void* creationData) override;
  gw::MResult OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) override;
  gw::MResult OnControl(std::uint16_t controlId, std::uint16_t code, gw::MParam mp2) override;
  // 0: the model to the controls (1, the controls' reading, is OnOK's).
  virtual void DataExchange(int toMembers);
  virtual void OnOK();
  virtual void OnCancel();

  // The body of reply 151.
  void OnLoggingReply(std::string_view body);
  void EnableControls(int enable) override;
  bool OnReply(int code, std::string_view body) override;
  void CloseOpenDialog(int result) override { EndDialog(result); }
  // Whatever its fields hold may be the user's, not yet sent or stored: it is never closed
  // unasked.
  bool HoldsTyping() override { return true; }

  const gw::LogSetupModel& Model() const { return m_model; }

 private:
  void FillAlertSystems();
  void ShowInterval(std::int32_t position);

  gw::LogSetupModel m_model;
  gw::DurationWords m_words;
  std::string m_strNone;
  bool m_bEnabled = false;
  gw::SlotMembership m_slot;
};
