/*
 * Implements the variables grid plugin on a container control. Attach styles the container and
 * sets up its columns. LoadVariables reads a driver's variables into m_table, and FillVariableGrid
 * rebuilds m_grid from them with today's date and copies its rows into the container. An edit of
 * the value column is checked by m_grid when it ends, then either normalised or rolled back;
 * m_grid also supplies the values OK writes. Container calls are skipped while no container is
 * attached, but m_grid still changes.
 */
#include "setup/window/VariableGridDlg.h"

#include "platform/gui/Container.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowGeometry.h"
#include "setup/window/SetupCommon.h"

#include <QPalette>

#include <ctime>

using namespace gw;
using namespace gw::setup;

namespace {

CalendarDay LocalToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // If the conversion fails, a default CalendarDay is used instead of a date.
  if (::localtime_r(&now, &local) == nullptr) return {};
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace

CVariableGrid::CVariableGrid(std::function<CalendarDay()> today)
    : m_table(std::make_unique<SetupVariableTable>()), m_today(today ? std::move(today) : LocalToday) {}

CVariableGrid::~CVariableGrid() = default;

void CVariableGrid::Attach(QWidget* dialog, QWidget* container) {
  m_dialog = dialog;
  // A window that is not a Container leaves m_container null; every later call then works on
  // m_grid alone.
  m_container = IsWindow(container) ? dynamic_cast<Container*>(container) : nullptr;
  if (!m_container) return;
  // A selected row looks like the others: only the edited cell stands out.
  QPalette palette = m_container->palette();
  const QColor background = dialog ? dialog->palette().color(QPalette::Window) : palette.color(QPalette::Window);
  palette.setColor(QPalette::Base, background);
  palette.setColor(QPalette::Highlight, background);
  palette.setColor(QPalette::HighlightedText, palette.color(QPalette::Text));
  m_container->setPalette(palette);
  m_container->SetView(Container::View::Details);
  m_container->SetBitmapSize(11, 11);
  SetupColumns();
}

void CVariableGrid::SetupColumns() {
  if (!m_container) return;
  // The grid counts as loaded again once its columns are set; MarkNotLoaded clears this flag.
  m_grid.SetActive(true);
  m_container->SetColumnCount(kGridColumns);
  constexpr unsigned kData = CFA_STRING | CFA_SEPARATOR | CFA_HORZSEPARATOR | CFA_VCENTER;
  constexpr unsigned kTitle = CFA_CENTER | CFA_FITITLEREADONLY;
  m_container->SetColumnAttributes(1, kData | CFA_LEFT | CFA_FIREADONLY, kTitle);
  m_container->SetColumnAttributes(2, kData | CFA_CENTER, kTitle);
  m_container->SetColumnAttributes(3, kData | CFA_CENTER | CFA_FIREADONLY, kTitle);
  m_container->SetColumnAttributes(4, kData | CFA_CENTER | CFA_FIREADONLY, kTitle);
  // Columns after the fourth receive each row's data but are never shown.
  for (int column = 5; column <= kGridColumns; ++column) {
    m_container->SetColumnAttributes(column, kData | CFA_FIREADONLY | CFA_INVISIBLE, kTitle | CFA_INVISIBLE);
  }
  const Rect viewport = m_container->QueryViewportRect();
  // The widths come from the viewport's left and right edges and the screen width, taken once when
  // the columns are set up.
  const GridColumnWidths widths = ComputeGridColumnWidths(viewport.xLeft, viewport.xRight, ScreenWidth());
  m_container->SetColumnWidth(1, widths.description);
  m_container->SetColumnWidth(2, widths.value);
  m_container->SetColumnWidth(3, widths.minimum);
  m_container->SetColumnWidth(4, widths.maximum);
  SetColumnTitles();
}

void CVariableGrid::SetColumnTitles() {
  if (!m_container) return;
  const auto titles = GridColumnTitles();
  for (int column = 1; column <= 4; ++column) {
    m_container->SetColumnTitle(column, titles[static_cast<std::size_t>(column - 1)]);
  }
}

void CVariableGrid::LoadVariables(const std::string& path) {
  // Whatever the read reports, the grid is rebuilt from the table as it stands afterwards.
  static_cast<void>(ReadDrvVariables(path, *m_table));  // no section: no variables
  FillVariableGrid();
}

void CVariableGrid::Clear() {
  // m_grid is cleared even without a container, so its rows stay in step with what was loaded.
  m_grid.Clear();
  if (!m_container) return;
  m_container->HoldRedraw(true);
  m_container->RemoveAll();
  m_container->HoldRedraw(false);
  EnableWindow(m_container, false);
}

void CVariableGrid::FillVariableGrid() {
  // Clear leaves the container disabled; ShowRows enables it again only when rows result.
  Clear();
  m_grid.Fill(*m_table, m_today());
  ShowRows();
}

void CVariableGrid::ShowRows() {
  if (!m_container) return;
  m_container->HoldRedraw(true);
  m_container->RemoveAll();
  for (const GridRow& row : m_grid.Rows()) {
    // Each row is appended after the current last one. Container row n therefore matches m_grid
    // row n, which ReformatDates and OnEndEdit both rely on.
    ContainerRecord* record = m_container->InsertRows(1, m_container->RowCount() + 1);
    for (int column = 1; column <= kGridColumns; ++column) m_container->SetCell(record, column, row.Cell(column));
    m_container->SetRecordReadOnly(record, row.readOnly);
  }
  m_container->HoldRedraw(false);
  // A driver without variables the user sets leaves the grid empty and disabled.
  EnableWindow(m_container, m_grid.RowCount() > 0);
}

void CVariableGrid::Refresh() {
  SetColumnTitles();
  FillVariableGrid();
}

void CVariableGrid::SetDateFormat(int format) {
  m_grid.SetDateFormat(format);
  ReformatDates();
}

void CVariableGrid::ReformatDates() {
  if (!m_container) return;
  // This stops at the smaller of the two row counts. Only the value cell of date rows is
  // rewritten, in the format just set.
  for (int row = 1; row <= m_grid.RowCount() && row <= m_container->RowCount(); ++row) {
    const GridRow& model = m_grid.Rows()[static_cast<std::size_t>(row - 1)];
    if (model.type == VALUE_TYPE_DATE) m_container->SetCell(m_container->RowRecord(row), 2, model.Cell(2));
  }
}

bool CVariableGrid::IsEditing() const { return m_container && m_container->IsEditing(); }

void CVariableGrid::CloseEdit() {
  // Skipped while OnEndEdit is showing its refusal, so closing cannot start a second check while
  // the first message box is open.
  if (m_container && !m_checking) m_container->CloseEdit();
}

MResult CVariableGrid::OnControl(std::uint16_t code, MParam mp2) {
  const auto* edit = PtrFromMp<NotifyEdit>(mp2);
  switch (code) {
    case CN_REALLOCPSZ:
      // The typed text goes into the cell; the end of the edit checks it.
      return edit ? 1 : 0;
    case CN_ENDEDIT:
      if (edit) OnEndEdit(*edit);
      return 0;
    case CN_ENTER:
      // A double click or Enter on a row opens its value, the one cell the user edits; the key
      // stays with the grid (it is not the dialog's OK).
      if (const auto* enter = PtrFromMp<NotifyRecordEnter>(mp2); enter && m_container && enter->container == m_container) {
        m_container->OpenEdit(enter->record, 2);
        return 1;
      }
      return 0;
    default:
      return 0;
  }
}

void CVariableGrid::OnEndEdit(const NotifyEdit& edit) {
  // Only column 2 of this container counts; columns 1, 3, 4 and the hidden ones are set read-only
  // in SetupColumns.
  if (!m_container || edit.container != m_container || edit.column != 2) return;
  const int row = m_container->RowOf(edit.record);
  // A record whose row is not within 1 to m_grid.RowCount() is ignored.
  if (row < 1 || row > m_grid.RowCount()) return;
  const std::optional<std::string> refusal = m_grid.CheckValue(row, edit.newText);
  if (!refusal) {
    // The value as it is kept: trimmed, a name as listed, a number with the cell's decimals.
    const std::string value = m_grid.NormalValue(row, edit.newText);
    m_grid.SetValue(row, value);
    // The cell is rewritten only when normalising changed the text, for example " 5 " trimmed to
    // "5".
    if (value != edit.newText) m_container->SetCell(edit.record, 2, value);
    return;
  }
  m_checking = true;
  ShowSetupMessage(m_dialog, *refusal);
  m_checking = false;
  // The record may be gone after the message box closes, so it is checked before the old text is
  // put back.
  if (m_container->Contains(edit.record)) m_container->SetCell(edit.record, 2, edit.oldText);
}

bool CVariableGrid::WriteDriverConfig(const std::string& stem, std::string& problem) {
  const DriverConfigWrite write = WriteDriverDefaults(stem, m_grid.DefaultValues());
  // Without values to write there is nothing the user could lose.
  if (write.problem.empty() || m_grid.RowCount() == 0) return true;
  problem = write.problem;
  return false;
}

// Only m_grid's flag changes; the container keeps its rows and values.
void CVariableGrid::MarkNotLoaded() { m_grid.SetActive(false); }
