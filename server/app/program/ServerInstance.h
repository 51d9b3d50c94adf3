// One server per installation: its single-copy lock is a file beside its settings, whoever
// starts it and whatever their runtime folder, so that no second copy can run against the same
// Server.ini, port and logs. Under the systemd unit (RuntimeDirectory=gridwarden) the lock file
// lies in the system runtime directory the unit is given, /run/gridwarden.
#pragma once

#include "platform/SingleInstance.h"

#include <string>

// "$RUNTIME_DIRECTORY/GwardServer.lock" when systemd names a runtime directory (its first one,
// when absolute), else "GwardServer.lock" in the working directory.
std::string ServerInstanceLockPath();

// Takes the server's lock. HeldByAnother: another copy runs. Unusable: `why` says what failed.
[[nodiscard]] gw::SingleInstanceLock::Result AcquireServerInstance(gw::SingleInstanceLock& lock, std::string& why);
