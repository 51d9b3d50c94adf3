#include "StartChecks.h"

#include "platform/DirtyShutdownState.h"
#include "platform/Profile.h"

namespace gw {

std::optional<int> RunStartChecks(SingleInstanceLock& lock) {
  if (!lock.Acquire(kClientLockName)) return 0;
  if (ProfileReadInt("Gridwarden", "DirtyShutdown", 0) == 1 || DirtyShutdownStateSet()) {
    lock.Release();
    return 1;
  }
  return std::nullopt;
}

}  // namespace gw
