/*
 * Runs the server's main settings dialog. It reads Server.ini into the controls and lists the
 * driver files as a tree of manufacturers, models and detail lines. On OK it writes the form back
 * through WriteServerSettings and the grid plugin's driver configuration. DlgProc is the window
 * procedure: it finds the object through the window pointer set at WM_INITDLG and routes commands
 * to OnCommand and notices to OnControl. Selecting a model in the tree calls LoadDriver, which
 * sets the baud list, poll rate and grid from that driver; m_storedPolling supplies the stored
 * values for the first load. The variable grid and the user manager come from m_plugins and may be
 * absent.
 */
#include "setup/window/SetupDlg.h"

#include "common/TranslateText.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/Menu.h"
#include "platform/gui/Resources.h"
#include "platform/gui/Window.h"
#include "server/model/DriverRefresh.h"
#include "setup/DialogChoices.h"
#include "setup/DriverChoice.h"
#include "setup/Mnemonics.h"
#include "setup/PollRate.h"
#include "setup/ServerIniReaders.h"
#include "setup/ServerSettingsWrite.h"
#include "setup/SetupStart.h"
#include "setup/SetupTexts.h"
#include "setup/window/ModemDlg.h"
#include "setup/window/SetupCommon.h"
#include "setup/window/SetupIds.h"
#include "setup/window/SetupTranslation.h"
#include "winutil/shcommon.h"

#include <QMenuBar>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <optional>

using namespace gw;
using namespace gw::setup;

namespace {

std::string Translated(const char* text, int kind) { return TranslateText(text, kind); }

}  // namespace

CSetupDlg::CSetupDlg(QWidget* owner, SetupPlugins plugins) : m_plugins(plugins), m_owner(owner) {}

CSetupDlg::~CSetupDlg() {
  // DoModal destroys the window and clears m_hWnd itself, so this acts only when a window is left
  // over.
  if (!IsWindow(m_hWnd)) return;
  // The messages of the window's destruction must not reach this half-destroyed object.
  SetWindowPtr(m_hWnd, 0, nullptr);
  DestroyWindow(m_hWnd);
}

int CSetupDlg::DoModal() {
  // this is passed as the creation data that DlgProc picks up from mp2 at WM_INITDLG; DID_ERROR
  // comes back when the dialog could not be loaded.
  if (!LoadDialog(nullptr, m_owner, &CSetupDlg::DlgProc, IDD_SETUP, this)) return DID_ERROR;
  const int result = ProcessDialog(m_hWnd);
  // The window pointer is cleared before destruction so that DlgProc falls back to default
  // processing for the destruction messages.
  SetWindowPtr(m_hWnd, 0, nullptr);
  DestroyWindow(m_hWnd);
  m_hWnd = nullptr;
  return result;
}

MResult CSetupDlg::DlgProc(QWidget* window, Msg msg, MParam mp1, MParam mp2) {
  // Null until WM_INITDLG stores the object, so earlier messages go to the default procedure.
  auto* self = static_cast<CSetupDlg*>(QueryWindowPtr(window, 0));
  if (msg == WM_INITDLG) {
    self = PtrFromMp<CSetupDlg>(mp2);
    if (!self) return DefDialogProc(window, msg, mp1, mp2);
    SetWindowPtr(window, 0, self);
    self->m_hWnd = window;
    CenterDialog(window);
    const MResult result = self->OnInitDialog();
    CenterDialog(window);  // the menu bar made it taller
    return result;
  }
  if (!self) return DefDialogProc(window, msg, mp1, mp2);
  switch (msg) {
    case WM_COMMAND:
      // Any open grid edit is closed before a command runs, so no command runs with a grid edit
      // still open.
      self->CloseGridEdit();
      return self->OnCommand(Short1FromMp(mp1));
    case WM_HELP:
      DisplayHelp(window);
      return 0;
    case WM_CONTROL:
      return self->OnControl(Short1FromMp(mp1), Short2FromMp(mp1), mp2);
    case WM_SHOW_START_WARNING:
      // The warning is cleared after it is shown, so a repeated message shows nothing more.
      if (!self->m_startWarning.empty()) ShowSetupMessage(window, self->m_startWarning);
      self->m_startWarning.clear();
      return 0;
    default:
      return DefDialogProc(window, msg, mp1, mp2);
  }
}

MResult CSetupDlg::OnCommand(std::uint16_t command) {
  switch (command) {
    case DID_OK: OnOK(); break;
    case DID_CANCEL: OnCancel(); break;
    case IDM_EXIT: OnExit(); break;
    case IDM_USER_MANAGER: ShowUsers(); break;
    case IDM_MODEM_SETTINGS: ShowModem(); break;
    // The about box runs modally, owned by the main dialog, and its result is not used.
    case IDM_ABOUT: DialogBox(nullptr, m_hWnd, SetupAboutDlgProc, IDD_ABOUT); break;
    case IDM_GENERAL_HELP: DisplayHelp(m_hWnd); break;
    default: break;
  }
  return 0;
}

MResult CSetupDlg::OnControl(std::uint16_t id, std::uint16_t code, MParam mp2) {
  // Activity on any other control ends a grid edit that is still open.
  if (id != ID_VARIABLE_GRID) CloseGridEdit();
  switch (id) {
    case ID_DRIVER_TREE:
      // Every change of selection reports the record gaining it; losing it alone changes nothing.
      if (code == CN_EMPHASIS) {
        const auto* notify = PtrFromMp<NotifyRecordEmphasis>(mp2);
        if (notify && notify->on && (notify->emphasis & CRA_SELECTED)) LoadDriver();
        return 0;
      }
      break;
    case ID_LANGUAGE:
      if (code == CBN_LBSELECT) OnLanguageSelected();
      return 0;
    case ID_DATE_FORMAT:
      if (code == CBN_LBSELECT) OnDateFormatSelected();
      return 0;
    case ID_POLL_RATE:
      if (code == SPBN_CHANGE) OnPollRateChanged();
      return 0;
    case ID_SYSTEM_ID:
      if (code == EN_CHANGE) OnSystemIdChanged();
      return 0;
    case ID_VARIABLE_GRID:
      // m_editOpen follows the grid's begin-edit and end-edit notices whether or not a grid plugin
      // is present.
      if (code == CN_BEGINEDIT) m_editOpen = 1;
      if (code == CN_ENDEDIT) m_editOpen = 0;
      // With a grid plugin, the plugin's answer is returned and the default procedure is not
      // called.
      if (m_plugins.grid) return m_plugins.grid->OnControl(code, mp2);
      break;
    default:
      break;
  }
  // Rebuilds the original WM_CONTROL parameters for the default procedure, for every notice not
  // handled above.
  return DefDialogProc(m_hWnd, WM_CONTROL, MpFrom2Short(id, code), mp2);
}

void CSetupDlg::CloseGridEdit() {
  if (m_plugins.grid && m_plugins.grid->IsEditing()) m_plugins.grid->CloseEdit();
}

QWidget* CSetupDlg::Item(int id) const { return WindowFromId(m_hWnd, id); }

Container* CSetupDlg::Tree() const {
  QWidget* window = Item(ID_DRIVER_TREE);
  // Null when the control is gone or is not a Container, which makes the tree methods return
  // early.
  return IsWindow(window) ? dynamic_cast<Container*>(window) : nullptr;
}

void CSetupDlg::DataExchange(int direction) {
  // Only the system ID passes between member and field: 1 reads the field, and any other value
  // writes it.
  if (direction == 1) {
    GetDlgItemString(m_hWnd, ID_SYSTEM_ID, m_systemId);
  } else {
    SetDlgItemString(m_hWnd, ID_SYSTEM_ID, m_systemId);
  }
}

MResult CSetupDlg::OnInitDialog() {
  DataExchange(0);
  LoadMenuBar(m_hWnd, IDM_SETUP_MENU);
  // User Manager can be chosen only when a users plugin was given.
  if (QMenuBar* menu = QueryMenuBar(m_hWnd)) EnableMenuItem(menu, IDM_USER_MANAGER, m_plugins.users != nullptr);
  m_hWnd->setWindowIcon(ProgramResources().Icon(ICON_SETUP));

  // The grid stays disabled until a driver is loaded into it.
  if (m_plugins.grid) m_plugins.grid->Attach(m_hWnd, Item(ID_VARIABLE_GRID));
  EnableWindow(Item(ID_VARIABLE_GRID), false);

  SetWindowText(Item(ID_SYSTEM_ID), "0");
  SetTextSelection(Item(ID_SYSTEM_ID), 0, 0);

  std::int32_t listeningPort = 0;
  std::string dateFormat;
  static_cast<void>(ReadServerIniApplication(ServerIniPath(), listeningPort, m_systemId, dateFormat));
  // The ID read from the file goes through the same limit as typed text before it reaches the
  // field.
  m_systemId = LimitSystemId(m_systemId);
  DataExchange(0);

  // A stored format that is none of the six stays shown (and is written back); the grid then
  // uses the first format.
  QWidget* dates = Item(ID_DATE_FORMAT);
  ListDeleteAll(dates);
  for (const char* format : kDateFormats) ListInsertItem(dates, LIT_END, format);
  const int format = FindDateFormat(dateFormat);
  // For example, a stored format that matches none of kDateFormats gives -1, so m_dateFormat is 0
  // while the combo box shows the stored text.
  m_dateFormat = format < 0 ? 0 : format;
  if (format >= 0) {
    ListSelectItem(dates, format);
  } else {
    SetWindowText(dates, dateFormat);
  }
  if (m_plugins.grid) m_plugins.grid->SetDateFormat(m_dateFormat);

  FillLanguageList();
  SetWindowText(Item(ID_NETWORK_PORT), std::to_string(listeningPort));
  // Translation runs after the lists are filled. The driver tree is still empty here, and
  // FillDriverList names its records in the current language itself.
  TranslateTexts();

  std::string port;
  std::int32_t pollInterval = 1000;
  // found is true only when the reader returns 1; m_storedPolling keeps what Server.ini held, for
  // the first driver load to use.
  m_storedPolling.found =
      ReadServerIniCommunications(ServerIniPath(), port, m_baud, pollInterval, m_delay) == 1;
  m_storedPolling.pollInterval = pollInterval;
  m_storedPolling.delay = m_delay;
  FillPortList(port);

  static_cast<void>(ReadServerIniDriver(ServerIniPath(), m_driverFile));
  m_storedPolling.driverFile = m_driverFile;
  // A tree that could not be filled counts as no driver files found.
  const bool driversFound = FillDriverList(m_driverFile) == 1;
  // The stored interval is shown now; a driver selected through SelectRecordLater may set it again
  // in LoadDriver.
  SetPollRate(pollInterval);

  // Said once the dialog is up: what keeps the user from saving, and why the tree is empty.
  std::vector<std::string> warnings;
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  // When the working folder cannot be found, "." is checked instead.
  if (auto problem = FolderWriteProblem(error ? std::string(".") : folder.string())) warnings.push_back(*problem);
  if (!driversFound) warnings.push_back(NoDriverFilesMessage(kNoDriverFilesText, DriversFolder()));
  // Warnings are joined with a blank line between them; for example, warnings A and B give
  // "A\n\nB".
  for (const std::string& warning : warnings) m_startWarning += (m_startWarning.empty() ? "" : "\n\n") + warning;
  // The message is posted rather than shown here, so the box comes from the message loop after
  // initialisation has returned.
  if (!m_startWarning.empty()) PostMsg(m_hWnd, WM_SHOW_START_WARNING);
  return 0;
}

void CSetupDlg::TranslateTexts() {
  SetWindowText(m_hWnd, Translated(kSetupTitle, TRANSLATE_SERVER));
  SetButtonIconText(m_hWnd, DID_OK, ICON_OK, Translated("~OK", TRANSLATE_SERVER));
  SetButtonIconText(m_hWnd, DID_CANCEL, ICON_CANCEL, Translated("~Cancel", TRANSLATE_SERVER));
  TranslateMenuBar(m_hWnd, IDM_SETUP_MENU);
  // The menu bar and the buttons share the window's Alt keys: the menus keep theirs.
  if (QMenuBar* bar = QueryMenuBar(m_hWnd)) {
    // The texts are read back from the bar and the buttons after translation, so the mnemonics are
    // resolved on the translated texts.
    const MnemonicTexts texts =
        OneMnemonicEach({QueryMenuItemText(bar, IDM_OPTIONS), QueryMenuItemText(bar, IDM_HELP)},
                        {QueryWindowText(Item(DID_OK)), QueryWindowText(Item(DID_CANCEL))});
    SetMenuItemText(bar, IDM_OPTIONS, texts.menuTitles[0]);
    SetMenuItemText(bar, IDM_HELP, texts.menuTitles[1]);
    SetWindowText(Item(DID_OK), texts.buttons[0]);
    SetWindowText(Item(DID_CANCEL), texts.buttons[1]);
  }
  // Only records already in the tree are renamed; on the call from OnInitDialog, before
  // FillDriverList, there are none.
  TranslateDriverTree();
  static const std::pair<int, const char*> kLabels[] = {
      {ID_DRIVER_GROUP, "Select UPS To Monitor"}, {ID_SETTINGS_GROUP, "UPS Settings"},
      {ID_PORT_LABEL, "Port"},                    {ID_BAUD_LABEL, "Baud Rate"},
      {ID_NETWORK_PORT_LABEL, "Network Port"},    {ID_LANGUAGE_LABEL, "Language"},
      {ID_POLL_LABEL, "Poll Rate"},               {ID_DATE_FORMAT_LABEL, "Date Format"},
      {ID_SYSTEM_ID_LABEL, "System ID"},
  };
  // The labels are translated from their English text with the server's language file on each
  // call.
  for (const auto& [id, text] : kLabels) SetWindowText(Item(id), Translated(text, TRANSLATE_SERVER));
}

void CSetupDlg::FillPortList(const std::string& storedPort) {
  QWidget* list = Item(ID_PORT);
  ListDeleteAll(list);
  for (const std::string& port : PortChoices()) ListInsertItem(list, LIT_END, port);
  // A port that is none of these (a pseudo-terminal, "COM5") stays as the field's text.
  SetWindowText(list, storedPort);
  // A matching list item is also selected; when ListSearch returns LIT_NONE, the text alone stays.
  const int index = ListSearch(list, storedPort, true);
  if (index != LIT_NONE) ListSelectItem(list, index);
}

void CSetupDlg::FillLanguageList() {
  QWidget* list = Item(ID_LANGUAGE);
  ListDeleteAll(list);
  for (std::size_t i = 0; i < kLanguageNames.size(); ++i) ListInsertItem(list, LIT_END, LanguageListName(i));
  const int index = LanguageIndex(CurrentLanguage());
  // No item is selected when the current language is not among kLanguageNames.
  if (index >= 0) ListSelectItem(list, index);
}

void CSetupDlg::SetPollRate(std::int32_t milliseconds) {
  // Milliseconds become spin steps here; m_pollSteps keeps the steps, which OnOK writes.
  const int steps = PollStepsFromMilliseconds(milliseconds);
  QWidget* spin = Item(ID_POLL_RATE);
  SpinSetLimits(spin, kMaxPollSteps, kMinPollSteps);
  SpinSetValue(spin, steps);
  m_pollSteps = steps;
  SetWindowText(Item(ID_POLL_TEXT), PollRateText(steps));
}

void CSetupDlg::OnPollRateChanged() {
  const std::optional<long> value = SpinQueryValue(Item(ID_POLL_RATE), false);
  if (!value) return;  // no number typed (yet)
  // m_pollSteps and the label take the number limited to kMinPollSteps..kMaxPollSteps, while the
  // spin control keeps whatever it shows.
  m_pollSteps = std::clamp<long>(*value, kMinPollSteps, kMaxPollSteps);
  SetWindowText(Item(ID_POLL_TEXT), PollRateText(static_cast<int>(m_pollSteps)));
}

void CSetupDlg::OnLanguageSelected() {
  QWidget* list = Item(ID_LANGUAGE);
  SetCurrentLanguage(LanguageCodeOf(ListSelection(list)));
  // The languages are named anew in the language just chosen; the choice stays where it is.
  for (std::size_t i = 0; i < kLanguageNames.size(); ++i) ListSetItemText(list, static_cast<int>(i), LanguageListName(i));
  TranslateTexts();
  // The poll text is a translated string as well, so it is rebuilt from the current steps; then
  // the grid is refreshed.
  SetWindowText(Item(ID_POLL_TEXT), PollRateText(static_cast<int>(m_pollSteps)));
  RefreshVariableGrid();
}

void CSetupDlg::OnDateFormatSelected() {
  DataExchange(1);
  const int index = ListSelection(Item(ID_DATE_FORMAT));
  // No selection, which gives a negative index, falls back to the first format.
  m_dateFormat = index < 0 ? 0 : index;
  if (m_plugins.grid) m_plugins.grid->SetDateFormat(m_dateFormat);
}

void CSetupDlg::OnSystemIdChanged() {
  QWidget* field = Item(ID_SYSTEM_ID);
  const std::string text = QueryWindowText(field);
  const std::string kept = LimitSystemId(text);
  // Text whose length the limit left unchanged is kept as typed, and the caret is not touched.
  if (kept.size() == text.size()) return;
  SetWindowText(field, kept);
  // The caret position counts QString characters, not std::string bytes; for example, a kept "é"
  // is 2 bytes but 1 position.
  const int end = static_cast<int>(QString::fromStdString(kept).size());
  SetTextSelection(field, end, end);
}

void CSetupDlg::RefreshVariableGrid() {
  if (m_plugins.grid) m_plugins.grid->Refresh();
}

int CSetupDlg::FillDriverList(const std::string& currentDriverFile) {
  Container* tree = Tree();
  if (!tree) return 0;
  tree->SetView(Container::View::Tree);
  // The record map is cleared along with the tree, since its keys point at the records about to be
  // removed.
  m_records.clear();
  tree->RemoveAll();
  m_files = ReadDriverFolder(DriversFolder());
  // With no driver files the tree stays empty and 0 comes back, as it does when there is no tree.
  if (m_files.empty()) return 0;
  m_tree = BuildDriverTree(m_files, currentDriverFile);

  std::vector<std::vector<ContainerRecord*>> models(m_tree.manufacturers.size());
  std::vector<ContainerRecord*> makers;
  for (std::size_t m = 0; m < m_tree.manufacturers.size(); ++m) {
    const ManufacturerNode& maker = m_tree.manufacturers[m];
    ContainerRecord* makerRecord = tree->AppendRecord(nullptr, TranslateText(maker.text, TRANSLATE_DRIVER));
    // Each record maps to its manufacturer index, its model index (-1 for a manufacturer) and
    // whether it is a detail line under a model.
    m_records[makerRecord] = {static_cast<int>(m), -1, false};
    makers.push_back(makerRecord);
    for (std::size_t n = 0; n < maker.models.size(); ++n) {
      const ModelNode& model = maker.models[n];
      ContainerRecord* modelRecord = tree->AppendRecord(makerRecord, TranslateText(model.text, TRANSLATE_DRIVER));
      m_records[modelRecord] = {static_cast<int>(m), static_cast<int>(n), false};
      models[m].push_back(modelRecord);
      // model.files indexes m_files; each file adds its detail lines as children of the model
      // record.
      for (const std::size_t file : model.files) {
        for (const std::string& line : DriverDetailLines(m_files[file])) {
          m_records[tree->AppendRecord(modelRecord, line)] = {static_cast<int>(m), static_cast<int>(n), true};
        }
      }
    }
    // Each manufacturer is expanded so its models show.
    tree->Expand(makerRecord, true);
  }

  const TreeNodeRef first = FirstSelection(m_tree, m_files, currentDriverFile);
  if (first.manufacturer >= 0) {
    const auto m = static_cast<std::size_t>(first.manufacturer);
    // The selection is made later, and its emphasis notice then runs LoadDriver; a negative
    // manufacturer index selects nothing.
    tree->SelectRecordLater(first.model < 0 ? makers[m] : models[m][static_cast<std::size_t>(first.model)]);
  }
  return 1;
}

void CSetupDlg::TranslateDriverTree() {
  Container* tree = Tree();
  if (!tree) return;
  // The records stand in the order they were filled: makers, their models, the models' files.
  for (std::size_t m = 0; m < m_tree.manufacturers.size() && m < static_cast<std::size_t>(tree->topLevelItemCount()); ++m) {
    const ManufacturerNode& maker = m_tree.manufacturers[m];
    ContainerRecord* makerRecord = tree->topLevelItem(static_cast<int>(m));
    tree->SetRecordText(makerRecord, TranslateText(maker.text, TRANSLATE_DRIVER));
    for (std::size_t n = 0; n < maker.models.size() && n < static_cast<std::size_t>(makerRecord->childCount()); ++n) {
      const ModelNode& model = maker.models[n];
      ContainerRecord* modelRecord = makerRecord->child(static_cast<int>(n));
      tree->SetRecordText(modelRecord, TranslateText(model.text, TRANSLATE_DRIVER));
      int line = 0;
      for (const std::size_t file : model.files) {
        for (const std::string& text : DriverDetailLines(m_files[file])) {
          // Detail lines are rebuilt from the files rather than translated; line counts the
          // model's children across all of its files.
          if (line < modelRecord->childCount()) tree->SetRecordText(modelRecord->child(line++), text);
        }
      }
    }
  }
}

const ModelNode* CSetupDlg::SelectedModel() const {
  Container* tree = Tree();
  if (!tree) return nullptr;
  const auto found = m_records.find(tree->SelectedRecord());
  // Manufacturer records and unknown records give null; a detail record gives its model's node,
  // since it carries the model index.
  if (found == m_records.end() || found->second.model < 0) return nullptr;
  const TreeRecord& record = found->second;
  return &m_tree.manufacturers[static_cast<std::size_t>(record.manufacturer)]
              .models[static_cast<std::size_t>(record.model)];
}

void CSetupDlg::LoadDriver() {
  Container* tree = Tree();
  if (!tree) return;
  ContainerRecord* record = tree->SelectedRecord();
  const auto found = m_records.find(record);
  if (found == m_records.end()) return;
  if (found->second.model < 0) {
    // A manufacturer: its first model, whose selection loads it.
    if (record->childCount() > 0) tree->SelectRecordLater(record->child(0));
    return;
  }
  // A detail line hands the selection to its model, whose notice runs LoadDriver again.
  if (found->second.detail) {
    tree->SelectRecordLater(record->parent());
    return;
  }
  const ModelNode* model = SelectedModel();
  // A missing model and a refused PrepareDriverLoad both take the branch below.
  const std::optional<DriverLoad> load = model ? PrepareDriverLoad(model->stem) : std::nullopt;
  if (!load) {
    // Listed, but never loaded: its name could lead outside the server's folders.
    if (m_plugins.grid) m_plugins.grid->Clear();
    ShowSetupMessage(m_hWnd, Translated(kNotPlainDriverText, TRANSLATE_CLIENT));
    return;
  }
  // The last argument is true only until the first driver has loaded, since m_driverLoaded is set
  // right after.
  const Polling polling = PollingOfLoad(*load, m_storedPolling, !m_driverLoaded);
  m_driverFile = load->stem;
  m_driverLoaded = true;
  m_delay = polling.delay;
  // A contact-closure driver disables the baud list and its label and leaves the list's items as
  // they were.
  const bool contactClosure = IsContactClosure(load->type);
  EnableWindow(Item(ID_BAUD), !contactClosure);
  EnableWindow(Item(ID_BAUD_LABEL), !contactClosure);
  if (!contactClosure) FillBaudList(load->communications.baudRates);
  // A stored baud of 0 becomes 2400 after the list is built.
  if (m_baud == 0) m_baud = 2400;
  SetPollRate(polling.pollInterval);
  if (m_plugins.grid) m_plugins.grid->LoadVariables(load->variablesPath);
}

void CSetupDlg::FillBaudList(const std::string& baudRates) {
  // MakeBaudList gives the items from the driver's rate text and the index matching m_baud; the
  // index is negative when nothing matches, and then no item is selected.
  const BaudList baud = MakeBaudList(baudRates, m_baud);
  QWidget* list = Item(ID_BAUD);
  ListDeleteAll(list);
  for (const std::string& item : baud.items) ListInsertItem(list, LIT_END, item);
  if (baud.selected >= 0) ListSelectItem(list, baud.selected);
}

void CSetupDlg::OnOK() {
  // The selected model's name is checked again here, before anything is written.
  if (const ModelNode* model = SelectedModel(); model && !IsPlainDriverName(model->stem)) {
    ShowSetupMessage(m_hWnd, Translated(kNotPlainDriverText, TRANSLATE_CLIENT));
    return;
  }
  DataExchange(1);
  ServerSettingsForm form;
  form.driverFile = m_driverFile;
  form.port = QueryWindowText(Item(ID_PORT));
  form.baudRate = QueryWindowText(Item(ID_BAUD));
  // Both the shown baud text and the stored baud go into the form.
  form.storedBaud = m_baud;
  form.pollSteps = m_pollSteps;
  form.delay = m_delay;
  form.language = CurrentLanguage();
  form.listeningPort = QueryWindowText(Item(ID_NETWORK_PORT));
  form.dateFormat = QueryWindowText(Item(ID_DATE_FORMAT));
  // The limit is applied again to the member just read from the field.
  form.systemId = LimitSystemId(m_systemId);
  // A write problem is shown, and the dialog stays open with nothing else written.
  if (auto problem = WriteServerSettings(ServerIniPath(), form)) {
    ShowSetupMessage(m_hWnd, *problem);
    return;
  }
  if (m_driverLoaded) {
    // A driver file newer than its configuration would replace the configuration, and the
    // defaults written into it, at the server's next start: the server's own step runs now.
    RefreshDriverConfiguration(m_driverFile);
    std::string problem;
    // A failing grid write keeps the dialog open, although Server.ini has already been written by
    // then.
    if (m_plugins.grid && !m_plugins.grid->WriteDriverConfig(m_driverFile, problem)) {
      ShowSetupMessage(m_hWnd, problem);
      return;
    }
  } else if (m_files.empty()) {
    ShowSetupMessage(m_hWnd, NoDriverFilesMessage(kNoDriverSavedText, DriversFolder()));
  }
  DismissDialog(m_hWnd, DID_OK);
}

void CSetupDlg::OnCancel() { DismissDialog(m_hWnd, DID_CANCEL); }

void CSetupDlg::OnExit() {
  // Exit, unlike Cancel, marks the grid as not loaded before ending the dialog.
  if (m_plugins.grid) m_plugins.grid->MarkNotLoaded();
  DismissDialog(m_hWnd, DID_CANCEL);
}

void CSetupDlg::ShowUsers() {
  // Does nothing without a users plugin; the menu item is disabled in that case as well.
  if (m_plugins.users) m_plugins.users->ShowUsers(m_hWnd);
}

void CSetupDlg::ShowModem() {
  CModemDlg modem(m_hWnd);
  // The modem dialog writes its own settings, and its result does not affect this dialog.
  modem.DoModal();
}
