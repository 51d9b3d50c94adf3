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
#include "client/views/LogViewerDlg.h"

#include <memory>
#include <vector>

class CDataLogDlg : public CLogViewerDlg<CDataLogParser> {
 public:
  explicit CDataLogDlg(QWidget* owner = nullptr);
  ~CDataLogDlg() override;

  // The value names it hands its parser (for tests).
  const std::vector<DataLogValueNames>& ValueNames() const { return m_valueNames; }

 protected:
  gw::MResult OnInitDialog(QWidget* focusWindow, void* creationData) override;
  gw::MResult OnControl(std::uint16_t controlId, std::uint16_t code, gw::MParam mp2) override;
  gw::MResult OnTransferDone(CTransferJob* job) override;
  void DataExchange(int toMembers) override;
  // On: one row reading "Loading..." in its Date cell; off: that cell emptied.
  void ShowLoading(bool on) override;
  std::unique_ptr<CDataLogParser> MakeJob(CApplication& app) override;

 private:
  bool SetupColumns();
  void FitColumns();

  std::vector<DataLogValueNames> m_valueNames;  // entry k - 1 for display position k
  gw::SlotMembership m_slot;
};
