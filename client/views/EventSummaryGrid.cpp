/*
 * Fills the Event Summary grid from the host's tables, reached through its dialog. SetupColumns
 * sets each column's attributes from EventSummaryColumnTable. Setup builds every row once, and
 * WriteRow rewrites one event's row whenever the dialog passes an update on.
 */
#include "client/views/EventSummaryGrid.h"

#include "client/views/EventSummaryDlg.h"
#include "client/views/EventSummaryModel.h"
#include "client/views/ViewHost.h"
#include "platform/gui/Container.h"

using namespace gw;

namespace {

// Picture ids for a set mark and for a clear one.
constexpr int kCheckMark = 166;
constexpr int kBlank = 174;

}  // namespace

void CEventSummaryGrid::SetupColumns() {
  SetColumns(kEventSummaryColumns);
  const auto& columns = EventSummaryColumnTable();
  for (int c = 1; c <= kEventSummaryColumns; ++c) {
    // Grid columns count from 1, the table from 0.
    const EventSummaryColumn& column = columns[static_cast<std::size_t>(c - 1)];
    SetColumnTitle(c, SummaryColumnTitle(column.title));
    SetColumnTitleAttributes(c, CFA_LEFT | CFA_BOTTOM, 0);
    SetColumnTitleAttributes(c, CFA_CENTER | CFA_VCENTER | CFA_FITITLEREADONLY, 1);
    // Only the text column has no mask character.
    if (column.maskCharacter < 0) {
      SetColumnDataAttributes(c, CFA_FIREADONLY, 1);
    } else {
      SetColumnDataAttributes(c, CFA_STRING | CFA_LEFT | CFA_BOTTOM, 0);
      SetColumnDataAttributes(c, CFA_BITMAPORICON | CFA_CENTER | CFA_VCENTER | CFA_FIREADONLY, 1);
    }
    if (!column.visible) SetColumnDataAttributes(c, CFA_INVISIBLE, 1);
  }
  SetColumnDataAttributes(kEventSummaryColumns, CFA_SEPARATOR, 0);
}

void CEventSummaryGrid::Setup() {
  SetRecordCount(0);
  SetupColumns();
  const std::int32_t count = m_dialog.Host().Tables().events.Count;
  SetRecordCount(count);
  // A width of 0 asks for automatic widths, here before any row is written.
  SetColumnWidth(1, kEventSummaryColumns, 0);
  for (std::int32_t i = 0; i < count; ++i) WriteRow(i);
}

int CEventSummaryGrid::WriteRow(std::int32_t event) {
  const std::optional<EventSummaryRow> row = EventSummaryRowOf(m_dialog.Host().Tables(), event);
  if (!row) return 0;
  // Redraw is held across the whole row so that it repaints once.
  HoldRedraw(1);
  // Grid rows count from 1: event 0 is row 1.
  const int r = event + 1;
  SetCellText(1, r, row->text);
  for (int m = 0; m < kEventSummaryMarkColumns; ++m) {
    const bool marked = row->marks[static_cast<std::size_t>(m)];
    SetCellText(m + 2, r, CellValue(Bitmap(marked ? kCheckMark : kBlank)));
  }
  // Automatic widths: every column as wide as its title and its widest cell.
  SetColumnWidth(1, kEventSummaryColumns, 0);
  HoldRedraw(0);
  return 1;
}
