// `install --batch`: the installation without windows, for scripts. The same steps as the
// installation window (one copy, the installation profile, the installation date, the
// running-programs check, the destination, the copying, the finishing steps), with the answers
// taken from the options and every message on standard error:
//
//   install --batch --target DIR [--components client,server,shutdown,drivers] [--end-running]
//                   [--start-server] [--take-over]
//
// --start-server answers the question whether to start the server at the end; the setup
// program is not started. --take-over lets the installation replace menu entries and the
// server's start that belong to another installation in another folder (OtherInstallation.h);
// without it the run ends with exit code 3 (kExitOtherInstallation) before anything is copied. A desktop object, settings file or profile key that cannot be
// written, or a server that cannot be started, makes the exit code 1.
//
// Exit codes: 0 installed; 1 not installed, or not wholly (see above and below); 2
// (kExitUnitNotRegistered) installed by root with every file and setting in place, but the
// server's unit is only written: the service manager did not register it (no systemd, as in a
// container), so the server does not start with the system until the administrator runs
// "systemctl daemon-reload" and "systemctl enable --now gwserver.service", as the run says.
// The destination is created when missing. Running programs of the installation end the run
// unless --end-running asks to end them (and, when they do not go, to kill them): they are ended
// only after every check that can refuse the run, just before the copying, the service's server
// through the service manager ("systemctl stop gwserver.service"). A server ended so is started
// again as soon as the copying ends, whether or not --start-server was given, and also when the
// copying failed or a signal ends the run (ServerGuard.h); when it cannot be, the run says that
// the server does not run and how to start it. A file that
// cannot be copied ends the run; what was copied stays. Components whose files the media lacks
// are left out, with a message when --components named them; chosen components that do not fit in the free space of the
// target end the run (exit code 1) before anything is copied. Exit code 0 only when every file the
// chosen components need was copied.
#pragma once

#include "install/Components.h"
#include "install/Finishing.h"
#include "platform/Process.h"
#include "procinfo/TextModePrograms.h"

#include <sys/types.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace gw::install {

struct BatchOptions {
  std::string target;
  ComponentSelection selection;
  bool componentsGiven = false;  // --components named them; else all that the media holds
  bool endRunning = false;
  bool startServer = false;
  bool takeOver = false;
};

// True when the arguments (after the program name) ask for the batch mode.
bool WantsBatch(const std::vector<std::string>& args);
// The options of a batch run; nullopt with the reason in `error` when they are not right.
std::optional<BatchOptions> ParseBatchArguments(const std::vector<std::string>& args, std::string& error);
inline constexpr const char* kBatchUsage =
    "usage: install --batch --target DIR [--components client,server,shutdown,drivers] [--end-running] "
    "[--start-server] [--take-over]";
// What `install --help` and `install --batch --help` print (on standard output, exit code 0);
// nullopt when the arguments do not ask for help.
std::optional<std::string> HelpText(const std::vector<std::string>& args);

struct BatchEnvironment {
  std::string mediaFolder = ".";  // where INSTALL.PRO and the component folders are
  std::string procRoot = "/proc";
  pid_t self = 0;
  SystemActions* actions = nullptr;  // the platform's seam when null
  EndWait wait{50, std::chrono::milliseconds(100), {}};
  std::FILE* messages = stderr;
  // The finishing steps' seams (system locations, service manager, program start, computer
  // name); the real ones by default.
  FinishingSetup finishing;
};

inline constexpr int kExitUnitNotRegistered = 2;
inline constexpr int kExitOtherInstallation = 3;

// Runs the whole batch installation; returns the exit code.
int RunBatchInstall(const BatchOptions& options, const BatchEnvironment& environment);

}  // namespace gw::install
