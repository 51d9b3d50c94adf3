// The Event Log viewer (dialog 165): the events the server logged for a date range, newest
// first, each with its category's lamp, date, time, text and category; four check boxes choose
// the categories (EventLogModel.h decides the switches, widths and order). It opens on today
// with every category, fetches the server's event-log files through a CEventLogParser in slot
// 30 while its list reads "Loading...", and lists the rows when the retrieval ends. The user
// changes the range or the categories and applies them, prints the list, or closes the viewer;
// closing it while a retrieval runs stops the retrieval first.
//
// The menu runs it modally; while open it stands in slot 21. GUI thread only.
#pragma once

#include "client/app/EventLogParser.h"
#include "client/app/OpenDialogTable.h"
#include "client/framework/Container.h"
#include "client/framework/Dialog.h"
#include "client/framework/PrintJob.h"
#include "client/views/EventLogModel.h"
#include "client/views/LogViewerRange.h"

#include <memory>

class CEventLogDlg : public CDialog, public gw::OpenDialog {
 public:
  explicit CEventLogDlg(QWidget* owner = nullptr);
  ~CEventLogDlg() override;

  void CloseOpenDialog(int result) override { EndDialog(result); }

  // What the viewer shows (for tests).
  CContainer& List() { return m_container; }
  const gw::EventCategorySwitches& Switches() const { return m_switches; }
  const CTransferJob* RunningJob() const { return m_job.get(); }

 protected:
  gw::MResult OnInitDialog(QWidget* focusWindow, void* creationData) override;
  gw::MResult OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) override;
  gw::MResult OnControl(std::uint16_t controlId, std::uint16_t code, gw::MParam mp2) override;
  gw::MResult OnTransferDone(CTransferJob* job) override;

 private:
  // 1: controls to members (the dates and the switches); 0: members to controls.
  void DataExchange(int toMembers);
  bool SetupColumns();
  void StartRetrieval();
  // On: one row with the default lamp and "Loading..." in its Events cell; off: a blank there.
  void ShowLoading(bool on);
  void OnApply();
  void OnPrint();
  // Ends a running retrieval and frees it; no message reaches the viewer afterwards.
  void DropJob();

  CContainer m_container;
  gw::EventCategorySwitches m_switches;
  gw::LogViewerRange m_range;
  std::int32_t m_dateFormat = 0;
  bool m_newestFirst = true;
  std::unique_ptr<CEventLogParser> m_job;  // the running retrieval, in slot 30
  std::unique_ptr<CPrintJob> m_print;      // goes before the container it prints
  gw::SlotMembership m_slot;
};
