#include "TextModePrograms.h"

#include <csignal>
#include <cstring>
#include <set>
#include <thread>

#include "ProcessQueries.h"
#include "SnapshotWalk.h"

namespace gw {
namespace {

// `self` and the chain of its parents as the snapshot records them.
std::set<pid_t> SelfAndAncestors(const ProcessSnapshot& snapshot, pid_t self) {
  std::set<pid_t> chain{self};
  pid_t pid = self;
  while (const ProcessRecord* process = snapshot.FindProcess(pid)) {
    pid = process->parentPid;
    if (pid <= 0 || !chain.insert(pid).second) break;  // the top, or a loop in a damaged table
  }
  return chain;
}

}  // namespace

int EndTextModePrograms(const std::string& procRoot, pid_t self, SystemActions& actions, const EndWait& wait,
                        std::FILE* diagnostics) {
  ProcessSnapshot snapshot;
  if (const int error = TakeSnapshotForWalk(snapshot, procRoot, ProcessSnapshot::Detail::Processes, diagnostics)) {
    return error;
  }
  const std::set<pid_t> spared = SelfAndAncestors(snapshot, self);
  for (const auto& process : snapshot.Processes()) {
    if (spared.count(process.pid)) continue;
    if (process.statusError != 0) {
      if (diagnostics)
        std::fprintf(diagnostics, "read of %s/%d/stat error: errno = %d (%s)\n", procRoot.c_str(),
                     static_cast<int>(process.pid), process.statusError, std::strerror(process.statusError));
      continue;
    }
    if (!process.hasTerminal || process.HasEnded()) continue;
    // A signal that was not delivered ends nothing: waiting for it would only delay the shutdown.
    if (actions.SendSignal(process.pid, SIGTERM) != 0) continue;
    for (int attempt = 0; attempt < wait.attempts; ++attempt) {
      if (wait.sleep) {
        wait.sleep(wait.interval);
      } else {
        std::this_thread::sleep_for(wait.interval);
      }
      if (!ProcessIsRunning(procRoot, process.pid, diagnostics)) break;
    }
  }
  return 0;
}

}  // namespace gw
