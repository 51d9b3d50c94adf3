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

// Starts a program as StartProgram does but leaves its exit status to the caller, who must
// collect it (gw::WaitForProgram) to learn how the program ended.
pid_t StartChildProgram(const std::string& path, const std::string& parameters);
