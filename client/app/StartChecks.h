// What the client checks before it shows anything: that no other copy of it runs for this user
// (the single-copy lock "GwardClient"), and that the machine did not go down on a power failure
// since the server last started ("DirtyShutdown" = 1 in the user's profile, or "1" in the
// server's world-readable state file, platform/DirtyShutdownState.h).
#pragma once

#include "platform/SingleInstance.h"

#include <optional>

namespace gw {

inline constexpr const char* kClientLockName = "GwardClient";

// Runs the checks in order. nullopt: start; `lock` then holds the client's lock until the
// program ends. Otherwise the program's exit code, and it must end at once, showing nothing:
// 0 for a second copy, 1 after a power shutdown.
std::optional<int> RunStartChecks(SingleInstanceLock& lock);

}  // namespace gw
