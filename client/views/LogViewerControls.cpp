/*
 * Carries out the log viewers' shared window work. It copies a LogViewerRange to and from the date
 * fields, sets Apply, reports a refused range, fills the container from a LogTable in a given
 * order, and starts printing. Dialogs call ReadRangeControls before LogViewerRange::Apply and
 * WriteRangeControls afterwards.
 */
#include "client/views/LogViewerControls.h"

#include "client/app/DateTime.h"
#include "client/app/LogLineFields.h"
#include "client/framework/Container.h"
#include "client/framework/Dialog.h"
#include "client/framework/PrintJob.h"
#include "client/views/ClientWindows.h"
#include "client/views/LogViewerRange.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Window.h"

namespace gw {

void WriteRangeControls(CDialog& dialog, LogViewerRange& range) {
  // The Writing guard lasts to the end of the function, so the change notices these writes raise
  // do not enable Apply.
  const LogViewerRange::Writing writing(range);
  dialog.SetItemString(IDC_LOG_BEGIN, range.BeginText());
  dialog.SetItemString(IDC_LOG_END, range.EndText());
  dialog.SetItemString(IDC_LOG_RANGE_LABEL, range.Caption());
  ShowApplyState(dialog, range);
}

void ReadRangeControls(const CDialog& dialog, LogViewerRange& range) {
  std::string begin, end;
  dialog.GetItemText(IDC_LOG_BEGIN, begin);
  dialog.GetItemText(IDC_LOG_END, end);
  range.SetTexts(std::move(begin), std::move(end));
}

void ShowApplyState(const CDialog& dialog, const LogViewerRange& range) {
  // Called after Writing so the button always matches the range's flag.
  EnableWindow(WindowFromId(dialog.Handle(), IDC_LOG_APPLY), range.ApplyEnabled());
}

void ReportRefusedRange(const CDialog& dialog, const DateRangeCheck& check) {
  if (check.Good()) return;
  ShowClientNotice(nullptr, check.message);
  // Focus goes to whichever field the check names, so the user can correct it at once.
  SetFocus(WindowFromId(dialog.Handle(), check.focus == DateRangeField::Begin ? IDC_LOG_BEGIN : IDC_LOG_END));
}

void ShowLogRows(CContainer& container, const LogTable& table, const std::vector<std::size_t>& order,
                 std::size_t timeColumn) {
  const bool twentyFourHour = TwentyFourHourClock();
  // The redraw is held only if no caller holds it already, so an outer hold is not released at the
  // end.
  const int held = container.IsRedrawHeld();
  if (!held) container.HoldRedraw(1);
  // Setting the count to 0 first drops the old rows before the new count is set.
  container.SetRecordCount(0);
  container.SetRecordCount(static_cast<int>(order.size()));
  // Container rows count from 1 and follow the order list, not the table's own row numbers.
  int row = 0;
  for (const std::size_t source : order) {
    ++row;
    table.ForEachCell(source, [&](std::size_t column, const LogCell& cell) {
      // Cells in columns the container lacks are skipped; columns count from 1.
      if (static_cast<int>(column) > container.GetColumnCount()) return;
      if (cell.isLamp) {
        container.SetCellText(static_cast<int>(column), row, CellValue(container.GetCategoryBitmap(cell.lamp, 1)));
      } else if (column == timeColumn) {
        container.SetCellText(static_cast<int>(column), row, CellValue(LogClockText(cell.text, twentyFourHour)));
      } else {
        container.SetCellText(static_cast<int>(column), row, CellValue(std::string(cell.text)));
      }
    });
  }
  if (!held) container.HoldRedraw(0);
}

void PrintLogList(CContainer& container, const std::string& windowTitle, const std::string& rangeText,
                  std::unique_ptr<CPrintJob>& job) {
  // The earlier job ends before the titles change under it.
  job.reset();
  container.SetPrintTitles(windowTitle, rangeText);
  job = std::make_unique<CPrintJob>(&container, nullptr);
}

}  // namespace gw
