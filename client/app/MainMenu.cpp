/*
 * Turns the main menu's command ids into actions, and works out which items are enabled and which
 * Display pages are checked. DialogMenuItems is the one list both sides use: MenuCommandFor maps
 * each of its ids to OpenDialog, and MenuItemStates gives an enabled flag for each of them, in
 * that order, followed by Summary and Log Out.
 */
#include "MainMenu.h"

namespace gw {

MenuCommand MenuCommandFor(int command) {
  switch (command) {
    case IDM_EXIT: return {MenuAction::Exit};
    case IDM_SUMMARY: return {MenuAction::ShowPage, 0};
    case IDM_VARIABLES: return {MenuAction::ShowPage, 1};
    case IDM_EVENTS_PAGE: return {MenuAction::ShowPage, 2};
    case IDM_ALARMS: return {MenuAction::ShowPage, 3};
    case IDM_LOG_OUT: return {MenuAction::LogOut};
    // IDM_HELP falls through to IDM_HELP_MAIN, so choosing the submenu's own id asks for help too.
    case IDM_HELP:
    case IDM_HELP_MAIN: return {MenuAction::Help};
    default: break;
  }
  // Only ids not handled by the switch reach this point; one found in the list opens its dialog,
  // and any other gets the default command (None, page -1).
  for (int id : DialogMenuItems()) {
    if (id == command) return {MenuAction::OpenDialog};
  }
  return {};
}

const std::vector<int>& DialogMenuItems() {
  static const std::vector<int> items{
      IDM_DISPLAY_OPTIONS, IDM_SELECT_SYSTEM,  IDM_CONFIGURE_SYSTEM_LIST, IDM_SETUP_LOGGING, IDM_SHUTDOWN_CLIENTS,
      IDM_LOG_IN,          IDM_GRAPHS,         IDM_DATA_LOG,              IDM_EVENT_LOG,     IDM_NETWORK_ALERT_LOG,
      IDM_EVENT_CALENDAR,  IDM_EXECUTE_COMMAND, IDM_SCHEDULE_COMMAND,     IDM_EVENT_MANAGER, IDM_EVENT_SUMMARY,
      IDM_ABOUT};
  return items;
}

std::vector<MenuItemState> MenuItemStates(const MenuInputs& in) {
  // An empty hasDialog function counts as having no dialog, so every dialog item is then disabled.
  const auto has = [&](int id) { return in.hasDialog && in.hasDialog(id); };
  // Summary and Graphs follow the server's mode: with serverMode 2, both are disabled even when
  // Graphs has a dialog.
  const bool measuring = in.serverMode == 0;
  std::vector<MenuItemState> states;
  for (int id : DialogMenuItems()) {
    bool enabled = has(id);
    if (id == IDM_SELECT_SYSTEM) enabled = enabled && in.tcpMode;
    if (id == IDM_GRAPHS) enabled = enabled && measuring;
    if (id == IDM_LOG_IN) enabled = enabled && !in.loggedIn;
    states.push_back({id, enabled});
  }
  // Summary has no dialog of its own, so it depends only on the mode.
  states.push_back({IDM_SUMMARY, measuring});
  states.push_back({IDM_LOG_OUT, in.loggedIn});
  return states;
}

std::vector<MenuCheck> DisplayMenuChecks(int page) {
  return {{IDM_SUMMARY, page == 0}, {IDM_VARIABLES, page == 1}, {IDM_EVENTS_PAGE, page == 2}, {IDM_ALARMS, page == 3}};
}

}  // namespace gw
