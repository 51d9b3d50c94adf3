#include "ServerInstance.h"

#include "ServerStrings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

std::string ServerInstanceLockPath() {
  const std::string name = std::string(kSingleInstanceName) + ".lock";
  const char* runtime = std::getenv("RUNTIME_DIRECTORY");
  if (runtime != nullptr && runtime[0] == '/') {
    std::string directory = runtime;
    directory = directory.substr(0, directory.find(':'));  // systemd lists several with ":"
    return directory + "/" + name;
  }
  return name;
}

gw::SingleInstanceLock::Result AcquireServerInstance(gw::SingleInstanceLock& lock, std::string& why) {
  const std::string path = ServerInstanceLockPath();
  const gw::SingleInstanceLock::Result result = lock.AcquireFile(path);
  if (result == gw::SingleInstanceLock::Result::Unusable) {
    why = SingleInstanceFailureText(lock.Failure());
  }
  return result;
}
