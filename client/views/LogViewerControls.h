// What the log viewers' dialogs do alike with their windows: the date fields, the range label
// and the Apply button over a LogViewerRange, the message of a refused range, the rows a
// parser gathered put into the container, and printing the container with the window's title
// and the range as its two title lines. The data log and event log viewers use it; the
// network-alert viewer's controls carry the same ids. GUI thread.
#pragma once

#include "client/app/DateRange.h"
#include "client/app/LogTable.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class CContainer;
class CDialog;
class CPrintJob;
class QWidget;

namespace gw {

class LogViewerRange;

// The controls the viewers share.
enum LogViewerControl : int {
  IDC_LOG_PRINT = 276,
  IDC_LOG_CLOSE = 273,
  IDC_LOG_APPLY = 448,
  IDC_LOG_RANGE_LABEL = 469,
  IDC_LOG_BEGIN = 475,
  IDC_LOG_END = 476,
};

// Members to controls: the two dates and the range label, as the viewer's own writes (they do
// not enable Apply); Apply as the range says.
void WriteRangeControls(CDialog& dialog, LogViewerRange& range);
// Controls to members: the two dates.
void ReadRangeControls(const CDialog& dialog, LogViewerRange& range);
// Apply enabled as the range says.
void ShowApplyState(const CDialog& dialog, const LogViewerRange& range);

// A refused range: its message in a movable box over the desktop (translated, no icon, OK,
// captioned "Gridwarden"), then the focus on its field. Nothing for a good range.
void ReportRefusedRange(const CDialog& dialog, const DateRangeCheck& check);

// Fills `container` with the rows of `table` in `order` (0-based row numbers), replacing what
// it held: texts as they are but the logged times of `timeColumn` (1-based) on the user's
// clock, lamps as the category bitmaps. The redraw is held meanwhile.
void ShowLogRows(CContainer& container, const LogTable& table, const std::vector<std::size_t>& order,
                 std::size_t timeColumn);

// Prints `container` with the two title lines. A print job still running from before ends
// first; the job is kept in `job` (delete it before the container goes).
void PrintLogList(CContainer& container, const std::string& windowTitle, const std::string& rangeText,
                  std::unique_ptr<CPrintJob>& job);

}  // namespace gw
