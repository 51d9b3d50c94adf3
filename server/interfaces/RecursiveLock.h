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

  // For a wait that must not hold the lock however deeply the caller holds it (the poll step's
  // exchange with the UPS): gives up every take of the calling thread and returns how many
  // there were (0 when it held none). Retake takes the lock back as often.
  int ReleaseAll();
  void Retake(int depth);

 private:
  void NoteTaken();

  std::mutex m_mutex;  // taken once; the depth counts the owner's nested takes
  std::atomic<std::thread::id> m_owner{};
  int m_depth = 0;  // changed only by the owner
};

// Releases every take of the calling thread for the scope and takes them back at its end.
// What the caller read under the lock may have changed when the scope ends.
class CLockReleased {
 public:
  explicit CLockReleased(CRecursiveLock& lock) : m_lock(lock), m_depth(lock.ReleaseAll()) {}
  ~CLockReleased() { m_lock.Retake(m_depth); }
  CLockReleased(const CLockReleased&) = delete;
  CLockReleased& operator=(const CLockReleased&) = delete;

 private:
  CRecursiveLock& m_lock;
  int m_depth;
};

// The run-time check that the calling thread holds the server lock, made at the entry points
// that touch the tables (a request's dispatch, the poll step, the timers' callbacks). Built in
// debug and sanitizer builds (GW_LOCK_CHECKS); nothing in the others. A thread without the lock
// has the place named on standard error and the program aborts. A null lock (a part built
// without the server lock, in a test) is not checked.
void ExpectServerLockHeld(const CRecursiveLock* lock, const char* where);
#if defined(GW_LOCK_CHECKS) || !defined(NDEBUG)
#define GW_EXPECT_SERVER_LOCK(lock) ExpectServerLockHeld((lock), __func__)
#else
#define GW_EXPECT_SERVER_LOCK(lock) ((void)0)
#endif
