#include "RecursiveLock.h"

void CRecursiveLock::lock() {
  m_mutex.lock();
  NoteTaken();
}

bool CRecursiveLock::try_lock() {
  if (!m_mutex.try_lock()) return false;
  NoteTaken();
  return true;
}

void CRecursiveLock::unlock() {
  if (--m_depth == 0) m_owner.store(std::thread::id{});
  m_mutex.unlock();
}

bool CRecursiveLock::HeldByCurrentThread() const {
  // Only this thread can store its own id here, so the answer is exact for the caller.
  return m_owner.load() == std::this_thread::get_id();
}

void CRecursiveLock::NoteTaken() {
  if (m_depth++ == 0) m_owner.store(std::this_thread::get_id());
}
