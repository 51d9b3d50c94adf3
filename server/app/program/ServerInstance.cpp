#include "ServerInstance.h"

#include "ServerStrings.h"

#include "platform/LockHolder.h"

#include <cerrno>
#include <filesystem>

namespace {

std::string RunningCopyText(pid_t pid) {
  const std::string holder = gw::HolderDescription(pid);
  return holder.empty() ? holder : "The running copy is " + holder;
}

}  // namespace

std::string ServerInstanceLockPath() {
  const std::string name = std::string(kSingleInstanceName) + ".lock";
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  if (error) return name;
  return (folder / name).string();
}

gw::SingleInstanceLock::Result AcquireServerInstance(gw::SingleInstanceLock& lock, std::string& why) {
  why.clear();
  const std::string path = ServerInstanceLockPath();
  const gw::SingleInstanceLock::Result result = lock.AcquireFile(path);
  if (result == gw::SingleInstanceLock::Result::Acquired) return result;
  const int error = errno;
  const pid_t holder = gw::FlockHolder(path);
  // A plain user cannot open the lock of root's installation; whether its server runs can
  // still be told, and is what such a user needs to hear.
  if (result == gw::SingleInstanceLock::Result::Unusable && !(error == EACCES && holder > 0)) {
    why = SingleInstanceFailureText(lock.Failure());
    return result;
  }
  why = RunningCopyText(holder);
  return gw::SingleInstanceLock::Result::HeldByAnother;
}

std::string SecondCopyMessage(const std::string& refusal, const std::string& runningCopy) {
  return runningCopy.empty() ? refusal : refusal + "\n\n" + runningCopy;
}
