/*
 * Runs the display options dialog. The constructor copies the application's popup and clock flags
 * into members, OnInitDialog pushes them to the controls and fills the language and date lists,
 * and OnOK reads everything back into a DisplayOptions. SaveOptions compares that with the
 * application's present state through CompareDisplayOptions. It then stores the new values in the
 * application, writes only the changed keys to the settings file, and retranslates or redraws as
 * the comparison says. Cancel changes nothing.
 */
#include "DisplayOptionsDlg.h"

#include "client/app/Application.h"
#include "client/app/ClientTexts.h"
#include "client/app/DateTime.h"
#include "client/app/ReplyParsers.h"
#include "client/app/Translate.h"
#include "client/config/IniFile.h"
#include "client/views/ClientWindows.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Window.h"

using namespace gw;

namespace {
constexpr int kDialogId = 161;
constexpr int kLanguageList = 313;
constexpr int kDateList = 316;
constexpr int k12Hour = 613;
constexpr int k24Hour = 617;
constexpr int kPopupSystem = 471;
constexpr int kPopupThreshold = 473;
}  // namespace

CDisplayOptionsDlg::CDisplayOptionsDlg(QWidget* owner) {
  if (CApplication* app = CApplication::Instance()) {
    // Copied before Create so that OnInitDialog's DataExchange(0) can set the controls from them.
    m_bPopupSystem = app->m_bPopupSystem ? 1 : 0;
    m_bPopupThreshold = app->m_bPopupThreshold ? 1 : 0;
    m_b24Hour = app->m_b24Hour ? 1 : 0;
  }
  Create(kDialogId, nullptr, owner);
}

CDisplayOptionsDlg::~CDisplayOptionsDlg() = default;

MResult CDisplayOptionsDlg::OnInitDialog(QWidget*, void*) {
  DataExchange(0);
  CApplication::TranslateDialog(m_hWnd);
  m_slot.Enter(OpenDialogs(), SLOT_DISPLAY_OPTIONS, this);
  CApplication* app = CApplication::Instance();
  QWidget* languages = WindowFromId(m_hWnd, kLanguageList);
  m_languages = app ? ReadLanguageList(app->Tables().settingsFile) : std::vector<LanguageEntry>{};
  const std::string current = ClientLanguage();
  // The list is filled in m_languages order, so a list index maps straight back to an entry in
  // OnOK; the entry whose code matches the current language is selected.
  for (std::size_t i = 0; i < m_languages.size(); ++i) {
    // Each language named in the language the dialog speaks ("Deutsch", "Anglais").
    ListInsertItem(languages, LIT_END, TranslateClientText(m_languages[i].name));
    if (m_languages[i].code == current) ListSelectItem(languages, static_cast<int>(i));
  }
  QWidget* dates = WindowFromId(m_hWnd, kDateList);
  for (const char* format : kDateFormats) ListInsertItem(dates, LIT_END, format);
  ListSelectItem(dates, app ? app->m_nDateFormat : 0);
  return 0;
}

void CDisplayOptionsDlg::DataExchange(int toMembers) {
  if (toMembers) {
    m_bPopupSystem = QueryCheck(WindowFromId(m_hWnd, kPopupSystem));
    m_bPopupThreshold = QueryCheck(WindowFromId(m_hWnd, kPopupThreshold));
    // Only a check state of exactly 1 counts as the 24-hour choice.
    m_b24Hour = QueryCheck(WindowFromId(m_hWnd, k24Hour)) == 1 ? 1 : 0;
    return;
  }
  SetCheck(kPopupSystem, m_bPopupSystem);
  SetCheck(kPopupThreshold, m_bPopupThreshold);
  SetCheck(m_b24Hour ? k24Hour : k12Hour, 1);
}

MResult CDisplayOptionsDlg::OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) {
  switch (command) {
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

void CDisplayOptionsDlg::OnOK() {
  DataExchange(1);
  DisplayOptions chosen;
  const int language = ListSelection(WindowFromId(m_hWnd, kLanguageList));
  // No selection, or an index past m_languages, leaves chosen.language empty, which keeps the
  // current language.
  if (language >= 0 && static_cast<std::size_t>(language) < m_languages.size()) {
    chosen.language = m_languages[static_cast<std::size_t>(language)].code;
  }
  const int date = ListSelection(WindowFromId(m_hWnd, kDateList));
  CApplication* app = CApplication::Instance();
  // The 6 is the length of kDateFormats; no selection keeps the application's present format.
  chosen.dateFormat = date >= 0 && date < 6 ? date : (app ? app->m_nDateFormat : 0);
  chosen.twentyFourHour = m_b24Hour != 0;
  chosen.popupSystemEvents = m_bPopupSystem != 0;
  chosen.popupThresholdEvents = m_bPopupThreshold != 0;
  SaveOptions(chosen);
  // The language entries are dropped on both OK and Cancel and read again at the next
  // OnInitDialog.
  m_languages.clear();
  EndDialog(DID_OK);
}

void CDisplayOptionsDlg::OnCancel() {
  m_languages.clear();
  EndDialog(DID_CANCEL);
}

void CDisplayOptionsDlg::SaveOptions(const DisplayOptions& chosen) {
  CApplication* app = CApplication::Instance();
  if (!app) return;
  // The current state is rebuilt from the application, so only differences from it are written and
  // redrawn.
  const DisplayOptions current{ClientLanguage(), app->m_nDateFormat, app->m_b24Hour, app->m_bPopupSystem,
                               app->m_bPopupThreshold};
  const DisplayOptionsChange change = CompareDisplayOptions(current, chosen);
  // The language is switched before the texts and the page are rebuilt below, so they use it.
  if (change.languageChanged) SetClientLanguage(chosen.language);
  app->m_nDateFormat = chosen.dateFormat;
  app->m_b24Hour = chosen.twentyFourHour;
  // Every date and time shown from now on, the alarms' and the log viewers' included.
  SetUserDateLayout(chosen.dateFormat);
  SetTwentyFourHourClock(chosen.twentyFourHour);
  // Values shown in the old language or date layout are made again from what the server sent.
  if (change.redrawPage) RefreshVariableTexts(app->Tables().variables);
  app->m_bPopupSystem = chosen.popupSystemEvents;
  app->m_bPopupThreshold = chosen.popupThresholdEvents;
  // Only the keys that changed are written, in CompareDisplayOptions' order.
  for (const auto& [key, value] : change.writes) WriteIniString("Application", key, value, app->Tables().settingsFile);

  if (change.languageChanged) {
    app->UpdateMenu();
    app->TranslatePages();
    app->ReplyTarget().RefreshStatusBar(0);
    if (QWidget* main = app->MainWindow()) {
      SetWindowText(main, TranslateClientText("Gridwarden") + " - ");
      SetWindowTitle(main, app->m_bTcpMode, app->LinkConnected(), app->SystemName());
    }
  }
  if (change.redrawPage) {
    const int page = app->GetCurrentPage();
    // The page is left with ShowPage(-1) and shown again, so it is built anew in the new language
    // or format.
    app->ShowPage(-1);
    app->ShowPage(page);
  }
}
