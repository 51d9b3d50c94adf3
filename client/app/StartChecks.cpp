#include "StartChecks.h"

#include "client/app/Translate.h"
#include "platform/DirtyShutdownState.h"
#include "platform/Profile.h"

namespace gw {

std::optional<int> RunStartChecks(SingleInstanceLock& lock, std::string& failure) {
  failure.clear();
  if (!lock.Acquire(kClientLockName)) {
    // Another copy holds the lock: the ordinary refusal, silent. Anything else is a fault of
    // this machine or session that the user must hear of, not a second copy.
    if (lock.Failure().empty()) return 0;
    failure = TranslateClientText(kClientLockFailureText) + ": " + lock.Failure() + ".";
    return 1;
  }
  if (ProfileReadInt("Gridwarden", "DirtyShutdown", 0) == 1 || DirtyShutdownStateSet()) {
    lock.Release();
    return 1;
  }
  return std::nullopt;
}

}  // namespace gw
