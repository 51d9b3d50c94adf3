/*
 * Wraps ProcessSnapshot::Take and writes one diagnostic message per call, unless no stream was
 * given.
 */
#include "SnapshotWalk.h"

#include <cstring>

namespace gw {

int TakeSnapshotForWalk(ProcessSnapshot& snapshot, const std::string& procRoot, ProcessSnapshot::Detail detail,
                        std::FILE* diagnostics) {
  const int error = snapshot.Take(procRoot, detail);
  if (!diagnostics) return error;
  if (error != 0) {
    // This message ends without a newline.
    std::fprintf(diagnostics, "opendir/readdir of %s Failed with errno = %d (%s)", procRoot.c_str(), error,
                 std::strerror(error));
  } else {
    std::fprintf(diagnostics, "\nThere are %ld threads currently running\r\n\r\n", snapshot.TotalThreads());
  }
  // Flushed so the message is out before the caller goes on.
  std::fflush(diagnostics);
  return error;
}

}  // namespace gw
