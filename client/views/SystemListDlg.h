// Configure System List (dialog 110): the systems of client.ini's [System List] in a container
// (System, a hidden Port column, and Description, which the user edits in place), with Add (the
// Add System dialog), Delete, OK and Cancel. OK saves a changed list in one rewrite of the file
// and hands back the selected row's System; Cancel leaves the file alone. The decisions live in
// SystemListModel; this dialog shows them. Stands in slot 26 while open.
//
// Modal; made on the stack by its opener (the menu, Select System, the logging setup). GUI
// thread only.
#pragma once

#include "client/app/OpenDialogTable.h"
#include "client/framework/Container.h"
#include "client/framework/Dialog.h"
#include "client/views/SystemListModel.h"

#include <string>

// The container of the list's rows; its rows mirror the model's.
class CSystemListContainer : public CContainer {
 public:
  explicit CSystemListContainer(gw::SystemListModel& model) : m_model(model) {}

  void SetupColumns() override;
  // An edited Description replaces the old one in the model (marking the list changed when it
  // differs); the System column cannot be edited.
  gw::MResult OnEditNotify(std::uint16_t code, gw::NotifyEdit* edit) override;
  // Shows the model's rows.
  void Fill();
  bool Modified() const { return m_model.Modified(); }

 private:
  gw::SystemListModel& m_model;
};

class CSystemListDlg : public CDialog, public gw::OpenDialog {
 public:
  // `selection` (may be null): its text picks the row selected first; OK stores the System of
  // the selected row in it.
  CSystemListDlg(std::string* selection, QWidget* owner);
  ~CSystemListDlg() override;

  gw::MResult OnInitDialog(QWidget* focusWindow, void* creationData) override;
  gw::MResult OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) override;
  gw::MResult OnControl(std::uint16_t controlId, std::uint16_t code, gw::MParam mp2) override;
  virtual void OnOK();

  void CloseOpenDialog(int result) override { EndDialog(result); }

  // Add System's side: the open list's rows, and a checked entry to append.
  const gw::SystemListModel& Model() const { return m_model; }
  void AddSystem(gw::SystemListEntry entry);

 private:
  void OnDelete();
  void SelectRow(int row);  // 0-based; -1 disables Delete

  std::string* m_pstrSelection = nullptr;
  QWidget* m_hwndOwner = nullptr;
  gw::SystemListModel m_model;
  CSystemListContainer m_list{m_model};
  std::string m_iniFile;
  gw::SlotMembership m_slot;
};
