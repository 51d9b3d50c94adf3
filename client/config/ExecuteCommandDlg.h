// Execute Command (dialog 143): runs one UPS command of the driver, starts an operating-system
// shutdown or cancels a running shutdown countdown, through request 600. The command list 432
// holds the entries of ExecuteCommandModel; the shutdown type list 699 shows for "Initiate
// Operating System Shutdown"; the grid 188 holds the chosen command's parameters, whose Value
// column the user edits. "Execute" (436) checks the values, asks for confirmation and sends.
// Stands in slot 9 while open.
//
// Modal: the menu makes one on its stack and runs Process. Without a login it shows the login
// prompt; the grid and "Execute" stay disabled until the login reply. GUI thread only.
#pragma once

#include "client/app/OpenDialogTable.h"
#include "client/config/CommandParamGrid.h"
#include "client/framework/Dialog.h"

#include <vector>

class CExecuteCommandDlg : public CDialog, public gw::OpenDialog {
 public:
  explicit CExecuteCommandDlg(QWidget* owner);
  ~CExecuteCommandDlg() override;

  gw::MResult OnInitDialog(QWidget* focusWindow, void* creationData) override;
  gw::MResult OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) override;
  gw::MResult OnControl(std::uint16_t controlId, std::uint16_t code, gw::MParam mp2) override;
  virtual void DataExchange(int toMembers) { static_cast<void>(toMembers); }

  void EnableControls(int enable) override;
  void CloseOpenDialog(int result) override { EndDialog(result); }
  // Whatever its fields hold may be the user's, not yet sent or stored: it is never closed
  // unasked.
  bool HoldsTyping() override { return true; }

  // The entries of the command list; -1 when it has none.
  int FillCommandList();
  // Shows command `number`'s parameters; false (the grid empty and disabled) when it has none.
  bool ShowParameters(int number);
  const CCommandParamGrid& Grid() const { return m_grid; }

 private:
  void OnCommandSelected();
  void ConfirmAndExecute();
  void SendCommand();
  bool LoggedIn() const;

  CCommandParamGrid m_grid;
  std::vector<gw::CommandEntry> m_entries;  // the command list's entries, in list order
  bool m_bSelected = false;                 // a command has been selected
  gw::SlotMembership m_slot;
};
