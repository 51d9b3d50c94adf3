// The shutdown program's run: the last step of the server's shutdown countdown. It writes the
// shutdown notice with the process list once more, ends the text-mode programs, waits, and
// asks the operating system to shut down. Each step is a function the caller supplies, so the
// program wires in the process-information library and the system-action seam, and tests
// wire in recorders. Single-threaded.
#pragma once

#include <chrono>
#include <functional>

namespace gw {

// How long the programs get to finish after the text-mode programs were ended.
inline constexpr std::chrono::milliseconds kShutdownWait{10000};

// The notice file the run writes, in the install directory's network-alert folder.
inline constexpr const char* kShutdownNoticeFile = "APPLOG.TXT";

// True when one of the arguments, the program name included, is exactly "SHUTDOWN".
bool HasShutdownArgument(int argc, const char* const* argv);

struct ShutdownSteps {
  std::function<unsigned long(const char* fileName)> logProcesses;
  std::function<unsigned long()> endTextModePrograms;
  std::function<void(std::chrono::milliseconds)> sleep;
  std::function<int()> shutdownSystem;  // 0 when the shutdown was started
};

// Runs the steps in order: log, end, wait `wait`, shut down. No step's failure stops the
// ones after it: the machine must go down even when the notice could not be written.
// Returns the program's exit code: 0.
int RunShutdown(const ShutdownSteps& steps, std::chrono::milliseconds wait);

}  // namespace gw
