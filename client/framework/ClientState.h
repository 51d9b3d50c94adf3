// The client's view of the server link, the login and the UPS, as the main window's status bar
// shows it: one status record, owned by the client's tables (client/app/ClientTables.h), which
// the application names here at its start. The application changes the record on the GUI thread
// (the status reply and notice 301, link lost or restored, login and log-out, an alarm added or
// the alarm list seen) and then calls RefreshStatusBar(0); the summary pages call
// RefreshStatusBar(1) after painting themselves. GUI thread only; nothing here locks.
#pragma once

#include <cstdint>
#include <string>

class CMonitorStatusBar;

// The power source and the battery level while the server reports them as readings the UPS does
// not give ("NA"): the status bar then shows no icon for them.
constexpr std::int32_t kPowerSourceNotAvailable = -3;
constexpr std::int32_t kBatteryNotAvailable = -3;

// The status record. The values are those the client starts with.
class CStatusInfo {
 public:
  virtual ~CStatusInfo() = default;

  // Non-zero while the link to the server is marked down: 1 at start, set again whenever the
  // link is lost, 0 once a connection to a server is made.
  int bLinkDown = 1;
  // 1 from the moment an alarm record is added to the alarm list until the list is shown or
  // emptied.
  int bNewAlarms = 0;
  // The client's copy of the server's status, as the status reply and notice 301 give it.
  std::int32_t bUpsCommLost = 0;   // 1: communication with the UPS lost
  std::int32_t bOnBattery = 0;     // 1: on battery, 0: on utility power, kPowerSourceNotAvailable
  std::int32_t nBattery = -1;      // 0..100 percent; -2 battery low, -1 battery good, kBatteryNotAvailable
  std::string strShutdownTime = "NA";  // "NA" while no shutdown is pending
  // The application's logged-in flag: non-zero after a successful login reply, 0 after log-out.
  int bLoggedIn = 0;
  // The name of the server system the client works with.
  std::string strSystemName;
};

// The record the status bar shows: the one named with SetStatusRecord, else a record with the
// start values. The record is not owned; whoever names one names null before it goes.
void SetStatusRecord(CStatusInfo* record);
CStatusInfo& StatusRecord();

// The main dialog names its status bar here once it has attached it, and null before the bar
// goes. The bar is not owned.
void SetMainStatusBar(CMonitorStatusBar* bar);
CMonitorStatusBar* MainStatusBar();

// Brings the main dialog's status bar up to date (CMonitorStatusBar::Refresh with the same
// argument). Returns its answer, 0 when no status bar is named.
int RefreshStatusBar(int layoutOnly);
