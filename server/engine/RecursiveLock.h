// A recursive in-process lock that can tell whether the calling thread holds it.
// The server lock is one of these: every timer callback, the accept thread and every request
// dispatch take it, and a thread that holds it may take it again. Timers use it as their guard
// (ThreadTimer.h) and ask HeldByCurrentThread() to know whether they may wait for their own
// thread to end. Any thread may call every operation; lock/unlock/try_lock make it usable
// with std::lock_guard, std::unique_lock and std::scoped_lock.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

class CRecursiveLock {
 public:
  CRecursiveLock() = default;
  virtual ~CRecursiveLock() = default;
  CRecursiveLock(const CRecursiveLock&) = delete;
  CRecursiveLock& operator=(const CRecursiveLock&) = delete;

  // Waits without a time limit.
  virtual void lock();
  virtual void unlock();
  bool try_lock();

  bool HeldByCurrentThread() const;

 private:
  void NoteTaken();

  std::mutex m_mutex;  // taken once; the depth counts the owner's nested takes
  std::atomic<std::thread::id> m_owner{};
  int m_depth = 0;  // changed only by the owner
};
