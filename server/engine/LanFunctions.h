// The server's LAN functions: the computer's and the LAN group's names, LAN messages, the
// share of the network-alert directory, and the report of the LAN software in the log.
// Each call loads the LAN library (libgwlan.so, lan/GwLan.h) by name and looks its entry
// point up afresh; when either step fails the function quietly reports failure and writes
// nothing, so the server runs unchanged on a machine without the library. The loaded
// library is never unloaded. No state of their own: any thread may call them.
#pragma once

#include "LogWindow.h"
#include "common/LanLibrary.h"  // the library's name, the computer and LAN group names

#include <cstdint>
#include <optional>
#include <string>

// Sends `length` bytes of `text` (up to its first zero byte) to `recipient` ("GROUP*": every
// name of the group), from `server` (null: this machine). 1 when it was delivered, else 0.
std::int32_t SendLanMessage(const char* server, const char* recipient, const char* text,
                            std::uint32_t length);

// Shares the directory `path` as `shareName` (at most 12 characters are used) with `remark`,
// and, when `log` is given, appends the outcome to it. Returns 0 when the library or its entry
// point is missing, else 1 whatever became of the share.
std::int32_t ShareAlertDirectory(CLogWindow* log, const std::string& shareName,
                                 const std::string& path, const std::string& remark);

// Asks the library for the workstation information. With `report` 1 and a log, appends the
// lines that describe it. Returns 1 when the information was there, else 0.
std::int32_t ReportLanRequester(CLogWindow* log, std::int32_t report);
