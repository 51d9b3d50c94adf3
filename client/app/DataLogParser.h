// CDataLogParser: the retrieval job of the Data Log viewer (log kind 0). A data-log line holds
// one sample: the date and time, then one value per listed variable in the order of their
// display positions:
//   1998,04,07,13:05:09,118.5,2,100
// Analyze turns each line of the date range into a row: the date key (YYYYMMDD), the date, the
// time, then one cell per variable column of the viewer; an enumerated variable's logged index
// shows as its value name.
//
// Threads: as CTransferJob. SetView before Start; Rows on the GUI thread while the worker waits.
#pragma once

#include "client/app/LogTable.h"
#include "client/app/TransferJob.h"

#include <string>
#include <vector>

// The value names of one variable column.
struct DataLogValueNames {
  bool enumerated = false;          // the column shows the name of the logged index
  std::vector<std::string> names;   // index 0 first
};

// What the parser reads of its viewer, copied when the viewer starts the retrieval.
struct DataLogView {
  std::int32_t dateFormat = 0;
  std::int32_t variableColumns = 0;           // the columns from 4 on, one per listed variable
  std::vector<DataLogValueNames> valueNames;  // by variable column (0 for column 4); may be shorter
};

class CDataLogParser : public CTransferJob {
 public:
  CDataLogParser(std::int32_t logKind, CDialog* viewer);
  // Stops a running worker before the rows go.
  ~CDataLogParser() override { Stop(); }

  void SetView(DataLogView view) { m_view = std::move(view); }
  // 1 when the file was read; 0 without a viewer or when the file cannot be opened.
  std::int32_t Analyze(const std::string& localFile) override;

  const gw::LogTable& Rows() const { return m_rows; }
  gw::LogTable TakeRows() { return m_rows.Take(); }

  CDialog* m_pViewer;

 private:
  // Adds the cell of variable column `column` (0-based) with the logged text.
  void AddValue(std::size_t column, std::string_view text);

  DataLogView m_view;
  gw::LogTable m_rows;
};
