/*
 * Runs the Execute Command dialog over the ExecuteCommandModel functions: FillCommandList builds
 * m_entries and the list from the user controls, a selection shows that command's parameter rows
 * in the grid, and Execute checks the grid's values, asks for confirmation and sends request 600.
 * m_entries maps list indexes back to command numbers, and m_bSelected gates Execute. Login is
 * read from CApplication at each use, so the grid and Execute stay disabled until a later
 * EnableControls call.
 */
#include "ExecuteCommandDlg.h"

#include "client/app/Application.h"
#include "client/app/LoginPromptTexts.h"
#include "client/app/Translate.h"
#include "client/views/ClientWindows.h"
#include "client/views/LoginDlg.h"
#include "platform/gui/Container.h"
#include "platform/gui/Controls.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Window.h"

#include <span>

using namespace gw;

namespace {

// The dialog's resource id and its control ids, looked up through WindowFromId.
constexpr int kDialogId = 143;
constexpr int kCommandList = 432;
constexpr int kShutdownTypeLabel = 698;
constexpr int kShutdownTypeList = 699;
constexpr int kGrid = 188;
constexpr int kExecute = 436;

}  // namespace

CExecuteCommandDlg::CExecuteCommandDlg(QWidget* owner) { Create(kDialogId, nullptr, owner); }

CExecuteCommandDlg::~CExecuteCommandDlg() = default;

bool CExecuteCommandDlg::LoggedIn() const {
  CApplication* app = CApplication::Instance();
  return app && app->m_bLoggedIn;
}

MResult CExecuteCommandDlg::OnInitDialog(QWidget*, void*) {
  // Without a login the prompt is shown first; the dialog still goes on to open.
  if (!LoggedIn()) {
    CLoginPromptDlg prompt(TranslateClientText(kExecuteCommandLoginPrompt), m_hWnd);
    prompt.Process();
  }
  CApplication::TranslateDialog(m_hWnd);
  m_slot.Enter(OpenDialogs(), SLOT_EXECUTE_COMMAND, this);
  SetClientWindowTitle(m_hWnd);
  // -1 (controls missing) and 0 both take the no-commands branch.
  if (FillCommandList() > 0) {
    m_grid.AttachGrid(WindowFromId(m_hWnd, kGrid));
    m_grid.SetupColumns();
    // Both stay disabled until a command is selected, even when logged in.
    EnableWindow(m_grid.Window(), false);
    EnableWindow(WindowFromId(m_hWnd, kExecute), false);
  } else {
    MessageBox(nullptr, "There are no commands to execute", "Gridwarden", 0, MB_OK | MB_MOVEABLE);
    // The modal loop has not started yet: the dismissal waits for it.
    PostMsg(m_hWnd, WM_COMMAND, MpFrom2Short(DID_CANCEL, 0), MpFrom2Short(CMDSRC_OTHER, 0));
  }
  return 0;
}

int CExecuteCommandDlg::FillCommandList() {
  QWidget* list = WindowFromId(m_hWnd, kCommandList);
  QWidget* types = WindowFromId(m_hWnd, kShutdownTypeList);
  QWidget* label = WindowFromId(m_hWnd, kShutdownTypeLabel);
  // Any missing control gives -1 before anything is changed.
  if (!list || !types || !label) return -1;
  // The type list and its label show only for Initiate Operating System Shutdown, which
  // ShowParameters handles.
  SetWindowPos(types, {}, SWP_HIDE);
  SetWindowPos(label, {}, SWP_HIDE);
  // Clearing first keeps a second fill from duplicating entries; list order matches m_entries,
  // which OnCommandSelected relies on.
  ListDeleteAll(list);
  CApplication* app = CApplication::Instance();
  // The server takes no shutdown request from the local client.
  m_entries = CommandEntries(CurrentUserControls(), app && app->m_bTcpMode);
  for (const CommandEntry& entry : m_entries) {
    ListInsertItem(list, LIT_END, TranslateClientText(entry.name, entry.driverText ? kDriverTexts : kClientTexts));
  }
  return static_cast<int>(m_entries.size());
}

bool CExecuteCommandDlg::ShowParameters(int number) {
  QWidget* types = WindowFromId(m_hWnd, kShutdownTypeList);
  // Hidden on every call, so switching away from the shutdown command hides the type list again.
  SetWindowPos(types, {}, SWP_HIDE);
  SetWindowPos(WindowFromId(m_hWnd, kShutdownTypeLabel), {}, SWP_HIDE);
  std::optional<std::vector<ParameterRow>> rows = ParameterRows(number, CurrentUserControls());
  // nullopt means an unknown command number.
  if (!rows) {
    m_grid.ShowRows(number, {});
    EnableWindow(m_grid.Window(), false);
    return false;
  }
  for (ParameterRow& row : *rows) {
    const int component = row.driverText ? kDriverTexts : kClientTexts;
    std::vector<std::string> choices;
    for (const std::string& choice : row.choices) choices.push_back(TranslateClientText(choice, component));
    // Choices are appended after translation, e.g. "Mode" with Off and On becomes "Mode (0 = Off,
    // 1 = On)".
    row.description = DescriptionWithChoices(TranslateClientText(row.description, component), choices);
  }
  if (number == kInitiateShutdownCommand) {
    ListDeleteAll(types);
    for (const char* type : kShutdownTypes) ListInsertItem(types, LIT_END, TranslateClientText(type));
    // The first type is preselected so SendCommand finds one.
    ListSelectItem(types, 0);
    SetWindowPos(types, {}, SWP_SHOW);
    SetWindowPos(WindowFromId(m_hWnd, kShutdownTypeLabel), {}, SWP_SHOW);
  }
  m_grid.ShowRows(number, *rows);
  const bool any = !rows->empty();
  // Cancel Operating System Shutdown has no rows, so its grid stays disabled yet it can still be
  // executed.
  EnableWindow(m_grid.Window(), any && LoggedIn());
  return any;
}

void CExecuteCommandDlg::OnCommandSelected() {
  const int index = ListSelection(WindowFromId(m_hWnd, kCommandList));
  // No selection (-1) or an index past the entries is ignored.
  if (index < 0 || static_cast<std::size_t>(index) >= m_entries.size()) return;
  ShowParameters(m_entries[static_cast<std::size_t>(index)].number);
  // Set even when the command has no parameters; it only gates Execute.
  m_bSelected = true;
  if (LoggedIn()) EnableWindow(WindowFromId(m_hWnd, kExecute), true);
}

MResult CExecuteCommandDlg::OnControl(std::uint16_t controlId, std::uint16_t code, MParam mp2) {
  // Falls through to the base handler afterwards as well.
  if (controlId == kCommandList && code == CBN_EFCHANGE) OnCommandSelected();
  if (controlId == kGrid) {
    // Enter on a row opens its value for editing.
    if (code == CN_ENTER && IsWindowEnabled(m_grid.Window())) {
      m_grid.EditSelectedValue();
      return 0;
    }
    if (code == CN_BEGINEDIT || code == CN_REALLOCPSZ || code == CN_ENDEDIT) {
      return m_grid.OnEditNotify(code, PtrFromMp<NotifyEdit>(mp2));
    }
  }
  return CDialog::OnControl(controlId, code, mp2);
}

MResult CExecuteCommandDlg::OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) {
  switch (command) {
    case kExecute:
      ConfirmAndExecute();
      return 0;
    case DID_OK:
      EndDialog(DID_OK);
      return 0;
    case DID_CANCEL:
      EndDialog(DID_CANCEL);
      return 0;
    default:
      return CDialog::OnCommand(command, source, pointerFlag);
  }
}

void CExecuteCommandDlg::ConfirmAndExecute() {
  if (!m_bSelected) return;
  // Closing an open cell edit first commits the typed text, so Values holds it.
  if (auto* grid = dynamic_cast<Container*>(m_grid.Window())) grid->CloseEdit();
  const std::vector<RowValue> values = m_grid.Values();
  if (const auto refusal = CheckCommandValues(m_grid.Command(), values, CurrentUserControls())) {
    // Grid rows sit one below the value index, e.g. refusal row 0 reads its description from grid
    // row 1; it fills %1, the limits %2 and %3.
    const std::string description = m_grid.GetCellText(refusal->row + 1, CCommandParamGrid::kDescription);
    ShowClientMessage(nullptr,
                      FillPlaceholders(TranslateClientText(refusal->message), description, refusal->minimum,
                                       refusal->maximum),
                      MB_OK | MB_MOVEABLE);
    return;
  }
  // No is the default button; only an explicit No cancels, any other answer sends.
  const int answer = ShowClientMessage(nullptr, "Do you wish to execute the specified UPS command?",
                                       MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION | MB_MOVEABLE);
  if (answer == MBID_NO) return;
  SendCommand();
  EndDialog(DID_OK);
}

void CExecuteCommandDlg::SendCommand() {
  // A hidden or empty type list gives -1, sent as type 0; CommandRequest uses the type only for
  // the initiate command.
  const int type = std::max(0, ListSelection(WindowFromId(m_hWnd, kShutdownTypeList)));
  // Without an application nothing is sent, yet ConfirmAndExecute still closes with DID_OK.
  if (CApplication* app = CApplication::Instance()) {
    app->SendRequest(CommandRequest(m_grid.Command(), type, m_grid.Values()));
  }
}

void CExecuteCommandDlg::EnableControls(int enable) {
  // Even when enabled, the grid needs records and Execute needs a selected command.
  EnableWindow(m_grid.Window(), enable != 0 && m_grid.GetRecordCount() > 0);
  EnableWindow(WindowFromId(m_hWnd, kExecute), enable != 0 && m_bSelected);
}
