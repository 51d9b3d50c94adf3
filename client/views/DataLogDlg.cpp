#include "client/views/DataLogDlg.h"

#include "client/app/Application.h"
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
constexpr int kKeyColumn = 1;
constexpr int kDateColumn = 2;
constexpr int kTimeColumn = 3;
constexpr int kFixedColumns = 3;

std::int32_t AppDateFormat() {
  CApplication* app = CApplication::Instance();
  return app ? app->m_nDateFormat : 0;
}

}  // namespace

CDataLogDlg::CDataLogDlg(QWidget* owner)
    : m_dateFormat(AppDateFormat()), m_range(LocalToday(), m_dateFormat) {
  if (CApplication* app = CApplication::Instance()) {
    m_valueNames = BuildDataLogValueNames(app->Tables().variables, ClientTranslator());
  }
  Create(kDataLogDialog, nullptr, owner);
}

CDataLogDlg::~CDataLogDlg() {
  DropJob();
  m_print.reset();
}

MResult CDataLogDlg::OnInitDialog(QWidget*, void*) {
  DataExchange(0);
  CApplicationBase::TranslateDialog(m_hWnd);
  SetClientWindowTitle(m_hWnd);
  ShowApplyState(*this, m_range);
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
  for (int c = 1; c <= columns; ++c) SetupTextColumn(m_container, c, true, c == columns);
  m_container.SetColumnDataAttributes(kKeyColumn, CFA_INVISIBLE, 1);
  m_container.SetColumnTitle(kDateColumn, TranslateClientText("Date"));
  m_container.SetColumnTitle(kTimeColumn, TranslateClientText("Time"));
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
    m_container.SetRecordCount(0);
    m_container.SetRecordCount(1);
    m_container.SetCellText(kDateColumn, 1, TranslateClientText("Loading..."));
    FitColumns();
  } else if (m_container.GetRecordCount() > 0) {
    m_container.SetCellText(kDateColumn, 1, std::string());
  }
}

void CDataLogDlg::StartRetrieval() {
  DropJob();
  ShowLoading(true);
  CApplication* app = CApplication::Instance();
  if (!app || !app->m_bTcpMode) {
    // Log files travel over TCP only: an empty list would look as if nothing had been logged.
    ShowLoading(false);
    ShowClientMessage(nullptr, kLogsNeedTcpText, MB_OK | MB_NOICON | MB_MOVEABLE);
    return;
  }
  m_job = std::make_unique<CDataLogParser>(LOG_DATA, this);
  m_job->SetView(MakeDataLogView(m_dateFormat, app->Tables().variables, m_valueNames));
  app->SetTransferJob(m_job.get());
  m_job->SetDateRange(m_range.BeginText(), m_range.EndText(), m_dateFormat);
  if (m_job->Start() != TRANSFER_OK) {
    DropJob();
    ShowLoading(false);
  }
}

void CDataLogDlg::DropJob() {
  if (!m_job) return;
  if (CApplication* app = CApplication::Instance()) app->ClearTransferJob(m_job.get());
  m_job.reset();  // stops the worker before the rows go
}

MResult CDataLogDlg::OnTransferDone(CTransferJob* job) {
  if (!m_job || job != m_job.get()) return 0;
  const std::int32_t status = m_job->m_nStatus;
  const LogTable rows = m_job->TakeRows();
  DropJob();
  const std::vector<std::size_t> order = SortedLogRows(rows, kKeyColumn, kTimeColumn, CompareDataLogRows);
  ShowLogRows(m_container, rows, order);
  FitColumns();
  if (const std::string message = RetrievalEndMessage(status); !message.empty()) {
    ShowClientMessage(nullptr, message, MB_OK | MB_NOICON | MB_MOVEABLE);
  }
  return 0;
}

MResult CDataLogDlg::OnControl(std::uint16_t controlId, std::uint16_t code, MParam mp2) {
  if ((controlId == IDC_LOG_BEGIN || controlId == IDC_LOG_END) && code == EN_CHANGE) {
    m_range.OnEdited();
    ShowApplyState(*this, m_range);
  }
  return CDialog::OnControl(controlId, code, mp2);
}

MResult CDataLogDlg::OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) {
  switch (command) {
    case IDC_LOG_CLOSE:
      EndDialog(DID_CANCEL);
      return 0;
    case IDC_LOG_PRINT:
      OnPrint();
      return 0;
    case IDC_LOG_APPLY:
      OnApply();
      return 0;
    default:
      return CDialog::OnCommand(command, source, pointerFlag);
  }
}

void CDataLogDlg::OnApply() {
  DataExchange(1);
  const DateRangeCheck check = m_range.Apply();
  ShowApplyState(*this, m_range);
  if (!check.Good()) {
    ReportRefusedRange(*this, check);
    return;
  }
  DataExchange(0);
  StartRetrieval();
}

void CDataLogDlg::OnPrint() { PrintLogList(m_container, QueryWindowText(m_hWnd), m_range.Caption(), m_print); }
