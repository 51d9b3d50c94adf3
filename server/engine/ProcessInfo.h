// The server's calls into the process-information library (libgwprinfo.so, procinfo/gwprinfo.h).
// The server never links the library: each call loads it by name, found the way the dynamic
// loader finds libraries (the program's run path puts its own folder first), and looks the
// entry point up. The library brings the window system with it, so a server that never needs
// it (the service mode until a shutdown) never maps it. A loaded library stays loaded. No state
// of their own besides the name: any thread may call them.
#pragma once

#include "LogWindow.h"

#include <optional>
#include <string>

// PitLogProcessInfo: writes the shutdown notice with the list of running processes to
// "<InstallDirectory>/NETCHIME/<fileName>". 0 when it was written, else an errno value. When the
// library or its entry point cannot be loaded, one line in `log` (may be null) says so and the
// result is ELIBACC: the shutdown that asked for the notice goes on without it.
unsigned long LogProcessInfo(const char* fileName, CLogWindow* log);

// PitQueryProcInstance: the number of processes running the program at `programPath` (on a
// failed read of the process table, that failure's errno value); nullopt when the library or
// its entry point cannot be loaded.
std::optional<unsigned short> QueryProcInstance(const std::string& programPath);

// The name the library is loaded by: "libgwprinfo.so". Tests point it at a file that does not
// exist, or at one that is not the library.
std::string ProcessInfoLibraryName();
void SetProcessInfoLibraryName(const std::string& name);
