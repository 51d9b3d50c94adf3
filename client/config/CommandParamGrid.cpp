/*
 * Makes a container control the execute-command parameter grid. SetupColumns lays out four titled
 * columns and two hidden ones, sized from the viewport. ShowRows fills one 1-based record per
 * parameter, and Values reads each row's slot and Value text back. AttachGrid binds the window and
 * installs a key filter that turns Enter into EditSelectedValue while no cell is being edited; the
 * destructor removes that filter again.
 */
#include "CommandParamGrid.h"

#include "client/app/Translate.h"
#include "platform/gui/Container.h"
#include "platform/gui/WindowGeometry.h"

#include <QWidget>

#include <QEvent>
#include <QKeyEvent>
#include <QObject>

using namespace gw;

namespace {

// Enter or Return in the grid opens the cursored row's value and goes no further.
class EnterStartsEditing : public QObject {
 public:
  explicit EnterStartsEditing(CCommandParamGrid& grid) : m_grid(grid) {}
  // The filter consumes only Return or Enter, and only while no edit is open; during an edit, and
  // for every other event, it lets the event travel on.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        auto* grid = dynamic_cast<Container*>(m_grid.Window());
        if (grid && !grid->IsEditing()) {
          m_grid.EditSelectedValue();
          return true;
        }
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  CCommandParamGrid& m_grid;
};

}  // namespace

CCommandParamGrid::CCommandParamGrid() = default;

CCommandParamGrid::~CCommandParamGrid() {
  if (QWidget* window = Window(); window && m_enterKey) window->removeEventFilter(m_enterKey.get());
}

int CCommandParamGrid::AttachGrid(QWidget* window) {
  const int attached = Attach(window, {});
  // The filter is made only when Attach succeeds and there is a window.
  if (attached && window) {
    m_enterKey = std::make_unique<EnterStartsEditing>(*this);
    window->installEventFilter(m_enterKey.get());
  }
  return attached;
}

void CCommandParamGrid::SetupColumns() {
  SetRecordCount(0);
  SetColumns(6);
  const char* titles[] = {"Description", "Value", "Minimum", "Maximum"};
  for (int column = 1; column <= 6; ++column) {
    if (column <= 4) SetColumnTitle(column, TranslateClientText(titles[column - 1]));
    SetColumnTitleAttributes(column, CFA_LEFT | CFA_BOTTOM, 0);
    SetColumnTitleAttributes(column, CFA_CENTER | CFA_FITITLEREADONLY, 1);
    SetColumnDataAttributes(column, CFA_LEFT | CFA_BOTTOM, 0);
  }
  SetColumnDataAttributes(kDescription, CFA_FIREADONLY | CFA_VCENTER, 1);
  SetColumnDataAttributes(kValue, CFA_CENTER, 1);
  SetColumnDataAttributes(kMinimum, CFA_FIREADONLY | CFA_CENTER, 1);
  SetColumnDataAttributes(kMaximum, CFA_FIREADONLY | CFA_CENTER, 1);
  SetColumnDataAttributes(kMaximum, CFA_SEPARATOR, 0);
  SetColumnDataAttributes(kSlot, CFA_FIREADONLY | CFA_INVISIBLE, 1);
  SetColumnDataAttributes(kDataType, CFA_FIREADONLY | CFA_INVISIBLE, 1);
  Rect viewport;
  QueryViewportRect(viewport);
  // Width left for Description and Value: the viewport minus 68 (44 on screens 800 wide or less)
  // minus 200 for Minimum and Maximum at 100 each. A 600-wide viewport on a 1024 screen gives rest
  // 332, Description 332/3*2 = 220 and Value 332-220-1 = 111.
  const int rest = (viewport.xRight - viewport.xLeft) - (ScreenWidth() > 800 ? 68 : 44) - 200;
  const int description = rest / 3 * 2;
  SetColumnWidth(kDescription, kDescription, description);
  SetColumnWidth(kValue, kValue, rest - description - 1);
  SetColumnWidth(kMinimum, kMaximum, 100);
  // The description of a choice lists what each number means, the only place that says so:
  // it wraps and its row grows rather than cutting it.
  SetColumnWrapping(kDescription, true);
}

MResult CCommandParamGrid::OnEditNotify(std::uint16_t code, NotifyEdit* edit) {
  // Gives 1 only for CN_REALLOCPSZ on a Value cell; other codes, a null edit or other columns give
  // 0.
  if (code != CN_REALLOCPSZ || !edit) return 0;
  return edit->column == kValue ? 1 : 0;
}

void CCommandParamGrid::ShowRows(int command, const std::vector<ParameterRow>& rows) {
  HoldRedraw(1);
  // Clearing to zero first drops every old row before the new count is set; records are 1-based,
  // so rows[0] lands in record 1.
  SetRecordCount(0);
  m_nCommand = command;
  SetRecordCount(static_cast<int>(rows.size()));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    SetCellText(kDescription, row, rows[i].description);
    SetCellText(kValue, row, rows[i].value);
    SetCellText(kMinimum, row, rows[i].minimum);
    SetCellText(kMaximum, row, rows[i].maximum);
    SetCellText(kSlot, row, std::to_string(rows[i].slot));
    SetCellText(kDataType, row, rows[i].dataType);
  }
  HoldRedraw(0);
}

std::vector<RowValue> CCommandParamGrid::Values() const {
  std::vector<RowValue> values;
  for (int row = 1; row <= GetRecordCount(); ++row) {
    // The leading "0" lets an empty slot cell parse as 0 instead of making std::stoi throw.
    values.push_back({std::stoi("0" + GetCellText(row, kSlot)), GetCellText(row, kValue)});
  }
  return values;
}

bool CCommandParamGrid::EditSelectedValue() {
  auto* grid = dynamic_cast<Container*>(Window());
  // Fails without a Container window or with no rows; when nothing is selected, record 1 is
  // opened.
  if (!grid || grid->RowCount() == 0) return false;
  ContainerRecord* record = grid->SelectedRecord();
  if (!record) record = grid->RowRecord(1);
  return grid->OpenEdit(record, kValue);
}
