// The client program's wiring: the menu items' dialogs and what the application's link hooks
// do with the program's windows. CApplication::Run calls these before it makes the main dialog
// (whose start-up already connects), so they reach the main window through the application.
// GUI thread only.
#pragma once

class CApplication;

namespace gw {

// The dialogs the menu opens, each run modally over the main window.
void RegisterMenuDialogs(CApplication& app);
// The link's hooks: the first pages, the login prompt, the server lost, the login's reach to the
// open dialogs, the replies for open dialogs, the emptied alarm list.
void ConnectLinkHooks(CApplication& app);
// Undoes both once the main dialog has ended.
void DisconnectProgram(CApplication& app);

}  // namespace gw
