// Starting another program of the system (the setup program, the shutdown program) from the
// server or the installer. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

// Starts `path` with `parameters` (split at blanks into separate arguments; no shell), in
// the program's own directory; a name without "/" is looked up in PATH and starts in the
// current directory. `title` and `type` describe a session on other systems and
// are not used. Returns the started program's process id, or 0 when it could not be started.
// The program runs on its own; its exit status is collected so that it leaves no zombie.
pid_t StartProgram(const std::string& path, const std::string& parameters,
                   const std::string& title, std::int32_t type);

// Collects the exit status of the started child `pid` on a thread of its own when it ends, so
// that it leaves no zombie. Returns `pid`; a `pid` of 0 or less gives 0 and waits for nothing.
pid_t CollectWhenEnded(pid_t pid);

// Starts a program as StartProgram does but leaves its exit status to the caller, who must
// collect it (gw::WaitForProgram) to learn how the program ended.
pid_t StartChildProgram(const std::string& path, const std::string& parameters);
