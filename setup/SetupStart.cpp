#include "setup/SetupStart.h"

#include "common/TranslateText.h"
#include "setup/SetupTexts.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace gw::setup {

CopyCheck TakeSetupLock(SingleInstanceLock& lock) {
  if (lock.Acquire(kSetupLockName)) return CopyCheck::Alone;
  return lock.Failure().empty() ? CopyCheck::AnotherCopy : CopyCheck::Alone;
}

std::optional<std::string> FolderWriteProblem(const std::string& folder) {
  // The effective ids decide, as they do when the file is replaced.
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return std::nullopt;
  const int error = errno;
  return TranslateText(kReadOnlyFolderText, TRANSLATE_CLIENT) + "\n\n" + folder + ": " + std::strerror(error);
}

}  // namespace gw::setup
