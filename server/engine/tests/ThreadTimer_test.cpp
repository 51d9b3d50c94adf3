#include "server/engine/ThreadTimer.h"

#include "server/engine/ManualClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Counts events and lets a test wait for the n-th one.
class Counter {
 public:
  // Notifies under the lock: a waiter may destroy the counter as soon as it sees the count.
  void Raise() {
    std::lock_guard lock(m_mutex);
    ++m_count;
    m_changed.notify_all();
  }
  bool WaitFor(int count) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, 30s, [&] { return m_count >= count; });
  }
  int Count() {
    std::lock_guard lock(m_mutex);
    return m_count;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  int m_count = 0;
};

// A guard that reports which threads asked for it and which released it, so a test knows
// when a timer's thread is waiting for the lock the test holds.
class WatchedLock : public CRecursiveLock {
 public:
  void lock() override {
    Note(m_requests);
    CRecursiveLock::lock();
  }
  void unlock() override {
    CRecursiveLock::unlock();
    Note(m_releases);
  }
  // Waits until a thread other than the caller has asked for the lock; returns its id.
  std::thread::id WaitForRequestFromOtherThread() {
    const auto self = std::this_thread::get_id();
    std::unique_lock lock(m_mutex);
    std::thread::id found;
    m_changed.wait_for(lock, 30s, [&] {
      for (const auto& id : m_requests) {
        if (id != self) found = id;
      }
      return found != std::thread::id{};
    });
    return found;
  }
  bool WaitForRequestFrom(std::thread::id id) { return WaitFor(m_requests, id); }
  bool WaitForReleaseBy(std::thread::id id) { return WaitFor(m_releases, id); }

 private:
  void Note(std::vector<std::thread::id>& list) {
    {
      std::lock_guard lock(m_mutex);
      list.push_back(std::this_thread::get_id());
    }
    m_changed.notify_all();
  }
  bool WaitFor(std::vector<std::thread::id>& list, std::thread::id id) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, 30s, [&] {
      for (const auto& seen : list) {
        if (seen == id) return true;
      }
      return false;
    });
  }

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::thread::id> m_requests;
  std::vector<std::thread::id> m_releases;
};

class ThreadTimerTest : public testing::Test {
 protected:
  std::shared_ptr<CManualClock> clock = std::make_shared<CManualClock>();
  std::shared_ptr<WatchedLock> guard = std::make_shared<WatchedLock>();
  CTimerContext context{guard, clock};
};

TEST_F(ThreadTimerTest, IntervalZeroCallsAgainWithoutWaiting) {
  // The clock never moves: any wait would hang.
  std::atomic<int> calls{0};
  CThreadTimer timer(0, [&](CThreadTimer&) { return ++calls == 5 ? 1 : 0; }, context);
  timer.WaitFinished();
  EXPECT_EQ(calls.load(), 5);
  EXPECT_FALSE(timer.IsEnabled());
}

TEST_F(ThreadTimerTest, CallsOncePerIntervalAndNeverEarly) {
  Counter calls;
  CThreadTimer timer(1000, [&](CThreadTimer&) { calls.Raise(); return 0; }, context);
  ASSERT_TRUE(clock->WaitForSleepers(1));
  clock->Advance(999ms);
  ASSERT_TRUE(clock->WaitForSleepers(1));  // still asleep: the deadline lies ahead
  EXPECT_EQ(calls.Count(), 0);
  clock->Advance(1ms);
  ASSERT_TRUE(calls.WaitFor(1));
  ASSERT_TRUE(clock->WaitForSleepers(1));  // asleep again, for a full interval
  clock->Advance(999ms);
  ASSERT_TRUE(clock->WaitForSleepers(1));
  EXPECT_EQ(calls.Count(), 1);
  clock->Advance(1ms);
  ASSERT_TRUE(calls.WaitFor(2));
  EXPECT_TRUE(timer.IsEnabled());
  EXPECT_FALSE(timer.IsFinished());
}

// A five-minute countdown of five-second ticks, as the shutdown countdown runs, driven by the
// test clock: every step of time gives exactly one tick, none lost and none doubled.
TEST_F(ThreadTimerTest, LongCountdownRunsTickByTickOnTheTestClock) {
  std::atomic<int> secondsLeft{300};
  Counter ticks;
  CThreadTimer countdown(5000, [&](CThreadTimer&) {
    secondsLeft -= 5;
    ticks.Raise();
    return secondsLeft <= 0 ? 1 : 0;
  }, context);
  for (int tick = 1; tick <= 60; ++tick) {
    ASSERT_TRUE(clock->WaitForSleepers(1)) << tick;
    clock->Advance(5000ms);
    ASSERT_TRUE(ticks.WaitFor(tick)) << tick;
    EXPECT_EQ(secondsLeft.load(), 300 - 5 * tick);
  }
  countdown.WaitFinished();
  EXPECT_EQ(ticks.Count(), 60);
  EXPECT_EQ(clock->Now(), CTimerClock::Millis{300000});
}

TEST_F(ThreadTimerTest, NewIntervalAppliesFromTheNextSleep) {
  Counter calls;
  CThreadTimer timer(1000, [&](CThreadTimer&) { calls.Raise(); return 0; }, context);
  ASSERT_TRUE(clock->WaitForSleepers(1));
  timer.SetInterval(5000);
  EXPECT_EQ(timer.Interval(), 5000);
  clock->Advance(1000ms);  // the current sleep keeps its old length
  ASSERT_TRUE(calls.WaitFor(1));
  ASSERT_TRUE(clock->WaitForSleepers(1));
  clock->Advance(4999ms);
  // A timer still sleeping 1000 ms would have woken, called, and gone back to sleep here.
  ASSERT_TRUE(clock->WaitForSleepers(1));
  EXPECT_EQ(calls.Count(), 1);
  clock->Advance(1ms);
  ASSERT_TRUE(calls.WaitFor(2));
}

TEST_F(ThreadTimerTest, CallbackCanChangeItsOwnInterval) {
  Counter calls;
  CThreadTimer timer(100, [&](CThreadTimer& self) {
    self.SetInterval(10000);  // as the poll timer does for a pause step
    calls.Raise();
    return 0;
  }, context);
  ASSERT_TRUE(clock->WaitForSleepers(1));
  clock->Advance(100ms);
  ASSERT_TRUE(calls.WaitFor(1));
  ASSERT_TRUE(clock->WaitForSleepers(1));
  clock->Advance(9999ms);
  ASSERT_TRUE(clock->WaitForSleepers(1));
  EXPECT_EQ(calls.Count(), 1);
  clock->Advance(1ms);
  ASSERT_TRUE(calls.WaitFor(2));
}

TEST_F(ThreadTimerTest, NonzeroResultEndsTheTimerAfterExactlyOneCall) {
  std::atomic<int> calls{0};
  CThreadTimer timer(0, [&](CThreadTimer&) { ++calls; return 1; }, context);
  timer.WaitFinished();
  clock->Advance(100000ms);
  EXPECT_EQ(calls.load(), 1);
  EXPECT_TRUE(timer.IsFinished());
  EXPECT_FALSE(timer.IsEnabled());
  EXPECT_EQ(clock->Sleepers(), 0u);
}

TEST_F(ThreadTimerTest, DisableDuringSleepEndsTheThreadWithoutAnotherCall) {
  std::atomic<int> calls{0};
  CThreadTimer timer(60000, [&](CThreadTimer&) { ++calls; return 0; }, context);
  ASSERT_TRUE(clock->WaitForSleepers(1));
  timer.Disable();
  timer.WaitFinished();  // the clock has not moved: the sleep was cut short
  clock->Advance(60000ms);
  EXPECT_EQ(calls.load(), 0);
  EXPECT_FALSE(timer.IsEnabled());
}

TEST_F(ThreadTimerTest, DestructionDuringSleepEndsTheThreadAtOnce) {
  std::atomic<int> calls{0};
  {
    CThreadTimer timer(60000, [&](CThreadTimer&) { ++calls; return 0; }, context);
    ASSERT_TRUE(clock->WaitForSleepers(1));
  }  // joins the thread; the clock has not moved
  EXPECT_EQ(clock->Sleepers(), 0u);
  clock->Advance(60000ms);
  EXPECT_EQ(calls.load(), 0);
}

TEST_F(ThreadTimerTest, DisableFromItsOwnCallbackStopsFurtherCalls) {
  std::atomic<int> calls{0};
  CThreadTimer timer(0, [&](CThreadTimer& self) {
    if (++calls == 2) self.Disable();
    return 0;
  }, context);
  timer.WaitFinished();
  EXPECT_EQ(calls.load(), 2);
}

TEST_F(ThreadTimerTest, DeleteFromItsOwnCallbackIsSafe) {
  struct Sentinel {
    explicit Sentinel(Counter* counter) : released(counter) {}
    ~Sentinel() { released->Raise(); }
    Counter* released;
  };
  Counter released;
  std::atomic<int> calls{0};
  auto sentinel = std::make_shared<Sentinel>(&released);
  CThreadTimer* timer = nullptr;
  timer = new CThreadTimer(1000, [sentinel, &timer, &calls](CThreadTimer& self) {
    ++calls;
    EXPECT_EQ(&self, timer);
    delete timer;  // as an owner that forgets its timer inside the callback
    timer = nullptr;
    return 0;
  }, context);
  sentinel.reset();
  ASSERT_TRUE(clock->WaitForSleepers(1));
  clock->Advance(1000ms);
  // The callback and what it holds are released once the thread has ended.
  ASSERT_TRUE(released.WaitFor(1));
  EXPECT_EQ(calls.load(), 1);
  EXPECT_EQ(timer, nullptr);
  EXPECT_EQ(clock->Sleepers(), 0u);
}

// A callback that has started completes before a stop from another thread returns,
// and none starts afterwards; the same holds for Disable and for deletion.
TEST_F(ThreadTimerTest, StopFromAnotherThreadWaitsForTheRunningCallback) {
  for (const bool deleteIt : {false, true}) {
    SCOPED_TRACE(deleteIt ? "delete" : "Disable");
    Counter entered;
    Counter mayFinish;
    std::atomic<bool> callbackDone{false};
    std::atomic<int> calls{0};
    auto timer = std::make_unique<CThreadTimer>(1000, [&](CThreadTimer&) {
      ++calls;
      entered.Raise();
      mayFinish.WaitFor(1);
      callbackDone = true;
      return 0;
    }, context);
    ASSERT_TRUE(clock->WaitForSleepers(1));
    clock->Advance(1000ms);
    ASSERT_TRUE(entered.WaitFor(1));

    std::atomic<bool> doneWhenStopReturned{false};
    std::thread stopper([&] {
      if (deleteIt) {
        timer.reset();
      } else {
        timer->Disable();
        timer->WaitFinished();
      }
      doneWhenStopReturned = callbackDone.load();
    });
    ASSERT_TRUE(guard->WaitForRequestFrom(stopper.get_id()));
    mayFinish.Raise();
    stopper.join();
    EXPECT_TRUE(doneWhenStopReturned.load());
    clock->Advance(10000ms);
    EXPECT_EQ(calls.load(), 1);
  }
}

// The server replaces a timer (the scheduler re-arming itself) while holding the server lock,
// just as the old timer's sleep has ended and its thread waits for that lock. The old
// callback, which forgets "the current timer", must not run against the replacement.
TEST_F(ThreadTimerTest, ReplacedWhileWaitingForTheGuardNeverRunsAgainstTheReplacement) {
  std::unique_ptr<CThreadTimer> current;
  std::atomic<int> oldCalls{0};
  Counter newCalls;
  auto forgetCurrent = [&](std::atomic<int>* old, Counter* fresh) {
    return [&current, old, fresh](CThreadTimer&) {
      current.reset();  // this timer ends; the server no longer refers to it
      if (old) ++*old;
      if (fresh) fresh->Raise();
      return 1;
    };
  };
  current = std::make_unique<CThreadTimer>(1000, forgetCurrent(&oldCalls, nullptr), context);
  ASSERT_TRUE(clock->WaitForSleepers(1));

  guard->lock();
  clock->Advance(1000ms);
  const auto oldThread = guard->WaitForRequestFromOtherThread();
  ASSERT_NE(oldThread, std::thread::id{});
  current = std::make_unique<CThreadTimer>(1000, forgetCurrent(nullptr, &newCalls), context);
  CThreadTimer* replacement = current.get();
  guard->unlock();

  // The old thread has had the lock and let it go: its only chance to call is over.
  ASSERT_TRUE(guard->WaitForReleaseBy(oldThread));
  EXPECT_EQ(oldCalls.load(), 0);
  EXPECT_EQ(current.get(), replacement);

  ASSERT_TRUE(clock->WaitForSleepers(1));
  clock->Advance(1000ms);
  ASSERT_TRUE(newCalls.WaitFor(1));
  EXPECT_EQ(oldCalls.load(), 0);
}

TEST_F(ThreadTimerTest, EventTimerCarriesItsIndexFromTheFirstCall) {
  std::atomic<int> seen{-100};
  auto timer = CThreadTimer::StartForEvent(0, [&](CThreadTimer& self) {
    seen = self.EventIndex();
    return 1;
  }, 7, context);
  timer->WaitFinished();
  EXPECT_EQ(seen.load(), 7);
  EXPECT_EQ(timer->EventIndex(), 7);
  CThreadTimer plain(0, [](CThreadTimer&) { return 1; }, context);
  EXPECT_EQ(plain.EventIndex(), -1);
}

TEST(ThreadTimerSteadyClock, RunsOnRealTimeWithAPrivateGuard) {
  std::atomic<int> calls{0};
  CThreadTimer timer(1, [&](CThreadTimer&) { return ++calls == 3 ? 1 : 0; });
  timer.WaitFinished();
  EXPECT_EQ(calls.load(), 3);
}

TEST(RecursiveLock, TellsWhetherTheCallingThreadHoldsIt) {
  CRecursiveLock lock;
  EXPECT_FALSE(lock.HeldByCurrentThread());
  lock.lock();
  lock.lock();
  EXPECT_TRUE(lock.HeldByCurrentThread());
  std::thread other([&] {
    EXPECT_FALSE(lock.HeldByCurrentThread());
    EXPECT_FALSE(lock.try_lock());
  });
  other.join();
  lock.unlock();
  EXPECT_TRUE(lock.HeldByCurrentThread());  // one take is left
  lock.unlock();
  EXPECT_FALSE(lock.HeldByCurrentThread());
  std::thread taker([&] {
    ASSERT_TRUE(lock.try_lock());
    EXPECT_TRUE(lock.HeldByCurrentThread());
    lock.unlock();
  });
  taker.join();
}

TEST(ManualClock, SleeperWakesOnlyWhenTimePassesItsDeadline) {
  auto clock = std::make_shared<CManualClock>(CTimerClock::Millis{500});
  auto sleeper = std::make_shared<CTimerSleeper>();
  std::atomic<bool> awake{false};
  std::thread thread([&] {
    std::unique_lock lock(sleeper->mutex);
    clock->SleepUntil(sleeper, lock, CTimerClock::Millis{600}, [] { return false; });
    awake = true;
  });
  ASSERT_TRUE(clock->WaitForSleepers(1));
  clock->Advance(-50ms);  // ignored
  clock->Advance(99ms);
  EXPECT_EQ(clock->Now(), CTimerClock::Millis{599});
  EXPECT_EQ(clock->Sleepers(), 1u);
  EXPECT_FALSE(awake.load());
  clock->Advance(1ms);
  thread.join();
  EXPECT_TRUE(awake.load());
  EXPECT_EQ(clock->Sleepers(), 0u);
}

TEST(ManualClock, InterruptedSleeperWakesWithoutTimeMoving) {
  auto clock = std::make_shared<CManualClock>();
  auto sleeper = std::make_shared<CTimerSleeper>();
  bool stop = false;
  std::thread thread([&] {
    std::unique_lock lock(sleeper->mutex);
    clock->SleepUntil(sleeper, lock, CTimerClock::Millis{1000}, [&] { return stop; });
  });
  ASSERT_TRUE(clock->WaitForSleepers(1));
  {
    std::lock_guard lock(sleeper->mutex);
    stop = true;
  }
  sleeper->wake.notify_all();
  thread.join();
  EXPECT_EQ(clock->Now(), CTimerClock::Millis{0});
  EXPECT_EQ(clock->Sleepers(), 0u);
}

}  // namespace
