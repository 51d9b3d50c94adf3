// CNetworkAlertLogParser: the retrieval job of the Network Alert Log viewer (log kind 2). Each
// fetched monthly file holds the event lines that several servers sent to this machine, tagged
// with their computer names:
//   1998,04,07,13:05:09,<system>,<category>,<value %.1f>,<lamp>,<text, which may hold ",">
// Analyze turns each line of the date range, and of the system the viewer's filter shows, into
// a row of seven cells (lamp, date, time, system, text, category text, hidden sort key), and
// adds every system it meets that the viewer's filter list lacks to NewSystems.
//
// Threads: as CTransferJob. SetView before Start; Rows and NewSystems on the GUI thread while
// the worker waits (WM_TRANSFERDATA, WM_TRANSFERDONE).
#pragma once

#include "client/app/LogTable.h"
#include "client/app/TransferJob.h"

#include <set>
#include <string>
#include <vector>

// What the parser reads of its viewer, copied when the viewer starts the retrieval.
struct NetworkAlertLogView {
  std::int32_t dateFormat = 0;  // the user's date layout, 0..5
  // The viewer's translated category names.
  std::string informationName = "Information";
  std::string criticalName = "Critical";
  std::string powerName = "Power";
  std::string thresholdName = "Threshold";
  std::string allSystems = "(All)";    // the filter entry that shows every system
  std::string filter = "(All)";        // the filter's current entry
  std::vector<std::string> systems;    // the entries the filter list holds already
};

class CNetworkAlertLogParser : public CTransferJob {
 public:
  CNetworkAlertLogParser(std::int32_t logKind, CDialog* viewer);
  // Stops a running worker before the rows go.
  ~CNetworkAlertLogParser() override { Stop(); }

  void SetView(NetworkAlertLogView view);
  // 1 when the file was read; 0 when it cannot be opened.
  std::int32_t Analyze(const std::string& localFile) override;

  // The rows gathered and not yet taken, in the order of the files and their lines.
  const gw::LogTable& Rows() const { return m_rows; }
  gw::LogTable TakeRows() { return m_rows.Take(); }
  // The systems met that the filter list lacked, each once, in the order met; the viewer
  // inserts them in ascending order.
  const std::vector<std::string>& NewSystems() const { return m_newSystems; }
  std::vector<std::string> TakeNewSystems();

  CDialog* m_pDlg;  // the viewer

 private:
  NetworkAlertLogView m_view;
  std::set<std::string> m_known;  // the filter list's entries and the systems added
  std::vector<std::string> m_newSystems;
  gw::LogTable m_rows;
};
