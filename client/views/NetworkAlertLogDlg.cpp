/*
 * Shows the network alert log in a container list. OnInitDialog attaches the list, whose rows
 * compare by key and time cells, fills the system filter with the all-systems entry, enters the
 * dialog's slot and sends request 150; reply 151 then arrives at OnReply and starts the first
 * retrieval. StartRetrieval makes a parser job, owned through m_job and registered as the
 * application's transfer job; OnTransferData and OnTransferDone take its rows and new system
 * names. Apply reads the fields into the model and starts a new retrieval.
 */
#include "client/views/NetworkAlertLogDlg.h"

#include "client/app/Application.h"
#include "client/app/DateTime.h"
#include "client/app/ClientTexts.h"
#include "client/app/LogLineFields.h"
#include "client/app/NetworkAlertLogParser.h"
#include "client/app/Translate.h"
#include "client/framework/Application.h"
#include "client/views/ClientWindows.h"
#include "client/views/LogRetrievalOutcome.h"
#include "client/views/PageContainer.h"
#include "platform/gui/Container.h"
#include "platform/gui/Controls.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowGeometry.h"
#include "platform/gui/WindowText.h"

#include <QWidget>

#include <algorithm>
#include <ctime>

using namespace gw;

CNetworkAlertLogDlg::CNetworkAlertLogDlg(QWidget* owner, std::optional<std::chrono::year_month_day> today)
    : m_model(ApplicationDateFormat(), today ? *today : LocalToday(), TranslateClientText(kAllSystemsText)) {
  Create(kNetworkAlertLogDialog, nullptr, owner);
}

CNetworkAlertLogDlg::~CNetworkAlertLogDlg() {
  // A retrieval still running (its dialog closed with every other one): its worker ends here,
  // while the list it fills still stands.
  EndJob();
}

void CNetworkAlertLogDlg::EndJob() {
  if (!m_job) return;
  // The job is unregistered from the application before it is deleted, so the application keeps no
  // pointer to it.
  if (CApplication* app = CApplication::Instance()) app->ClearTransferJob(m_job);
  delete m_job;
  m_job = nullptr;
}

MResult CNetworkAlertLogDlg::OnInitDialog(QWidget*, void*) {
  DataExchange(0);
  CApplicationBase::TranslateDialog(m_hWnd);
  SetClientWindowTitle(m_hWnd);
  // The four category names are read once and passed to each parser.
  for (int category = 0; category < 4; ++category) {
    m_categoryNames[static_cast<std::size_t>(category)] = GetCategoryName(category);
  }

  QWidget* container = WindowFromId(m_hWnd, kAlertLogList);
  m_attached = m_list.Attach(container, [](const CContainer& list, int rowA, int rowB) {
                 return CompareAlertRows(list.GetCellText(rowA, kAlertKeyColumn), list.GetCellText(rowA, kAlertTimeColumn),
                                         list.GetCellText(rowB, kAlertKeyColumn), list.GetCellText(rowB, kAlertTimeColumn));
               }) != 0;
  // Without a list nothing more is set up and no request is sent; StartRetrieval refuses too while
  // m_attached is false.
  if (!m_attached) return 1;
  SetupColumns();
  SetFocus(container);
  DataExchange(0);

  QWidget* systems = WindowFromId(m_hWnd, kAlertLogSystems);
  ListDeleteAll(systems);
  // The filter starts with only the all-systems entry, selected, and the model gets the text the
  // list now shows.
  ListSelectItem(systems, ListInsertItem(systems, LIT_SORTASCENDING, m_model.AllText()));
  m_model.FilterListFilled(QueryWindowText(systems));

  // Apply stays disabled until EnablesApply sees a field change in OnControl.
  EnableWindow(WindowFromId(m_hWnd, kAlertLogApply), false);
  m_slot.Enter(OpenDialogs(), SLOT_NETWORK_ALERT_LOG, this);
  // The first retrieval waits for the reply (151).
  if (CApplication* app = CApplication::Instance()) app->SendRequest("150");
  return 1;
}

void CNetworkAlertLogDlg::SetupColumns() {
  m_list.SetColumns(kAlertLogColumns);
  SetupLampColumn(m_list, kAlertLampColumn);
  m_list.SetColumnDataAttributes(kAlertLampColumn, CFA_SEPARATOR, 0);
  for (int column = kAlertDateColumn; column <= kAlertKeyColumn; ++column) {
    SetupTextColumn(m_list, column, true, column == kAlertCategoryColumn);
  }
  // The key column is hidden; it serves only the row comparison.
  m_list.SetColumnDataAttributes(kAlertKeyColumn, CFA_INVISIBLE, 1);
  m_list.SetColumnTitle(kAlertDateColumn, TranslateClientText("Date"));
  m_list.SetColumnTitle(kAlertTimeColumn, TranslateClientText("Time"));
  m_list.SetColumnTitle(kAlertSystemColumn, TranslateClientText("System"));
  m_list.SetColumnTitle(kAlertEventColumn, TranslateClientText("Events"));
  m_list.SetColumnTitle(kAlertCategoryColumn, TranslateClientText("Category"));
  Rect viewport;
  m_list.QueryViewportRect(viewport);
  // m_widths is kept, since FitColumns derives its widths from it.
  m_widths = NetworkAlertLogColumnWidths(ScreenWidth(), viewport.Width());
  // Columns are numbered from 1, m_widths from 0.
  for (int column = 1; column <= kAlertLogColumns; ++column) {
    m_list.SetColumnWidth(column, column, m_widths[static_cast<std::size_t>(column - 1)]);
  }
}

void CNetworkAlertLogDlg::FitColumns() {
  auto* list = dynamic_cast<Container*>(m_list.Window());
  if (!list) return;
  // The date and time take what their longest cell needs, whatever the font and the layout.
  m_list.SetColumnWidth(kAlertDateColumn, kAlertTimeColumn, 0);
  // System and Events are refitted from the date and time widths just measured and the widest
  // system text seen.
  const auto widths = NetworkAlertLogFittedWidths(m_widths, list->ColumnWidth(kAlertDateColumn),
                                                  list->ColumnWidth(kAlertTimeColumn), m_systemWidth);
  for (const int column : {kAlertSystemColumn, kAlertEventColumn}) {
    m_list.SetColumnWidth(column, column, widths[static_cast<std::size_t>(column - 1)]);
  }
}

void CNetworkAlertLogDlg::DataExchange(int toMembers) {
  // Nonzero reads the three fields into the model; zero writes the model's dates and caption into
  // the dialog.
  if (toMembers) {
    std::string begin, end, filter;
    GetItemText(kAlertLogBegin, begin);
    GetItemText(kAlertLogEnd, end);
    GetItemText(kAlertLogSystems, filter);
    m_model.ReadFields(std::move(begin), std::move(end), std::move(filter));
    return;
  }
  SetItemString(kAlertLogBegin, m_model.BeginText());
  SetItemString(kAlertLogEnd, m_model.EndText());
  SetItemString(kAlertLogCaption, m_model.Caption());
}

bool CNetworkAlertLogDlg::OnReply(int code, std::string_view) {
  // Any other code returns false and is left to another handler.
  if (code != 151) return false;
  StartRetrieval();
  return true;
}

std::vector<std::string> CNetworkAlertLogDlg::FilterEntries() const {
  QWidget* systems = WindowFromId(m_hWnd, kAlertLogSystems);
  std::vector<std::string> entries;
  // Every entry of the systems list, the all-systems entry included, in list order.
  for (int i = 0; i < ListItemCount(systems); ++i) entries.push_back(ListItemText(systems, i));
  return entries;
}

void CNetworkAlertLogDlg::StartRetrieval() {
  CApplication* app = CApplication::Instance();
  // One retrieval at a time: none while this dialog, or any other, has a transfer job.
  if (!app || !m_attached || m_job || app->OpenDialogTable.TransferJob()) return;
  if (!app->m_bTcpMode) {
    // The server sends its log files over TCP only: an empty list would look as if nothing
    // had been logged.
    m_list.SetRecordCount(0);
    ShowClientNotice(m_hWnd, kLogsNeedTcpText);
    return;
  }

  // The loading row stays on the screen, held, until the retrieval has ended.
  m_list.SetRecordCount(0);
  // Restarts at 0 so the System column fits only this retrieval's rows.
  m_systemWidth = 0;
  m_list.SetRecordCount(1);
  m_list.SetCellText(kAlertLampColumn, 1, CellValue(m_list.GetCategoryBitmap(0, 0)));
  m_list.SetCellText(kAlertEventColumn, 1, TranslateClientText(kLoadingText));
  // Painted now: once the redraw is held, the screen shows what was painted last.
  if (QWidget* window = m_list.Window()) window->repaint();
  m_list.HoldRedraw(1);
  // The loading row leaves the data while the held screen still shows it, so the first results
  // fill rows from 1.
  m_list.SetRecordCount(0);

  ++m_retrievalsStarted;
  m_job = new CNetworkAlertLogParser(LOG_NETWORK_ALERT, this);
  m_job->SetView(m_model.ParserView(FilterEntries(), m_categoryNames));
  app->SetTransferJob(m_job);
  m_job->SetDateRange(m_model.RangeBegin(), m_model.RangeEnd(), m_model.DateFormat());
  m_job->Start();
}

void CNetworkAlertLogDlg::TakeResults(CNetworkAlertLogParser& job) {
  ShowRows(job.TakeRows());
  QWidget* systems = WindowFromId(m_hWnd, kAlertLogSystems);
  for (const std::string& system : job.TakeNewSystems()) ListInsertItem(systems, LIT_SORTASCENDING, system);
}

void CNetworkAlertLogDlg::ShowRows(const LogTable& rows) {
  // Rows are appended after those shown, numbered from 1. Example: 5 shown and 3 arriving makes
  // the count 8 and fills rows 6 to 8.
  int row = m_list.GetRecordCount();
  m_list.SetRecordCount(row + static_cast<int>(rows.RowCount()));
  const bool twentyFourHour = TwentyFourHourClock();
  for (std::size_t r = 0; r < rows.RowCount(); ++r) {
    ++row;
    rows.ForEachCell(r, [&](std::size_t column, const LogCell& cell) {
      const int c = static_cast<int>(column);
      if (cell.isLamp) {
        m_list.SetCellText(c, row, CellValue(m_list.GetCategoryBitmap(cell.lamp, 1)));
      } else if (c == kAlertTimeColumn) {
        // Times are shown in the 12- or 24-hour clock, read once per batch.
        m_list.SetCellText(c, row, LogClockText(cell.text, twentyFourHour));
      } else {
        const std::string text(cell.text);
        // Only system cells widen m_systemWidth.
        if (c == kAlertSystemColumn) m_systemWidth = std::max(m_systemWidth, m_list.TextCellWidth(text));
        m_list.SetCellText(c, row, text);
      }
    });
  }
  // An empty batch leaves the column widths as they are.
  if (!rows.Empty()) FitColumns();
}

MResult CNetworkAlertLogDlg::OnTransferData(CTransferJob* job) {
  // Notices from any job but this dialog's current one are ignored.
  if (job == m_job && m_job) TakeResults(*m_job);
  return 0;
}

MResult CNetworkAlertLogDlg::OnTransferDone(CTransferJob* job) {
  if (job != m_job || !m_job) return 0;
  TakeResults(*m_job);
  // The status is read before EndJob deletes the job.
  const std::int32_t status = m_job->m_nStatus;
  EndJob();  // closes the progress dialog, which enables this one again
  // Sorted once all rows are in, then the redraw is released so the final list shows in one paint.
  m_list.SortRows();
  m_list.HoldRedraw(0);
  // An empty message means there is nothing to tell the user.
  if (const std::string text = RetrievalEndMessage(status); !text.empty()) ShowClientNotice(m_hWnd, text);
  return 0;
}

MResult CNetworkAlertLogDlg::OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) {
  switch (command) {
    case kAlertLogApply:
      OnApply();
      return 0;
    case kAlertLogPrint:
      OnPrint();
      return 0;
    case kAlertLogClose:
      EndDialog(DID_CANCEL);
      return 0;
    default:
      return CDialog::OnCommand(command, source, pointerFlag);
  }
}

MResult CNetworkAlertLogDlg::OnControl(std::uint16_t controlId, std::uint16_t code, MParam mp2) {
  if (NetworkAlertLogModel::EnablesApply(controlId, code)) EnableWindow(WindowFromId(m_hWnd, kAlertLogApply), true);
  return CDialog::OnControl(controlId, code, mp2);
}

void CNetworkAlertLogDlg::OnApply() {
  DataExchange(1);
  const NetworkAlertLogModel::ApplyResult result = m_model.Apply();
  // On refusal the model's message is shown and the focus goes to the field it names; the list and
  // any running retrieval stay as they are.
  if (!result.accepted) {
    ShowClientNotice(m_hWnd, result.message);
    SetFocus(WindowFromId(m_hWnd, result.focus));
    return;
  }
  DataExchange(0);
  EnableWindow(WindowFromId(m_hWnd, kAlertLogApply), false);
  // Does nothing while a retrieval still runs.
  StartRetrieval();
}

void CNetworkAlertLogDlg::OnPrint() {
  if (!m_attached) return;
  m_list.SetPrintTitles(QueryWindowText(m_hWnd), m_model.Caption());
  // One print at a time: the last job's thread has ended before the next job starts.
  m_printJob.reset();
  m_printJob = std::make_unique<CPrintJob>(&m_list, nullptr);
}
