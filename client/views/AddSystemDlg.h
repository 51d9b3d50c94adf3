// Add System (dialog 147): a System and a Description for the open Configure System List. OK
// checks them (AddSystemCheck.h), shows what is wrong with the focus back on System, or adds
// the entry to the list, which its dialog saves. The Port field stays hidden and unused. Stands
// in slot 16 while open. Modal, made on the stack by the list dialog. GUI thread only.
#pragma once

#include "client/app/OpenDialogTable.h"
#include "client/framework/Dialog.h"

#include <string>

class CSystemListDlg;

class CAddSystemDlg : public CDialog, public gw::OpenDialog {
 public:
  CAddSystemDlg(CSystemListDlg* listDlg, QWidget* owner);
  ~CAddSystemDlg() override;

  gw::MResult OnInitDialog(QWidget* focusWindow, void* creationData) override;
  gw::MResult OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) override;
  virtual void DataExchange(int toMembers);
  virtual void OnOK();

  void CloseOpenDialog(int result) override { EndDialog(result); }

 private:
  CSystemListDlg* m_pListDlg;
  std::string m_strSystem;
  std::string m_strDescription;
  std::string m_strPort;
  gw::SlotMembership m_slot;
};
