/*
 * Drives the event manager dialog over EventManagerModel and RecipientListModel. Selecting an
 * event sends request 516; replies 515 and 510 fill the check boxes, spins and file fields, and
 * reply 550 refills the recipient list. User changes to those controls mark the dialog pending,
 * which enables Apply. Save asks the model for request 517, runs the shutdown timing warnings and
 * sends it. m_filling is set around every programmatic fill, so OnControl passes those
 * notifications through without counting them as changes.
 */
#include "EventManagerDlg.h"

#include "client/app/Application.h"
#include "client/app/LoginPromptTexts.h"
#include "client/app/Translate.h"
#include "client/config/RecipientDlg.h"
#include "client/views/ClientWindows.h"
#include "client/views/LoginDlg.h"
#include "client/views/PagerCodesDlg.h"
#include "common/LenientNumbers.h"
#include "common/ProtocolFields.h"
#include "platform/gui/Controls.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Window.h"

#include <algorithm>

using namespace gw;

namespace {

constexpr int kDialogId = 163;
constexpr int kEventList = 195;
constexpr int kRecipientList = 488;
constexpr int kRecipientsButton = 498;
constexpr int kPagerCodesButton = 486;
constexpr int kApply = 448;
constexpr int kSetFile = 327;
constexpr int kClearFile = 334;

// The check boxes by EventAction.
constexpr int kBoxes[kEventActionCount] = {238, 258, 245, 252, 265, 703, 707};
// The spins and their value labels by EventDelay.
constexpr int kSpins[kEventDelayCount] = {290, 295, 618, 308, 344, 314, 706};
// Index k of kSpins, kLabels and kDelayAction all describe the same delay, so the three tables
// share one order.
constexpr int kLabels[kEventDelayCount] = {285, 292, 614, 304, 340, 310, 705};

// The action whose box governs a delay.
constexpr int kDelayAction[kEventDelayCount] = {kBroadcastAction,  kBroadcastAction,    kCommandAction,
                                                kOsShutdownAction, kPagingAction,       kUpsShutdownAction,
                                                kRemoteMessageAction};

// Maps a control id to its action index by linear search; -1 means the control is no check box.
int BoxAction(int controlId) {
  for (int a = 0; a < kEventActionCount; ++a) {
    if (kBoxes[a] == controlId) return a;
  }
  return -1;
}

int SpinDelay(int controlId) {
  for (int k = 0; k < kEventDelayCount; ++k) {
    if (kSpins[k] == controlId) return k;
  }
  return -1;
}

int Warn(const std::string& englishText) { return ShowClientMessage(nullptr, englishText, MB_OK | MB_WARNING | MB_MOVEABLE); }

}  // namespace

// The duration words are fetched before Create, so the delay labels can be written while the
// dialog initialises.
CEventManagerDlg::CEventManagerDlg(int eventIndex, QWidget* owner) : m_initialEvent(eventIndex) {
  m_words = TranslatedDurationWords();
  Create(kDialogId, nullptr, owner);
}

CEventManagerDlg::~CEventManagerDlg() = default;

bool CEventManagerDlg::LoggedIn() const {
  CApplication* app = CApplication::Instance();
  return app && app->m_bLoggedIn;
}

MResult CEventManagerDlg::OnInitDialog(QWidget*, void*) {
  // m_starting keeps OnEventSelected from asking to apply changes while the dialog sets itself up.
  m_starting = true;
  DataExchange(0);
  if (!LoggedIn()) {
    CLoginPromptDlg prompt(TranslateClientText(kEventManagerLoginPrompt), m_hWnd);
    // Cancel ends the dialog once its loop runs. Any other answer goes on, and the controls are
    // enabled only if a login has happened by the EnableControls call below.
    if (prompt.Process() == DID_CANCEL) {
      // The modal loop has not started yet: the dismissal waits for it.
      PostMsg(m_hWnd, WM_COMMAND, MpFrom2Short(DID_CANCEL, 0), MpFrom2Short(CMDSRC_OTHER, 0));
    }
  }
  CApplication::TranslateDialog(m_hWnd);
  SetClientWindowTitle(m_hWnd);
  for (int k = 0; k < kEventDelayCount; ++k) {
    SpinSetLimits(WindowFromId(m_hWnd, kSpins[k]), kLastEventDelayPosition, LowestDelayPosition(k));
    ShowDelay(k);
  }
  // The slot is entered before LoadEventList and AskRecipients send requests 516 and 551, whose
  // replies are routed through it.
  m_slot.Enter(OpenDialogs(), SLOT_EVENT_MANAGER, this);
  LoadEventList();
  AskRecipients();
  SetPending(false);
  EnableControls(LoggedIn() ? 1 : 0);
  m_starting = false;
  return 0;
}

void CEventManagerDlg::DataExchange(int toMembers) {
  if (toMembers) {
    GetItemText(kRecipientList, m_recipientText);
  } else {
    ShowRecipient(m_recipientText);
  }
}

void CEventManagerDlg::LoadEventList() {
  CApplication* app = CApplication::Instance();
  QWidget* list = WindowFromId(m_hWnd, kEventList);
  m_filling = true;
  ListDeleteAll(list);
  const EventTable* events = app ? &app->Tables().events : nullptr;
  // The table's count is held within 0..MAX_EVENTS; an empty table warns and leaves the list
  // without a selection.
  const int count = events ? std::clamp(events->Count, 0, MAX_EVENTS) : 0;
  for (int i = 0; i < count; ++i) {
    ListInsertItem(list, LIT_END, TranslateClientText(events->Events[static_cast<std::size_t>(i)].SetName, kDriverTexts));
  }
  m_filling = false;
  if (count == 0) {
    Warn("Unable to load event data");
    return;
  }
  // An initial event outside the loaded range falls back to the first event.
  SelectEvent(m_initialEvent < 0 || m_initialEvent >= count ? 0 : m_initialEvent);
}

void CEventManagerDlg::SelectEvent(int event) {
  // The list is selected under m_filling, so the resulting CBN_LBSELECT is not taken for a user
  // choice.
  m_filling = true;
  ListSelectItem(WindowFromId(m_hWnd, kEventList), event);
  m_filling = false;
  m_model.SelectEvent(event);
  if (CApplication* app = CApplication::Instance()) app->SendRequest("516," + std::to_string(event));
  ApplyEnables();
}

void CEventManagerDlg::OnEventSelected() {
  const int selected = ListSelection(WindowFromId(m_hWnd, kEventList));
  // No selection, or the event already current, changes nothing.
  if (selected < 0 || selected == m_model.CurrentEvent()) return;
  // Save runs before the model moves to the new event; whether the user says yes or no, the
  // pending mark is dropped afterwards.
  if (ApplyPending() && !m_starting) {
    const int answer = ShowClientMessage(nullptr, "Apply changes?", MB_YESNO | MB_QUERY | MB_MOVEABLE);
    if (answer == MBID_YES) {
      Save();
    }
  }
  // The controls keep the previous event's actions until its reply 515 arrives.
  SetPending(false);
  m_model.SelectEvent(selected);
  if (CApplication* app = CApplication::Instance()) app->SendRequest("516," + std::to_string(selected));
  ApplyEnables();
}

void CEventManagerDlg::AskRecipients() {
  m_filling = true;
  ListDeleteAll(WindowFromId(m_hWnd, kRecipientList));
  m_filling = false;
  CApplication* app = CApplication::Instance();
  // A non-positive SendRequest result counts as not sent.
  if (!app || app->SendRequest("551") <= 0) Warn("Paging recipient request not sent");
}

bool CEventManagerDlg::OnReply(int code, std::string_view body) {
  switch (code) {
    case 510:
      OnActionMask(LenientInt(FirstField(body)));
      return true;
    case 515:
      OnEventActions(body);
      return true;
    case 550:
      OnRecipientList(body);
      return true;
    default:
      return false;
  }
}

void CEventManagerDlg::OnEventActions(std::string_view body) {
  const std::optional<EventActionsReply> reply = ReadEventActionsReply(body);
  // A malformed reply, or one for an event no longer selected in the list, is ignored; so is one
  // the model does not take.
  if (!reply || reply->event != ListSelection(WindowFromId(m_hWnd, kEventList))) return;
  if (!m_model.OnEventActions(*reply)) return;
  m_filling = true;
  ShowChecks();
  for (int k = 0; k < kEventDelayCount; ++k) ShowDelay(k);
  SetItemString(kSetFile, m_model.SetFile());
  SetItemString(kClearFile, m_model.ClearFile());
  m_filling = false;
  ShowRecipient(m_model.EventRecipient());
  SetPending(false);
  ApplyEnables();
  // Reads the recipient list's text back so m_recipientText matches what is now shown.
  DataExchange(1);
}

void CEventManagerDlg::OnActionMask(std::int32_t event) {
  CApplication* app = CApplication::Instance();
  if (!app || !app->Tables().events.IsEvent(event)) return;
  // The mask is shown only when the event is both the list's selection and the one the model
  // shows.
  if (event != ListSelection(WindowFromId(m_hWnd, kEventList)) || event != m_model.ShownEvent()) return;
  m_model.OnActionMask(app->Tables().events.Events[static_cast<std::size_t>(event)].ActionMask);
  m_filling = true;
  ShowChecks();
  m_filling = false;
  ApplyEnables();
  DataExchange(1);
}

void CEventManagerDlg::OnRecipientList(std::string_view body) {
  DataExchange(1);
  // The text shown before the refill and the event's recipient go to the model, which may rewrite
  // eventRecipient; the result is stored back and picks the name selected.
  const std::string previous = m_recipientText;
  std::string eventRecipient = m_model.EventRecipient();
  const RecipientListModel::Refill refill = m_recipients.OnRecipientList(body, previous, eventRecipient);
  m_model.SetEventRecipient(eventRecipient);
  FillRecipientList(refill.select);
  DataExchange(1);
  // A recipient picked in the recipient dialog is a pending change of the shown event.
  if (refill.changed && LoggedIn() && !m_model.Waiting()) SetPending(true);
}

void CEventManagerDlg::FillRecipientList(const std::string& select) {
  QWidget* list = WindowFromId(m_hWnd, kRecipientList);
  m_filling = true;
  ListDeleteAll(list);
  for (const std::string& name : m_recipients.Names()) ListInsertItem(list, LIT_END, name);
  // An empty name, or one not in the list, leaves the list with no selection.
  const int index = select.empty() ? -1 : m_recipients.Find(select);
  if (index >= 0) {
    ListSelectItem(list, index);
  } else {
    ListSelectItem(list, LIT_NONE, false);
  }
  m_filling = false;
}

void CEventManagerDlg::ShowRecipient(const std::string& name) {
  // A non-empty name is added to the list model first, so it can be selected even before reply 550
  // lists it.
  if (!name.empty()) m_recipients.Insert(name);
  FillRecipientList(name);
}

void CEventManagerDlg::ShowChecks() {
  for (int a = 0; a < kEventActionCount; ++a) SetCheck(kBoxes[a], m_model.Checked(a) ? 1 : 0);
}

void CEventManagerDlg::ShowDelay(int delay) {
  // The caller's m_filling is restored rather than cleared, since ShowDelay runs inside
  // OnEventActions' filled block and also on its own at start-up.
  const bool filling = m_filling;
  m_filling = true;
  SpinSetValue(WindowFromId(m_hWnd, kSpins[delay]), m_model.Position(delay));
  m_filling = filling;
  SetDurationText(WindowFromId(m_hWnd, kLabels[delay]), m_model.LabelPosition(delay),
                  EventManagerModel::ShowsNone(delay), m_words);
}

// Apply needs a pending change, a login and the model not waiting.
bool CEventManagerDlg::ApplyPending() const { return m_pending && m_loggedIn && !m_model.Waiting(); }

void CEventManagerDlg::SetPending(bool pending) {
  m_pending = pending;
  EnableWindow(WindowFromId(m_hWnd, kApply), ApplyPending());
}

void CEventManagerDlg::ApplyEnables() {
  const bool on = m_loggedIn;
  // Every box before kSnmpTrapAction follows the login.
  for (int a = 0; a < kSnmpTrapAction; ++a) EnableWindow(WindowFromId(m_hWnd, kBoxes[a]), on);
  // The SNMP trap is shown, never changed.
  EnableWindow(WindowFromId(m_hWnd, kBoxes[kSnmpTrapAction]), false);
  for (int k = 0; k < kEventDelayCount; ++k) {
    // A spin is usable only when logged in and its governing action in kDelayAction is checked;
    // for example, delay 2 needs the command box.
    EnableWindow(WindowFromId(m_hWnd, kSpins[k]), on && m_model.Checked(kDelayAction[k]));
  }
  const bool command = on && m_model.Checked(kCommandAction);
  EnableWindow(WindowFromId(m_hWnd, kSetFile), command);
  EnableWindow(WindowFromId(m_hWnd, kClearFile), command);
  EnableWindow(WindowFromId(m_hWnd, kRecipientList), on && m_model.Checked(kPagingAction));
  // The recipients and pager codes buttons stay usable without a login.
  EnableWindow(WindowFromId(m_hWnd, kRecipientsButton), true);
  EnableWindow(WindowFromId(m_hWnd, kPagerCodesButton), true);
  EnableWindow(WindowFromId(m_hWnd, DID_OK), on);
  EnableWindow(WindowFromId(m_hWnd, kApply), ApplyPending());
}

void CEventManagerDlg::EnableControls(int enable) {
  // Stores the login state that ApplyEnables and ApplyPending read, then refreshes every enable.
  m_loggedIn = enable != 0;
  ApplyEnables();
}

MResult CEventManagerDlg::OnControl(std::uint16_t controlId, std::uint16_t code, MParam mp2) {
  // Notifications raised while the dialog fills controls itself go straight to the base class.
  if (m_filling) return CDialog::OnControl(controlId, code, mp2);
  bool changed = false;
  if (controlId == kEventList && code == CBN_LBSELECT) {
    OnEventSelected();
  } else if (const int action = BoxAction(controlId); action >= 0 && code == BN_CLICKED) {
    // A check state of 1 counts as checked; any other state as unchecked.
    m_model.Click(action, QueryCheck(WindowFromId(m_hWnd, controlId)) == 1);
    m_filling = true;
    ShowChecks();  // the coupled shutdown boxes
    m_filling = false;
    ApplyEnables();
    changed = true;
  } else if (const int delay = SpinDelay(controlId); delay >= 0 && code == SPBN_CHANGE) {
    const auto value = SpinQueryValue(WindowFromId(m_hWnd, controlId), false);
    // A spin that reports no value keeps the model's current position.
    m_model.SpinChanged(delay, value.value_or(m_model.Position(delay)));
    SetDurationText(WindowFromId(m_hWnd, kLabels[delay]), m_model.LabelPosition(delay),
                    EventManagerModel::ShowsNone(delay), m_words);
    changed = true;
  } else if ((controlId == kSetFile || controlId == kClearFile) && code == EN_CHANGE) {
    changed = true;
  } else if (controlId == kRecipientList && (code == CBN_SHOWLIST || code == CBN_LBSELECT)) {
    changed = true;
  }
  // What the user changes before the selected event's actions arrive is overwritten by them.
  if (changed && m_loggedIn && !m_model.Waiting()) SetPending(true);
  return CDialog::OnControl(controlId, code, mp2);
}

int CEventManagerDlg::CheckShutdownTiming() {
  // Each warning is asked in turn; the first answer other than Yes stops with 0, and no warnings
  // give 1.
  for (const std::string& warning : m_model.TimingWarnings()) {
    const std::string text = TranslateClientText(warning) + "\n" + TranslateClientText("Save anyway?");
    if (ShowClientMessage(nullptr, text, MB_YESNO | MB_QUERY | MB_MOVEABLE) != MBID_YES) return 0;
  }
  return 1;
}

CEventManagerDlg::SaveResult CEventManagerDlg::Save() {
  DataExchange(1);
  std::string setFile, clearFile;
  GetItemText(kSetFile, setFile);
  GetItemText(kClearFile, clearFile);
  const EventManagerModel::Verdict verdict = m_model.SaveRequest(setFile, clearFile, m_recipientText);
  // An empty request is the model's refusal: its message is shown, or the general warning when it
  // has none.
  if (verdict.request.empty()) {
    Warn(verdict.message.empty() ? std::string("Warning: Data has not been applied at the server") : verdict.message);
    return SaveResult::Refused;
  }
  // Timing warnings are asked only after the model accepted the values; declining sends nothing
  // and keeps the change pending.
  if (!CheckShutdownTiming()) return SaveResult::Declined;
  CApplication* app = CApplication::Instance();
  if (app) app->SendRequest(verdict.request);
  SetPending(false);
  return SaveResult::Sent;
}

// A refusal and a declined warning both give 0.
int CEventManagerDlg::SaveEvent() { return m_model.CurrentEvent() >= 0 && Save() == SaveResult::Sent ? 1 : 0; }

MResult CEventManagerDlg::OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) {
  switch (command) {
    case DID_OK:
      // Unsent changes are saved first; a declined warning or a refused value keeps the dialog.
      if (ApplyPending() && Save() != SaveResult::Sent) return 0;
      EndDialog(DID_OK);
      return 0;
    case kApply:
      // With nothing pending, Apply does nothing.
      if (ApplyPending()) Save();
      return 0;
    case kPagerCodesButton:
      OnPagerCodesButton();
      return 0;
    case kRecipientsButton:
      OnRecipientsButton();
      return 0;
    default:
      return CDialog::OnCommand(command, source, pointerFlag);
  }
}

std::vector<std::string> CEventManagerDlg::RecipientNames() const {
  QWidget* list = WindowFromId(m_hWnd, kRecipientList);
  std::vector<std::string> names;
  // Only the first m_recipientCount items are reported, the count taken when the recipient dialog
  // was opened, even if the list has grown since.
  const int count = std::min(m_recipientCount, ListItemCount(list));
  for (int i = 0; i < count; ++i) names.push_back(ListItemText(list, i));
  return names;
}

void CEventManagerDlg::OnRecipientsButton() {
  m_recipientCount = ListItemCount(WindowFromId(m_hWnd, kRecipientList));
  DataExchange(1);
  {
    CRecipientDlg dialog(m_recipientText, m_hWnd);
    dialog.Process();
  }
  AskRecipients();
}

void CEventManagerDlg::OnPagerCodesButton() {
  CPagerCodesDlg dialog(m_hWnd);
  dialog.Process();
}
