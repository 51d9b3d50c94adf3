/*
 * Maps the recipient dialog's controls onto RecipientModel. The names come from the event manager
 * at start-up. Selecting one sends request 551, and reply 552, handed in through OnReply, fills
 * the fields once the model confirms it is the name asked for. m_adding, m_modified and m_applied
 * track whether a new recipient is being typed and whether Apply has something to send. m_filling
 * keeps the dialog's own writes to the controls from counting as user edits. Apply and OK go
 * through ApplyRecipient, which sends 553 or 554, keeps the list in step and tells the event
 * manager the chosen name.
 */
#include "RecipientDlg.h"

#include "client/app/Application.h"
#include "client/app/LoginPromptTexts.h"
#include "client/app/Translate.h"
#include "client/config/EventManagerDlg.h"
#include "client/views/ClientWindows.h"
#include "client/views/LoginDlg.h"
#include "platform/gui/Controls.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Window.h"

using namespace gw;

namespace {

constexpr int kDialogId = 167;
constexpr int kList = 500;
constexpr int kListLabel = 502;
constexpr int kAdd = 249;
constexpr int kDelete = 197;
constexpr int kApply = 448;
constexpr int kName = 508;
constexpr int kNumber = 240;
constexpr int kService = 515;
constexpr int kNumeric = 511;
constexpr int kAlphanumeric = 514;

QWidget* Item(QWidget* dialog, int id) { return WindowFromId(dialog, id); }

// The event manager that opened this dialog, while it stands in its slot.
CEventManagerDlg* EventManager() {
  OpenDialogTable* table = OpenDialogs();
  // The result may be null; each caller here checks it before use.
  return table ? table->As<CEventManagerDlg>(SLOT_EVENT_MANAGER) : nullptr;
}

}  // namespace

CRecipientDlg::CRecipientDlg(const std::string& recipient, QWidget* owner) : m_initialName(recipient) {
  Create(kDialogId, nullptr, owner);
}

CRecipientDlg::~CRecipientDlg() = default;

bool CRecipientDlg::LoggedIn() const {
  CApplication* app = CApplication::Instance();
  return app && app->m_bLoggedIn;
}

MResult CRecipientDlg::OnInitDialog(QWidget*, void*) {
  // m_filling stays set through start-up, so OnControl ignores the selection and edit notices
  // raised while the controls are being filled.
  m_filling = true;
  if (!LoggedIn()) {
    CLoginPromptDlg prompt(TranslateClientText(kRecipientsLoginPrompt), m_hWnd);
    if (prompt.Process() == DID_CANCEL) {
      // The modal loop has not started yet: the dismissal waits for it.
      PostMsg(m_hWnd, WM_COMMAND, MpFrom2Short(DID_CANCEL, 0), MpFrom2Short(CMDSRC_OTHER, 0));
    }
  }
  // The login state is read again after the prompt has closed.
  m_loggedIn = LoggedIn();
  m_slot.Enter(OpenDialogs(), SLOT_RECIPIENT, this);
  CApplication::TranslateDialog(m_hWnd);
  SetClientWindowTitle(m_hWnd);
  m_adding = false;
  m_applied = false;
  SetCheck(kNumeric, 1);
  SetCheck(kAlphanumeric, 0);
  if (CEventManagerDlg* manager = EventManager()) m_model.SetNames(manager->RecipientNames());
  // The initial name is selected only when it is listed; otherwise FillList selects the first
  // entry.
  FillList(m_model.Find(m_initialName) >= 0 ? m_initialName : std::string());
  // Cancel hands this name back to the event manager unchanged.
  m_nameOnEntry = m_initialName;
  m_modified = false;
  SetEditMode(kBrowsing);
  // With a recipient selected, its details are asked for at once.
  if (!SelectedName().empty()) {
    EnableWindow(Item(m_hWnd, kDelete), m_loggedIn);
    OnRecipientSelected();
  } else {
    EnableWindow(Item(m_hWnd, kDelete), false);
  }
  EnableWindow(Item(m_hWnd, kApply), false);
  m_filling = false;
  // EnableControls also sets m_loggedIn, so the stored login state and the controls agree.
  EnableControls(m_loggedIn ? 1 : 0);
  return 0;
}

void CRecipientDlg::FillList(const std::string& select) {
  QWidget* list = Item(m_hWnd, kList);
  // The flag is saved and restored rather than cleared, so a call made while m_filling is already
  // set, as at start-up, keeps it set.
  const bool filling = m_filling;
  m_filling = true;
  ListDeleteAll(list);
  for (const std::string& name : m_model.Names()) ListInsertItem(list, LIT_END, name);
  // The name asked for, else the first entry.
  const int index = select.empty() ? 0 : m_model.Find(select);
  // Find gives -1 for an unlisted name, which falls back to row 0; an empty list gets no
  // selection.
  if (!m_model.Names().empty()) ListSelectItem(list, index < 0 ? 0 : index);
  m_filling = filling;
}

std::string CRecipientDlg::SelectedName() const {
  QWidget* list = Item(m_hWnd, kList);
  const int selected = ListSelection(list);
  return selected < 0 ? std::string() : ListItemText(list, selected);
}

RecipientRecord CRecipientDlg::Fields() const {
  RecipientRecord record;
  GetItemText(kName, record.name);
  GetItemText(kNumber, record.number);
  GetItemText(kService, record.service);
  // Only the alphanumeric radio is read; an unchecked one means a numeric pager.
  record.alphanumeric = QueryCheck(Item(m_hWnd, kAlphanumeric)) == 1;
  return record;
}

void CRecipientDlg::ShowFields(const RecipientRecord& record) {
  const bool filling = m_filling;
  m_filling = true;
  SetItemString(kName, record.name);
  SetCheck(kAlphanumeric, record.alphanumeric ? 1 : 0);
  SetCheck(kNumeric, record.alphanumeric ? 0 : 1);
  SetItemString(kNumber, record.number);
  SetItemString(kService, record.service);
  m_filling = filling;
}

void CRecipientDlg::OnRecipientSelected() {
  // A pending edit of the shown recipient is offered for Apply before the new selection replaces
  // it. While the dialog fills its own controls, no question is asked.
  if (IsWindowEnabled(Item(m_hWnd, kApply)) && !m_filling) AskApplyChanges();
  m_adding = false;
  m_modified = false;
  const std::string name = SelectedName();
  if (!name.empty()) {
    // AskRequest records the name, so only a 552 for that name is shown.
    if (CApplication* app = CApplication::Instance()) app->SendRequest(m_model.AskRequest(name));
  }
  EnableWindow(Item(m_hWnd, kApply), false);
}

void CRecipientDlg::AskApplyChanges() {
  if (ShowClientMessage(nullptr, "Apply changes?", MB_YESNO | MB_CRITICAL | MB_MOVEABLE) == MBID_YES) {
    ApplyRecipient();
  }
}

bool CRecipientDlg::OnReply(int code, std::string_view body) {
  // Returning false tells the caller that the reply was not handled here.
  if (code != 552) return false;
  OnRecipientList(body);
  return true;
}

void CRecipientDlg::OnRecipientList(std::string_view body) {
  // A recipient other than the one asked for (or "552,0" for an unknown one) shows nothing.
  const std::optional<RecipientRecord> record = m_model.OnRecipientReply(body);
  ShowFields(record.value_or(RecipientRecord{}));
  // The service field is usable only for an alphanumeric recipient while logged in; an unmatched
  // reply leaves it disabled.
  EnableWindow(Item(m_hWnd, kService), record && record->alphanumeric && m_loggedIn);
  EnableControls(m_loggedIn ? 1 : 0);
  m_modified = false;
  EnableWindow(Item(m_hWnd, kApply), false);
}

MResult CRecipientDlg::OnControl(std::uint16_t controlId, std::uint16_t code, MParam mp2) {
  if (!m_filling) {
    switch (controlId) {
      case kAlphanumeric:
        if (code == BN_CLICKED) {
          m_modified = true;
          EnableWindow(Item(m_hWnd, kService), m_loggedIn);
          UpdateApplyButton();
        }
        break;
      case kNumeric:
        if (code == BN_CLICKED) {
          EnableWindow(Item(m_hWnd, kService), false);
          m_modified = true;
          UpdateApplyButton();
        }
        break;
      case kName:
        if (code == EN_SETFOCUS && !(m_adding && !m_applied)) {
          // A listed recipient keeps its name: only a new one is named here.
          SetFocus(Item(m_hWnd, kNumber));
        }
        // Falls through so that a change to the name also marks the record modified.
        [[fallthrough]];
      case kService:
      case kNumber:
        if (code == EN_CHANGE) {
          m_modified = true;
          UpdateApplyButton();
        }
        break;
      case kList:
        // Skipped while m_filling is set, so a selection made by FillList sends no 551 through
        // this path.
        if (code == CBN_LBSELECT) OnRecipientSelected();
        break;
      default:
        break;
    }
  }
  return CDialog::OnControl(controlId, code, mp2);
}

void CRecipientDlg::UpdateApplyButton() {
  // Apply needs both a login and a change that ApplyPossible accepts; an alphanumeric pager with
  // an empty service keeps it disabled.
  EnableWindow(Item(m_hWnd, kApply), m_loggedIn && ApplyPossible(m_modified, Fields()));
}

MResult CRecipientDlg::OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) {
  switch (command) {
    case kDelete:
      DeleteRecipient();
      return 0;
    case kAdd:
      AddRecipient();
      return 0;
    case kApply:
      OnApply();
      return 0;
    case DID_OK:
      OnOK();
      return 0;
    case DID_CANCEL:
      OnCancel();
      return 0;
    default:
      return CDialog::OnCommand(command, source, pointerFlag);
  }
}

void CRecipientDlg::AddRecipient() {
  // An unapplied change to the shown recipient is offered before the fields are cleared.
  if (IsWindowEnabled(Item(m_hWnd, kApply))) AskApplyChanges();
  // No 552 is awaited while the new recipient is typed, so a late reply for the previous name
  // cannot overwrite the fields.
  m_model.ExpectNone();
  RecipientRecord empty;
  // The new record keeps whichever pager type is checked now.
  empty.alphanumeric = QueryCheck(Item(m_hWnd, kAlphanumeric)) == 1;
  ShowFields(empty);
  m_applied = false;
  m_adding = true;
  // In editing mode the list, Add and Delete stay disabled until Apply succeeds.
  SetEditMode(kEditing);
  EnableWindow(Item(m_hWnd, kApply), false);
  SetFocus(Item(m_hWnd, kName));
}

bool CRecipientDlg::ApplyRecipient() {
  const RecipientModel::Verdict verdict = m_model.ApplyRequest(m_adding, Fields());
  // An empty request means a check failed; the message names the first fault and nothing is sent.
  if (verdict.request.empty()) {
    ShowClientMessage(nullptr, verdict.message, MB_OK | MB_WARNING | MB_MOVEABLE);
    return false;
  }
  if (CApplication* app = CApplication::Instance()) app->SendRequest(verdict.request);
  // Only a name not yet listed is inserted in sorted order and selected; a change to a listed
  // recipient leaves the list as it is.
  if (m_model.Find(verdict.name) < 0) {
    m_model.Insert(verdict.name);
    FillList(verdict.name);
  }
  // The event manager's chosen recipient follows the applied name.
  SetChosenRecipient(verdict.name);
  return true;
}

void CRecipientDlg::OnApply() {
  if (!ApplyRecipient()) return;
  m_adding = false;
  m_applied = true;
  m_modified = false;
  SetEditMode(kBrowsing);
  EnableWindow(Item(m_hWnd, kApply), false);
  if (SelectedName().empty()) EnableWindow(Item(m_hWnd, kDelete), false);
}

void CRecipientDlg::DeleteRecipient() {
  const std::string name = SelectedName();
  if (name.empty()) return;
  if (CApplication* app = CApplication::Instance()) app->SendRequest(RecipientModel::DeleteRequest(name));
  // The name leaves the local list at once, without waiting for any reply.
  m_model.Remove(name);
  // With an empty name, FillList selects the first remaining entry.
  FillList(std::string());
  ShowFields(RecipientRecord{});
  m_modified = false;
  if (!m_model.Names().empty()) {
    // The details of that entry are then asked for.
    OnRecipientSelected();
    return;
  }
  // With no names left, no reply is awaited and every editing control is disabled.
  m_model.ExpectNone();
  for (int id : {kName, kNumber, kNumeric, kAlphanumeric, kService, kDelete, kApply}) {
    EnableWindow(Item(m_hWnd, id), false);
  }
}

void CRecipientDlg::SetEditMode(EditMode mode) {
  const bool alphanumeric = QueryCheck(Item(m_hWnd, kAlphanumeric)) == 1;
  if (mode == kEditing) {
    for (int id : {kAdd, kDelete, kList, kListLabel}) EnableWindow(Item(m_hWnd, id), false);
    EnableWindow(Item(m_hWnd, kService), alphanumeric);
    std::string name;
    GetItemText(kName, name);
    // Name, number and type become editable for a new recipient, or for a listed one whose name is
    // shown.
    if (m_adding || !name.empty()) {
      for (int id : {kName, kNumber, kNumeric, kAlphanumeric}) EnableWindow(Item(m_hWnd, id), true);
    }
    return;
  }
  EnableWindow(Item(m_hWnd, kAdd), m_loggedIn);
  EnableWindow(Item(m_hWnd, kDelete), m_loggedIn && !SelectedName().empty());
  EnableWindow(Item(m_hWnd, kList), true);
  EnableWindow(Item(m_hWnd, kListLabel), true);
  EnableWindow(Item(m_hWnd, kService), alphanumeric && m_loggedIn);
  // With no names listed, the fields stay disabled even in browsing mode.
  if (m_model.Names().empty()) {
    for (int id : {kName, kNumber, kNumeric, kAlphanumeric}) EnableWindow(Item(m_hWnd, id), false);
  }
}

void CRecipientDlg::EnableControls(int enable) {
  m_loggedIn = enable != 0;
  const bool listed = !m_model.Names().empty();
  EnableWindow(Item(m_hWnd, kAdd), m_loggedIn && !m_adding);
  if (!m_loggedIn) EnableWindow(Item(m_hWnd, kApply), false);
  EnableWindow(Item(m_hWnd, kDelete), m_loggedIn && listed && !m_adding);
  // The service field changes only when logged out (disabled) or with the alphanumeric radio
  // checked (enabled); a numeric pager while logged in keeps its state.
  if (!m_loggedIn || QueryCheck(Item(m_hWnd, kAlphanumeric)) == 1) EnableWindow(Item(m_hWnd, kService), m_loggedIn);
  if (m_loggedIn && listed) {
    for (int id : {kAlphanumeric, kNumeric, kNumber, kName}) EnableWindow(Item(m_hWnd, id), true);
  }
  // OK is enabled only with a login.
  EnableWindow(Item(m_hWnd, DID_OK), m_loggedIn);
}

void CRecipientDlg::SetChosenRecipient(const std::string& name) {
  if (CEventManagerDlg* manager = EventManager()) manager->SetChosenRecipient(name);
}

void CRecipientDlg::OnOK() {
  // A pending change is applied first; if its checks fail, the message is shown and the dialog
  // stays open.
  if (IsWindowEnabled(Item(m_hWnd, kApply)) && !ApplyRecipient()) return;
  // The selected name goes back to the event manager, even when it is empty.
  SetChosenRecipient(SelectedName());
  EndDialog(DID_OK);
}

void CRecipientDlg::OnCancel() {
  // Cancel hands back the name the dialog opened with, in place of any name Apply passed on
  // before.
  SetChosenRecipient(m_nameOnEntry);
  EndDialog(DID_CANCEL);
}
