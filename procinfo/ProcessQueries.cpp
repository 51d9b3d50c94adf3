/*
 * Answers each process question from a fresh ProcessSnapshot taken through TakeSnapshotForWalk,
 * with only the detail the question needs, then reads the answer from the snapshot's lists. The
 * name lookups instead work on a snapshot the caller already holds.
 */
#include "ProcessQueries.h"

#include <cstdlib>

#include "SnapshotWalk.h"

namespace gw {

std::string ProcessTableRoot() {
  const char* root = std::getenv("GRIDWARDEN_PROC_ROOT");
  // An empty value counts as unset, so GRIDWARDEN_PROC_ROOT="" still reads "/proc".
  return root && *root ? root : "/proc";
}

InstanceCount CountProgramInstances(const std::string& procRoot, const std::string& programPath,
                                    std::FILE* diagnostics) {
  ProcessSnapshot snapshot;
  InstanceCount result;
  result.error = TakeSnapshotForWalk(snapshot, procRoot, ProcessSnapshot::Detail::Programs, diagnostics);
  if (result.error != 0) return result;
  for (const auto& process : snapshot.Processes()) {
    // Processes whose program could not be read have module 0 and never count. Without this check,
    // ModuleName(0) would make them match a path equal to kUnknownProcess.
    if (process.module != 0 && programPath == snapshot.ModuleName(process.module)) ++result.count;
  }
  return result;
}

bool ProcessIsRunning(const std::string& procRoot, pid_t pid, std::FILE* diagnostics) {
  ProcessSnapshot snapshot;
  if (TakeSnapshotForWalk(snapshot, procRoot, ProcessSnapshot::Detail::Processes, diagnostics) != 0) return false;
  const ProcessRecord* process = snapshot.FindProcess(pid);
  return process && !process->HasEnded();
}

const char* SharedMemoryName(const ProcessSnapshot& snapshot, MemoryHandle handle) {
  for (const auto& block : snapshot.SharedMemory()) {
    if (block.handle == handle) return block.name.c_str();
  }
  return "";
}

const char* SemaphoreName(const ProcessSnapshot& snapshot, unsigned index, std::FILE* diagnostics) {
  const auto& semaphores = snapshot.Semaphores();
  if (index < semaphores.size()) return semaphores[index].c_str();
  if (diagnostics) std::fprintf(diagnostics, "Find %u Last %zu\n", index, semaphores.size());
  return "";
}

}  // namespace gw
