// Which process holds the exclusive flock on a file, as the kernel's lock table tells it: a
// program refused by another copy's lock (or a UPS port another program holds) can then name
// that process. Any thread; no function throws.
#pragma once

#include <sys/types.h>

#include <string>

namespace gw {

// The process id of the holder of an exclusive flock on the file `path` (matched by device and
// inode, so any path to the file will do, and no right to open it is needed); 0 when none is
// seen: no holder, no such file, or a holder whose id this process cannot see. `locksTable` is
// the kernel's table (tests give a file laid out like it).
pid_t FlockHolder(const std::string& path, const std::string& locksTable = "/proc/locks");

// What a refused program says of the process `pid` that holds what it wanted: "process 1234 of
// the user gwuser: <its command line>." and, when the service manager runs it, " It runs as the
// service <unit>."; the command line on one line, its program as a full path even when it was
// started by a relative one (where the process's files may be read), control characters as "?",
// cut after 200 characters. "" for no process (0).
std::string HolderDescription(pid_t pid, const std::string& procRoot = "/proc");

// The service manager's unit the process `pid` runs in ("gwserver.service", from its control
// group), "" when none or it cannot be read.
std::string ServiceUnitOf(pid_t pid, const std::string& procRoot = "/proc");

}  // namespace gw
