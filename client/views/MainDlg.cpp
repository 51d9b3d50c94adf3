/*
 * Runs the client's main window. The constructor reads the summary layout and records this
 * computer as a system. OnInitDialog binds the controls, registers this dialog with the
 * application, reads the start settings, then connects by TCP or opens the local link. Page
 * decisions come from m_state (NotebookState) as plans, which ShowPage, OnPageSelected and
 * SetDisplayMode carry out against the notebook and m_pages, keyed by PageKind. m_bTurning
 * brackets every turn or rebuild the dialog makes itself, so OnControl ignores the notices those
 * cause.
 */
#include "MainDlg.h"

#include "ClientWindows.h"
#include "SelectSystemDlg.h"
#include "client/views/AlarmList.h"
#include "client/views/EventSummaryDlg.h"
#include "client/app/Application.h"
#include "client/app/DateTime.h"
#include "client/app/MainMenu.h"
#include "client/app/Translate.h"
#include "client/config/ClientSettings.h"
#include "client/framework/ClientState.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/Menu.h"
#include "platform/gui/Notebook.h"
#include "platform/gui/PresentationSpace.h"
#include "platform/gui/Resources.h"
#include "platform/gui/Window.h"

#include <QWidget>

#include <cstdio>

using namespace gw;

namespace {

enum : int {
  IDC_NOTEBOOK = 254,
  IDC_STATUS_BAR = 261,
};

}  // namespace

CMainDlg::CMainDlg(NotebookPageFactory* factory) : m_factory(factory) {
  // The layout first: pages made during the start-up (a fast server) already need it.
  CApplication* app = CApplication::Instance();
  const std::string ini = app ? app->Tables().settingsFile : std::string();
  m_state = NotebookState(ReadSummaryMode("Display", ini));
  // The result is dropped: failing to record the local system does not stop the window from being
  // made.
  if (app) static_cast<void>(AddSystemToList(ini, app->ComputerName(), ""));
  Create(IDD_MAIN, nullptr, nullptr);
}

// Each application slot is cleared only while it still points at this dialog, so another object
// that took the slot keeps it.
CMainDlg::~CMainDlg() {
  if (CApplication* app = CApplication::Instance()) {
    if (app->MainView() == this) app->SetMainView(nullptr);
    if (&app->ReplyTarget() == this) app->SetReplyTarget(nullptr);
    if (app->m_pMainDlg == this) app->SetMainDialog(nullptr);
  }
  // The pages go before the window that holds them.
  m_pages.clear();
}

MResult CMainDlg::OnInitDialog(QWidget*, void*) {
  CApplication* app = CApplication::Instance();
  // Must come first: ShowReadingsCurrent below does nothing while m_hwndNotebook is still null.
  DataExchange();
  if (app) {
    app->SetMainDialog(this);
    app->SetMainView(this);
    app->SetReplyTarget(this);
    ShowReadingsCurrent(app->ReadingsCurrent());
  }
  LoadMenuBar(m_hWnd, kMainMenu);
  const QIcon icon = ProgramResources().Icon(103);
  // A missing icon leaves the window's default icon.
  if (!icon.isNull()) m_hWnd->setWindowIcon(icon);

  // Must precede the connect: it sets the system name, port and client language that Connect and
  // TranslateDialog use.
  ReadStartSettings();
  UpdateMenu();
  CApplication::TranslateDialog(m_hWnd);
  // Without an application there is nothing to connect to.
  if (!app) return 0;

  if (app->m_bTcpMode) {
    const bool connected = app->Connect(app->SystemName(), app->m_nPort);
    SetClientWindowTitle(m_hWnd);
    if (!connected && app->m_bTcpMode) {
      // On a failed connect the window is disabled and the link marked down while the user picks
      // another system in Select System.
      EnableWindow(m_hWnd, false);
      StatusRecord().bLinkDown = 1;
      int chosen = 0;
      {
        CSelectSystemDlg select(nullptr);
        chosen = select.Process();
      }
      // Cancelling Select System dismisses the window before Process has entered its loop, so the
      // result is kept in m_earlyResult and Process returns it without looping.
      if (chosen != DID_OK) {
        Dismiss(DID_CANCEL);
        return 0;
      }
      EnableWindow(m_hWnd, true);
    } else if (connected) {
      StatusRecord().bLinkDown = 0;
      RefreshStatusBar(0);
    }
  }
  // The local link's result is ignored here.
  if (!app->m_bTcpMode) static_cast<void>(app->OpenLocalLink());
  // Called again because the TCP mode and server mode, inputs of the menu's enabled states, may
  // differ after the connect.
  UpdateMenu();
  return 0;
}

void CMainDlg::DataExchange() {
  m_hwndNotebook = WindowFromId(m_hWnd, IDC_NOTEBOOK);
  m_hwndStatusBar = WindowFromId(m_hWnd, IDC_STATUS_BAR);
  // A status bar that fails to attach is not registered as the main status bar.
  if (m_hwndStatusBar && m_statusBar.Attach(m_hwndStatusBar)) SetMainStatusBar(&m_statusBar);
}

// [Application] of client.ini, with the command line's SYSTEM= and PORT= over it.
void CMainDlg::ReadStartSettings() {
  CApplication* app = CApplication::Instance();
  if (!app) return;
  const std::string ini = app->Tables().settingsFile;
  ApplicationSettings settings;
  settings.port = app->m_nPort;
  ReadApplicationSettings(ini, app->ComputerName(), settings);
  SetClientLanguage(settings.language);
  // Three cases: no SYSTEM= takes both system and port from the file; SYSTEM= without PORT= reads
  // the port of the given system; with PORT= given, m_nPort stays as the command line set it.
  if (!app->m_bSystemGiven) {
    app->SetSystemName(settings.systemName);
  } else if (!app->m_bPortGiven) {
    // The port of the system given, not of the one the file names.
    settings.port = ReadConnectPort(ini, app->SystemName());
  }
  if (!app->m_bPortGiven) app->m_nPort = settings.port;
  app->m_nDateFormat = settings.dateFormat;
  app->m_b24Hour = settings.twentyFourHour;
  app->m_bPopupSystem = settings.popupSystemEvents;
  app->m_bPopupThreshold = settings.popupThresholdEvents;
  SetUserDateLayout(settings.dateFormat);
  SetTwentyFourHourClock(settings.twentyFourHour);
}

int CMainDlg::Process(bool show) {
  // A Dismiss made before the loop ends Process at once with its result; a window that was never
  // made or is gone gives DID_ERROR.
  if (m_earlyResult) return *m_earlyResult;
  if (!IsWindow(m_hWnd)) return DID_ERROR;
  SetWindowPos(m_hWnd, {}, show ? (SWP_SHOW | SWP_ACTIVATE) : SWP_HIDE);
  UpdateMenu();
  // m_bLooping tells Dismiss and ShowMainWindow whether the modal loop is running.
  m_bLooping = true;
  const int result = ProcessDialog(m_hWnd);
  m_bLooping = false;
  return result;
}

void CMainDlg::Dismiss(int result) {
  // Before the loop the result is kept for Process; EndDialog is called either way.
  if (!m_bLooping) m_earlyResult = result;
  EndDialog(result);
}

MResult CMainDlg::DialogProc(Msg msg, MParam mp1, MParam mp2) {
  // The window's Close (its system menu, the window manager) comes as WM_CLOSE.
  if (msg == WM_CLOSE) return OnClose();
  return CDialog::DialogProc(msg, mp1, mp2);
}

MResult CMainDlg::OnClose() {
  CApplication* app = CApplication::Instance();
  // In TCP mode the connection is closed first; the loop then ends with DID_CANCEL.
  if (app && app->m_bTcpMode) app->Disconnect(true);
  Dismiss(DID_CANCEL);
  return 0;
}

MResult CMainDlg::OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) {
  // Enter (the default button's command) and Escape (Cancel) must not end the client: it ends
  // through Exit or the window's Close, which first tells the server.
  if (command == DID_OK || command == DID_CANCEL) return 0;
  return CDialog::OnCommand(command, source, pointerFlag);
}

MResult CMainDlg::OnControl(std::uint16_t controlId, std::uint16_t code, MParam mp2) {
  // Page-selection notices that arrive while m_bTurning is set come from the dialog's own turns
  // and rebuilds, not from the user, and are swallowed.
  if (controlId == IDC_NOTEBOOK && code == BKN_PAGESELECTED) {
    const auto* notify = PtrFromMp<PageSelectNotify>(mp2);
    if (notify && !m_bTurning) OnPageSelected(notify->newPage);
    return 0;
  }
  return CDialog::OnControl(controlId, code, mp2);
}

MResult CMainDlg::OnSysCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) {
  return CDialog::OnSysCommand(command, source, pointerFlag);
}

MResult CMainDlg::OnTimer(std::uint16_t timerId, MParam mp2) {
  CApplication* app = CApplication::Instance();
  // Timers the application handles stop here; any other id goes on to the base dialog.
  if (app && app->OnMainTimer(timerId)) return 0;
  return CDialog::OnTimer(timerId, mp2);
}

// Null when the notebook is missing or its window is not a Notebook.
Notebook* CMainDlg::NotebookControl() const { return dynamic_cast<Notebook*>(m_hwndNotebook); }

CNotebookPage* CMainDlg::Page(PageKind kind) const {
  const auto it = m_pages.find(kind);
  return it == m_pages.end() ? nullptr : it->second.get();
}

void CMainDlg::CreatePages() {
  Notebook* notebook = NotebookControl();
  CApplication* app = CApplication::Instance();
  if (!notebook || !app) return;
  // The tab size follows the notebook's own font metrics.
  const FontMetrics metrics = GetPS(m_hwndNotebook)->QueryFontMetrics();
  const TabSize tab = MajorTabSize(metrics.averageCharWidth, metrics.externalLeading, metrics.maxBaselineExt);
  notebook->SetMajorTabSize(tab.width, tab.height);
  const int mode = app->Tables().server.mode;
  m_state.SetPagesMade(mode);
  m_bTurning = true;
  // Pages of an earlier server show its rows and layout: every page is made again.
  for (PageKind kind : {PageKind::Variables, PageKind::Events, PageKind::Alarms}) DeletePage(kind);
  // The summary section goes in first; the ListPages pages are then appended last (after 0), so
  // they follow it.
  BuildSummarySection(mode);
  for (const PageSpec& spec : ListPages()) InsertPage(spec, 0);
  m_bTurning = false;
}

void CMainDlg::BuildSummarySection(int serverMode) {
  for (PageKind kind : {PageKind::SummaryVertical, PageKind::SummaryHorizontal, PageKind::SummaryAnalog, PageKind::Picture}) {
    DeletePage(kind);
  }
  // previous starts at 0, so the first summary page goes last; each next one goes right after the
  // one just made, keeping SummarySection's order. A page that was not made leaves previous as it
  // was.
  unsigned long previous = 0;
  for (const PageSpec& spec : SummarySection(serverMode)) {
    InsertPage(spec, previous);
    if (CNotebookPage* page = Page(spec.kind)) previous = page->NotebookPageId();
  }
}

// Inserts the page of `spec` right after page `after`, or last when `after` is 0.
void CMainDlg::InsertPage(const PageSpec& spec, unsigned long after) {
  Notebook* notebook = NotebookControl();
  // With no notebook or factory, no page window, or a zero page id, nothing is inserted and the
  // page object made is destroyed.
  if (!notebook || !m_factory) return;
  std::unique_ptr<CNotebookPage> page = m_factory->MakePage(spec.kind, m_hwndNotebook);
  if (!page || !page->PageWindow()) return;
  const unsigned long id = after ? notebook->InsertPage(after, Notebook::Order::Next, spec.majorTab)
                                 : notebook->InsertPage(0, Notebook::Order::Last, spec.majorTab);
  if (!id) return;
  notebook->SetPageWindow(id, page->PageWindow());
  // Only pages with a major tab get tab text, in the current language.
  if (spec.majorTab) notebook->SetTabText(id, TranslateClientText(spec.tabText));
  page->SetNotebookPageId(id);
  // Assigning replaces the map entry of the same kind, so callers delete the old page first to
  // remove its notebook page too.
  m_pages[spec.kind] = std::move(page);
}

void CMainDlg::DeletePage(PageKind kind) {
  const auto it = m_pages.find(kind);
  if (it == m_pages.end()) return;
  // The notebook page is removed before the page object whose window it shows is destroyed.
  if (Notebook* notebook = NotebookControl()) notebook->DeletePage(it->second->NotebookPageId());
  m_pages.erase(it);
}

bool CMainDlg::ShowPage(int page) {
  CApplication* app = CApplication::Instance();
  // Carries out NotebookState's plan in order: a range fault is reported and refused, a refused or
  // unchanged request returns early, the summary is rebuilt for a new layout, then the page is
  // refreshed, new alarms cleared, the Display menu check moved and the notebook turned.
  const NotebookState::ShowPlan plan = m_state.ShowPage(page, app ? app->Tables().server.mode : 0);
  if (plan.outOfRange) {
    // A fault of the caller: said, and the client goes on with the page it shows.
    std::fprintf(stderr,
                 "Assertion failed: (nWhichPage >= NO_PAGE_INDEX) && (nWhichPage <= LAST_PAGE_INDEX) (page %d), "
                 "module GWDLG1\n",
                 page);
    return false;
  }
  if (!plan.accepted) return false;
  // Unchanged counts as success: the page asked for is already shown.
  if (plan.unchanged) return true;
  if (plan.rebuildSummary) {
    m_bTurning = true;
    BuildSummarySection(m_state.BuiltMode());
    m_bTurning = false;
  }
  CNotebookPage* shown = plan.show ? Page(*plan.show) : nullptr;
  if (shown) shown->Refresh();
  if (plan.clearNewAlarms) ClearNewAlarms();
  CheckDisplayItem(m_state.CurrentPage());
  if (shown) {
    // The turn is bracketed so its notice does not reach OnPageSelected and run a selection plan a
    // second time.
    m_bTurning = true;
    if (Notebook* notebook = NotebookControl()) notebook->TurnToPage(shown->NotebookPageId());
    m_bTurning = false;
  }
  return true;
}

void CMainDlg::OnPageSelected(unsigned long pageId) {
  std::optional<PageKind> kind;
  // Maps the notebook's page id back to its kind; an id of no made page leaves kind empty for
  // NotebookState to decide.
  for (const auto& [pageKind, page] : m_pages) {
    if (page->NotebookPageId() == pageId) kind = pageKind;
  }
  const NotebookState::SelectPlan plan = m_state.PageSelected(kind);
  if (plan.refresh) {
    if (CNotebookPage* page = Page(*plan.refresh)) page->Refresh();
  }
  if (plan.clearNewAlarms) ClearNewAlarms();
  if (plan.writeLayout) WriteSummaryLayout();
  CheckDisplayItem(m_state.CurrentPage());
}

void CMainDlg::SetDisplayMode(int layout) {
  const NotebookState::ModePlan plan = m_state.SetDisplayMode(layout);
  if (!plan.accepted) return;
  if (plan.reshow) {
    // Leaves the summary (NO_PAGE_INDEX) and then shows page 0 again, so it is shown in the new
    // layout.
    ShowPage(NO_PAGE_INDEX);
    ShowPage(0);
  }
  if (plan.writeLayout) WriteSummaryLayout();
}

void CMainDlg::WriteSummaryLayout() {
  CApplication* app = CApplication::Instance();
  // The write's result is ignored; with no application the path passed is empty.
  static_cast<void>(WriteSummaryMode(m_state.SummaryLayout(), "Display", app ? app->Tables().settingsFile : std::string()));
}

void CMainDlg::TranslatePages() {
  Notebook* notebook = NotebookControl();
  if (!notebook) return;
  const std::pair<PageKind, const char*> tabs[] = {{PageKind::SummaryVertical, "Summary"},
                                                   {PageKind::Picture, "Summary"},
                                                   {PageKind::Variables, "Variables"},
                                                   {PageKind::Events, "Events"},
                                                   {PageKind::Alarms, "Alarms"}};
  // Only these kinds get tab text here, and a kind not made is skipped.
  for (const auto& [kind, text] : tabs) {
    if (CNotebookPage* page = Page(kind)) notebook->SetTabText(page->NotebookPageId(), TranslateClientText(text));
  }
  // Then every made page translates its own texts.
  for (const auto& [kind, page] : m_pages) page->TranslateTexts();
}

void CMainDlg::UpdateMenu() {
  QMenuBar* menu = QueryMenuBar(m_hWnd);
  CApplication* app = CApplication::Instance();
  if (!menu || !app) return;
  // Menu texts are reset from the English template and translated on each call, so a language
  // change shows on the next update.
  static_cast<void>(SetMenuTextsFromTemplate(menu, kMainMenu, [](int, const std::string& english) {
    return std::optional<std::string>(TranslateClientText(english));
  }));
  MenuInputs in;
  in.tcpMode = app->m_bTcpMode;
  in.serverMode = app->Tables().server.mode;
  in.loggedIn = app->m_bLoggedIn;
  in.hasDialog = [app](int id) { return app->HasMenuDialog(id); };
  for (const MenuItemState& item : MenuItemStates(in)) EnableMenuItem(menu, item.id, item.enabled);
}

void CMainDlg::CheckDisplayItem(int page) {
  QMenuBar* menu = QueryMenuBar(m_hWnd);
  if (!menu) return;
  for (const MenuCheck& check : DisplayMenuChecks(page)) CheckMenuItem(menu, check.id, check.checked);
}

void CMainDlg::ClearNewAlarms() {
  // Clears the status record's new-alarm flag and redraws the status bar without it.
  StatusRecord().bNewAlarms = 0;
  RefreshStatusBar(0);
}

// The notebook is disabled while the readings are not current: its pages and everything on them
// show greyed (the meters draw their values in grey), and pages made meanwhile go into it so.
void CMainDlg::ShowReadingsCurrent(bool current) {
  if (m_hwndNotebook) EnableWindow(m_hwndNotebook, current);
}

// Without a notebook the readings count as current.
bool CMainDlg::ReadingsShownCurrent() const { return !m_hwndNotebook || IsWindowEnabled(m_hwndNotebook); }

void CMainDlg::ClearAlarmsPage() {
  if (CNotebookPage* page = Page(PageKind::Alarms)) page->ClearAlarms();
}

ShownPage CMainDlg::PageShown() const {
  // Page indexes 0 to 3 map to Summary, Variables, Events and Alarms; any other index gives None.
  switch (m_state.CurrentPage()) {
    case 0: return ShownPage::Summary;
    case 1: return ShownPage::Variables;
    case 2: return ShownPage::Events;
    case 3: return ShownPage::Alarms;
    default: return ShownPage::None;
  }
}

bool CMainDlg::UpdateVariable(std::int32_t variable, int detail) {
  CNotebookPage* page = nullptr;
  // Only the shown page takes the update: Variables on page 1, the summary kind of the current
  // layout on page 0; on any other page the result is false.
  if (m_state.CurrentPage() == 1) page = Page(PageKind::Variables);
  if (m_state.CurrentPage() == 0) page = Page(SummaryKindOfLayout(m_state.SummaryLayout()));
  return page && page->UpdateVariable(variable, detail);
}

void CMainDlg::UpdateEvent(std::int32_t event) {
  if (CNotebookPage* page = Page(PageKind::Events)) page->UpdateEvent(event);
}

bool CMainDlg::AddAlarm(const AlarmEntry& alarm) {
  // A sink set by SetAlarmSink takes the alarm in place of the process's list; with the list, a
  // drop is reported only when Add returns 1 and exactly one alarm was removed.
  if (m_alarmSink) return m_alarmSink(alarm);
  int removed = 0;
  return AlarmList().Add(alarm, removed) == 1 && removed == 1;
}

void CMainDlg::InsertAlarm(int position) {
  if (CNotebookPage* page = Page(PageKind::Alarms)) page->InsertAlarm(position);
}

void CMainDlg::UpdatePicture() {
  if (CNotebookPage* page = Page(PageKind::Picture)) page->UpdatePicture();
}

void CMainDlg::ShowMainWindow() {
  // Shows the window only while its modal loop runs.
  if (IsWindow(m_hWnd) && m_bLooping) SetWindowPos(m_hWnd, {}, SWP_SHOW);
}

// Qualified to reach the global function; an unqualified call would be this member calling itself.
void CMainDlg::RefreshStatusBar(int layoutOnly) { ::RefreshStatusBar(layoutOnly); }

void CMainDlg::SendRequest(const std::string& request) {
  if (CApplication* app = CApplication::Instance()) static_cast<void>(app->SendRequest(request));
}

// The Event Summary, while it stands in its slot, rewrites the event's row.
void CMainDlg::EventSummaryUpdateEvent(std::int32_t event) {
  CApplication* app = CApplication::Instance();
  if (!app) return;
  if (auto* summary = app->OpenDialogTable.As<CEventSummaryDlg>(SLOT_EVENT_SUMMARY)) summary->UpdateEvent(event);
}

// The event manager (slot 11) and the recipient dialog (slot 7) take these while they are open.
void CMainDlg::EventManagerActionMask(std::int32_t event) {
  if (CApplication* app = CApplication::Instance()) {
    // The event goes to the dialog as its decimal text.
    app->OpenDialogTable.ReplyToDialog(SLOT_EVENT_MANAGER, 510, std::to_string(event));
  }
}
void CMainDlg::EventManagerEventActions(const EventActionFields& fields) {
  if (CApplication* app = CApplication::Instance()) {
    app->OpenDialogTable.ReplyToDialog(SLOT_EVENT_MANAGER, 515, EventActionsBody(fields));
  }
}
void CMainDlg::EventManagerRecipientList(const std::string& body) {
  if (CApplication* app = CApplication::Instance()) app->OpenDialogTable.ReplyToDialog(SLOT_EVENT_MANAGER, 550, body);
}
void CMainDlg::RecipientDialogRecipientList(const std::string& body) {
  if (CApplication* app = CApplication::Instance()) app->OpenDialogTable.ReplyToDialog(SLOT_RECIPIENT, 552, body);
}
