// CEventLogParser: the retrieval job of the Event Log viewer (log kind 1). An event-log line:
//   1998,04,07,13:05:09,<category>,<value %.1f>,<icon>,<text, which may hold ",">
// Analyze turns each line of the date range whose category the viewer shows into a row of six
// cells: the icon's lamp, the date, the time, the event text (translated through the driver's
// language file), the category text and the date key (YYYYMMDD).
//
// Threads: as CTransferJob. SetView before Start; Rows on the GUI thread while the worker waits.
#pragma once

#include "client/app/LogTable.h"
#include "client/app/TransferJob.h"
#include "client/app/TranslationMemo.h"

#include <string>

// What the parser reads of its viewer, copied when the viewer starts the retrieval.
struct EventLogView {
  std::int32_t dateFormat = 0;
  // The viewer's translated category names.
  std::string informationName = "Information";
  std::string criticalName = "Critical";
  std::string powerName = "Power";
  std::string thresholdName = "Threshold";
  // The category switches: which entries are listed.
  bool showInformation = true;
  bool showCritical = true;
  bool showPower = true;
  bool showThreshold = true;
};

class CEventLogParser : public CTransferJob {
 public:
  CEventLogParser(std::int32_t logKind, CDialog* viewer);
  // Stops a running worker before the rows go.
  ~CEventLogParser() override { Stop(); }

  void SetView(EventLogView view) { m_view = std::move(view); }
  // 1 when the file was read; 0 without a viewer or when the file cannot be opened.
  std::int32_t Analyze(const std::string& localFile) override;

  const gw::LogTable& Rows() const { return m_rows; }
  gw::LogTable TakeRows() { return m_rows.Take(); }

  CDialog* m_pViewer;

 private:
  EventLogView m_view;
  gw::TranslationMemo m_driverTexts;
  gw::LogTable m_rows;
};

namespace gw {

// An event text as the event log shows it: when a blank stands right before its first "=" (a
// text of the form "key = rest"), the key before that blank is translated and " " and the text
// from the "=" on follow; any other text is translated whole.
std::string TranslateEventText(const std::string& text, TranslationMemo& driverTexts);

}  // namespace gw
