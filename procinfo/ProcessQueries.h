// The library's questions about the running processes, each answered from one snapshot of
// `procRoot`. `diagnostics` (may be null) receives the walk's diagnostic lines.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

#include "ProcessSnapshot.h"

namespace gw {

// The process-table root the library reads: $GRIDWARDEN_PROC_ROOT when set (tests point it at
// a fixture tree), else "/proc".
std::string ProcessTableRoot();

struct InstanceCount {
  int error = 0;       // errno value of a failed listing; the count is then 0
  unsigned count = 0;  // processes whose program path equals the asked path byte for byte
};
InstanceCount CountProgramInstances(const std::string& procRoot, const std::string& programPath,
                                    std::FILE* diagnostics);

// True when a process with that ID is listed and has not ended (an unreaped zombie has).
bool ProcessIsRunning(const std::string& procRoot, pid_t pid, std::FILE* diagnostics);

// The name of the shared-memory object with that handle, or "".
const char* SharedMemoryName(const ProcessSnapshot& snapshot, MemoryHandle handle);
// The name of the semaphore at `index` (from 0), or "" after printing "Find <index> Last
// <count>" to `diagnostics` when the list is shorter.
const char* SemaphoreName(const ProcessSnapshot& snapshot, unsigned index, std::FILE* diagnostics);

}  // namespace gw
