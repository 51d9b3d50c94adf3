#include "server/interfaces/RecursiveLock.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

bool TakenElsewhere(CRecursiveLock& lock) {
  return std::async(std::launch::async, [&lock] {
           if (!lock.try_lock()) return true;
           lock.unlock();
           return false;
         }).get();
}

TEST(RecursiveLock, NestedTakesHoldItUntilTheLastRelease) {
  CRecursiveLock lock;
  EXPECT_FALSE(lock.HeldByCurrentThread());
  lock.lock();
  lock.lock();
  EXPECT_TRUE(lock.try_lock());
  EXPECT_TRUE(lock.HeldByCurrentThread());
  EXPECT_TRUE(TakenElsewhere(lock));
  lock.unlock();
  lock.unlock();
  EXPECT_TRUE(lock.HeldByCurrentThread());
  EXPECT_TRUE(TakenElsewhere(lock));
  lock.unlock();
  EXPECT_FALSE(lock.HeldByCurrentThread());
  EXPECT_FALSE(TakenElsewhere(lock));
}

TEST(RecursiveLock, AnotherThreadDoesNotSeeItselfAsTheHolder) {
  CRecursiveLock lock;
  std::lock_guard guard(lock);
  EXPECT_FALSE(std::async(std::launch::async, [&lock] { return lock.HeldByCurrentThread(); }).get());
}

TEST(RecursiveLock, ContendedTakesExcludeEachOther) {
  CRecursiveLock lock;
  long counter = 0;  // unguarded but for the lock: a lost update shows a broken exclusion
  int inside = 0;
  bool overlapped = false;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        std::lock_guard outer(lock);
        std::lock_guard inner(lock);
        if (++inside != 1) overlapped = true;
        ++counter;
        --inside;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(counter, 8 * 20000);
  EXPECT_FALSE(overlapped);
}

// The check of the entry points that touch the tables: quiet while the caller holds the lock
// (however deep), fatal with the place named when it does not; a part without a lock is not
// checked.
TEST(ExpectServerLockHeld, PassesOnlyTheThreadThatHoldsTheLock) {
  CRecursiveLock lock;
  {
    std::lock_guard outer(lock);
    std::lock_guard inner(lock);
    ExpectServerLockHeld(&lock, "held twice");
  }
  ExpectServerLockHeld(nullptr, "no lock");
  EXPECT_DEATH(ExpectServerLockHeld(&lock, "PollStep"), "PollStep: called without the server lock");
  std::lock_guard held(lock);
  EXPECT_DEATH(std::thread([&] { ExpectServerLockHeld(&lock, "OnScheduleTimer"); }).join(),
               "OnScheduleTimer: called without the server lock");
}

}  // namespace
