/*
 * Shows and edits the [System List] rows held by a SystemListModel through a three-column
 * container. The container's rows mirror the model's, with the container counting rows from 1 and
 * the model from 0, so each call crosses that offset. OnInitDialog loads the model, fills the
 * container, selects the first row and joins the open-dialog slot. Add opens CAddSystemDlg, which
 * calls back AddSystem; Delete removes a row from the model and the container alike; OK stores the
 * selected System and saves the model before closing.
 */
#include "SystemListDlg.h"

#include "AddSystemDlg.h"
#include "ClientWindows.h"
#include "client/app/Application.h"
#include "client/app/Translate.h"
#include "platform/gui/Container.h"
#include "platform/gui/Window.h"

using namespace gw;

namespace {

// Control ids of the dialog's container and of its Add and Delete buttons.
enum : int {
  IDC_SYSTEM_CONTAINER = 189,
  IDC_ADD = 249,
  IDC_DELETE = 197,
};

// Container columns count from 1.
enum : int { kSystemColumn = 1, kPortColumn = 2, kDescriptionColumn = 3 };

}  // namespace

// Every column title is translated and styled the same way; data attributes are set only for
// System (read-only) and Port (hidden and read-only).
void CSystemListContainer::SetupColumns() {
  SetColumns(3);
  const char* titles[] = {"System", "Port", "Description"};
  for (int column = 1; column <= 3; ++column) {
    SetColumnTitle(column, TranslateClientText(titles[column - 1]));
    SetColumnTitleAttributes(column, CFA_LEFT, 0);
    SetColumnTitleAttributes(column, CFA_CENTER | CFA_FITITLEREADONLY, 1);
  }
  SetColumnDataAttributes(kSystemColumn, CFA_FIREADONLY, 1);
  SetColumnDataAttributes(kPortColumn, CFA_INVISIBLE | CFA_FIREADONLY, 1);
  Rect viewport;
  QueryViewportRect(viewport);
  // Only the System and Description widths are set; Port is hidden.
  const SystemListWidths widths = SystemListColumnWidths(viewport.xRight - viewport.xLeft, ScreenWidth());
  SetColumnWidth(kSystemColumn, kSystemColumn, widths.system);
  SetColumnWidth(kDescriptionColumn, kDescriptionColumn, widths.description);
}

// Only a CN_REALLOCPSZ on the Description column edits anything; the container's 1-based row
// becomes the model's 0-based row, and without a container the row is -1, which the model rejects
// and this reports as 0.
MResult CSystemListContainer::OnEditNotify(std::uint16_t code, NotifyEdit* edit) {
  if (code != CN_REALLOCPSZ || !edit) return 0;
  if (edit->column != kDescriptionColumn) return 0;
  const int row = edit->container ? edit->container->RowOf(edit->record) : 0;
  return m_model.EditDescription(row - 1, edit->newText) ? 1 : 0;
}

// Clearing the records before setting the new count drops earlier rows; redraw is held so the
// refill paints once.
void CSystemListContainer::Fill() {
  HoldRedraw(1);
  SetRecordCount(0);
  const auto& rows = m_model.Rows();
  SetRecordCount(static_cast<int>(rows.size()));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    SetCellText(kSystemColumn, row, rows[i].system);
    SetCellText(kDescriptionColumn, row, rows[i].description);
  }
  HoldRedraw(0);
}

// The settings file name is copied from the application's tables here, and stays empty without an
// application instance.
CSystemListDlg::CSystemListDlg(std::string* selection, QWidget* owner) : m_pstrSelection(selection), m_hwndOwner(owner) {
  if (CApplication* app = CApplication::Instance()) m_iniFile = app->Tables().settingsFile;
  Create(IDD_SYSTEM_LIST, nullptr, owner);
}

CSystemListDlg::~CSystemListDlg() = default;

// Load must precede Fill, and Fill must precede SelectRow, because both read the model's rows.
MResult CSystemListDlg::OnInitDialog(QWidget*, void*) {
  CApplication::TranslateDialog(m_hWnd);
  m_list.Attach(WindowFromId(m_hWnd, IDC_SYSTEM_CONTAINER), {});
  m_list.SetupColumns();
  m_model.Load(m_iniFile);
  m_list.Fill();
  SelectRow(m_model.InitialRow(m_pstrSelection));
  if (m_model.Rows().empty()) EnableWindow(WindowFromId(m_hWnd, IDC_DELETE), false);
  SetFocus(m_list.Window());
  m_slot.Enter(OpenDialogs(), SLOT_SYSTEM_LIST, this);
  return 0;
}

MResult CSystemListDlg::OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) {
  switch (command) {
    case IDC_ADD: {
      // The Add dialog receives this dialog so it can read Model() and call AddSystem.
      CAddSystemDlg add(this, m_hWnd);
      add.Process();
      return 0;
    }
    case IDC_DELETE:
      OnDelete();
      return 0;
    case DID_OK:
      OnOK();
      return 0;
    default:
      return CDialog::OnCommand(command, source, pointerFlag);
  }
}

MResult CSystemListDlg::OnControl(std::uint16_t controlId, std::uint16_t code, MParam mp2) {
  // Only edit notifications from the system container are handled here; all others go to the base
  // dialog.
  if (controlId == IDC_SYSTEM_CONTAINER && (code == CN_BEGINEDIT || code == CN_REALLOCPSZ || code == CN_ENDEDIT)) {
    return m_list.OnEditNotify(code, PtrFromMp<NotifyEdit>(mp2));
  }
  return CDialog::OnControl(controlId, code, mp2);
}

// The selection is written only for a selected row that exists in the model; the dialog closes
// with DID_OK whatever Save returns.
void CSystemListDlg::OnOK() {
  int row = 0;
  if (m_pstrSelection && m_list.GetSelectedRow(row) && row >= 1 &&
      static_cast<std::size_t>(row) <= m_model.Rows().size()) {
    *m_pstrSelection = m_model.Rows()[static_cast<std::size_t>(row) - 1].system;
  }
  static_cast<void>(m_model.Save(m_iniFile));
  EndDialog(DID_OK);
}

// The container grows by one record and only the new last row is filled, matching the model's
// append at the end.
void CSystemListDlg::AddSystem(SystemListEntry entry) {
  m_model.Append(std::move(entry));
  const int row = static_cast<int>(m_model.Rows().size());
  m_list.SetRecordCount(row);
  m_list.SetCellText(kSystemColumn, row, m_model.Rows().back().system);
  m_list.SetCellText(kDescriptionColumn, row, m_model.Rows().back().description);
  EnableWindow(WindowFromId(m_hWnd, IDC_DELETE), true);
}

// `removed` repeats the model's rule for the deleted row: an invalid or missing selection deletes
// row 0, so container record 1 is removed and both stay in step.
void CSystemListDlg::OnDelete() {
  if (m_model.Rows().empty()) return;
  int row = 0;
  const int selected = m_list.GetSelectedRow(row) ? row - 1 : -1;
  const int removed = selected >= 0 && static_cast<std::size_t>(selected) < m_model.Rows().size() ? selected : 0;
  const int next = m_model.Delete(selected);
  m_list.RemoveRecords(removed + 1, removed + 1);
  SelectRow(next);
}

// A row of -1 selects nothing and disables Delete only when the list is empty; any other row is
// passed to the container 1-based.
void CSystemListDlg::SelectRow(int row) {
  if (row < 0) {
    if (m_model.Rows().empty()) EnableWindow(WindowFromId(m_hWnd, IDC_DELETE), false);
    return;
  }
  m_list.SelectRow(row + 1);
}
