/*
 * Connects the Data Log viewer's windows to the shared log-viewer base and to the window-free
 * rules in DataLogModel. The constructor builds the enumerated value names before the dialog is
 * created. OnInitDialog lays out the columns and takes the open-dialog slot, then starts the
 * retrieval. OnTransferDone sorts the parser's rows and fills the list. The range controls and the
 * Apply state follow the base's range object through DataExchange and OnControl.
 */
#include "client/views/DataLogDlg.h"

#include "client/app/Application.h"
#include "client/app/DateTime.h"
#include "client/app/Translate.h"
#include "client/views/ClientWindows.h"
#include "client/views/DataLogModel.h"
#include "client/views/LogRetrievalOutcome.h"
#include "client/views/LogRowOrder.h"
#include "client/views/LogViewerControls.h"
#include "client/views/PageContainer.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowText.h"

using namespace gw;

namespace {

constexpr int kDataLogDialog = 124;
constexpr int kDataLogList = 481;
// Column 1 holds the hidden sort key and columns 2 and 3 the date and time, so variable column k
// is column 3 + k.
constexpr int kKeyColumn = 1;
constexpr int kDateColumn = 2;
constexpr int kTimeColumn = 3;
constexpr int kFixedColumns = 3;

}  // namespace

CDataLogDlg::CDataLogDlg(QWidget* owner)
    : CLogViewerDlg(LogViewerRange(LocalToday(), ApplicationDateFormat()), ApplicationDateFormat()) {
  if (CApplication* app = CApplication::Instance()) {
    // Without an application object the names stay an empty vector.
    m_valueNames = BuildDataLogValueNames(app->Tables().variables, ClientTranslator());
  }
  Create(kDataLogDialog, nullptr, owner);
}

CDataLogDlg::~CDataLogDlg() { DropJob(); }

MResult CDataLogDlg::OnInitDialog(QWidget*, void*) {
  DataExchange(0);
  CApplicationBase::TranslateDialog(m_hWnd);
  SetClientWindowTitle(m_hWnd);
  ShowApplyState(*this, m_range);
  // A missing list control, or a failed column setup, ends the set-up here: no slot is taken and
  // no retrieval starts.
  if (!m_container.Attach(WindowFromId(m_hWnd, kDataLogList), {})) return 0;
  if (!SetupColumns()) return 0;
  m_slot.Enter(OpenDialogs(), SLOT_DATA_LOG, this);
  DataExchange(1);
  StartRetrieval();
  return 0;
}

void CDataLogDlg::DataExchange(int toMembers) {
  if (toMembers) {
    ReadRangeControls(*this, m_range);
  } else {
    WriteRangeControls(*this, m_range);
  }
}

bool CDataLogDlg::SetupColumns() {
  CApplication* app = CApplication::Instance();
  if (!app || !m_container.Window()) return false;
  const std::vector<std::string> titles = DataLogVariableTitles(app->Tables().variables, ClientTranslator());
  const int columns = kFixedColumns + static_cast<int>(titles.size());
  m_container.SetColumns(columns);
  // Every column is a text column, and only the last gets the fourth flag; with two variables that
  // is column 5 alone.
  for (int c = 1; c <= columns; ++c) SetupTextColumn(m_container, c, true, c == columns);
  m_container.SetColumnDataAttributes(kKeyColumn, CFA_INVISIBLE, 1);
  m_container.SetColumnTitle(kDateColumn, TranslateClientText("Date"));
  m_container.SetColumnTitle(kTimeColumn, TranslateClientText("Time"));
  // Title k (from 0) goes to column 4 + k: with titles {"A", "B"}, "A" lands in column 4 and "B"
  // in column 5.
  for (std::size_t k = 0; k < titles.size(); ++k) m_container.SetColumnTitle(kFixedColumns + 1 + static_cast<int>(k), titles[k]);
  FitColumns();
  return true;
}

void CDataLogDlg::FitColumns() {
  // Automatic widths: each column as wide as its title and cells.
  m_container.SetColumnWidth(kDateColumn, m_container.GetColumnCount(), 0);
}

void CDataLogDlg::ShowLoading(bool on) {
  if (on) {
    // Emptying the list first drops any earlier rows, so exactly one row is left to carry the
    // message.
    m_container.SetRecordCount(0);
    m_container.SetRecordCount(1);
    m_container.SetCellText(kDateColumn, 1, TranslateClientText("Loading..."));
    FitColumns();
  } else if (m_container.GetRecordCount() > 0) {
    m_container.SetCellText(kDateColumn, 1, std::string());
  }
}

std::unique_ptr<CDataLogParser> CDataLogDlg::MakeJob(CApplication& app) {
  auto job = std::make_unique<CDataLogParser>(LOG_DATA, this);
  job->SetView(MakeDataLogView(m_dateFormat, app.Tables().variables, m_valueNames));
  return job;
}

MResult CDataLogDlg::OnTransferDone(CTransferJob* job) {
  std::int32_t status = 0;
  LogTable rows;
  // Nothing in the list changes when TakeFinished reports no finished job.
  if (!TakeFinished(job, status, rows)) return 0;
  // Rows are ordered by the hidden key, then by the time text, as CompareDataLogRows decides; the
  // list gets them in that order.
  const std::vector<std::size_t> order = SortedLogRows(rows, kKeyColumn, kTimeColumn, CompareDataLogRows);
  ShowLogRows(m_container, rows, order, kTimeColumn);
  FitColumns();
  ShowRetrievalEnd(status);
  return 0;
}

MResult CDataLogDlg::OnControl(std::uint16_t controlId, std::uint16_t code, MParam mp2) {
  // An edit in either range field marks the range as changed and refreshes the Apply state; the
  // message still goes on to CDialog.
  if ((controlId == IDC_LOG_BEGIN || controlId == IDC_LOG_END) && code == EN_CHANGE) {
    m_range.OnEdited();
    ShowApplyState(*this, m_range);
  }
  return CDialog::OnControl(controlId, code, mp2);
}

