// The steps of the server program's start that come before the server object: the log of the
// operating-system shutdown that ended the last run, and the share of the network-alert
// directory on the LAN. Both the window and the headless program run them on their first
// thread, before the server starts.
#pragma once

#include "server/engine/LogWindow.h"
#include "server/engine/MessageDisplay.h"

#include <cstdint>
#include <string>

inline constexpr const char* kAlertShareName = "GWARDNC";
inline constexpr const char* kAlertShareRemark = "Gridwarden Network Alert Directory";
inline constexpr const char* kShutdownLogFile = "APPLOG.TXT";

// Loads the text file at `path` into the log, one log line per line of the file. Returns 0,
// or the errno value of a failed read (the log is then left as it was).
std::int32_t LoadAppLog(CLogWindow& log, const std::string& path);

// First sets the world-readable shutdown state file to "0" (platform/DirtyShutdownState.h; a
// failure is logged once). After an operating-system shutdown ("DirtyShutdown" is 1 in the profile): shows the shutdown
// notice APPLOG.TXT of the network-alert directory in the log, sets "DirtyShutdown" to "0"
// (a message box says so when that fails) and shares the network-alert directory without
// writing to the log. Otherwise: reports the LAN software in the log and shares the directory,
// reporting the outcome (ReportLanAndShare). Without a known network-alert directory ("")
// nothing is loaded or shared.
void ShowShutdownLogAndShare(CLogWindow& log, CMessageDisplay& messages,
                             const std::string& networkAlertDirectory);

// Reports the LAN software in the log and, when it is there, shares the network-alert
// directory, reporting the outcome.
void ReportLanAndShare(CLogWindow& log, const std::string& networkAlertDirectory);
