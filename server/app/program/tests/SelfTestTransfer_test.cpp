// A smart unit that goes to battery for its own self-test, through the whole headless gwserver
// and the simulated UPS (upssim --self-test-transfer): the self-test a client runs and the one the
// unit starts itself reach no client as a power failure, while a utility failure during the test
// does, at once; with firmware that keeps naming the self-test as the cause through the failure
// (--test-cause-kept) too; a brownout the line still reads through while the unit names its test
// does once the driver's SelfTestLength has passed since the test began; a test that lasts longer
// than the client's pause (--self-test-seconds 20) is held past its result; and one longer than
// SelfTestLength, as long as the line reads fit.
#include "EndToEndSupport.h"
#include "ServerProcess.h"
#include "ServerRun.h"
#include "SimulatedUpsProcess.h"

#include "common/Scram.h"
#include "server/model/AuthFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using gw::test::Fields;
using gw::test::MonitorClient;
using gw::test::ServerProcess;
using gw::test::TestInstallation;

constexpr char kHeld[] = "On Battery not taken as a power failure: the UPS is on battery for its self-test";

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Whether a status notice since the mark, or one within `limit`, shows the power source `source`
// ("0" utility, "1" battery).
bool PowerSourceShown(MonitorClient& monitor, const std::string& source,
                      std::chrono::seconds limit = std::chrono::seconds(30)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    for (const std::string& status : monitor.Received("301,")) {
      const std::vector<std::string> fields = Fields(status);
      if (fields.size() > 2 && fields[2] == source) return true;
    }
    if (std::chrono::steady_clock::now() >= until) return false;
    monitor.WaitForNext("301,", std::chrono::seconds(1));
  }
}

struct Firmware {
  const char* name;
  std::vector<std::string> options;
  // The self-test result shown after the client's test ("0" passed, "3" none: read while the
  // test still ran), and the simulator's command that fails the utility.
  const char* result = "0";
  const char* failure = "utility-fail";
  // Seconds within which the failure reaches the clients: a few status readings for the line
  // gone, SelfTestLength (30) and a few for a brownout while the unit names its test.
  int within = 5;
};

void PrintTo(const Firmware& firmware, std::ostream* out) { *out << firmware.name; }

class SelfTestTransferRun : public ::testing::TestWithParam<Firmware> {
 protected:
  void Start() {
    ASSERT_FALSE(m_ups.Port().empty());
    m_install.AddShippedDriver("smartsig");
    m_install.WriteSettings("smartsig", m_ups.Port(), 100);
    ASSERT_TRUE(gw::WriteAuthFile(m_install.ServerDirectory() + "/AuthFile.dat",
                                  {gw::MakeAuthLine("operator", "battery backup", gw::scram::kMinIterations)}));
    m_server = std::make_unique<ServerProcess>(m_install.ServerDirectory());
    const int port = gw::test::ClientPort(*m_server);
    ASSERT_GT(port, 0) << m_server->Output();
    m_monitor = std::make_unique<MonitorClient>(port);
    ASSERT_TRUE(m_monitor->Connected());
    ASSERT_EQ(m_monitor->Hello(), "101,10,1,0");
    ASSERT_TRUE(m_monitor->LogIn("operator", "battery backup"));
    ASSERT_TRUE(PowerSourceShown("0")) << "on the utility first";
  }

  bool PowerSourceShown(const std::string& source) { return ::PowerSourceShown(*m_monitor, source); }

  // Whether the reading `name` has the value `value` (an enumeration's item number) within 30
  // seconds (reply 204's groups of eight fields: index, name, type, display mask, digits,
  // units, value, colour).
  bool ShownValueBecomes(const std::string& name, const std::string& value) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    do {
      const std::vector<std::string> fields = Fields(m_monitor->Ask("205", "204,"));
      for (std::size_t at = 1; at + 8 <= fields.size(); at += 8) {
        if (fields[at + 1] == name && fields[at + 6] == value) return true;
      }
      m_monitor->WaitForNext("201,", std::chrono::seconds(1));
    } while (std::chrono::steady_clock::now() < until);
    return false;
  }

  void Command(const std::string& command) { EXPECT_EQ(m_ups.Command(command), "OK") << command; }

  TestInstallation m_install;
  gw::test::SimulatedUpsProcess m_ups{"smart", [] {
                                        std::vector<std::string> options{"--self-test-transfer"};
                                        const auto& more = GetParam().options;
                                        options.insert(options.end(), more.begin(), more.end());
                                        return options;
                                      }()};
  std::unique_ptr<ServerProcess> m_server;
  std::unique_ptr<MonitorClient> m_monitor;
};

TEST_P(SelfTestTransferRun, TheSelfTestIsNoPowerFailureAndAFailureDuringItIsOne) {
  ASSERT_NO_FATAL_FAILURE(Start());

  // The client's self-test (user control 0) with its shortest pause: on battery for the test,
  // back on the utility, its result read; no On Battery anywhere (the event's notice is 402,0).
  m_monitor->Mark();
  m_monitor->Ask("600,0,1,12||190", "191");
  EXPECT_TRUE(PowerSourceShown("1")) << "the status shows the test's transfer";
  m_monitor->Mark();
  EXPECT_TRUE(PowerSourceShown("0")) << m_monitor->Transcript();
  EXPECT_TRUE(ShownValueBecomes("Self-Test Result", GetParam().result));
  EXPECT_TRUE(m_monitor->Received("402,0,").empty()) << m_monitor->Transcript();

  // The unit's own test, then the utility fails while it runs: On Battery at once.
  m_monitor->Mark();
  Command("self-test");
  ASSERT_TRUE(PowerSourceShown("1"));
  EXPECT_TRUE(m_monitor->Received("402,0,").empty()) << m_monitor->Transcript();
  const auto failed = std::chrono::steady_clock::now();
  Command(GetParam().failure);
  EXPECT_EQ(m_monitor->WaitFor("402,0,", std::chrono::seconds(GetParam().within + 30)), "402,0,1");
  EXPECT_LT(std::chrono::steady_clock::now() - failed, std::chrono::seconds(GetParam().within))
      << "within the bound of the unit's test";
  m_monitor->Mark();
  Command("utility-return");
  EXPECT_EQ(m_monitor->WaitFor("402,0,"), "402,0,0");

  EXPECT_EQ(m_server->Stop(), 0) << m_server->Output();
  const std::string events = m_install.EventLog("smartsig");
  EXPECT_EQ(Occurrences(events, kHeld), 2u) << events;
  EXPECT_EQ(Occurrences(events, "On Battery"), 3u) << "two holds and the failure's one set: " << events;
  EXPECT_EQ(m_install.RecorderLog("gwsd.log"), "");
}

// A test far longer than the driver's SelfTestLength (a run-time calibration takes minutes),
// scaled down: the driver copy's On Battery shuts the machine down 10 seconds after it sets and
// its SelfTestLength is 2 seconds, the unit tests for 25. While the unit names its test and the
// line reads fit, the hold stands for the whole test (the longest test is 1800 s): no On Battery,
// no countdown, no shutdown. A failure during such a test still comes through at once, and with it
// the countdown.
std::string WithShutdownAndShortestTest(std::string driver) {
  const auto event = driver.find("NameSet=On Battery\n");
  const auto mask = driver.find("ActionMask=10000000\n", event);
  const auto length = driver.find("SelfTestLength=30\n", event);
  EXPECT_NE(event, std::string::npos);
  EXPECT_NE(mask, std::string::npos);
  EXPECT_NE(length, std::string::npos);
  if (event == std::string::npos || mask == std::string::npos || length == std::string::npos) return driver;
  driver.replace(length, std::string("SelfTestLength=30\n").size(), "SelfTestLength=2\n");
  return driver.replace(mask, std::string("ActionMask=10000000\n").size(), "ActionMask=10010000\nOSDelay=10\n");
}

TEST(LongSelfTestRun, ATestLongerThanSelfTestLengthIsHeldWhileTheLineIsThere) {
  gw::test::ServerRun run("smartsig", "smart", {"--self-test-transfer", "--self-test-seconds", "25"},
                          WithShutdownAndShortestTest);
  ASSERT_GT(run.port, 0) << run.Output();
  MonitorClient monitor(run.port);
  ASSERT_TRUE(monitor.Connected());
  ASSERT_EQ(monitor.Hello(), "101,10,1,0");
  ASSERT_TRUE(PowerSourceShown(monitor, "0"));

  monitor.Mark();
  ASSERT_EQ(run.ups.Command("self-test"), "OK");
  ASSERT_TRUE(PowerSourceShown(monitor, "1")) << "the status shows the test's transfer";
  monitor.Mark();
  EXPECT_TRUE(PowerSourceShown(monitor, "0", std::chrono::seconds(90))) << "back on the utility after 25 s";
  EXPECT_TRUE(monitor.Received("402,0,").empty()) << monitor.Transcript();
  for (const std::string& status : monitor.Received("301,")) {
    const std::vector<std::string> fields = Fields(status);
    EXPECT_TRUE(fields.size() == 5 && fields[4] == "NA") << "no countdown: " << status;
  }

  // Another long test, and the utility fails during it.
  monitor.Mark();
  ASSERT_EQ(run.ups.Command("self-test"), "OK");
  ASSERT_TRUE(PowerSourceShown(monitor, "1"));
  const auto failed = std::chrono::steady_clock::now();
  ASSERT_EQ(run.ups.Command("utility-fail"), "OK");
  EXPECT_EQ(monitor.WaitFor("402,0,", std::chrono::seconds(10)), "402,0,1");
  EXPECT_LT(std::chrono::steady_clock::now() - failed, std::chrono::seconds(5)) << "within a few status readings";
  monitor.Mark();
  ASSERT_EQ(run.ups.Command("utility-return"), "OK");
  EXPECT_EQ(monitor.WaitFor("402,0,"), "402,0,0");

  EXPECT_EQ(run.server->Stop(), 0) << run.Output();
  const std::string events = run.install.EventLog("smartsig");
  EXPECT_EQ(Occurrences(events, kHeld), 2u) << events;
  EXPECT_EQ(events.find("Operating system shutdown"), std::string::npos) << events;
  EXPECT_EQ(run.install.RecorderLog("gwsd.log"), "");
  EXPECT_EQ(run.install.RecorderLog("poweroff.log"), "");
}

INSTANTIATE_TEST_SUITE_P(Firmware, SelfTestTransferRun,
                         ::testing::Values(Firmware{"cause_moves_to_the_line", {}},
                                           Firmware{"cause_kept_through_the_failure", {"--test-cause-kept"}},
                                           Firmware{"cause_kept_through_a_brownout", {"--test-cause-kept"}, "0",
                                                    "brownout 170", 40},
                                           Firmware{"test_longer_than_the_pause", {"--self-test-seconds", "20"}, "3"}),
                         [](const ::testing::TestParamInfo<Firmware>& info) { return std::string(info.param.name); });

}  // namespace
