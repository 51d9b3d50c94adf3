// What the setup program checks before its dialog: that it is the only copy (the single-copy
// lock "GwardServerSetup") and that it may write the server folder, its working directory, so
// that a user who cannot save hears it at the start rather than only at OK. Any thread.
#pragma once

#include "platform/SingleInstance.h"

#include <optional>
#include <string>

namespace gw::setup {

inline constexpr const char* kSetupLockName = "GwardServerSetup";

enum class CopyCheck { Alone, AnotherCopy };
// Takes the lock into `lock`. A lock that cannot be made at all (a broken runtime folder) does
// not keep the administrator out: the program then runs without it.
CopyCheck TakeSetupLock(SingleInstanceLock& lock);

// nullopt when `folder` can be written (files created and replaced in it); otherwise the
// warning to show: kReadOnlyFolderText translated, the folder and the system's reason.
std::optional<std::string> FolderWriteProblem(const std::string& folder);

}  // namespace gw::setup
