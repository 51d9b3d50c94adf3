// Define Threshold Values (dialog 710): the threshold zones of one UPS variable, chosen as one of
// four layouts (the pictures 711..714 and radios 715..718) with their bounds (fields 722..727),
// shown on the sample meter 207. It asks the server for the variable's record (220), takes
// replies and notices 221 while it stands in slot 15, and OK sends the new record (221). What
// it decides lives in ThresholdModel; this dialog maps controls onto it.
//
// Modal: the summary page makes one on its stack and runs Process. Needs a login to change
// anything: without one it shows the login prompt and its controls stay disabled until the
// login reply. GUI thread only.
#pragma once

#include "client/app/OpenDialogTable.h"
#include "client/config/ThresholdModel.h"
#include "client/framework/Dialog.h"
#include "client/framework/Gauge.h"

#include <string>
#include <string_view>

// Shows a layout's sample on the dialog's gauge: its range, scale marks, zone names and zones.
void ShowThresholdSample(CGauge& gauge, const gw::ThresholdSample& sample);

class CThresholdDlg : public CDialog, public gw::OpenDialog {
 public:
  // `kind` 0: the meter `slotIndex` (0..3) of the summary page; 1: its reading `slotIndex` (0..6).
  CThresholdDlg(int kind, int slotIndex, QWidget* owner);
  ~CThresholdDlg() override;

  static int TypeFromWire(int type) { return gw::ThresholdTypeFromWire(type); }
  static int TypeToWire(int type) { return gw::ThresholdTypeToWire(type); }

  gw::MResult OnInitDialog(QWidget* focusWindow, void* creationData) override;
  gw::MResult OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) override;
  gw::MResult OnControl(std::uint16_t controlId, std::uint16_t code, gw::MParam mp2) override;
  gw::MResult OnButton1Down(std::uint16_t hitTest, std::uint16_t keyFlags, std::int16_t x, std::int16_t y) override;
  // 1: the controls to the model; 0: the model to the controls.
  virtual void DataExchange(int toMembers);
  virtual void OnOK();

  // The body of a reply or notice 221: 1 when it was for this dialog's variable.
  int OnThresholdReply(std::string_view body);
  void EnableControls(int enable) override;
  bool OnReply(int code, std::string_view body) override { return code == 221 && OnThresholdReply(body) == 1; }
  void CloseOpenDialog(int result) override { EndDialog(result); }
  bool HoldsTyping() override;

  const gw::ThresholdModel& Model() const { return m_model; }
  const CGauge& Sample() const { return m_sample; }

 private:
  void ShowLayout();
  void SelectLayout(int layout);

  int m_nSlotIndex = 0;
  int m_nSlotKind = 0;
  gw::ThresholdModel m_model;
  std::string m_strVariableName;
  std::string m_strNormal, m_strWarning, m_strDanger;
  bool m_bEnabled = false;
  CGauge m_sample;
  gw::SlotMembership m_slot;
};
