/*
 * Holds the shared status record and status bar as unowned pointers; StatusRecord falls back to a
 * record of start values while none is named, and RefreshStatusBar answers 0 without a bar.
 */
#include "client/framework/ClientState.h"

#include "client/framework/MonitorStatusBar.h"

namespace {
CStatusInfo g_startRecord;
CStatusInfo* g_statusRecord = nullptr;
CMonitorStatusBar* g_mainStatusBar = nullptr;
}  // namespace

void SetStatusRecord(CStatusInfo* record) { g_statusRecord = record; }

CStatusInfo& StatusRecord() { return g_statusRecord ? *g_statusRecord : g_startRecord; }

void SetMainStatusBar(CMonitorStatusBar* bar) { g_mainStatusBar = bar; }

CMonitorStatusBar* MainStatusBar() { return g_mainStatusBar; }

int RefreshStatusBar(int layoutOnly) { return g_mainStatusBar ? g_mainStatusBar->Refresh(layoutOnly) : 0; }
