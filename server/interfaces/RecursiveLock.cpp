#include "server/interfaces/RecursiveLock.h"

#include <cstdio>
#include <cstdlib>

#include <chrono>

namespace {

// Roughly how long a contended lock is retried before the thread sleeps on it. The server lock
// is mostly held for a few microseconds (one request's reply); going to sleep and being woken
// costs a thread more than that, and on a busy server every such sleep is a context switch.
constexpr auto kSpinTime = std::chrono::microseconds(20);

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

}  // namespace

void CRecursiveLock::lock() {
  if (HeldByCurrentThread()) {
    ++m_depth;
    return;
  }
  if (!m_mutex.try_lock()) {
    const auto giveUp = std::chrono::steady_clock::now() + kSpinTime;
    bool taken = false;
    for (int round = 0; !taken; ++round) {
      for (int i = 0; i < 64; ++i) CpuRelax();
      taken = m_mutex.try_lock();
      if (!taken && (round & 7) == 7 && std::chrono::steady_clock::now() >= giveUp) break;
    }
    if (!taken) m_mutex.lock();
  }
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
