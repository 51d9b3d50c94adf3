/*
 * Runs the graph dialog's control flow. It opens with today's date in both fields, fills the
 * variable list from the application's variable table and plots a default variable, which at once
 * starts a retrieval. Each button maps to one GraphModel call, and ApplyButtons then copies the
 * model's button state onto the controls. A retrieval is a CGraphDataParser held in m_job from
 * Retrieve until OnTransferDone, where the model takes its figures and the job is freed; Retrieve
 * refuses to start a second one. Calls that change the chart first run WaitForPrint, so the print
 * thread never reads a chart that is being rewritten.
 */
#include "client/views/GraphDlg.h"

#include "client/views/LogRetrievalOutcome.h"

#include "client/app/Application.h"
#include "client/app/DateRange.h"
#include "client/app/DateTime.h"
#include "client/app/GraphDataParser.h"
#include "client/app/Translate.h"
#include "client/framework/PrintJob.h"
#include "client/views/ClientWindows.h"
#include "client/views/GraphStatsDlg.h"
#include "client/views/ScaleSettingsDlg.h"
#include "platform/gui/Controls.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowGeometry.h"

using namespace gw;

namespace {

// Resource identifiers of the dialog and its controls; OnCommand, OnControl and the item calls
// compare incoming ids against these.
constexpr int kGraphDialog = 134;
constexpr int kChartControl = 185;
constexpr int kVariableList = 203;
constexpr int kAddButton = 249;
constexpr int kResetButton = 255;
constexpr int kPrintButton = 276;
constexpr int kStatisticsButton = 428;
constexpr int kScaleButton = 440;
constexpr int kApplyButton = 448;
constexpr int kBeginField = 509;
constexpr int kEndField = 512;

}  // namespace

CGraphDlg::CGraphDlg(QWidget* owner) : m_chart(std::make_unique<CChart>()) {
  // The date format is taken once, here; without an application instance it stays 0, and every
  // date text is then read and written with format 0.
  if (CApplication* app = CApplication::Instance()) m_dateFormat = app->m_nDateFormat;
  Create(kGraphDialog, nullptr, owner);
}

CGraphDlg::~CGraphDlg() {
  // The print job and the retrieval's worker read the chart and the parser: both have ended
  // before the chart goes.
  WaitForPrint();
  // EndRetrieval returns at once when m_job is null, so destroying an idle dialog only waits for
  // printing.
  EndRetrieval();
}

MResult CGraphDlg::OnInitDialog(QWidget*, void*) {
  // The still-empty date texts go into the fields before m_initialised is set; FillVariableList
  // returns while it is 0, so the list is filled only from here on.
  DataExchange(0);
  m_initialised = 1;
  CApplication::TranslateDialog(m_hWnd);
  m_slot.Enter(OpenDialogs(), SLOT_GRAPH, this);
  SetClientWindowTitle(m_hWnd);
  ApplyButtons();
  FillVariableList();
  // The chart is attached before SelectDefaultVariable because adding a variable starts a
  // retrieval that draws into it.
  m_chart->Attach(WindowFromId(m_hWnd, kChartControl));

  // Both fields get today's date and DataExchange(1) reads them back, so the first retrieval
  // covers a single day.
  const CivilDate today = CivilDateOfDay(CurrentLocalTimeStamp().day);
  const std::string todayText = FormatDate(today.year, today.month, today.day, m_dateFormat);
  SetItemString(kBeginField, todayText);
  SetItemString(kEndField, todayText);
  DataExchange(1);
  SelectDefaultVariable();
  return 0;
}

void CGraphDlg::DataExchange(int toMembers) {
  if (toMembers) {
    GetItemText(kBeginField, m_beginDate);
    GetItemText(kEndField, m_endDate);
  } else {
    SetItemString(kBeginField, m_beginDate);
    SetItemString(kEndField, m_endDate);
  }
}

// Entries are reloaded from the application's table (skipped without an application, keeping the
// previous entries), then the list is rebuilt in the model's sorted order; each item's handle is
// its entry index, which AddSelectedVariable reads back.
void CGraphDlg::FillVariableList() {
  if (!m_initialised) return;
  if (CApplication* app = CApplication::Instance()) m_model.LoadVariableEntries(app->Tables().variables);
  QWidget* list = WindowFromId(m_hWnd, kVariableList);
  ListDeleteAll(list);
  for (const GraphListItem& item : m_model.ListItems()) {
    const int index = ListInsertItem(list, LIT_END, item.text);
    ListSetItemHandle(list, index, item.entry);
  }
  // The first item is selected so that Add always has a selection once the list is not empty.
  if (ListItemCount(list) > 0) ListSelectItem(list, 0);
}

void CGraphDlg::SelectDefaultVariable() {
  const int item = GraphModel::DefaultItem(m_model.ListItems());
  if (item < 0) return;  // nothing can be plotted
  ListSelectItem(WindowFromId(m_hWnd, kVariableList), item);
  AddSelectedVariable();
}

// The model alone decides the buttons, so every model call that changes them is followed by this
// copy of each flag onto its control.
void CGraphDlg::ApplyButtons() {
  const GraphButtons& buttons = m_model.Buttons();
  const std::pair<int, bool> states[] = {{kAddButton, buttons.add},         {kResetButton, buttons.reset},
                                         {kStatisticsButton, buttons.statistics}, {kPrintButton, buttons.print},
                                         {kScaleButton, buttons.scale},     {kApplyButton, buttons.apply}};
  for (const auto& [id, enabled] : states) EnableWindow(WindowFromId(m_hWnd, id), enabled);
}

MResult CGraphDlg::OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) {
  switch (command) {
    case DID_OK:
      OnOK();
      return 0;
    case DID_CANCEL:
      // Escape and the window's close: the graph has nothing to take back, so it just ends.
      End(DID_CANCEL);
      return 0;
    case kAddButton:
      AddSelectedVariable();
      return 0;
    case kResetButton:
      Reset();
      return 0;
    case kPrintButton:
      Print();
      return 0;
    case kStatisticsButton:
      ShowStatistics();
      return 0;
    case kScaleButton:
      ShowScaleSettings();
      return 0;
    case kApplyButton:
      ValidateDates();
      return 0;
    default:
      return CDialog::OnCommand(command, source, pointerFlag);
  }
}

MResult CGraphDlg::OnControl(std::uint16_t controlId, std::uint16_t code, MParam mp2) {
  // Typing in either date field turns Apply on in the model and on the button, so a later
  // ApplyButtons keeps it on.
  if (code == EN_CHANGE && (controlId == kBeginField || controlId == kEndField)) {
    m_model.OnDateTyped();
    EnableWindow(WindowFromId(m_hWnd, kApplyButton), true);
  }
  return CDialog::OnControl(controlId, code, mp2);
}

void CGraphDlg::OnOK() { End(DID_OK); }

void CGraphDlg::End(int result) {
  WaitForPrint();
  EndDialog(result);
}

// AddSeries ignores a variable already plotted or one with no free slot, but Retrieve runs either
// way; it returns 0 while another retrieval is running.
void CGraphDlg::AddSelectedVariable() {
  WaitForPrint();
  QWidget* list = WindowFromId(m_hWnd, kVariableList);
  const int selected = ListSelection(list);
  if (selected == LIT_NONE) return;
  m_model.AddSeries(static_cast<int>(ListItemHandle(list, selected)));
  ApplyButtons();
  Retrieve();
}

// Every slot is freed and the chart cleared inside BeginUpdate and EndUpdate, then the chart
// repaints once.
void CGraphDlg::Reset() {
  WaitForPrint();
  m_chart->BeginUpdate();
  m_model.RemoveAllSeries(*m_chart);
  ApplyButtons();
  m_chart->EndUpdate();
  m_chart->Invalidate();
}

void CGraphDlg::ValidateDates() {
  WaitForPrint();
  if (!WindowFromId(m_hWnd, kVariableList)) return;
  DataExchange(1);
  // On a refused range the message is shown and focus goes to the field the check names (the begin
  // field unless it names End); only a good range reaches Retrieve.
  const DateRangeCheck check = CheckDateRange(m_beginDate, m_endDate, m_dateFormat);
  if (!check.Good()) {
    ShowClientNotice(nullptr, check.message);
    SetFocus(WindowFromId(m_hWnd, check.focus == DateRangeField::End ? kEndField : kBeginField));
    return;
  }
  Retrieve();
}

int CGraphDlg::Retrieve() {
  CApplication* app = CApplication::Instance();
  // m_job stays non-null from here until OnTransferDone or EndRetrieval, so this check keeps a
  // single parser in existence.
  if (!app || m_job) return 0;
  if (!app->m_bTcpMode) {
    ShowClientMessage(nullptr, kLogsNeedTcpText,
                      MB_OK | MB_INFORMATION | MB_MOVEABLE);
    return 0;
  }
  // Add fetches for the dates last taken from the fields; a range that was refused there is
  // refused here as well rather than asked of the server.
  const DateRangeCheck check = CheckDateRange(m_beginDate, m_endDate, m_dateFormat);
  if (!check.Good()) {
    ShowClientNotice(nullptr, check.message);
    return 0;
  }

  // The chart enters its updating state before the model resets it; the failed-start path below
  // closes it again with EndUpdate.
  m_chart->BeginUpdate();
  auto* parser = new CGraphDataParser(this);
  parser->SetView(m_model.PrepareRetrieval(*m_chart, m_dateFormat, m_beginDate, m_endDate));
  ApplyButtons();
  // m_job and the application's transfer job are both set before Start, and a failed start unwinds
  // both through EndRetrieval.
  m_job = parser;
  app->SetTransferJob(parser);
  parser->SetDateRange(m_beginDate, m_endDate, m_dateFormat);
  if (parser->Start() != TRANSFER_OK) {
    EndRetrieval();
    m_chart->EndUpdate();
    return 0;
  }
  return 1;
}

MResult CGraphDlg::OnTransferDone(CTransferJob* job) {
  // Notices for any job other than the running one are ignored, for example a job already ended by
  // EndRetrieval.
  if (!job || job != m_job) return 0;
  job->CloseProgress();
  // Dates and status are read out before the job is deleted below.
  const std::int32_t firstDate = job->m_nFirstDate;
  const std::int32_t lastDate = job->m_nLastDate;
  const std::int32_t status = job->m_nStatus;

  m_chart->BeginUpdate();
  m_model.TakeRetrieval(*m_job, firstDate, lastDate, *m_chart);
  m_chart->EndUpdate();
  if (CApplication* app = CApplication::Instance()) app->ClearTransferJob(m_job);
  delete m_job;
  m_job = nullptr;

  // Overflow is the value TakeRetrieval has just copied from the parser; one message goes to a
  // notice, while two (the point limit) are joined into one box.
  const std::vector<std::string> messages = GraphRetrievalMessages(status, m_model.Overflow());
  if (messages.size() == 1) ShowClientNotice(nullptr, messages[0]);
  if (messages.size() == 2) {
    // The limit's two lines, each translated.
    const std::string text = TranslateClientText(messages[0]) + "\n" + TranslateClientText(messages[1]);
    MessageBox(nullptr, text, TranslateClientText("Gridwarden"), 0, MB_OK | MB_INFORMATION | MB_MOVEABLE);
  }
  ApplyButtons();
  m_chart->Invalidate();
  return 1;
}

void CGraphDlg::Print() {
  WaitForPrint();
  // Title and printing flag are set on the chart before the job is made from the chart and the
  // chart control's rectangle.
  if (CApplication* app = CApplication::Instance()) m_chart->title = app->SystemName();
  const Rect rect = QueryWindowRect(WindowFromId(m_hWnd, kChartControl));
  m_chart->printing = 1;
  m_printJob = std::make_unique<CPrintJob>(m_chart.get(), &rect);
}

void CGraphDlg::ShowStatistics() {
  // The statistics dialog reads this dialog's model and chart through the reference, and Process
  // returns when it ends.
  CGraphStatsDlg dialog(m_hWnd, *this);
  dialog.Process();
}

void CGraphDlg::ShowScaleSettings() {
  WaitForPrint();
  // The scale dialog edits the chart and the model's ScaleMode by reference, so its choice lasts
  // while the graph is open; the repaint then shows it.
  CScaleSettingsDlg dialog(*m_chart, m_model.ScaleMode(), m_hWnd);
  dialog.Process();
  m_chart->Invalidate();
}

void CGraphDlg::WaitForPrint() {
  // The job's end waits for its print thread, which reports done before it ends.
  m_printJob.reset();
}

void CGraphDlg::EndRetrieval() {
  if (!m_job) return;
  // The job is removed from the application before it is stopped and deleted, so the application
  // keeps no pointer to a freed job.
  if (CApplication* app = CApplication::Instance()) app->ClearTransferJob(m_job);
  m_job->Stop();
  delete m_job;
  m_job = nullptr;
}
