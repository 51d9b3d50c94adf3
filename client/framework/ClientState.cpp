#include "client/framework/ClientState.h"

#include "client/framework/MonitorStatusBar.h"

int LinkDownFlag = 1;
int NewAlarmsFlag = 0;
int LoggedInFlag = 0;
int UpsCommState = 0;
int PowerSource = 0;
int BatteryLevel = -1;
std::string ShutdownTimeText = "NA";
std::string SystemName;

namespace {
CMonitorStatusBar* g_mainStatusBar = nullptr;
}  // namespace

void SetMainStatusBar(CMonitorStatusBar* bar) { g_mainStatusBar = bar; }

CMonitorStatusBar* MainStatusBar() { return g_mainStatusBar; }

int RefreshStatusBar(int layoutOnly) { return g_mainStatusBar ? g_mainStatusBar->Refresh(layoutOnly) : 0; }
