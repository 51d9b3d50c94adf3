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

// True when an argument after the program name is "--help": the program then prints
// kShutdownUsage on its standard output and does nothing else, whatever else is given.
bool HasHelpArgument(int argc, const char* const* argv);

// What "gwsd --help" prints.
inline constexpr const char* kShutdownUsage =
    "usage: gwsd SHUTDOWN\n"
    "\n"
    "The Gridwarden shutdown program. The server starts it at the end of its shutdown countdown.\n"
    "With the argument SHUTDOWN (exactly so) it writes the shutdown notice with the list of running\n"
    "processes (APPLOG.TXT in the installation's NETCHIME folder), ends the text-mode programs,\n"
    "waits ten seconds and runs the operating-system shutdown command: the entry ShutdownCommand\n"
    "of the application Gridwarden in the profile, by default \"systemctl poweroff\".\n"
    "Exit status: 0 once the shutdown command has taken the shutdown, 2 when it could not be run\n"
    "or refused it, 3 when it gave no answer within 15 seconds. Without the argument SHUTDOWN it\n"
    "does nothing and exits with status 0.\n";

struct ShutdownSteps {
  std::function<unsigned long(const char* fileName)> logProcesses;
  std::function<unsigned long()> endTextModePrograms;
  std::function<void(std::chrono::milliseconds)> sleep;
  std::function<int()> shutdownSystem;  // 0 when the shutdown was started
};

// The exit code when the shutdown command could not be run or refused the shutdown (a user the
// system does not let shut the machine down): the server that started the program then knows
// the machine stays up.
inline constexpr int kShutdownFailedExit = 2;
// The exit code when the shutdown command gave no answer in the time it is waited for
// (gw::kShutdownAnswerWait): the command says nothing of the shutdown, and the server decides
// from what it knows itself (whether the system stopped it meanwhile).
inline constexpr int kShutdownUnansweredExit = 3;

// Lets the run finish whatever stops come meanwhile: SIGTERM, SIGHUP and SIGINT are caught and
// do nothing (the shutdown command runs with them ignored, see gw::RealSystemActions). The
// server that started it learns the shutdown command's answer only from its exit code; the
// system's stop of the server's service, which comes as the shutdown begins, reaches this
// program and its command too. The first stop is said on standard error (the journal).
void KeepRunningThroughStops();

// Runs the steps in order: log, end, wait `wait`, shut down. No step's failure stops the
// ones after it: the machine must go down even when the notice could not be written.
// Returns the program's exit code: 0 when the shutdown command took the shutdown,
// kShutdownUnansweredExit when it gave no answer in time, else kShutdownFailedExit (and
// standard error says why).
int RunShutdown(const ShutdownSteps& steps, std::chrono::milliseconds wait);

}  // namespace gw
