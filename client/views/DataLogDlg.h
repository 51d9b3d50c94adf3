// The Data Log viewer (dialog 124): the samples the server logged for a date range, one row
// each, oldest first, with a column per listed variable (DataLogModel.h decides the titles,
// the value names and the order). It opens on today, fetches the server's data-log files
// through a CDataLogParser in slot 30 while its list reads "Loading...", and lists the rows
// when the retrieval ends. The user changes the range and applies it, prints the list, or
// closes the viewer; closing it while a retrieval runs stops the retrieval first.
//
// The menu runs it modally; while open it stands in slot 19. GUI thread only.
#pragma once

#include "client/app/DataLogParser.h"
#include "client/app/OpenDialogTable.h"
#include "client/framework/Container.h"
#include "client/framework/Dialog.h"
#include "client/framework/PrintJob.h"
#include "client/views/LogViewerRange.h"

#include <memory>
#include <vector>

class CDataLogDlg : public CDialog, public gw::OpenDialog {
 public:
  explicit CDataLogDlg(QWidget* owner = nullptr);
  ~CDataLogDlg() override;

  void CloseOpenDialog(int result) override { EndDialog(result); }

  // What the viewer shows and hands its parser (for tests).
  CContainer& List() { return m_container; }
  const std::vector<DataLogValueNames>& ValueNames() const { return m_valueNames; }
  const CTransferJob* RunningJob() const { return m_job.get(); }

 protected:
  gw::MResult OnInitDialog(QWidget* focusWindow, void* creationData) override;
  gw::MResult OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) override;
  gw::MResult OnControl(std::uint16_t controlId, std::uint16_t code, gw::MParam mp2) override;
  gw::MResult OnTransferDone(CTransferJob* job) override;

 private:
  // 1: controls to members; 0: members to controls.
  void DataExchange(int toMembers);
  bool SetupColumns();
  void FitColumns();
  void StartRetrieval();
  // On: one row reading "Loading..." in its Date cell; off: that cell emptied.
  void ShowLoading(bool on);
  void OnApply();
  void OnPrint();
  // Ends a running retrieval and frees it; no message reaches the viewer afterwards.
  void DropJob();

  CContainer m_container;
  std::int32_t m_dateFormat = 0;
  std::vector<DataLogValueNames> m_valueNames;  // entry k - 1 for display position k
  gw::LogViewerRange m_range;
  std::unique_ptr<CDataLogParser> m_job;        // the running retrieval, in slot 30
  std::unique_ptr<CPrintJob> m_print;           // goes before the container it prints
  gw::SlotMembership m_slot;
};
