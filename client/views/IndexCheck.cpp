/*
 * Reports a failed index check on standard error and hands the result back unchanged.
 */
#include "client/views/IndexCheck.h"

#include <cstdio>

namespace gw {

bool CheckIndex(bool holds, const char* expression, const char* module, int line) {
  if (!holds) {
    std::fprintf(stderr, "Internal error: %s, module %s, line %d\n", expression, module, line);
    std::fflush(stderr);
  }
  return holds;
}

}  // namespace gw
