/*
 * A modal dialog that maps its controls onto LogSetupModel and exchanges requests 150, 151 and 152
 * with the server. On init it shows the model's defaults, prompts for a login when there is none,
 * enters its open-dialog slot and sends request 150. Reply 151 arrives through OnReply, updates
 * the model, refills the interval, alert list and radios, and reapplies the stored enabled state.
 * OK reads the controls into the model's Request and either shows its message and stays open, or
 * sends request 152 and closes.
 */
#include "LogSetupDlg.h"

#include "client/app/Application.h"
#include "client/app/LoginPromptTexts.h"
#include "client/app/Translate.h"
#include "client/config/ClientSettings.h"
#include "client/config/DelayPosition.h"
#include "client/views/ClientWindows.h"
#include "client/views/LoginDlg.h"
#include "client/views/SystemListDlg.h"
#include "platform/gui/Controls.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Window.h"

using namespace gw;

namespace {

constexpr int kDialogId = 159;
constexpr int kDataLogging = 420;
// Each radio's index in its group is the archive code it stands for: 0 daily, 1 weekly, 2 monthly.
constexpr int kDataArchiveRadios[] = {429, 431, 433};
constexpr int kEventArchiveRadios[] = {439, 441, 442};
constexpr int kIntervalSpin = 446;
constexpr int kIntervalText = 447;
constexpr int kAlertList = 444;
constexpr int kSystemListButton = 402;

}  // namespace

CLogSetupDlg::CLogSetupDlg(QWidget* owner) {
  m_words = TranslatedDurationWords();
  // The same translated "(None)" text is the first list entry and the value OnOK compares against
  // to mean no alert system, so both uses must share this one string.
  m_strNone = TranslateClientText("(None)");
  Create(kDialogId, nullptr, owner);
}

CLogSetupDlg::~CLogSetupDlg() = default;

MResult CLogSetupDlg::OnInitDialog(QWidget*, void*) {
  // Before reply 151 the model's archive codes are -1, which matches no index, so no radio is
  // checked.
  DataExchange(0);
  CApplication* app = CApplication::Instance();
  if (app && !app->m_bLoggedIn) {
    CLoginPromptDlg prompt(TranslateClientText(kLogSetupLoginPrompt), m_hWnd);
    prompt.Process();
  }
  CApplication::TranslateDialog(m_hWnd);
  SetClientWindowTitle(m_hWnd);
  SpinSetLimits(WindowFromId(m_hWnd, kIntervalSpin), kLastDelayPosition, kFirstDelayPosition);
  ShowInterval(m_model.Position());
  m_slot.Enter(OpenDialogs(), SLOT_LOG_SETUP, this);
  if (app) app->SendRequest("150");
  // Controls are enabled only if a login exists at this point; OK also stays disabled until reply
  // 151 has arrived.
  EnableControls(app && app->m_bLoggedIn ? 1 : 0);
  return 0;
}

void CLogSetupDlg::DataExchange(int toMembers) {
  // Nonzero does nothing; OnOK reads the controls itself.
  if (toMembers) return;
  SetCheck(kDataLogging, m_model.DataLogging());
  for (int i = 0; i < 3; ++i) {
    SetCheck(kDataArchiveRadios[i], m_model.DataArchive() == i ? 1 : 0);
    SetCheck(kEventArchiveRadios[i], m_model.EventArchive() == i ? 1 : 0);
  }
}

void CLogSetupDlg::ShowInterval(std::int32_t position) {
  SpinSetValue(WindowFromId(m_hWnd, kIntervalSpin), position);
  SetDurationText(WindowFromId(m_hWnd, kIntervalText), position, false, m_words);
}

void CLogSetupDlg::OnLoggingReply(std::string_view body) {
  m_model.OnReply(body);
  ShowInterval(m_model.Position());
  FillAlertSystems();
  DataExchange(0);
  // Reusing m_bEnabled keeps the login state, and calling EnableControls again lets OK turn on now
  // that ReplyReceived is true.
  EnableControls(m_bEnabled ? 1 : 0);
}

bool CLogSetupDlg::OnReply(int code, std::string_view body) {
  // Other codes return false so they can be handled elsewhere.
  if (code != 151) return false;
  OnLoggingReply(body);
  return true;
}

void CLogSetupDlg::FillAlertSystems() {
  CApplication* app = CApplication::Instance();
  const std::string file = app ? app->Tables().settingsFile : std::string();
  // The server's alert system is written into the client's system list only when it is a plain
  // host name and a settings file is known; the list is then read back from that file.
  if (!m_model.ServerAlertSystem().empty() && m_model.AlertSystemListable() && !file.empty()) {
    AddSystemToList(file, m_model.ServerAlertSystem(), "");
  }
  std::vector<std::string> systems;
  if (!file.empty()) {
    // Names are cut to 511 characters before they reach the list.
    for (const SystemListEntry& entry : ReadSystemList(file)) systems.push_back(entry.system.substr(0, 511));
  }
  QWidget* list = WindowFromId(m_hWnd, kAlertList);
  ListDeleteAll(list);
  for (const std::string& entry : m_model.AlertEntries(systems, m_strNone)) ListInsertItem(list, LIT_END, entry);
  const int selected = ListSearch(list, m_model.AlertText(m_strNone), true);
  // When the server's system or "(None)" is not found, entry 0, which is "(None)", is selected.
  ListSelectItem(list, selected == LIT_NONE ? 0 : selected);
}

MResult CLogSetupDlg::OnControl(std::uint16_t controlId, std::uint16_t code, MParam mp2) {
  if (controlId == kIntervalSpin && code == SPBN_CHANGE) {
    const auto value = SpinQueryValue(WindowFromId(m_hWnd, kIntervalSpin), false);
    // Only the duration text follows the spin; an unreadable value shows as position 1, held
    // within 1..75.
    SetDurationText(WindowFromId(m_hWnd, kIntervalText), LogSetupModel::HeldPosition(value.value_or(1)), false, m_words);
  }
  return CDialog::OnControl(controlId, code, mp2);
}

MResult CLogSetupDlg::OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) {
  switch (command) {
    case DID_OK:
      OnOK();
      return 0;
    case DID_CANCEL:
      OnCancel();
      return 0;
    case kSystemListButton: {
      {
        CSystemListDlg systems(nullptr, m_hWnd);
        systems.Process();
      }
      // The list is refilled from the file after the System List dialog has closed, so any change
      // made there is shown.
      FillAlertSystems();
      return 0;
    }
    default:
      return CDialog::OnCommand(command, source, pointerFlag);
  }
}

void CLogSetupDlg::OnOK() {
  const auto radioIndex = [this](const int (&radios)[3]) {
    for (int i = 0; i < 3; ++i) {
      if (QueryCheck(WindowFromId(m_hWnd, radios[i])) == 1) return i;
    }
    // A group with no radio checked gives kNoArchive, which Request refuses with a message.
    return static_cast<int>(kNoArchive);
  };
  std::string alert;
  GetItemText(kAlertList, alert);
  const long position = SpinQueryValue(WindowFromId(m_hWnd, kIntervalSpin), false).value_or(1);
  const LogSetupModel::Verdict verdict =
      m_model.Request(QueryCheck(WindowFromId(m_hWnd, kDataLogging)), radioIndex(kDataArchiveRadios),
                      radioIndex(kEventArchiveRadios), position, alert, m_strNone);
  // An empty request means a refusal: the message is shown and the dialog stays open.
  if (verdict.request.empty()) {
    ShowClientMessage(nullptr, verdict.message, MB_OK | MB_MOVEABLE);
    return;
  }
  if (CApplication* app = CApplication::Instance()) app->SendRequest(verdict.request);
  EndDialog(DID_OK);
}

void CLogSetupDlg::OnCancel() { EndDialog(DID_CANCEL); }

void CLogSetupDlg::EnableControls(int enable) {
  m_bEnabled = enable != 0;
  for (int id : {kDataLogging, kIntervalSpin, kAlertList, kSystemListButton}) {
    EnableWindow(WindowFromId(m_hWnd, id), m_bEnabled);
  }
  for (int i = 0; i < 3; ++i) {
    EnableWindow(WindowFromId(m_hWnd, kDataArchiveRadios[i]), m_bEnabled);
    EnableWindow(WindowFromId(m_hWnd, kEventArchiveRadios[i]), m_bEnabled);
  }
  // OK waits for the server's settings: without them the archive codes are unknown.
  EnableWindow(WindowFromId(m_hWnd, DID_OK), m_bEnabled && m_model.ReplyReceived());
}
