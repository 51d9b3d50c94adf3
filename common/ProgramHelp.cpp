/*
 * Scans the arguments after the program path for an exact "--help" and skips null entries.
 */
#include "common/ProgramHelp.h"

#include <cstring>

namespace gw {

bool AsksForHelp(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i)
    if (argv[i] != nullptr && std::strcmp(argv[i], "--help") == 0) return true;
  return false;
}

}  // namespace gw
