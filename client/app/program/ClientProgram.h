// The client program's wiring: the menu items' dialogs and what the application's link hooks
// do with the program's windows. CApplication::Run calls these once the main dialog is made.
// GUI thread only.
#pragma once

class CApplication;
class CMainDlg;

namespace gw {

// The dialogs the menu opens, each run modally over the main window.
void RegisterMenuDialogs(CApplication& app, CMainDlg& main);
// The link's hooks: the first pages, the login prompt, the server lost, the login's reach to the
// open dialogs, the replies for open dialogs, the emptied alarm list.
void ConnectLinkHooks(CApplication& app, CMainDlg& main);
// Undoes both before the main dialog goes.
void DisconnectProgram(CApplication& app);

}  // namespace gw
