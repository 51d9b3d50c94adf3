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
#include "client/views/EventLogModel.h"
#include "client/views/LogViewerDlg.h"

#include <memory>

class CEventLogDlg : public CLogViewerDlg<CEventLogParser> {
 public:
  explicit CEventLogDlg(QWidget* owner = nullptr);
  ~CEventLogDlg() override;

  // The categories it lists (for tests).
  const gw::EventCategorySwitches& Switches() const { return m_switches; }

 protected:
  gw::MResult OnInitDialog(QWidget* focusWindow, void* creationData) override;
  gw::MResult OnControl(std::uint16_t controlId, std::uint16_t code, gw::MParam mp2) override;
  gw::MResult OnTransferDone(CTransferJob* job) override;
  // 1: controls to members (the dates and the switches); 0: members to controls.
  void DataExchange(int toMembers) override;
  // On: one row with the default lamp and "Loading..." in its Events cell; off: a blank there.
  void ShowLoading(bool on) override;
  std::unique_ptr<CEventLogParser> MakeJob(CApplication& app) override;

 private:
  bool SetupColumns();

  gw::EventCategorySwitches m_switches;
  bool m_newestFirst = true;
  gw::SlotMembership m_slot;
};
