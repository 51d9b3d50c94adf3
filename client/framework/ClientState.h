// The client's view of the server link, the login and the UPS: the values the client
// application keeps and the main window's status bar shows. The application changes them on
// the GUI thread (the status reply and notice 301, link lost or restored, login and log-out,
// an alarm added or the alarm list seen) and then calls RefreshStatusBar(0); the summary pages
// call RefreshStatusBar(1) after painting themselves. GUI thread only; nothing here locks.
#pragma once

#include <string>

class CMonitorStatusBar;

// Non-zero while the link to the server is marked down: 1 at start, set again whenever the
// link is lost, 0 once a connection to a server is made.
extern int LinkDownFlag;
// 1 from the moment an alarm record is added to the alarm list until the list is shown or
// emptied; 0 at start.
extern int NewAlarmsFlag;
// The application's logged-in flag: non-zero after a successful login reply, 0 after log-out.
extern int LoggedInFlag;

// The client's copy of the server's status, as the status reply and notice 301 give it.
extern int UpsCommState;              // 1: communication with the UPS lost
extern int PowerSource;               // 1: on battery, 0: on utility power
extern int BatteryLevel;              // 0..100 percent; a contact-closure UPS: -2 low, -1 OK
extern std::string ShutdownTimeText;  // "NA" while no shutdown is pending

// The name of the server system the client works with.
extern std::string SystemName;

// The main dialog names its status bar here once it has attached it, and null before the bar
// goes. The bar is not owned.
void SetMainStatusBar(CMonitorStatusBar* bar);
CMonitorStatusBar* MainStatusBar();

// Brings the main dialog's status bar up to date (CMonitorStatusBar::Refresh with the same
// argument). Returns its answer, 0 when no status bar is named.
int RefreshStatusBar(int layoutOnly);
