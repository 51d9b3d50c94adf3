// Keeps a second copy of a program from starting: an exclusive flock on
// "<runtime directory>/<name>.lock", or on a lock file the program names (AcquireFile). The kernel frees the lock when the holder exits,
// so a crashed first copy never blocks the next start. The lock file is never removed.
// Not copyable; the destructor unlocks. One object per thread; the lock is inherited by
// no child program (the descriptor is close-on-exec).
#pragma once

#include <string>

namespace gw {

class SingleInstanceLock {
 public:
  SingleInstanceLock() = default;
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  enum class Result { Acquired, HeldByAnother, Unusable };

  // Takes the lock on the file `path` (created 0600 when missing, never through a symbolic
  // link). Unusable: the file cannot be opened or locked for another reason than another
  // holder (errno tells why). A lock held before is released first.
  [[nodiscard]] Result AcquireFile(const std::string& path);

  // True when this process now holds the lock named `name` (e.g. "GwardServer");
  // false when another process (or another lock object) holds it, the name is not a plain file
  // name, or the lock file cannot be opened. A lock held before is released first.
  bool Acquire(const std::string& name);
  void Release();
  bool Held() const { return m_fd >= 0; }
  // Why the last Acquire failed when it was not because another holder has the lock: what
  // failed and where ("the runtime folder: cannot make the folder ... (mkdir: ...)"). Empty
  // after a success and when the lock is held elsewhere.
  const std::string& Failure() const { return m_failure; }

 private:
  int m_fd = -1;
  std::string m_failure;
};

}  // namespace gw
