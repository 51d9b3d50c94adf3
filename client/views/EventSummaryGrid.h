// The Event Summary's grid (control 479 of dialog 133): one row per event of the client's event
// table, row i + 1 for event i, with the event's text and a check mark or a blank in each of the
// action columns (EventSummaryModel.h; the SNMP trap column is invisible). Column widths are the
// container's own.
//
// The dialog owns the grid and the grid's window; Attach binds them. The dialog must outlive
// the grid's use. GUI thread only.
#pragma once

#include "client/framework/Container.h"

#include <cstdint>

class CEventSummaryDlg;

class CEventSummaryGrid : public CContainer {
 public:
  explicit CEventSummaryGrid(CEventSummaryDlg& dialog) : m_dialog(dialog) {}

  // The eight columns: titles translated, read-only and centred both ways; the event's text
  // read-only; the marks as bitmaps centred both ways; no separator after the last column.
  void SetupColumns() override;
  // No rows, the columns, then one row per event of the table, each written.
  void Setup();
  // Rewrites the row of event `event` (redrawn once); 0 for an index outside the table, else 1.
  int WriteRow(std::int32_t event);

 private:
  CEventSummaryDlg& m_dialog;
};
