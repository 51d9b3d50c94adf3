// Ending the text-mode programs before a shutdown: every process with a controlling terminal
// (a tty or a pseudo-terminal), except the caller and its ancestors, which must live on to
// finish the shutdown. Each gets SIGTERM through the system-action seam, then up to
// `attempts` waits of `interval` for it to go. The seam decides what a signal really does,
// so tests install a recorder and nothing outside the test is ever touched.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/Process.h"

namespace gw {

struct EndWait {
  int attempts = 100;
  std::chrono::milliseconds interval{100};
  std::function<void(std::chrono::milliseconds)> sleep;  // std::this_thread::sleep_for when empty
};

// Returns 0 after the walk, or the errno value of a failed process listing. A process whose
// status cannot be read is reported to `diagnostics` and skipped; the walk goes on.
// A process the seam could not signal is not waited for.
int EndTextModePrograms(const std::string& procRoot, pid_t self, SystemActions& actions, const EndWait& wait,
                        std::FILE* diagnostics);

}  // namespace gw
