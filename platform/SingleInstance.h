// Keeps a second copy of a program from starting: an exclusive flock on
// "<runtime directory>/<name>.lock". The kernel frees the lock when the holder exits,
// so a crashed first copy never blocks the next start. Not copyable; the destructor unlocks.
#pragma once

#include <string>

namespace gw {

class SingleInstanceLock {
 public:
  SingleInstanceLock() = default;
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  // True when this process now holds the lock named `name` (e.g. "GwardServer");
  // false when another process holds it or the lock file cannot be opened.
  bool Acquire(const std::string& name);
  void Release();
  bool Held() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
};

}  // namespace gw
