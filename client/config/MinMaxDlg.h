// Set Variable Minimum/Maximum (dialog 155): the scale of one meter of the summary page, the
// meter's own minimum (field 510) and maximum (513), or the server's range again ("Default",
// 522). The choice is the client's own: it goes into the meter's settings and client.ini, and
// request 202 asks the server for the variable's details so that the page redraws the meter.
// What it decides lives in MinMaxModel.h. Stands in slot 23 while open; needs no login.
//
// Modal: the summary page makes one on its stack and runs Process. GUI thread only.
#pragma once

#include "client/app/OpenDialogTable.h"
#include "client/config/MinMaxModel.h"
#include "client/framework/Dialog.h"

class CMinMaxDlg : public CDialog, public gw::OpenDialog {
 public:
  // `meter` 0..3.
  CMinMaxDlg(int meter, QWidget* owner);
  ~CMinMaxDlg() override;

  gw::MResult OnInitDialog(QWidget* focusWindow, void* creationData) override;
  gw::MResult OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) override;
  // 0: the members to the fields (1, the fields to the members, is OnOK's check).
  virtual void DataExchange(int toMembers);
  virtual void OnOK();

  void CloseOpenDialog(int result) override { EndDialog(result); }
  // Whatever its fields hold may be the user's, not yet sent or stored: it is never closed
  // unasked.
  bool HoldsTyping() override { return true; }

 private:
  // Stores `range` as the meter's own (null: back to the server's range), writes the meter's
  // settings and asks for the variable's details.
  void Store(const gw::MeterLimits* range);

  int m_nMeter = 0;
  gw::MeterLimits m_range;
  gw::SlotMembership m_slot;
};
