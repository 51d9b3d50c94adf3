// What the client checks before it shows anything: that no other copy of it runs for this user
// (the single-copy lock "GwardClient"), and that the machine did not go down on a power failure
// since the server last started ("DirtyShutdown" = 1 in the user's profile, or "1" in the
// server's world-readable state file, platform/DirtyShutdownState.h).
#pragma once

#include "platform/SingleInstance.h"

#include <optional>
#include <string>

namespace gw {

inline constexpr const char* kClientLockName = "GwardClient";
inline constexpr const char* kClientLockFailureText = "Gridwarden Client cannot start: its single-copy lock cannot be taken";

// Runs the checks in order. nullopt: start; `lock` then holds the client's lock until the
// program ends. Otherwise the program's exit code, and it must end at once: 0 for a second
// copy and 1 after a power shutdown, showing nothing; 1 when the lock cannot be taken at all
// (no usable runtime folder, a lock file it may not open), and `failure` then says what failed
// and where, for the program to show. `failure` is empty in every other case.
std::optional<int> RunStartChecks(SingleInstanceLock& lock, std::string& failure);

}  // namespace gw
