// The shutdown countdown through the whole headless gwserver on the simulated UPS: a low battery
// on battery power starts the countdown of the battery-low event, a monitoring client follows it
// in the status notices, and either the UPS recovers in time and the countdown is cancelled, or
// it runs out and the shutdown program is started. Every way out to the machine is a recorder
// (EndToEndSupport.h), and the test main shadows the machine's own commands on PATH.
#include "EndToEndSupport.h"
#include "ServerProcess.h"
#include "ServiceManagerStandIn.h"
#include "SimulatedUpsProcess.h"

#include "TestSupport.h"
#include "platform/DirtyShutdownState.h"
#include "platform/Process.h"
#include "platform/Profile.h"
#include "server/model/AuthFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using gw::test::MonitorClient;
using gw::test::ServerProcess;

// The shipped q1line driver with the shutdown action turned on for its Battery Low event,
// `seconds` before the shutdown, and with `upsDelay` (unless -1) the UPS's shutdown that many
// seconds after it. As shipped, that event only broadcasts.
std::string WithShutdownOnBatteryLow(std::string driver, int seconds, int upsDelay = -1) {
  const auto event = driver.find("NameSet=Battery Low\n");
  const auto mask = driver.find("ActionMask=10000000\n", event);
  EXPECT_NE(event, std::string::npos);
  EXPECT_NE(mask, std::string::npos);
  if (event == std::string::npos || mask == std::string::npos) return driver;
  const std::string actions = upsDelay == -1 ? "ActionMask=10010000\n"
                                             : "ActionMask=10011000\nUPSDelay=" + std::to_string(upsDelay) + "\n";
  return driver.replace(mask, std::string("ActionMask=10000000\n").size(),
                        actions + "OSDelay=" + std::to_string(seconds) + "\n");
}

class ShutdownRun : public ::testing::Test {
 protected:
  // A UPS that acknowledges its controls and keeps a shutdown it took until it is cancelled.
  ShutdownRun() : ShutdownRun("q1line", "q1", {"--controls", "ack", "--hold-shutdown"}) {}
  ShutdownRun(std::string driver, const std::string& protocol, const std::vector<std::string>& options)
      : m_driver(std::move(driver)), m_ups(protocol, options) {}

  // Starts gwserver on the simulated UPS with the driver shutting down `seconds` after a low
  // battery, and a monitoring client on it; the operator may log in.
  void Start(int seconds, int upsDelay = -1) {
    ASSERT_FALSE(m_ups.Port().empty());
    m_install.AddShippedDriver(m_driver, [seconds, upsDelay](std::string text) {
      return WithShutdownOnBatteryLow(std::move(text), seconds, upsDelay);
    });
    m_install.WriteSettings(m_driver, m_ups.Port(), m_pollMilliseconds);
    ASSERT_TRUE(gw::WriteAuthFile(m_install.ServerDirectory() + "/AuthFile.dat",
                                  {gw::MakeAuthLine("operator", "battery backup", gw::scram::kMinIterations)}));
    ServerProcess* server = nullptr;
    if (m_service) {
      m_service->Start();
      server = m_service->Current();
    } else {
      m_server = std::make_unique<ServerProcess>(m_install.ServerDirectory());
      server = m_server.get();
    }
    const int port = gw::test::ClientPort(*server);
    ASSERT_GT(port, 0) << server->Output();
    m_monitor = std::make_unique<MonitorClient>(port);
    ASSERT_TRUE(m_monitor->Connected());
    ASSERT_EQ(m_monitor->Hello(), "101,10,1,0");
  }

  // Waits until the simulated UPS holds a shutdown (it takes one as the request arrives, before
  // the server has its answer, or none); false when it does not within 10 seconds.
  bool UpsHoldsItsShutdown() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (m_ups.Command("status").find(" shutdown=1 ") == std::string::npos) {
      if (std::chrono::steady_clock::now() >= until) return false;
    }
    return true;
  }

  void Command(const std::string& command) {
    m_monitor->Mark();
    EXPECT_EQ(m_ups.Command(command), "OK") << command;
  }
  std::string WaitFor(const std::string& prefix) { return m_monitor->WaitFor(prefix); }

  // The first notice 301 since the mark whose link and power-source fields are `head` ("0,1")
  // and whose countdown begins with `countdown`, its battery field (the capacity in percent,
  // which moves with the simulated battery) shown as "%" once checked to be one; "" when none
  // comes.
  std::string WaitForStatus(const std::string& head, const std::string& countdown) {
    auto fits = [&](const std::string& notice) {
      const std::vector<std::string> f = gw::test::Fields(notice);
      return f.size() == 5 && f[1] + "," + f[2] == head && f[4].rfind(countdown, 0) == 0;
    };
    auto shown = [](const std::string& notice) {
      std::vector<std::string> f = gw::test::Fields(notice);
      const double capacity = std::strtod(f[3].c_str(), nullptr);
      EXPECT_TRUE(!f[3].empty() && capacity >= 0 && capacity <= 100) << notice;
      return f[0] + "," + f[1] + "," + f[2] + ",%," + f[4];
    };
    for (const std::string& notice : m_monitor->Received("301,")) {
      if (fits(notice)) return shown(notice);
    }
    for (;;) {
      const std::string notice = m_monitor->WaitForNext("301,");
      if (notice.empty() || fits(notice)) return notice.empty() ? notice : shown(notice);
    }
  }

  // The shutdown program's stand-in ends with `status` (0: its shutdown command took the
  // shutdown; 2: it refused), after `more` (shell text).
  void ShutdownProgramEnds(int status, const std::string& more = {}) {
    const std::string program = m_install.File("install/Server/gwsd");
    std::ofstream(program, std::ios::trunc) << "#!/bin/sh\necho \"$*\" >> '" << m_install.File("gwsd.log")
                                            << "'\necho \"gwsd stand-in ran: $*\"\n" << more << "exit " << status << "\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  }

  // The countdown ended without anything sent to the UPS (its simulator holds no shutdown, the
  // event log has nothing to take back) and the machine running on; stops the server.
  void ExpectTheUpsUntouched() {
    EXPECT_NE(m_ups.Command("status").find(" shutdown=0 "), std::string::npos) << "the UPS holds a shutdown";
    EXPECT_EQ(m_server->Stop(), 0) << m_server->Output();
    const std::string events = m_install.EventLog(m_driver);
    EXPECT_EQ(events.find("Cancelling the UPS shutdown"), std::string::npos) << events;
    EXPECT_EQ(events.find("Shutdown UPS"), std::string::npos) << events;
    EXPECT_EQ(events.find("Soft Shutdown"), std::string::npos) << events;
    EXPECT_EQ(events.find("Operating system shutdown"), std::string::npos) << events;
    EXPECT_EQ(m_install.RecorderLog("gwsd.log"), "");
    ExpectMachineUntouched();
  }

  // The utility fails and the battery runs low: the countdown starts and reaches 5 seconds left,
  // where it arms the UPS's shutdown (sent only once the system takes the operating system's).
  void CountdownReachesTheLastTick() {
    Command("utility-fail");
    EXPECT_EQ(WaitFor("402,0,"), "402,0,1");
    Command("battery-low on");
    EXPECT_EQ(WaitFor("402,1,"), "402,1,1");
    EXPECT_EQ(WaitForStatus("0,1", "00:05"), "301,0,1,%,00:05");
  }

  // Whether the event log of the server's driver holds `text` within 10 seconds.
  bool EventLogged(const std::string& text) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (m_install.EventLog(m_driver).find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() >= until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  // Nothing reached beyond the test: the shutdown command was never needed, and none of the
  // machine's own commands was called.
  void ExpectMachineUntouched() {
    EXPECT_EQ(m_install.RecorderLog("poweroff.log"), "");
    EXPECT_EQ(gw::test::ReadWholeFile(gw::test::PrivateRoot() + "/machine-actions.log"), "");
  }

  std::string m_driver;
  int m_pollMilliseconds = 100;
  gw::test::TestInstallation m_install;
  gw::test::SimulatedUpsProcess m_ups;
  std::unique_ptr<ServerProcess> m_server;
  // Set before Start: the server runs as its unit's service, under a stand-in for the manager.
  std::unique_ptr<gw::test::ServiceManagerStandIn> m_service;
  std::unique_ptr<MonitorClient> m_monitor;
};

TEST_F(ShutdownRun, TheUpsRecoveringBeforeTheEndCancelsTheCountdown) {
  ASSERT_NO_FATAL_FAILURE(Start(35));

  Command("utility-fail");
  EXPECT_EQ(WaitFor("402,0,"), "402,0,1");
  EXPECT_EQ(WaitForStatus("0,1", "NA"), "301,0,1,%,NA");  // on battery, no countdown

  Command("battery-low on");
  EXPECT_EQ(WaitFor("402,1,"), "402,1,1");
  EXPECT_EQ(WaitForStatus("0,1", "00:35"), "301,0,1,%,00:35");  // the countdown is set
  EXPECT_EQ(WaitForStatus("0,1", "00:30"), "301,0,1,%,00:30");  // its first tick; it warns the LAN

  // The countdown is the battery-low event's: the utility's return alone does not end it, and
  // the status that tells of the return still shows the time left.
  Command("utility-return");
  EXPECT_EQ(WaitFor("402,0,"), "402,0,0");
  EXPECT_NE(WaitForStatus("0,0", "00:"), "");

  // The battery recovers: the last requester withdraws and every client hears the cancel.
  Command("battery-low off");
  EXPECT_EQ(WaitFor("402,1,"), "402,1,0");
  EXPECT_EQ(WaitForStatus("0,0", "NA"), "301,0,0,%,NA");
  m_monitor->Mark();
  m_monitor->Ask("300", "301,");
  EXPECT_EQ(WaitForStatus("0,0", ""), "301,0,0,%,NA");

  EXPECT_EQ(m_server->Stop(), 0) << m_server->Output();
  const std::string events = m_install.EventLog("q1line");
  const auto low = events.find(",1,1.0,1,Battery Low\r\n");
  ASSERT_NE(low, std::string::npos) << events;
  EXPECT_NE(events.find(",1,0.0,3,Battery Low Cleared\r\n", low), std::string::npos) << events;
  EXPECT_EQ(events.find("Operating system shutdown initiated"), std::string::npos) << events;
  // The LAN heard the warning at 30 seconds and then the cancel.
  const std::string messages = m_install.RecorderLog("messages.log");
  const auto warning = messages.find(" - System will begin shutdown in 30 seconds\n");
  ASSERT_NE(warning, std::string::npos) << messages;
  EXPECT_NE(messages.find(" - System shutdown cancelled\n", warning), std::string::npos) << messages;
  EXPECT_EQ(m_install.RecorderLog("gwsd.log"), "");
  ExpectMachineUntouched();
}

TEST_F(ShutdownRun, ACountdownThatRunsOutStartsTheShutdownProgram) {
  ASSERT_NO_FATAL_FAILURE(Start(5));

  Command("utility-fail");
  EXPECT_EQ(WaitFor("402,0,"), "402,0,1");
  EXPECT_EQ(WaitForStatus("0,1", "NA"), "301,0,1,%,NA");
  Command("battery-low on");
  EXPECT_EQ(WaitFor("402,1,"), "402,1,1");
  EXPECT_EQ(WaitForStatus("0,1", "00:05"), "301,0,1,%,00:05");
  EXPECT_EQ(WaitForStatus("0,1", "00:00"), "301,0,1,%,00:00");  // the tick five seconds on is the end

  // The shutdown program, here its stand-in, runs with the argument SHUTDOWN; the server marks
  // the shutdown in the profile and leaves the notice with the running processes beside it.
  EXPECT_EQ(m_server->WaitForLine("gwsd stand-in ran:"), "gwsd stand-in ran: SHUTDOWN") << m_server->Output();
  EXPECT_EQ(m_install.RecorderLog("gwsd.log"), "SHUTDOWN\n");
  EXPECT_EQ(gw::ProfileReadString("Gridwarden", "DirtyShutdown").value_or("(none)"), "1");
  // The mark stands in the world-readable state file too, where the client of a user who cannot
  // read the server's profile finds it: such a client ends at once with exit code 1.
  EXPECT_TRUE(gw::DirtyShutdownStateSet());
  {
    gw::test::TempDir otherUser;
    gw::test::ScopedEnv profile("GRIDWARDEN_PROFILE", otherUser.File("profile.ini"));
    gw::test::ScopedEnv runtime("XDG_RUNTIME_DIR", otherUser.Path());
    EXPECT_EQ(gw::WaitForProgram(gw::SpawnProgram(GW_CLIENT_STARTCHECK_PATH, {})), 1);
  }
  // The notice comes from the process-information library, which the service mode loads only
  // now: its heading, and the server itself among the processes.
  const std::string notice = gw::test::ReadWholeFile(m_install.File("install/NETCHIME/APPLOG.TXT"));
  EXPECT_EQ(notice.rfind(std::string(71, '-') + "\r\nATTENTION:  A UPS SHUTDOWN WAS DETECTED on ", 0), 0u) << notice;
  char self[32];
  std::snprintf(self, sizeof self, "\r\n%4.4X - ", static_cast<unsigned>(m_server->Pid()));
  EXPECT_NE(notice.find(self + std::filesystem::canonical(GWSERVER_PATH).string() + "\r\n"), std::string::npos)
      << notice;
  EXPECT_EQ(m_server->Output().find("process-information library"), std::string::npos) << m_server->Output();
  // The server runs on until the system stops it.
  EXPECT_TRUE(m_server->Running());

  EXPECT_EQ(m_server->Stop(), 0) << m_server->Output();
  const std::string events = m_install.EventLog("q1line");
  const auto low = events.find(",1,1.0,1,Battery Low\r\n");
  ASSERT_NE(low, std::string::npos) << events;
  EXPECT_NE(events.find(",0,1.0,5,Operating system shutdown initiated\r\n", low), std::string::npos) << events;
  EXPECT_NE(m_install.RecorderLog("messages.log").find(" - System beginning shutdown\n"), std::string::npos)
      << m_install.RecorderLog("messages.log");
  ExpectMachineUntouched();
}

// The system refuses the shutdown (the shutdown program reports its command's refusal): the UPS
// has heard nothing of a shutdown, on a unit with a control to cancel one (q1line) as on one
// without (smartsig); the clients see the countdown gone. The battery recovers and runs low
// again: the whole sequence runs again, and this time the system takes the shutdown and the
// UPS's goes out behind it.
class RefusedShutdownRun : public ShutdownRun, public ::testing::WithParamInterface<bool> {
 protected:
  RefusedShutdownRun()
      : ShutdownRun(GetParam() ? "q1line" : "smartsig", GetParam() ? "q1" : "smart",
                    GetParam() ? std::vector<std::string>{"--controls", "ack", "--hold-shutdown"}
                               : std::vector<std::string>{"--hold-shutdown"}) {}
};

TEST_P(RefusedShutdownRun, TheUpsStaysOnAndTheNextLowBatteryRunsTheSequenceAgain) {
  ASSERT_NO_FATAL_FAILURE(Start(10, 60));
  ShutdownProgramEnds(2);

  ASSERT_NO_FATAL_FAILURE(CountdownReachesTheLastTick());
  EXPECT_EQ(m_server->WaitForLine("gwsd stand-in ran:"), "gwsd stand-in ran: SHUTDOWN") << m_server->Output();
  ASSERT_TRUE(EventLogged("System shutdown failed: the machine could not be shut down")) << m_install.EventLog(m_driver);
  EXPECT_EQ(WaitForStatus("0,1", "NA"), "301,0,1,%,NA");
  EXPECT_NE(m_ups.Command("status").find(" shutdown=0 "), std::string::npos) << "the UPS switches off under a running machine";

  Command("battery-low off");
  EXPECT_EQ(WaitFor("402,1,"), "402,1,0");
  ShutdownProgramEnds(0);
  Command("battery-low on");
  EXPECT_EQ(WaitFor("402,1,"), "402,1,1");
  EXPECT_EQ(WaitForStatus("0,1", "00:10"), "301,0,1,%,00:10") << "no countdown for the second low battery";
  EXPECT_EQ(WaitForStatus("0,1", "00:05"), "301,0,1,%,00:05");
  ASSERT_TRUE(UpsHoldsItsShutdown()) << "the UPS's shutdown did not follow the shutdown the system took";
  EXPECT_EQ(m_install.RecorderLog("gwsd.log"), "SHUTDOWN\nSHUTDOWN\n");

  EXPECT_EQ(m_server->Stop(), 0) << m_server->Output();
  const std::string events = m_install.EventLog(m_driver);
  const auto first = events.find(",Operating system shutdown initiated\r\n");
  ASSERT_NE(first, std::string::npos) << events;
  const auto failed = events.find(",System shutdown failed: the machine could not be shut down: ", first);
  ASSERT_NE(failed, std::string::npos) << events;
  EXPECT_NE(events.find(",Operating system shutdown initiated\r\n", failed), std::string::npos) << events;
  EXPECT_EQ(events.find("Cancelling the UPS shutdown"), std::string::npos) << events;
  EXPECT_EQ(events.find("The UPS shutdown stands"), std::string::npos) << events;
  // The LAN heard of the failure between the two beginnings.
  const std::string messages = m_install.RecorderLog("messages.log");
  const auto begins = messages.find(" - System beginning shutdown\n");
  const auto failure = messages.find(" - System shutdown failed\n", begins);
  ASSERT_NE(failure, std::string::npos) << messages;
  EXPECT_NE(messages.find(" - System beginning shutdown\n", failure), std::string::npos) << messages;
  ExpectMachineUntouched();
}

INSTANTIATE_TEST_SUITE_P(Units, RefusedShutdownRun, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "q1line_with_a_cancel_control" : "smartsig_without_one");
                         });

// The system stops the server as it goes down, before the poll cycle (one step every five
// seconds here) has sent the UPS's shutdown: the stop sends it on its way out.
TEST_F(ShutdownRun, AStopAsTheSystemTakesTheShutdownStillSendsTheUpsShutdown) {
  m_pollMilliseconds = 5000;
  ASSERT_NO_FATAL_FAILURE(Start(10, 60));
  // As the service manager stops the server's service while the power-off goes on.
  ShutdownProgramEnds(0, "kill -TERM \"$PPID\"\n");

  ASSERT_NO_FATAL_FAILURE(CountdownReachesTheLastTick());
  EXPECT_EQ(m_server->WaitForExit(), 0) << m_server->Output();
  EXPECT_NE(m_ups.Command("status").find(" shutdown=1 "), std::string::npos) << "the UPS's shutdown never went out";
  const std::string events = m_install.EventLog("q1line");
  const auto stopped = events.find(",Gridwarden stopped\r\n");
  ASSERT_NE(stopped, std::string::npos) << events;
  EXPECT_NE(events.find(",0,1.0,5,Operating system shutdown initiated\r\n"), std::string::npos) << events;
  ExpectMachineUntouched();
}

// The server runs as its unit's service, the real shutdown program beside it, and the shutdown
// command starts the system's stop of the services as a power-off does: the stop comes while the
// command still runs, and reaches every process of the service as the unit's KillMode says. The
// command answers after the stop (the power-off was taken), or hangs past the time its answer is
// waited for: either way the system is going down, and the UPS's shutdown goes out on the
// server's way out.
class StopDuringTheShutdownCommand : public ShutdownRun, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    fs::remove(m_install.File("install/Server/gwsd"));
    fs::create_symlink(GWSD_PATH, m_install.File("install/Server/gwsd"));
    fs::create_directories(m_install.File("proc"));
    const std::string script = m_install.File("goes-down.sh");
    std::ofstream(script) << "echo $$ > \"$1/command-started\"\n"
                             "# The stop of the services begins; the answer comes once the stop has been sent.\n"
                             "i=0; while [ ! -e \"$1/stop-sent\" ] && [ $i -lt 3000 ]; do /bin/sleep 0.02; i=$((i + 1)); done\n"
                             "if [ \"$2\" = hang ]; then i=0; while [ $i -lt 3000 ]; do /bin/sleep 0.02; i=$((i + 1)); done; fi\n"
                             "exit 0\n";
    ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "ShutdownCommand", "/bin/sh " + script + " " + m_install.File("") +
                                                                            " " + (GetParam() ? "hang" : "answer")));
    m_service = std::make_unique<gw::test::ServiceManagerStandIn>(
        gw::test::UnitRules(gw::test::ReadWholeFile(GW_SERVER_UNIT_PATH)), m_install.ServerDirectory(), GWSERVER_PATH,
        std::vector<std::string>{"GWSD_TEST_WAIT_MS=0", "GWSD_TEST_ANSWER_WAIT_MS=1500",
                                 "GWSD_TEST_SIGNAL_LOG=" + m_install.File("signals.log"),
                                 "GRIDWARDEN_PROC_ROOT=" + m_install.File("proc")});
  }
};

TEST_P(StopDuringTheShutdownCommand, TheUpsShutdownStillFollows) {
  ASSERT_NO_FATAL_FAILURE(Start(10, 60));
  ASSERT_NO_FATAL_FAILURE(CountdownReachesTheLastTick());
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);  // a hang guard only
  while (!fs::exists(m_install.File("command-started")) && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(fs::exists(m_install.File("command-started"))) << m_service->Output();
  m_service->BeginStop();
  std::ofstream(m_install.File("stop-sent")) << "";
  EXPECT_EQ(m_service->FinishStop(), 0) << m_service->Output();
  EXPECT_NE(m_ups.Command("status").find(" shutdown=1 "), std::string::npos)
      << "the UPS's shutdown never went out\n" << m_service->Output();
  const std::string events = m_install.EventLog("q1line");
  EXPECT_EQ(events.find("System shutdown failed"), std::string::npos) << events;
  EXPECT_NE(events.find(",Gridwarden stopped\r\n"), std::string::npos) << events;
  if (GetParam()) {
    EXPECT_NE(m_service->Output().find("gwsd: the shutdown command gave no answer within 2 s; it was ended"),
              std::string::npos)
        << m_service->Output();
  }
  ExpectMachineUntouched();
}

INSTANTIATE_TEST_SUITE_P(Command, StopDuringTheShutdownCommand, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "hangs" : "answers_after_the_stop");
                         });

// The battery recovers, or a client cancels, at 5 seconds left: nothing has gone to the UPS, so
// nothing is to be taken back, and the machine runs on. A Q1 unit that answers no control, at the
// poll rate of the field; the cancel comes 0.2, 1 and 2 seconds after the last tick.
class CancelAtTheLastTick : public ShutdownRun, public ::testing::WithParamInterface<int> {
 protected:
  CancelAtTheLastTick() : ShutdownRun("q1line", "q1", {"--controls", "silent", "--hold-shutdown"}) {
    m_pollMilliseconds = 1000;
  }
};

TEST_P(CancelAtTheLastTick, LeavesTheUpsUntouched) {
  ASSERT_NO_FATAL_FAILURE(Start(10, 60));
  ASSERT_TRUE(m_monitor->LogIn("operator", "battery backup"));

  ASSERT_NO_FATAL_FAILURE(CountdownReachesTheLastTick());
  std::this_thread::sleep_for(std::chrono::milliseconds(GetParam()));
  m_monitor->Mark();
  m_monitor->Ask("600,-2||190", "191");

  EXPECT_EQ(WaitForStatus("0,1", "NA"), "301,0,1,%,NA") << m_monitor->Transcript();
  ExpectTheUpsUntouched();
}

INSTANTIATE_TEST_SUITE_P(MillisecondsAfterTheLastTick, CancelAtTheLastTick, ::testing::Values(200, 1000, 2000),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "ms"; });

// A Q1 unit that does not know its controls echoes them back ("S.5" to "S.5", "C" to "C") and
// carries none out. The countdown runs out, the system takes the shutdown, and the UPS's goes
// out: it is echoed, no answer, and the status readings after it show no shutdown set. The
// battery recovers, or a client asks for a cancel (refused: the shutdown has begun): nothing is
// to be taken back.
class EchoingUnitRun : public ShutdownRun, public ::testing::WithParamInterface<bool> {
 protected:
  EchoingUnitRun() : ShutdownRun("q1line", "q1", {"--controls", "echo", "--hold-shutdown"}) {}
};

TEST_P(EchoingUnitRun, TheEchoedShutdownLeavesNothingToCancel) {
  const bool clientCancels = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start(10, 60));
  ASSERT_TRUE(m_monitor->LogIn("operator", "battery backup"));

  ASSERT_NO_FATAL_FAILURE(CountdownReachesTheLastTick());
  EXPECT_EQ(m_server->WaitForLine("gwsd stand-in ran:"), "gwsd stand-in ran: SHUTDOWN") << m_server->Output();
  ASSERT_TRUE(EventLogged(",Shutdown UPS ")) << m_install.EventLog("q1line");
  if (clientCancels) {
    m_monitor->Mark();
    m_monitor->Ask("600,-2||190", "191");
  } else {
    Command("battery-low off");
    EXPECT_EQ(WaitFor("402,1,"), "402,1,0");
  }
  ASSERT_TRUE(EventLogged(",Shutdown UPS not taken: the UPS echoed the request and its status shows no shutdown\r\n"))
      << m_install.EventLog("q1line");

  EXPECT_NE(m_ups.Command("status").find(" shutdown=0 "), std::string::npos);
  EXPECT_EQ(m_server->Stop(), 0) << m_server->Output();
  const std::string events = m_install.EventLog("q1line");
  EXPECT_EQ(events.find("taken as set"), std::string::npos) << events;
  EXPECT_EQ(events.find("Cancelling the UPS shutdown"), std::string::npos) << events;
  EXPECT_NE(events.find(",0,1.0,5,Operating system shutdown initiated\r\n"), std::string::npos) << events;
  ExpectMachineUntouched();
}

INSTANTIATE_TEST_SUITE_P(Withdrawn, EchoingUnitRun, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "by_a_client" : "by_the_battery");
                         });

// A smart unit that carries out a client's Shutdown and Return but answers it with a text the
// driver does not know ("ERR"): the output goes off, so the client hears of no refusal, and the
// event log tells the answer as taken.
class UnknownShutdownAnswer : public ShutdownRun {
 protected:
  UnknownShutdownAnswer() : ShutdownRun("smartsig", "smart", {"--shutdown-answer", "unknown"}) {}
};

TEST_F(UnknownShutdownAnswer, AClientsShutdownAndReturnIsTakenNotRefused) {
  constexpr int kShutdownAndReturn = 3;  // smartsig's user control
  ASSERT_NO_FATAL_FAILURE(Start(60));
  ASSERT_TRUE(m_monitor->LogIn("operator", "battery backup"));
  m_monitor->Mark();
  m_monitor->Ask("600," + std::to_string(kShutdownAndReturn) + ",0,1||190", "191");
  ASSERT_TRUE(UpsHoldsItsShutdown());
  EXPECT_TRUE(EventLogged(",Shutdown and Return taken as set on an unknown answer from the UPS: ERR\r\n"))
      << m_install.EventLog("smartsig");
  // A refusal would have gone out under the same hold of the server lock as the line.
  m_monitor->Ask("190", "191");
  EXPECT_TRUE(m_monitor->Received("902,").empty()) << m_monitor->Transcript();

  EXPECT_EQ(m_server->Stop(), 0) << m_server->Output();
  EXPECT_EQ(m_install.EventLog("smartsig").find("refused"), std::string::npos) << m_install.EventLog("smartsig");
  ExpectMachineUntouched();
}

// An older smart unit takes the countdown's soft shutdown with a bare "*" and holds it. It goes
// out once the system has taken the operating-system shutdown; the battery recovering after that
// changes nothing, and nothing is refused.
class StarShutdownRun : public ShutdownRun {
 protected:
  StarShutdownRun() : ShutdownRun("smartsig", "smart", {"--shutdown-answer", "bare-star", "--hold-shutdown"}) {}
};

TEST_F(StarShutdownRun, TheSoftShutdownGoesOutBehindTheShutdownTheSystemTook) {
  ASSERT_NO_FATAL_FAILURE(Start(10, 60));

  ASSERT_NO_FATAL_FAILURE(CountdownReachesTheLastTick());
  EXPECT_EQ(m_server->WaitForLine("gwsd stand-in ran:"), "gwsd stand-in ran: SHUTDOWN") << m_server->Output();
  // The driver reads no shutdown status: the simulated UPS is asked until it holds the shutdown.
  ASSERT_TRUE(UpsHoldsItsShutdown()) << "the UPS took it";

  Command("battery-low off");  // the last requester withdraws
  EXPECT_EQ(WaitFor("402,1,"), "402,1,0");

  EXPECT_EQ(m_server->Stop(), 0) << m_server->Output();
  const std::string events = m_install.EventLog("smartsig");
  EXPECT_EQ(events.find("refused"), std::string::npos) << events;
  EXPECT_EQ(events.find("goes ahead"), std::string::npos) << events;
  EXPECT_NE(events.find(",0,1.0,5,Operating system shutdown initiated\r\n"), std::string::npos) << events;
  ExpectMachineUntouched();
}

}  // namespace
