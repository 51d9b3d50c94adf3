/*
 * Runs the Event Log viewer dialog on top of the shared log-viewer base. OnInitDialog fills the
 * controls from the members, builds the six-column list and starts the first retrieval. MakeJob
 * gives each new CEventLogParser the date format and the category switches as they stand.
 * OnTransferDone sorts the finished rows by the hidden key and the time before showing them.
 * OnControl turns each date edit or category click into an edited range, so the apply state
 * follows the user.
 */
#include "client/views/EventLogDlg.h"

#include "client/app/Application.h"
#include "client/app/DateTime.h"
#include "client/app/Translate.h"
#include "client/views/ClientWindows.h"
#include "client/views/LogRetrievalOutcome.h"
#include "client/views/LogRowOrder.h"
#include "client/views/LogViewerControls.h"
#include "client/views/PageContainer.h"
#include "client/views/TimeColumn.h"
#include "platform/gui/Controls.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowGeometry.h"
#include "platform/gui/WindowText.h"

using namespace gw;

namespace {

constexpr int kEventLogDialog = 165;
constexpr int kEventLogList = 478;
constexpr int kLampColumn = 1;
constexpr int kDateColumn = 2;
constexpr int kTimeColumn = 3;
constexpr int kEventsColumn = 4;
constexpr int kCategoryColumn = 5;
constexpr int kKeyColumn = 6;
constexpr int kColumns = 6;

// The four category boxes that DataExchange walks; ForBox maps each of them to a switch, so none
// gives null there.
constexpr int kBoxes[] = {IDC_EVENT_CRITICAL, IDC_EVENT_INFORMATION, IDC_EVENT_POWER, IDC_EVENT_THRESHOLD};

}  // namespace

CEventLogDlg::CEventLogDlg(QWidget* owner)
    : CLogViewerDlg(LogViewerRange(LocalToday(), ApplicationDateFormat(), "Invalid begining date"), ApplicationDateFormat()) {
  Create(kEventLogDialog, nullptr, owner);
}

// MakeJob builds the parser with this dialog as its owner, so the job is dropped before the
// dialog's members go.
CEventLogDlg::~CEventLogDlg() { DropJob(); }

MResult CEventLogDlg::OnInitDialog(QWidget*, void*) {
  DataExchange(0);
  CApplicationBase::TranslateDialog(m_hWnd);
  m_slot.Enter(OpenDialogs(), SLOT_EVENT_LOG, this);
  SetClientWindowTitle(m_hWnd);
  ShowApplyState(*this, m_range);
  m_newestFirst = true;
  // Without the list's window the dialog still opens, but no columns are set and no retrieval
  // starts.
  if (!m_container.Attach(WindowFromId(m_hWnd, kEventLogList), {})) return 0;
  // The columns must exist before the retrieval starts, because the loading row and the finished
  // rows are written into them.
  if (!SetupColumns()) return 0;
  StartRetrieval();
  return 1;  // the focus stays on the list
}

void CEventLogDlg::DataExchange(int toMembers) {
  if (toMembers) {
    ReadRangeControls(*this, m_range);
    for (const int box : kBoxes) *m_switches.ForBox(box) = QueryCheck(WindowFromId(m_hWnd, box)) != 0;
    return;
  }
  const LogViewerRange::Writing writing(m_range);
  for (const int box : kBoxes) SetCheck(box, *m_switches.ForBox(box) ? 1 : 0);
  WriteRangeControls(*this, m_range);
}

bool CEventLogDlg::SetupColumns() {
  if (!m_container.Window()) return false;
  m_container.SetColumns(kColumns);
  SetupLampColumn(m_container, kLampColumn);
  // Columns 2 to 6 are text columns; only the Category column gets the last flag set.
  for (int c = kDateColumn; c <= kKeyColumn; ++c) SetupTextColumn(m_container, c, true, c == kCategoryColumn);
  // The key column stays hidden; it carries the key that OnTransferDone sorts by.
  m_container.SetColumnDataAttributes(kKeyColumn, CFA_INVISIBLE, 1);
  m_container.SetColumnTitle(kLampColumn, "");
  m_container.SetColumnTitle(kDateColumn, TranslateClientText("Date"));
  m_container.SetColumnTitle(kTimeColumn, TranslateClientText("Time"));
  m_container.SetColumnTitle(kEventsColumn, TranslateClientText("Events"));
  m_container.SetColumnTitle(kCategoryColumn, TranslateClientText("Category"));
  Rect viewport;
  m_container.QueryViewportRect(viewport);
  const int timeWidth = TimeColumnWidth(m_container, kEventTimeWidth);
  // Example: a viewport of 600 on a 1024-pixel screen with a time width of 70 gives Events 248 and
  // Category 106.
  const EventLogWidths widths = EventLogColumnWidths(ScreenWidth(), viewport.Width(), timeWidth);
  m_container.SetColumnWidth(kLampColumn, kLampColumn, kEventLampWidth);
  m_container.SetColumnWidth(kDateColumn, kDateColumn, kEventDateWidth);
  m_container.SetColumnWidth(kTimeColumn, kTimeColumn, timeWidth);
  m_container.SetColumnWidth(kEventsColumn, kEventsColumn, widths.events);
  m_container.SetColumnWidth(kCategoryColumn, kCategoryColumn, widths.category);
  m_container.SetColumnWidth(kKeyColumn, kKeyColumn, kEventKeyWidth);
  SetFocus(m_container.Window());
  return true;
}

void CEventLogDlg::ShowLoading(bool on) {
  if (on) {
    // Emptying the list first drops any earlier rows and leaves a single row 1 for the loading
    // text.
    m_container.SetRecordCount(0);
    m_container.SetRecordCount(1);
    m_container.SetCellText(kLampColumn, 1, CellValue(m_container.GetCategoryBitmap(0, 0)));
    m_container.SetCellText(kEventsColumn, 1, TranslateClientText("Loading...", kDriverTexts));
  } else if (m_container.GetRecordCount() > 0) {
    m_container.SetCellText(kEventsColumn, 1, TranslateClientText(" ", kDriverTexts));
  }
}

std::unique_ptr<CEventLogParser> CEventLogDlg::MakeJob(CApplication&) {
  auto job = std::make_unique<CEventLogParser>(LOG_EVENT, this);
  // The switches are read now, so a change made later applies only to the next job.
  job->SetView(MakeEventLogView(m_dateFormat, m_switches));
  return job;
}

MResult CEventLogDlg::OnTransferDone(CTransferJob* job) {
  std::int32_t status = 0;
  LogTable rows;
  // The list stays as it is when the finished job yields no rows and no status.
  if (!TakeFinished(job, status, rows)) return 0;
  // The flag is copied so that the comparator captures a plain value rather than the dialog.
  const bool newestFirst = m_newestFirst;
  const std::vector<std::size_t> order =
      SortedLogRows(rows, kKeyColumn, kTimeColumn,
                    [newestFirst](std::string_view keyA, std::string_view timeA, std::string_view keyB,
                                  std::string_view timeB) {
                      return CompareEventLogRows(keyA, timeA, keyB, timeB, newestFirst);
                    });
  ShowLogRows(m_container, rows, order, kTimeColumn);
  ShowRetrievalEnd(status);
  return 0;
}

MResult CEventLogDlg::OnControl(std::uint16_t controlId, std::uint16_t code, MParam mp2) {
  const bool dateEdited = (controlId == IDC_LOG_BEGIN || controlId == IDC_LOG_END) && code == EN_CHANGE;
  const bool boxClicked = IsEventCategoryBox(controlId) && code == BN_CLICKED;
  if (dateEdited || boxClicked) {
    m_range.OnEdited();
    ShowApplyState(*this, m_range);
  }
  // Every control message still reaches the base dialog once the apply state is updated.
  return CDialog::OnControl(controlId, code, mp2);
}

