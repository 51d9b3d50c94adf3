// The main window's menu (resource 103), the client's command centre: its item ids, what each
// command does, and which items are enabled and checked for the link, the login, the server's
// mode and the page shown. The application object acts on MenuCommandFor; the main dialog sets
// the items from MenuItemStates and DisplayMenuChecks. Pure functions; any thread.
#pragma once

#include <functional>
#include <vector>

namespace gw {

enum MenuId : int {
  IDM_FILE = 539,
  IDM_DISPLAY = 540,
  IDM_SYSTEM = 541,
  IDM_VIEW = 542,
  IDM_LOGS = 543,
  IDM_CONTROL = 544,
  IDM_EVENTS_MENU = 545,
  IDM_HELP = 546,  // the "~Help" submenu; as a command it asks for help like 568
  IDM_EXIT = 547,
  IDM_SUMMARY = 548,
  IDM_VARIABLES = 550,
  IDM_EVENTS_PAGE = 551,
  IDM_ALARMS = 552,
  IDM_GRAPHS = 553,
  IDM_EVENT_CALENDAR = 554,
  IDM_DATA_LOG = 555,
  IDM_EVENT_LOG = 556,
  IDM_NETWORK_ALERT_LOG = 557,
  IDM_EXECUTE_COMMAND = 558,
  IDM_SCHEDULE_COMMAND = 559,
  IDM_EVENT_MANAGER = 560,
  IDM_SETUP_LOGGING = 561,
  IDM_SELECT_SYSTEM = 564,
  IDM_DISPLAY_OPTIONS = 565,
  IDM_CONFIGURE_SYSTEM_LIST = 567,
  IDM_HELP_MAIN = 568,
  IDM_ABOUT = 569,
  IDM_EVENT_SUMMARY = 572,
  IDM_LOG_IN = 575,
  IDM_LOG_OUT = 577,
  IDM_SHUTDOWN_CLIENTS = 682,
};

inline constexpr int kMainMenu = 103;

// What a command asks of the application.
enum class MenuAction {
  None,        // not a menu command: the default handling of the window that sent it
  Exit,
  ShowPage,    // MenuCommand::page
  OpenDialog,  // the dialog opened by this item's id
  LogOut,
  Help,        // the main window's help panel
};

struct MenuCommand {
  MenuAction action = MenuAction::None;
  int page = -1;  // ShowPage: 0 Summary, 1 Variables, 2 Events, 3 Alarms
};

MenuCommand MenuCommandFor(int command);

// The items that open a dialog, in menu order.
const std::vector<int>& DialogMenuItems();

struct MenuInputs {
  bool tcpMode = false;
  int serverMode = 0;      // nonzero: a contact-closure UPS
  bool loggedIn = false;
  // Whether the item's dialog can be opened in this build; an item without one stays disabled.
  std::function<bool(int id)> hasDialog;
};

struct MenuItemState {
  int id = 0;
  bool enabled = false;
  bool operator==(const MenuItemState&) const = default;
};

// The enabled state of every item UpdateMenu sets.
std::vector<MenuItemState> MenuItemStates(const MenuInputs& in);

// The "~Display" items' check marks for the page shown (-1: none checked).
struct MenuCheck {
  int id = 0;
  bool checked = false;
  bool operator==(const MenuCheck&) const = default;
};
std::vector<MenuCheck> DisplayMenuChecks(int page);

}  // namespace gw
