// The poll cycle after a loss of communications, against the simulated UPS: what the unit
// answered before the loss is read again once it answers again.
#include "PollFakes.h"
#include "SerialTestSupport.h"
#include "ShippedDriverSupport.h"
#include "TestSupport.h"
#include "UpsSimulator.h"
#include "common/TranslateText.h"
#include "server/engine/CommandSelection.h"
#include "server/engine/ManualClock.h"
#include "server/engine/PollCycle.h"
#include "server/engine/SerialPort.h"
#include "server/engine/UpsLine.h"
#include "server/model/ServerRecords.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>

using namespace drivertest;

namespace {

class PollRecovery : public testing::Test, protected DriverRunState {
 protected:
  void SetUp() override {
    ResetDriverTables();
    SetCurrentLanguage("EN");
  }
  void Start(const std::string& stem, UpsProtocol protocol, std::uint32_t seed) {
    simulator = std::make_unique<UpsSimulator>(protocol, seed);
    line = std::make_unique<SimulatorLine>(*simulator);
    poll = std::make_unique<CPollCycle>(CPollParts{lock, line.get(), variables, events, notices, host, status});
    poll->SetClock(clock);
    std::lock_guard<CRecursiveLock> guard(lock);
    ASSERT_EQ(LoadShippedDriver(stem, variables), UPS_MODE_SMART);
  }
  void Steps(int count) {
    for (int i = 0; i < count; ++i) {
      std::lock_guard<CRecursiveLock> guard(lock);
      CCommandSelection selection;
      poll->PollUps(selection);
      simulator->Advance(1.0);
      clock->Advance(std::chrono::milliseconds(1000));
    }
  }
  static std::string Shown(const std::string& name) { return Variable(name).NewValue; }

  std::shared_ptr<CManualClock> clock = std::make_shared<CManualClock>();
  std::unique_ptr<UpsSimulator> simulator;
  std::unique_ptr<SimulatorLine> line;
  std::unique_ptr<CPollCycle> poll;
};

// A Q1 unit whose line carries only noise for a while (another bit rate): the communications are
// lost, the identity and ratings requests get noise three times each and are given up, and their
// readings show "NA". That says nothing of the unit: once it answers again they are asked again,
// and their readings come back. Over several noise patterns (seeds).
TEST_F(PollRecovery, InitRequestsGivenUpDuringALossAreAskedAgainWhenTheUnitAnswers) {
  const char* const kRatings[] = {"UPS Identity", "Rated Voltage", "Rated Frequency", "Rated Battery Voltage"};
  for (const std::uint32_t seed : {3u, 11u, 29u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    ResetDriverTables();
    Start("q1line", UpsProtocol::Q1, seed);
    Steps(4);
    ASSERT_EQ(Shown("Rated Voltage"), "230.0");
    ASSERT_EQ(Shown("UPS Identity").rfind("UPSSIM ", 0), 0u);

    simulator->SetAnswerMode(AnswerMode::Silent);
    Steps(CPollCycle::kFailuresTolerated + 1);
    ASSERT_EQ(status.CommunicationsLost, 1);
    // Noise until both requests have had their three tries since the loss (before the run of
    // failures declares the loss once more, which would make them due again anyway).
    simulator->SetAnswerMode(AnswerMode::Garbage);
    const std::size_t lostAt = line->written.size();
    auto tries = [&](const char* request) {
      return std::count(line->written.begin() + static_cast<std::ptrdiff_t>(lostAt), line->written.end(), request);
    };
    for (int i = 0; i < 3 * CPollCycle::kFailuresTolerated && (tries("I\r") < 3 || tries("F\r") < 3); ++i) Steps(1);
    ASSERT_EQ(tries("I\r"), 3);
    ASSERT_EQ(tries("F\r"), 3);
    for (const char* name : kRatings) ASSERT_EQ(Shown(name), "NA") << name << " given up during the loss";
    ASSERT_EQ(DriverTables.InitPendingCount, 0);
    const std::size_t asked = line->written.size();

    simulator->SetAnswerMode(AnswerMode::Normal);
    Steps(6);
    EXPECT_EQ(status.CommunicationsLost, 0);
    EXPECT_NE(std::find(line->written.begin() + static_cast<std::ptrdiff_t>(asked), line->written.end(), "I\r"),
              line->written.end());
    EXPECT_NE(std::find(line->written.begin() + static_cast<std::ptrdiff_t>(asked), line->written.end(), "F\r"),
              line->written.end());
    EXPECT_EQ(Shown("Rated Voltage"), "230.0");
    EXPECT_EQ(Shown("Rated Frequency"), "50.0");
    EXPECT_EQ(Shown("Rated Battery Voltage"), "24.0");
    EXPECT_EQ(Shown("UPS Identity").rfind("UPSSIM ", 0), 0u) << Shown("UPS Identity");
    EXPECT_EQ(DriverTables.InitPendingCount, 0);
  }
}

// A simulated UPS behind a pseudo-terminal, as a USB adapter presents it: a thread of its own
// answers what the port writes. Unplugged when destroyed (its side of the line closes); the UPS
// itself is the caller's and stays as it is.
class PluggedAdapter {
 public:
  PluggedAdapter(UpsSimulator& ups, std::mutex& upsMutex) : m_ups(ups), m_upsMutex(upsMutex) {
    m_thread = std::thread([this] { Serve(); });
  }
  ~PluggedAdapter() {
    m_stop = true;
    m_thread.join();
    m_pty.CloseMaster();
  }
  PluggedAdapter(const PluggedAdapter&) = delete;
  PluggedAdapter& operator=(const PluggedAdapter&) = delete;
  const std::string& Path() const { return m_pty.Path(); }

 private:
  void Serve() {
    while (!m_stop) {
      pollfd ready{m_pty.Master(), POLLIN, 0};
      if (::poll(&ready, 1, 20) <= 0) continue;
      char bytes[128];
      const ssize_t got = ::read(m_pty.Master(), bytes, sizeof bytes);
      if (got <= 0) continue;
      std::string answer;
      {
        std::lock_guard<std::mutex> guard(m_upsMutex);
        m_ups.Receive(std::string_view(bytes, static_cast<std::size_t>(got)));
        answer = m_ups.TakeOutput();
      }
      if (!answer.empty() && ::write(m_pty.Master(), answer.data(), answer.size()) < 0) continue;
    }
  }

  gw::test::PseudoTerminal m_pty;
  UpsSimulator& m_ups;
  std::mutex& m_upsMutex;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

// A USB adapter pulled out, and plugged back after a while, with the power failed meanwhile: the
// port is opened at the first request after its device is back, and the failure is read within
// the init commands (when the loss was declared meanwhile) and the data commands up to the next
// status reading, however long the adapter was gone. Steps one poll interval apart on the
// line's clock.
TEST_F(PollRecovery, APowerFailureWhileTheAdapterWasGoneIsReadAtOnceWhenItIsBack) {
  struct Driver {
    const char* stem;
    UpsProtocol protocol;
  };
  for (const Driver driver : {Driver{"q1line", UpsProtocol::Q1}, Driver{"smartsig", UpsProtocol::Smart}}) {
    for (const int goneSteps : {3, 20, 90}) {
      SCOPED_TRACE(std::string(driver.stem) + ", gone for " + std::to_string(goneSteps) + " steps");
      ResetDriverTables();
      events.changes.clear();
      gw::test::TempDir dir;
      const std::string path = dir.File("ttyUSB-UPS");
      std::mutex upsMutex;
      UpsSimulator ups(driver.protocol, 5);
      auto adapter = std::make_unique<PluggedAdapter>(ups, upsMutex);
      std::filesystem::create_symlink(adapter->Path(), path);
      auto port = CSerialPort::Open(path, 2400, 'N', 8, 1, 0);
      ASSERT_TRUE(port->IsOpen());
      std::chrono::steady_clock::time_point now{};
      CSerialPortLine serial(*port);
      serial.SetClock([&now] { return now; });
      CPollCycle cycle(CPollParts{lock, &serial, variables, events, notices, host, status});
      {
        std::lock_guard<CRecursiveLock> guard(lock);
        ASSERT_EQ(LoadShippedDriver(driver.stem, variables), UPS_MODE_SMART);
      }
      auto step = [&] {
        std::lock_guard<CRecursiveLock> guard(lock);
        CCommandSelection selection;
        cycle.PollUps(selection);
        now += std::chrono::seconds(1);
      };
      for (int i = 0; i < 6; ++i) step();
      ASSERT_EQ(EventState("On Battery"), 0);
      ASSERT_EQ(cycle.FailureCount(), 0);

      adapter.reset();
      std::filesystem::remove(path);
      {
        std::lock_guard<std::mutex> guard(upsMutex);
        ups.FailUtility();
      }
      for (int i = 0; i < goneSteps; ++i) step();
      ASSERT_FALSE(events.Saw("On Battery", 1));
      const bool lost = status.CommunicationsLost != 0;
      EXPECT_EQ(lost, goneSteps > CPollCycle::kFailuresTolerated);

      adapter = std::make_unique<PluggedAdapter>(ups, upsMutex);
      std::filesystem::create_symlink(adapter->Path(), path);
      // The smart driver reads its status every other step.
      const int bound = (lost ? DriverTables.InitCommandCount : 0) + (driver.protocol == UpsProtocol::Smart ? 2 : 1);
      int steps = 0;
      while (steps < 30 && EventState("On Battery") != 1) {
        step();
        ++steps;
      }
      EXPECT_EQ(EventState("On Battery"), 1);
      EXPECT_LE(steps, bound) << "read " << steps << " steps after the adapter was back";
      EXPECT_EQ(status.CommunicationsLost, 0);
    }
  }
}

}  // namespace
