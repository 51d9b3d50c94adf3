/*
 * Builds and fills the Variables tab's three-column list from the host's variable table. The
 * constructor creates the dialog. OnInitDialog then attaches the container control, sets up a lamp
 * column and two text columns, sizes them from the screen and viewport widths, sets the row count
 * and fills every row. FillAll writes names, values and lamps for the whole table, while
 * UpdateVariable writes only one row's value and lamp. Both go through WriteRow, which takes the
 * row position and texts from VariableRowOf.
 */
#include "client/views/VariablesPage.h"

#include "client/app/ClientTables.h"
#include "client/app/Translate.h"
#include "client/framework/Application.h"
#include "client/views/ListRowsModel.h"
#include "client/views/PageColumns.h"
#include "client/views/PageContainer.h"
#include "client/views/ViewHost.h"
#include "platform/gui/Window.h"

using namespace gw;

CVariablesPage::CVariablesPage(ViewHost& host, QWidget* owner) : m_host(host) {
  Create(kVariablesDialog, owner, owner);
}

// The container object unbinds itself; the dialog's window, and the control with it, goes in
// the base's destructor.
CVariablesPage::~CVariablesPage() = default;

MResult CVariablesPage::OnInitDialog(QWidget*, void*) {
  CApplicationBase::TranslateDialog(m_hWnd);
  // If the container control cannot be attached, initialisation still answers 1, but no columns
  // are set up and no rows are filled.
  if (!m_container.Attach(WindowFromId(m_hWnd, kVariablesContainer), {})) return 1;
  m_container.SetColumns(3);
  SetupLampColumn(m_container, 1);
  SetupTextColumn(m_container, 2, false, false);
  SetupTextColumn(m_container, 3, false, true);
  SetColumnTitles();
  Rect viewport;
  m_container.QueryViewportRect(viewport);
  const std::array<int, 3> widths = LampAndTwoTextColumns(ScreenWidth(), viewport.Width());
  // The container numbers its columns from 1, while the widths array counts from 0.
  for (int c = 0; c < 3; ++c) m_container.SetColumnWidth(c + 1, c + 1, widths[static_cast<std::size_t>(c)]);
  m_container.SetRecordCount(m_host.Tables().variables.ListedCount);
  FillAll(&m_container);
  return 1;
}

void CVariablesPage::TranslateTexts() {
  CNotebookPage::TranslateTexts();
  SetColumnTitles();
}

void CVariablesPage::SetColumnTitles() {
  m_container.SetColumnTitle(1, "");
  m_container.SetColumnTitle(2, TranslateClientText("Variable"));
  m_container.SetColumnTitle(3, TranslateClientText("Value"));
}

MResult CVariablesPage::OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) {
  // Cancel is answered here and never reaches CDialog::OnCommand, so Escape does nothing on the
  // page.
  if (command == DID_CANCEL) return 0;  // the Escape key
  return CDialog::OnCommand(command, source, pointerFlag);
}

void CVariablesPage::FillAll(CContainer* container) {
  CContainer& c = container ? *container : m_container;
  const VariableTable& table = m_host.Tables().variables;
  // The rows follow the table: a new variable list may list more or fewer variables.
  if (c.GetRecordCount() != table.ListedCount) {
    // The row count follows ListedCount, the variables shown, while the loop below runs over
    // Count, every variable in the table.
    c.SetRecordCount(0);
    c.SetRecordCount(table.ListedCount);
  }
  // Variables without a display position are skipped inside WriteRow, so looping over all of Count
  // writes only the listed rows.
  for (std::int32_t i = 0; i < table.Count; ++i) WriteRow(i, c, true);
}

int CVariablesPage::UpdateVariable(std::int32_t variable, CContainer* container) {
  return WriteRow(variable, container ? *container : m_container, false);
}

// The detail argument is ignored; the result is true only when WriteRow found the index in the
// table.
bool CVariablesPage::UpdateVariable(std::int32_t variable, int) { return UpdateVariable(variable, nullptr) != 0; }

int CVariablesPage::WriteRow(std::int32_t variable, CContainer& container, bool withName) {
  const std::optional<VariableRow> row = VariableRowOf(m_host.Tables(), variable);
  if (!row) return 0;
  // A variable of the table that has no row (position 0 or less) still counts as handled: 1, with
  // nothing written.
  if (row->row <= 0) return 1;
  if (withName) container.SetCellText(2, row->row, row->name);
  container.SetCellText(3, row->row, row->value);
  // The lamp cell holds the container's bitmap for the row's lamp category.
  container.SetCellText(1, row->row, CellValue(container.GetCategoryBitmap(row->lampCategory, 0)));
  return 1;
}
