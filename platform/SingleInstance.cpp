#include "SingleInstance.h"

#include "RuntimeDir.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace gw {
namespace {

// A lock name becomes one file name in the runtime directory, never a path elsewhere.
bool ValidLockName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

SingleInstanceLock::~SingleInstanceLock() { Release(); }

bool SingleInstanceLock::Acquire(const std::string& name) {
  Release();
  m_failure.clear();
  if (!ValidLockName(name)) {
    m_failure = "the lock name \"" + name + "\" is not a plain file name";
    return false;
  }
  std::string why;
  const std::string directory = RuntimeDirectory(&why);
  if (directory.empty()) {
    m_failure = "the runtime folder: " + why;
    return false;
  }
  return AcquireFile(directory + "/" + name + ".lock") == Result::Acquired;
}

SingleInstanceLock::Result SingleInstanceLock::AcquireFile(const std::string& path) {
  Release();
  m_failure.clear();
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    const int error = errno;
    m_failure = "the lock file " + path + " (open: " + std::strerror(error) + ")";
    errno = error;
    return Result::Unusable;
  }
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int error = errno;
    ::close(fd);
    // EWOULDBLOCK: another holder has it, the ordinary refusal.
    if (error != EWOULDBLOCK) m_failure = "the lock file " + path + " (flock: " + std::strerror(error) + ")";
    errno = error;
    return error == EWOULDBLOCK ? Result::HeldByAnother : Result::Unusable;
  }
  // The file stays: removing it would let a later starter lock a new file while we hold the old one.
  m_fd = fd;
  return Result::Acquired;
}

void SingleInstanceLock::Release() {
  if (m_fd < 0) return;
  ::close(m_fd);  // closing the descriptor releases the flock
  m_fd = -1;
}

}  // namespace gw
