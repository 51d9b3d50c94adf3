// The poll step and the server lock: the step waits for the UPS's answer without the lock, so
// requests and other timers go on meanwhile, and applies the answer under it afterwards.
#include "server/engine/PollCycle.h"

#include "PollFakes.h"
#include "server/engine/ManualClock.h"
#include "server/engine/ThreadTimer.h"
#include "server/engine/VariableUpdate.h"
#include "server/interfaces/RecursiveLock.h"
#include "server/model/DriverTables.h"
#include "server/model/ServerRecords.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

using namespace polltest;
using namespace std::chrono_literals;

namespace {

// A UPS that holds its answer: a read waits until the test lets it go on, then answers from the
// script. The test can wait until the poll step is inside a read.
class HoldingLine : public ScriptedLine {
 public:
  std::int32_t Read(char* buffer, std::int32_t size, std::int32_t timeout) override {
    {
      std::unique_lock lock(m_mutex);
      ++m_reading;
      m_changed.notify_all();
      m_changed.wait(lock, [this] { return m_released > 0; });
      --m_released;
    }
    return ScriptedLine::Read(buffer, size, timeout);
  }
  // Waits (at most 30 s: a stuck step, not a slow machine) until a read has begun.
  bool WaitUntilReading(int reads) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, 30s, [&] { return m_reading >= reads; });
  }
  void ReleaseOneAnswer() {
    std::lock_guard lock(m_mutex);
    ++m_released;
    m_changed.notify_all();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  int m_reading = 0;
  int m_released = 0;
};

// Takes `lock` within 30 s, else false: a step that kept the lock fails the test, not hangs it.
bool TakeWithin(CRecursiveLock& lock) {
  const auto until = std::chrono::steady_clock::now() + 30s;
  while (!lock.try_lock()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

class PollStepLock : public testing::Test {
 protected:
  void SetUp() override {
    ResetDriverTables();
    AddCommand(COMMAND_TYPE_DATA, "Q\r", "([X]\r");
    voltage = AddVariable("Voltage", VALUE_TYPE_FLOAT, "[X]", COMMAND_TYPE_DATA, "Q\r");
    DriverTables.Variables[static_cast<std::size_t>(voltage)].Value = "230.0";
    DriverTables.Variables[static_cast<std::size_t>(voltage)].NewValue = "230.0";
    poll.SetPollInterval(1000);
  }
  void TearDown() override {
    for (int i = 0; i < 4; ++i) line.ReleaseOneAnswer();  // never leave a step waiting
    timer.reset();
    ResetDriverTables();
  }

  // The poll timer as the server arms it: the server lock is its guard, so the step begins with
  // the lock taken by the timer and taken again by the step.
  void StartTimer() {
    timer = std::make_unique<CThreadTimer>(1000, [this](CThreadTimer& t) { return poll.OnPollTimer(t); },
                                           CTimerContext{lock, clock});
    ASSERT_TRUE(clock->WaitForSleepers(1));
    clock->Advance(1000ms);
  }
  std::string Voltage() const { return DriverTables.Variables[static_cast<std::size_t>(voltage)].NewValue; }

  int voltage = -1;
  std::shared_ptr<CRecursiveLock> lock = std::make_shared<CRecursiveLock>();
  std::shared_ptr<CManualClock> clock = std::make_shared<CManualClock>();
  HoldingLine line;
  CUpsStatus status;
  RecordingNotices notices;
  RecordingEventLog eventLog;
  RecordingEventFeed events;
  RecordingHost host;
  CVariableUpdate variables{status, notices, eventLog};
  CPollCycle poll{{*lock, &line, variables, events, notices, host, status}};
  std::unique_ptr<CThreadTimer> timer;
};

// While the UPS holds its answer another thread takes the server lock and finds the tables as
// they stood; the answer is applied, with its notice, once it has come.
TEST_F(PollStepLock, RequestsAreServedWhileTheStepWaitsForTheUps) {
  line.answers = {"(231.5\r"};
  StartTimer();
  ASSERT_TRUE(line.WaitUntilReading(1));

  ASSERT_TRUE(TakeWithin(*lock)) << "the poll step kept the server lock while it waited for the UPS";
  EXPECT_EQ(line.written, std::vector<std::string>{"Q\r"});
  EXPECT_EQ(Voltage(), "230.0");  // nothing applied before the answer came
  EXPECT_TRUE(notices.sent.empty());
  lock->unlock();

  line.ReleaseOneAnswer();
  ASSERT_TRUE(clock->WaitForSleepers(1));  // the step has ended
  std::lock_guard held(*lock);
  EXPECT_EQ(Voltage(), "231.5");
  ASSERT_EQ(notices.OfCode(201).size(), 1u);
  EXPECT_EQ(poll.FailureCount(), 0);
  EXPECT_EQ(timer->Interval(), 1000);
}

// A user control asked for while a data command's answer is awaited goes out at the next step;
// the data command's answer still feeds the data command.
TEST_F(PollStepLock, ControlAskedForDuringTheExchangeIsSentAtTheNextStep) {
  const int control = AddUserControl("Beep", {{COMMAND_TYPE_DATA, "Q\r", ""}});
  line.answers = {"(231.5\r", "(232.0\r"};
  StartTimer();
  ASSERT_TRUE(line.WaitUntilReading(1));
  ASSERT_TRUE(TakeWithin(*lock));
  EXPECT_EQ(RequestUserControl(control), 1);
  lock->unlock();

  line.ReleaseOneAnswer();
  ASSERT_TRUE(clock->WaitForSleepers(1));
  {
    std::lock_guard held(*lock);
    EXPECT_EQ(Voltage(), "231.5");
    EXPECT_EQ(DriverTables.UserControls[static_cast<std::size_t>(control)].Requested, 1);
    EXPECT_EQ(DriverTables.NextDataCommand, 0);  // the circle of one moved on
  }
  clock->Advance(1000ms);
  ASSERT_TRUE(line.WaitUntilReading(2));
  line.ReleaseOneAnswer();
  ASSERT_TRUE(clock->WaitForSleepers(1));
  std::lock_guard held(*lock);
  EXPECT_EQ(line.written.size(), 2u);
  EXPECT_EQ(DriverTables.UserControls[static_cast<std::size_t>(control)].Requested, 0);  // its one step ran
  EXPECT_EQ(DriverTables.WaitingUserControls, 0);
}

// A caller that holds the lock more than once gets every take back after the exchange.
TEST_F(PollStepLock, ReleasedLockIsTakenBackAsOftenAsItWasHeld) {
  CRecursiveLock server;
  server.lock();
  server.lock();
  {
    CLockReleased released(server);
    EXPECT_FALSE(server.HeldByCurrentThread());
    std::thread other([&] {
      EXPECT_TRUE(server.try_lock());
      server.unlock();
    });
    other.join();
  }
  EXPECT_TRUE(server.HeldByCurrentThread());
  server.unlock();
  EXPECT_TRUE(server.HeldByCurrentThread());
  server.unlock();
  EXPECT_FALSE(server.HeldByCurrentThread());
  {
    CLockReleased none(server);  // not held: nothing to give up or take back
    EXPECT_FALSE(server.HeldByCurrentThread());
  }
  EXPECT_FALSE(server.HeldByCurrentThread());
}

}  // namespace
