#include "ShutdownProgram.h"

#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace gw {

bool HasShutdownArgument(int argc, const char* const* argv) {
  for (int i = 0; i < argc; ++i) {
    if (argv[i] && std::strcmp(argv[i], "SHUTDOWN") == 0) return true;
  }
  return false;
}

bool HasHelpArgument(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i] && std::strcmp(argv[i], "--help") == 0) return true;
  }
  return false;
}

namespace {
volatile sig_atomic_t g_stopSaid = 0;
void IgnoreStop(int) {
  if (g_stopSaid) return;
  g_stopSaid = 1;
  static const char kSaid[] = "gwsd: stopped by the system; the shutdown goes on\n";
  static_cast<void>(::write(STDERR_FILENO, kSaid, sizeof kSaid - 1));
}
}  // namespace

void KeepRunningThroughStops() {
  struct sigaction action {};
  action.sa_handler = IgnoreStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // the wait for the shutdown command goes on
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) sigaction(signal, &action, nullptr);
}

int RunShutdown(const ShutdownSteps& steps, std::chrono::milliseconds wait) {
  steps.logProcesses(kShutdownNoticeFile);
  steps.endTextModePrograms();
  steps.sleep(wait);
  if (const int error = steps.shutdownSystem()) {
    if (error == ETIMEDOUT) {
      std::fprintf(stderr, "gwsd: the shutdown command gave no answer\n");
      return kShutdownUnansweredExit;
    }
    // Whoever reads the journal after a failed power-off learns why, and the server that
    // started this program learns from the exit code that the machine stays up.
    std::fprintf(stderr, "gwsd: %s (%s)\n",
                 error == EPERM ? "the shutdown command refused the shutdown" : "the shutdown command could not be run",
                 std::strerror(error));
    return kShutdownFailedExit;
  }
  return 0;
}

}  // namespace gw
