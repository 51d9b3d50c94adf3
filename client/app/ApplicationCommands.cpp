// The application object's menu commands, its way out, the forwarders to the main window and
// the open-dialog slots' part in the login.
#include "Application.h"

#include "MainMenu.h"
#include "MainWindowView.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowGeometry.h"

using namespace gw;

// Maps the raw command to a menu action; each action handled here answers 0, and only
// MenuAction::None falls through to the base class's handling.
gw::MResult CApplication::OnCommand(QWidget* dialog, std::uint16_t command, std::uint16_t source,
                                    std::uint16_t pointerFlag) {
  const MenuCommand what = MenuCommandFor(command);
  switch (what.action) {
    case MenuAction::Exit:
      Exit();
      return 0;
    case MenuAction::ShowPage:
      ShowPage(what.page);
      return 0;
    case MenuAction::OpenDialog: {
      // An item whose dialog this client lacks is disabled; a stray command does nothing.
      const auto it = m_menuDialogs.find(command);
      // The lookup uses the raw command id as the menu id, so an id with no dialog registered does
      // nothing.
      if (it != m_menuDialogs.end() && it->second) it->second();
      return 0;
    }
    case MenuAction::LogOut:
      LogOut();
      // Runs after LogOut has cleared the login flag, so the open dialogs update their login
      // controls for the logged-out state.
      OpenDialogTable.EnableLoginControls(0);
      return 0;
    case MenuAction::Help:
      // Help goes to the main window as WM_HELP, with the command and source/pointer flag packed
      // into the two parameters; without a main window it is dropped.
      if (QWidget* main = MainWindow()) SendMsg(main, WM_HELP, MpFrom2Short(command, 0), MpFrom2Short(source, pointerFlag));
      return 0;
    case MenuAction::None: break;
  }
  return CApplicationBase::OnCommand(dialog, command, source, pointerFlag);
}

void CApplication::SetMenuDialog(int menuId, std::function<void()> open) {
  // An empty function erases the entry, so HasMenuDialog reports false and the item stays
  // disabled; a second call for the same id replaces the first.
  if (open) {
    m_menuDialogs[menuId] = std::move(open);
  } else {
    m_menuDialogs.erase(menuId);
  }
}

bool CApplication::HasMenuDialog(int menuId) const {
  const auto it = m_menuDialogs.find(menuId);
  return it != m_menuDialogs.end() && it->second;
}

void CApplication::Exit() {
  // The system choice is told the client is ending before any dialog closes; then page -1 (no
  // page), then the main view is dismissed with 2.
  m_choice.Ending();
  CloseAllDialogs();
  ShowPage(-1);
  if (m_mainView) m_mainView->Dismiss(2);
}

void CApplication::CloseAllDialogs() { OpenDialogTable.CloseAll(); }

bool CApplication::ShowPage(int page) { return m_mainView && m_mainView->ShowPage(page); }

void CApplication::PopUpMainWindow() {
  QWidget* main = MainWindow();
  if (!main) return;
  SetWindowPos(main, {}, SWP_RESTORE | SWP_SHOW | SWP_ZORDER | SWP_ACTIVATE);
}

// Without a main view these forwarders give defaults: page -1 here, summary layout 1 below.
int CApplication::GetCurrentPage() const { return m_mainView ? m_mainView->GetCurrentPage() : -1; }

void CApplication::SetDisplayMode(int layout) {
  if (m_mainView) m_mainView->SetDisplayMode(layout);
}

int CApplication::GetSummaryLayout() const { return m_mainView ? m_mainView->GetSummaryLayout() : 1; }

void CApplication::TranslatePages() {
  if (m_mainView) m_mainView->TranslatePages();
}

void CApplication::UpdateMenu() {
  if (m_mainView) m_mainView->UpdateMenu();
}
