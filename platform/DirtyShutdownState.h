// The machine-wide mark of a power shutdown, beside the "DirtyShutdown" key of the server's own
// profile: the server may run as root with a profile that no user can read, so it also keeps
// the mark in a world-readable state file, "<state folder>/DirtyShutdown", holding "1" from just
// before it starts the shutdown program until its next start, and "0" otherwise. The folder is
// $GRIDWARDEN_STATE_DIR; else "StateDirectory" of "Gridwarden" in the profile, which the
// installer records for a user's installation (a folder of that user's, read by the server and
// the clients of that user alike); else /var/lib/gridwarden (the service's StateDirectory=; it
// must survive the reboot, so it is not under /run). Any thread.
#pragma once

#include <functional>
#include <string>

namespace gw {

std::string StateDirectory();
std::string DirtyShutdownStatePath();

// Replaces the state file atomically with "1" or "0" (mode 0644, whatever the umask). Returns
// false, with the reason in `error` when given, when it cannot be written; the folder is not
// created here.
bool WriteDirtyShutdownState(bool dirty, std::string* error = nullptr);

// Writes the mark; on failure calls `report` with a line for the log, only at the first
// failure of the process, so a server that cannot write there says so once and goes on.
void MarkDirtyShutdownState(bool dirty, const std::function<void(const std::string&)>& report);

// Lets the next failure of MarkDirtyShutdownState report again. For tests.
void ResetDirtyShutdownStateReport();

// True when the state file says "1" (its first line, blanks around it ignored). A missing or
// unreadable file says nothing.
bool DirtyShutdownStateSet();

}  // namespace gw
