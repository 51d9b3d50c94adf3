#include "ShutdownProgram.h"

#include <cstdio>
#include <cstring>

namespace gw {

bool HasShutdownArgument(int argc, const char* const* argv) {
  for (int i = 0; i < argc; ++i) {
    if (argv[i] && std::strcmp(argv[i], "SHUTDOWN") == 0) return true;
  }
  return false;
}

int RunShutdown(const ShutdownSteps& steps, std::chrono::milliseconds wait) {
  steps.logProcesses(kShutdownNoticeFile);
  steps.endTextModePrograms();
  steps.sleep(wait);
  if (const int error = steps.shutdownSystem()) {
    // Nothing else changes, but whoever reads the journal after a failed power-off learns why.
    std::fprintf(stderr, "gwsd: the shutdown command could not be started (%s)\n", std::strerror(error));
  }
  return 0;
}

}  // namespace gw
