#include "server/interfaces/RecursiveLock.h"

#include <cstdio>
#include <cstdlib>

void CRecursiveLock::lock() {
  if (HeldByCurrentThread()) {
    ++m_depth;
    return;
  }
  // A contended take sleeps at once: spinning first was measured to cost more processor time
  // per reply than the sleeps it saved, with many connection threads contending.
  m_mutex.lock();
  NoteTaken();
}

bool CRecursiveLock::try_lock() {
  if (HeldByCurrentThread()) {
    ++m_depth;
    return true;
  }
  if (!m_mutex.try_lock()) return false;
  NoteTaken();
  return true;
}

void CRecursiveLock::unlock() {
  if (--m_depth > 0) return;
  m_owner.store(std::thread::id{});
  m_mutex.unlock();
}

bool CRecursiveLock::HeldByCurrentThread() const {
  // Only this thread can store its own id here, so the answer is exact for the caller.
  return m_owner.load() == std::this_thread::get_id();
}

int CRecursiveLock::ReleaseAll() {
  if (!HeldByCurrentThread()) return 0;
  const int depth = m_depth;
  // Through unlock(), so that a lock that watches its releases sees each of them.
  for (int i = 0; i < depth; ++i) unlock();
  return depth;
}

void CRecursiveLock::Retake(int depth) {
  for (int i = 0; i < depth; ++i) lock();
}

void CRecursiveLock::NoteTaken() {
  m_depth = 1;
  m_owner.store(std::this_thread::get_id());
}

void ExpectServerLockHeld(const CRecursiveLock* lock, const char* where) {
  if (lock == nullptr || lock->HeldByCurrentThread()) return;
  std::fprintf(stderr, "%s: called without the server lock\n", where);
  std::abort();
}
