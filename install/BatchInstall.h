// `install --batch`: the installation without windows, for scripts. The same steps as the
// installation window (one copy, the installation profile, the installation date, the
// running-programs check, the destination, the copying, the finishing steps), with the answers
// taken from the options and every message on standard error:
//
//   install --batch --target DIR [--components client,server,shutdown,drivers] [--end-running]
//                   [--start-server]
//
// --start-server answers the question whether to start the server at the end; the setup
// program is not started. A desktop object, settings file or profile key that cannot be
// written, or a server that cannot be started, makes the exit code 1.
// The destination is created when missing. Running programs of the installation end the run
// unless --end-running asks to end them (and, when they do not go, to kill them). A file that
// cannot be copied ends the run; what was copied stays. Exit code 0 only when every file the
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
  bool endRunning = false;
  bool startServer = false;
};

// True when the arguments (after the program name) ask for the batch mode.
bool WantsBatch(const std::vector<std::string>& args);
// The options of a batch run; nullopt with the reason in `error` when they are not right.
std::optional<BatchOptions> ParseBatchArguments(const std::vector<std::string>& args, std::string& error);
inline constexpr const char* kBatchUsage =
    "usage: install --batch --target DIR [--components client,server,shutdown,drivers] [--end-running] "
    "[--start-server]";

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

// Runs the whole batch installation; returns the exit code.
int RunBatchInstall(const BatchOptions& options, const BatchEnvironment& environment);

}  // namespace gw::install
