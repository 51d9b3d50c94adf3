// A server's event machinery wired to recorders, on a manual clock: the test moves time by
// hand, so a five-minute countdown runs in milliseconds. Header-only.
//
// Waiting: timer callbacks run under the server lock; ObservedLock tells the test whenever
// another thread releases it, so the test waits for an effect (WaitFor) without sleeping. Before
// time moves on, the timers that go on must be asleep again (Tick waits for them), or they
// would measure their next interval from the moved time.
#pragma once

#include "server/engine/CalendarClock.h"
#include "server/engine/CommandFiles.h"
#include "server/engine/DataLog.h"
#include "server/engine/EventActions.h"
#include "server/engine/LanBroadcast.h"
#include "server/engine/LogFiles.h"
#include "server/engine/ManualClock.h"
#include "server/engine/NetworkCopy.h"
#include "server/engine/OsShutdown.h"
#include "server/interfaces/RecursiveLock.h"
#include "server/engine/Scheduler.h"
#include "server/engine/ShutdownCountdown.h"
#include "server/model/DriverTables.h"
#include "server/model/ServerRecords.h"
#include "server/interfaces/ClientNotifier.h"

#include "TestSupport.h"

#include <atomic>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace eventtest {

// The server lock, telling waiters when a thread other than the test's releases it.
class ObservedLock : public CRecursiveLock {
 public:
  void unlock() override {
    CRecursiveLock::unlock();
    if (std::this_thread::get_id() == m_observer) return;
    {
      std::lock_guard lock(m_mutex);
      ++m_releases;
    }
    m_released.notify_all();
  }

  // Waits until `condition`, checked under this lock, holds. False after 30 s of real time
  // (a stuck timer, not a slow machine).
  template <typename Condition>
  bool WaitFor(Condition condition) {
    std::unique_lock wait(m_mutex);
    for (;;) {
      const std::uint64_t seen = m_releases;
      wait.unlock();
      {
        std::lock_guard server(*this);
        if (condition()) return true;
      }
      wait.lock();
      if (!m_released.wait_for(wait, std::chrono::seconds(30), [&] { return m_releases != seen; })) return false;
    }
  }

 private:
  std::thread::id m_observer = std::this_thread::get_id();
  std::mutex m_mutex;
  std::condition_variable m_released;
  std::uint64_t m_releases = 0;
};

struct Notice {
  int code;
  int key;
  std::string text;
};

// Notices, LAN messages and log lines, from any thread.
class Recorder : public ClientNotifier, public CLogWindow {
 public:
  void NotifyClients(const std::string& text, int code, int key) override {
    std::lock_guard lock(m_mutex);
    m_notices.push_back({code, key, text});
  }
  // The events never answer one client; a call is recorded under key -1 to show up.
  void NotifyAsker(std::uint64_t, const std::string& text, int code) override {
    std::lock_guard lock(m_mutex);
    m_notices.push_back({code, -1, text});
  }
  std::int32_t AppendLogText(const std::string& text) override {
    std::lock_guard lock(m_mutex);
    m_logLines.push_back(text);
    return 1;
  }
  void RecordMessage(const std::string& recipient, const std::string& text, std::uint32_t length) {
    std::lock_guard lock(m_mutex);
    m_messages.push_back(text);
    m_recipients.push_back(recipient);
    m_lengths.push_back(length);
  }

  std::vector<Notice> Notices(int code) const {
    std::lock_guard lock(m_mutex);
    std::vector<Notice> found;
    std::copy_if(m_notices.begin(), m_notices.end(), std::back_inserter(found), [code](const Notice& n) { return n.code == code; });
    return found;
  }
  std::vector<std::string> Messages() const {
    std::lock_guard lock(m_mutex);
    return m_messages;
  }
  std::vector<std::string> Recipients() const {
    std::lock_guard lock(m_mutex);
    return m_recipients;
  }
  std::vector<std::uint32_t> Lengths() const {
    std::lock_guard lock(m_mutex);
    return m_lengths;
  }
  std::vector<std::string> LogLines() const {
    std::lock_guard lock(m_mutex);
    return m_logLines;
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<Notice> m_notices;
  std::vector<std::string> m_messages;
  std::vector<std::string> m_recipients;
  std::vector<std::uint32_t> m_lengths;
  std::vector<std::string> m_logLines;
};

// The end of a stand-in shutdown program, held back until the test gives it: the program waits
// (EngineFixture::programEnd = [&gate] { return gate.Wait(); }) until Release.
class ProgramGate {
 public:
  int Wait() {
    std::unique_lock lock(m_mutex);
    ++m_waiting;
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_status.has_value() || m_open.has_value(); });
    const int status = m_status.value_or(m_open.value_or(0));
    m_status.reset();
    --m_waiting;
    return status;
  }
  // True once a program waits for its end (false after 30 s: a stuck shutdown thread).
  bool WaitForProgram() {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_waiting > 0; });
  }
  bool ProgramWaits() const {
    std::lock_guard lock(m_mutex);
    return m_waiting > 0;
  }
  // The waiting program ends with `status` (0: its shutdown command took the shutdown; 2: it
  // refused).
  void Release(int status) {
    std::lock_guard lock(m_mutex);
    m_status = status;
    m_changed.notify_all();
  }
  // From now on every program ends at once with `status` (a test's end, so that no shutdown
  // thread is left waiting).
  void Open(int status) {
    std::lock_guard lock(m_mutex);
    m_open = status;
    m_changed.notify_all();
  }

 private:
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  int m_waiting = 0;
  std::optional<int> m_status;
  std::optional<int> m_open;
};

// Programs the operating-system shutdown would start, recorded and never started.
struct StartedProgram {
  std::string program;
  std::string parameters;
};

class EngineFixture : public testing::Test {
 protected:
  EngineFixture() {
    ResetDriverTables();
    std::filesystem::create_directories(dir.File("FWLINE/Data"));
    std::filesystem::create_directories(dir.File("FWLINE/Event"));
    std::filesystem::create_directories(dir.File("Commands"));
    std::filesystem::create_directories(dir.File("NETCHIME"));
    settings.EventArchivePeriod = 2;
    settings.DataArchivePeriod = 2;
  }
  ~EngineFixture() override {
    commandFiles.WaitIdle();
    osShutdown.WaitFinished();
  }

  // Moves the clock on by `seconds` and waits until `sleepers` timers sleep again.
  void Tick(std::int64_t seconds, std::size_t sleepers) {
    clock->Advance(std::chrono::milliseconds(seconds * 1000));
    elapsed += seconds;
    ASSERT_TRUE(clock->WaitForSleepers(sleepers)) << "at " << elapsed << " s";
  }
  // Moves to `second` seconds after the start in one-second ticks.
  void RunTo(std::int64_t second, std::size_t sleepers) {
    while (elapsed < second) Tick(1, sleepers);
  }

  template <typename Condition>
  void WaitFor(Condition condition) {
    ASSERT_TRUE(lock->WaitFor(condition));
  }

  // The event log's lines (monthly file of April 1998).
  std::vector<std::string> EventLogLines() const {
    std::vector<std::string> lines;
    const std::string text = dir.Read("FWLINE/Event/19980401.EVT");
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t end = text.find("\r\n", start);
      if (end == std::string::npos) break;
      lines.push_back(text.substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }
  // The texts (last field) of the event log's lines.
  std::vector<std::string> EventLogTexts() const {
    std::vector<std::string> texts;
    for (const std::string& line : EventLogLines()) {
      std::size_t at = 0;
      for (int field = 0; field < 7 && at != std::string::npos; ++field) at = line.find(',', at + 1);
      texts.push_back(at == std::string::npos ? line : line.substr(at + 1));
    }
    return texts;
  }

  std::vector<StartedProgram> Started() const {
    std::lock_guard guard(startedMutex);
    return started;
  }

  gw::test::TempDir dir;
  std::shared_ptr<ObservedLock> lock = std::make_shared<ObservedLock>();
  std::shared_ptr<CManualClock> clock = std::make_shared<CManualClock>();
  CTimerContext timers{lock, clock};
  std::shared_ptr<CManualCalendarClock> calendar =
      std::make_shared<CManualCalendarClock>(CDateTime(1998, 4, 8, 14, 3, 9), clock);
  std::int64_t elapsed = 0;

  Recorder recorder;
  CNetworkLogSettings settings;
  CUpsStatus status;
  bool tcpMode = true;
  std::string domain = "UPSNET";

  CNetworkCopy networkCopy{dir.File("net"), dir.File("NETCHIME"), &recorder};
  CLogFiles logs{dir.Path(), "FWLINE", settings, calendar, &recorder, &networkCopy,
                 [] { return std::optional<std::string>("upsbox"); }};
  CLanBroadcaster broadcaster{[this] { return tcpMode; }, &recorder,
                              CLanMessenger{[] { return std::optional<std::string>("upsbox"); },
                                            [this] { return domain.empty() ? std::nullopt : std::optional(domain); },
                                            [this](const char*, const char* recipient, const char* text, std::uint32_t length) {
                                              recorder.RecordMessage(recipient, text, length);
                                              return 1;
                                            }}};

  mutable std::mutex startedMutex;
  std::vector<StartedProgram> started;
  pid_t startResult = 4242;
  // What the started shutdown program ends with (2: its shutdown command refused).
  std::atomic<int> waitResult{0};
  // When set (before the countdown runs), the wait for the started shutdown program calls it
  // for the program's end in place of waitResult: a test holds the answer back with it.
  std::function<int()> programEnd;
  // Why the system would refuse this process the shutdown ("" : it would not).
  std::string shutdownRefusal;
  std::vector<std::string> loggedNotices;
  // Writes the real notice when set (the process-information library's PitLogProcessInfo).
  std::function<unsigned long(const char*)> writeNotice;
  COsShutdown osShutdown{COsShutdownSteps{nullptr,
                                          [this](const char* file) {
                                            {
                                              std::lock_guard guard(startedMutex);
                                              loggedNotices.push_back(file);
                                            }
                                            return writeNotice ? writeNotice(file) : 0UL;
                                          },
                                          [this](const std::string& program, const std::string& parameters) {
                                            std::lock_guard guard(startedMutex);
                                            started.push_back({program, parameters});
                                            return startResult;
                                          },
                                          [this](pid_t) { return programEnd ? programEnd() : waitResult.load(); },
                                          [this] {
                                            std::lock_guard guard(startedMutex);
                                            return shutdownRefusal;
                                          },
                                          [this](const std::string& why) {
                                            // As the server wires it: the countdown hears it under the lock.
                                            std::lock_guard guard(*lock);
                                            countdown.OnMachineStaysUp(why);
                                          },
                                          [this] {
                                            std::lock_guard guard(*lock);
                                            countdown.OnMachineGoingDown();
                                          }},
                         &recorder};
  // The server object's shutdown fields.
  std::int32_t requesters = 0;
  std::int32_t upsShutdownDelay = -1;
  std::unique_ptr<CThreadTimer> countdownTimer;
  CShutdownCountdown countdown{CShutdownCountdownParts{
      timers, CShutdownState{requesters, status.ShutdownSecondsLeft, upsShutdownDelay, countdownTimer}, recorder,
      [this] { return "status " + std::to_string(status.ShutdownSecondsLeft); }, broadcaster, logs, osShutdown}};
  CCommandFileRunner commandFiles{dir.File("Commands"), &recorder};
  CEventActions events{CEventActionParts{timers, recorder, logs, broadcaster, countdown, commandFiles}};
};

}  // namespace eventtest
