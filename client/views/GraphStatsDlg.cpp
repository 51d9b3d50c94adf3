/*
 * Shows a table of figures for the graph dialog's plot slots and a line naming the retrieved
 * range, and prints that table. OnInitDialog sets up the container's columns and widths and fills
 * it once from the graph's model; the graph is read through the CGraphDlg reference, which must
 * outlive this dialog. Any earlier print job is reset before a new one starts, before the dialog
 * ends and in the destructor.
 */
#include "client/views/GraphStatsDlg.h"

#include "client/app/Application.h"
#include "client/app/Translate.h"
#include "client/framework/DecimalText.h"
#include "client/framework/PrintJob.h"
#include "client/views/ClientWindows.h"
#include "client/views/GraphDlg.h"
#include "client/views/GraphStatsModel.h"
#include "client/views/PageContainer.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowGeometry.h"
#include "platform/gui/WindowText.h"

using namespace gw;

namespace {

constexpr int kStatsDialog = 184;
constexpr int kTable = 525;
constexpr int kRangeLine = 538;

}  // namespace

CGraphStatsDlg::CGraphStatsDlg(QWidget* owner, CGraphDlg& graph) : m_graph(graph) {
  Create(kStatsDialog, nullptr, owner);
}

CGraphStatsDlg::~CGraphStatsDlg() {
  // The container prints from its own copy, but must outlive the job's thread.
  m_printJob.reset();
}

MResult CGraphStatsDlg::OnInitDialog(QWidget*, void*) {
  DataExchange();
  CApplication::TranslateDialog(m_hWnd);
  SetClientWindowTitle(m_hWnd);
  SetUpContainer();
  Fill();
  return 0;
}

void CGraphStatsDlg::SetUpContainer() {
  QWidget* window = WindowFromId(m_hWnd, kTable);
  if (!m_container.Attach(window, {})) return;
  m_container.SetColumns(kGraphStatsColumns);
  // Columns are numbered from 1; the last one gets a different setup flag than the others.
  for (int column = 1; column <= kGraphStatsColumns; ++column) {
    SetupTextColumn(m_container, column, true, column == kGraphStatsColumns);
    const auto at = static_cast<std::size_t>(column - 1);
    m_container.SetColumnTitle(column, TranslateClientEntry(GraphStatsTitles()[at], GraphStatsTitleEntries()[at]));
  }
  Rect viewport;
  m_container.QueryViewportRect(viewport);
  // Columns 2 onward get the fixed number width, and column 1 gets a width worked out from the
  // viewport's width and the screen's width.
  m_container.SetColumnWidth(2, kGraphStatsColumns, kGraphStatsNumberWidth);
  m_container.SetColumnWidth(1, 1, GraphStatsNameWidth(viewport.Width(), ScreenWidth()));
  SetFocus(window);
}

void CGraphStatsDlg::Fill() {
  const std::vector<CGraphSeries>& series = m_graph.Model().Series();
  // Redraw is held while cells are written and released afterwards, so the table repaints once.
  m_container.HoldRedraw(1);
  for (const GraphStatsRow& row : GraphStatsRows(series, CurrentDecimalMark())) {
    // The record count only grows, to the highest row number seen so far, so rows may come in any
    // order.
    if (m_container.GetRecordCount() < row.row) m_container.SetRecordCount(row.row);
    for (int column = 1; column <= kGraphStatsColumns; ++column) {
      m_container.SetCellText(column, row.row, row.cells[static_cast<std::size_t>(column - 1)]);
    }
  }
  m_container.HoldRedraw(0);
  // The range line uses the first slot's times; the model always holds four slots, so front()
  // exists.
  const CGraphSeries& first = series.front();
  SetItemString(kRangeLine,
                GraphStatsRangeLine(m_graph.Chart().xAxis.label, first.GetFirstTime(), first.GetLastTime()));
}

MResult CGraphStatsDlg::OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) {
  // GraphStatsActionOf maps the command and source to an action; PassOn goes to the base dialog.
  switch (GraphStatsActionOf(command, source)) {
    case GraphStatsAction::End:
      OnOK();
      return 0;
    case GraphStatsAction::Print:
      Print();
      return 0;
    case GraphStatsAction::PassOn:
      break;
  }
  return CDialog::OnCommand(command, source, pointerFlag);
}

void CGraphStatsDlg::OnOK() {
  m_printJob.reset();
  EndDialog(DID_OK);
}

void CGraphStatsDlg::Print() {
  // Resetting first ends any earlier job, so each Print keeps at most one job alive.
  m_printJob.reset();
  std::string title, range;
  // The printed titles are the window's title and the range line as it currently reads.
  title = QueryWindowText(m_hWnd);
  GetItemText(kRangeLine, range);
  m_container.SetPrintTitles(title, range);
  m_printJob = std::make_unique<CPrintJob>(&m_container, nullptr);
}
