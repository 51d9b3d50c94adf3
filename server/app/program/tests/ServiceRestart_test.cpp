// The service's server under the rules of its own unit (gwserver.service), kept by a stand-in for
// the service manager that follows them (ServiceManagerStandIn.h): however the server ends
// without the manager asking for it, it runs again after RestartSec and watches its UPS; a hangup
// never ends it; and a server that another program keeps from its UPS port at its start is tried
// again until it gets the port.
#include "EndToEndSupport.h"
#include "ProgramForOtherUsers.h"
#include "UserInstallation.h"
#include "ServerProcess.h"
#include "ServiceManagerStandIn.h"
#include "SimulatedUpsProcess.h"

#include "TestSupport.h"
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <thread>
#include <cstring>
#include <filesystem>
#include <functional>
#include <pwd.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using gw::test::ServiceManagerStandIn;
using gw::test::UnitRules;

// Whether process `pid` has `path` open.
bool HasOpen(pid_t pid, const std::string& path) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    if (fs::read_symlink(entry.path(), error) == path) return true;
  }
  return false;
}

UnitRules ShippedUnitRules() { return UnitRules(gw::test::ReadWholeFile(GW_SERVER_UNIT_PATH)); }

// The shipped unit as the installer writes it below the scratch system root `system`, for the
// installation whose server runs in `serverFolder`; `enabled`: linked from the multi-user
// target's wants folder, as enabling it makes. The unit's path. (What a user's server decides
// never depends on it: the tests install it to show that.)
std::string InstallUnit(gw::test::TempDir& system, const std::string& serverFolder, bool enabled) {
  std::istringstream shipped(gw::test::ReadWholeFile(GW_SERVER_UNIT_PATH));
  std::string text;
  for (std::string line; std::getline(shipped, line);) {
    if (line.rfind("WorkingDirectory=", 0) == 0) line = "WorkingDirectory=" + serverFolder;
    if (line.rfind("ExecStart=", 0) == 0) line = std::string("ExecStart=") + GWSERVER_PATH + " --headless";
    text += line + "\n";
  }
  const std::string unit = system.Write("etc/systemd/system/gwserver.service", text);
  if (enabled) {
    fs::create_directories(system.File("etc/systemd/system/multi-user.target.wants"));
    fs::create_symlink(unit, system.File("etc/systemd/system/multi-user.target.wants/gwserver.service"));
  }
  return unit;
}

// The root's installation of the end-to-end tests, run as the unit runs it: with a runtime folder
// of its own, on the simulated UPS's terminal.
class ServiceRestart : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(m_ups.Port().empty());
    m_install.AddShippedDriver("q1line");
    m_install.WriteSettings("q1line", m_ups.Port(), 100);
    fs::create_directories(m_install.File("run/gridwarden"));
  }

  // The unit's runtime folder is made in `runFolder` (the system root's "run", where a user's
  // server looks for it), or in the installation's own.
  ServiceManagerStandIn Service(const std::string& runFolder = {}) {
    const std::string run = runFolder.empty() ? m_install.File("run") : runFolder;
    return ServiceManagerStandIn(ShippedUnitRules(), m_install.ServerDirectory(), GWSERVER_PATH,
                                 {"RUNTIME_DIRECTORY=" + run + "/gridwarden"}, run);
  }

  // The service's server, refused while another holds its port, ends up watching the UPS: each
  // refused run is followed by the next after RestartSec, as the manager does; a hang guard
  // bounds the wait.
  void ExpectWatchingOnceFree(ServiceManagerStandIn& service, const std::string& port = {}) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (service.Current() != nullptr && !service.Current()->WaitForOutput("Gridwarden Server running") &&
           std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::duration<double>(ShippedUnitRules().restartSeconds));
      ASSERT_TRUE(service.CollectEnd()) << service.Output();
    }
    ExpectWatching(service, port);
  }

  // The service's settings may be read by every user, as an installation's are.
  void LetUsersReadTheServicesSettings() {
    for (const std::string& path : {fs::path(m_install.File("install")).parent_path().string(),
                                    m_install.File("install"), m_install.ServerDirectory()})
      ::chmod(path.c_str(), 0755);
    ::chmod((m_install.ServerDirectory() + "/Server.ini").c_str(), 0644);
  }

  // The unit's server runs and watches the UPS (the fixture's, or the one on `port`): it said so,
  // and it holds the UPS's terminal.
  void ExpectWatching(ServiceManagerStandIn& service, const std::string& port = {}) {
    ASSERT_NE(service.Current(), nullptr) << service.Output();
    ASSERT_TRUE(service.Current()->WaitForOutput("Gridwarden Server running")) << service.Output();
    EXPECT_TRUE(HasOpen(service.Current()->Pid(), port.empty() ? m_ups.Port() : port)) << service.Output();
  }

  gw::test::SimulatedUpsProcess m_ups;
  gw::test::TestInstallation m_install;
};

// Every end of the server that the manager did not ask for (a signal an administrator or another
// program sent, a crash) is followed by a new run after RestartSec; a hangup reopens the log file
// and ends nothing.
TEST_F(ServiceRestart, EveryEndItDidNotAskForIsFollowedByANewRunAndAHangupEndsNothing) {
  const struct {
    const char* way;
    int signal;
    bool ends;
  } ways[] = {
      {"SIGTERM", SIGTERM, true},        {"SIGINT", SIGINT, true}, {"SIGHUP", SIGHUP, false},
      {"SIGKILL", SIGKILL, true},        {"a crash (SIGABRT)", SIGABRT, true},
  };
  const double restartSeconds = ShippedUnitRules().restartSeconds;
  EXPECT_GT(restartSeconds, 0);
  for (const auto& w : ways) {
    SCOPED_TRACE(w.way);
    ServiceManagerStandIn service = Service();
    service.Start();
    ASSERT_NO_FATAL_FAILURE(ExpectWatching(service));
    const pid_t first = service.Current()->Pid();
    const std::string log = m_install.ServerDirectory() + "/gwserver.log";
    fs::remove(log + ".rotated");
    fs::rename(log, log + ".rotated");  // what a log rotation does before its SIGHUP

    EXPECT_EQ(gw::CurrentSystemActions().SendSignal(first, w.signal), 0);
    if (!w.ends) {
      // The line comes after the reopening: the rotated file is left alone, the new one begins
      // with it, and the same process goes on watching the UPS.
      const std::string line = service.Current()->WaitForLine("SIGHUP");
      EXPECT_NE(line.find("Gridwarden Server received SIGHUP: its log file was reopened; it runs on."),
                std::string::npos)
          << service.Output();
      // The file gets the line just after the output does.
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (gw::test::ReadWholeFile(log).find(line) == std::string::npos && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      EXPECT_EQ(gw::test::ReadWholeFile(log).rfind(line + "\n", 0), 0u) << gw::test::ReadWholeFile(log);
      EXPECT_EQ(gw::test::ReadWholeFile(log + ".rotated").find("SIGHUP"), std::string::npos);
      EXPECT_TRUE(service.Current()->Running());
      EXPECT_EQ(service.Current()->Pid(), first);
      EXPECT_TRUE(HasOpen(first, m_ups.Port()));
      EXPECT_EQ(service.Starts(), 1);
    } else {
      const bool restarted = service.CollectEnd();
      EXPECT_TRUE(restarted) << "not started again after it ended with "
                             << (service.LastEnd().signalled ? "signal " : "status ") << service.LastEnd().value
                             << "\n"
                             << service.Output();
      if (!restarted) continue;  // the other ways are still tried
      ASSERT_EQ(service.RestartWaits().size(), 1u);
      EXPECT_EQ(service.RestartWaits()[0], restartSeconds);
      ASSERT_NO_FATAL_FAILURE(ExpectWatching(service));
      EXPECT_NE(service.Current()->Pid(), first);
    }
    // The manager's own stop ends it for good.
    EXPECT_EQ(service.Stop(), 0) << service.Output();
    EXPECT_TRUE(service.Stopped());
  }
}

using gw::test::UserInstallation;

// A plain user's own installation names the same UPS port and runs first, and sees no record of
// the service (it looks below another system root). The service's server says once which process
// holds its port, naming the user's server by its full path and its user, and waits for the port
// instead of ending; once the user's server has ended, it takes the UPS, in its first run.
TEST_F(ServiceRestart, AServiceKeptFromItsPortTakesTheUpsOnceTheHolderHasEnded) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root's service and another user: run as root";
  UserInstallation home(m_ups.Port(), "q1line", gw::test::ReadWholeFile(m_install.File("install/Drivers/q1line.drv")));
  gw::test::TempDir elsewhere;
  const auto user = home.Start(gw::test::ServerProgramForOtherUsers(), {"GRIDWARDEN_SYSTEM_ROOT=" + elsewhere.Path()});
  ASSERT_TRUE(user->WaitForOutput("Gridwarden Server running")) << user->Output();

  ServiceManagerStandIn service = Service();
  const std::string held = "is held by process " + std::to_string(user->Pid()) + " of the user " +
                           UserInstallation::UserName() + ": " + gw::test::ServerProgramForOtherUsers() +
                           " --headless. This server waits for the port";
  // The manager's stop ends a server that waits, as it ends one that runs.
  service.Start();
  ASSERT_NE(service.Current(), nullptr);
  ASSERT_TRUE(service.Current()->WaitForOutput(held)) << service.Output();
  EXPECT_EQ(service.Stop(), 0) << service.Output();
  EXPECT_NE(service.Output().find("Gridwarden Server stopping on SIGTERM."), std::string::npos) << service.Output();

  service.Start();
  ASSERT_NE(service.Current(), nullptr);
  ASSERT_TRUE(service.Current()->WaitForOutput(held)) << service.Output();
  EXPECT_TRUE(user->Running());
  EXPECT_TRUE(HasOpen(user->Pid(), m_ups.Port()));
  EXPECT_FALSE(HasOpen(service.Current()->Pid(), m_ups.Port()));

  EXPECT_EQ(user->Stop(), 0) << user->Output();
  ASSERT_NO_FATAL_FAILURE(ExpectWatching(service));
  EXPECT_TRUE(service.RestartWaits().empty());  // the run that waited took it
  const std::string said = service.Current()->Output();
  EXPECT_EQ(said.find(held), said.rfind(held)) << said;
  EXPECT_EQ(service.Stop(), 0) << service.Output();
}

// Who holds the UPS `port`: the process of `servers` that has it open, -1 for none. Two that
// hold it fail the test.
pid_t HolderOf(const std::string& port, const std::vector<pid_t>& servers) {
  pid_t holder = -1;
  for (const pid_t pid : servers) {
    if (pid <= 0 || !HasOpen(pid, port)) continue;
    EXPECT_EQ(holder, -1) << "two servers hold " << port << ": " << holder << " and " << pid;
    holder = pid;
  }
  return holder;
}

// A plain user's server leaves its UPS only to a server of the service that runs, has read its
// settings and driver tables, and holds that same UPS or waits for it. The service is installed
// with each state the installer and an administrator leave it in, beside a user's server on the
// service's UPS and one on another UPS; who holds each UPS is sampled over more than a watch of
// the users' servers (every few seconds) while the service's manager keeps trying a failing
// service again. Where the service cannot watch, the users' servers do, and the one on the other
// UPS always does; a service that runs holds its UPS and refuses a user's server on it with a
// message naming the UPS it holds.
TEST_F(ServiceRestart, APlainUsersServerLeavesItsUpsOnlyToAServiceServerThatRunsForIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root's service and another user: run as root";
  LetUsersReadTheServicesSettings();
  const std::string driver = gw::test::ReadWholeFile(m_install.File("install/Drivers/q1line.drv"));
  enum class Watch { None, Failing, Runs };
  const struct {
    const char* what;
    bool enabled;
    bool started;
    std::function<void(const std::string& port)> breakIt;  // what keeps the service from watching
    bool leftoverFolder;             // stopped and disabled, its runtime folder left
    Watch service;
  } cases[] = {
      {"installed, not enabled, not started", false, false, {}, false, Watch::None},
      {"installed and enabled, not started", true, false, {}, false, Watch::None},
      {"stopped and disabled, its runtime folder left", false, false, {}, true, Watch::None},
      {"enabled and started, its Server.ini missing", true, true,
       [&](const std::string&) { fs::remove(m_install.ServerDirectory() + "/Server.ini"); }, false, Watch::Failing},
      {"enabled and started, its driver file missing", true, true,
       [&](const std::string& port) {
         m_install.WriteSettings("nosuchdriver", port, 100);
         LetUsersReadTheServicesSettings();
       },
       false, Watch::Failing},
      {"enabled and started, its Server.ini unreadable to users", true, true,
       [&](const std::string&) { ::chmod((m_install.ServerDirectory() + "/Server.ini").c_str(), 0600); }, false,
       Watch::Runs},
      {"enabled and started", true, true, {}, false, Watch::Runs},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // UPSes of their own: a server that has ended may leave its port's lock a moment longer.
    gw::test::SimulatedUpsProcess ups;
    gw::test::SimulatedUpsProcess other;
    ASSERT_FALSE(ups.Port().empty());
    ASSERT_FALSE(other.Port().empty());
    m_install.WriteSettings("q1line", ups.Port(), 100);
    LetUsersReadTheServicesSettings();
    if (c.breakIt) c.breakIt(ups.Port());
    gw::test::TempDir system;
    ::chmod(system.Path().c_str(), 0755);
    const std::string systemRoot = "GRIDWARDEN_SYSTEM_ROOT=" + system.Path();
    InstallUnit(system, m_install.ServerDirectory(), c.enabled);
    if (c.leftoverFolder) {
      // What a server that ended by a crash, before the manager was stopped, left.
      fs::create_directories(system.File("run/gridwarden"));
      system.Write("run/gridwarden/watched-ups", "pid=1\ndevice=" + ups.Port() + "\n");
    }
    ServiceManagerStandIn service = Service(system.File("run"));
    if (c.started) {
      service.Start();
      if (c.service == Watch::Runs) {
        ASSERT_NO_FATAL_FAILURE(ExpectWatching(service, ups.Port()));
      } else {
        EXPECT_TRUE(service.CollectEnd()) << service.Output();  // failed, and is tried again
      }
    }

    UserInstallation home(ups.Port(), "q1line", driver);
    const auto user = home.Start(gw::test::ServerProgramForOtherUsers(), {systemRoot});
    UserInstallation otherHome(other.Port(), "q1line", driver);
    const auto onOther = otherHome.Start(gw::test::ServerProgramForOtherUsers(), {systemRoot});
    EXPECT_TRUE(onOther->WaitForOutput("Gridwarden Server running")) << onOther->Output();
    if (c.service == Watch::Runs) {
      EXPECT_EQ(user->WaitForExit(), 1) << user->Output();
      EXPECT_NE(user->Output().find("Gridwarden Server cannot start: the UPS on " + ups.Port() +
                                    " is watched by the system's service gwserver.service, whose server (process " +
                                    std::to_string(service.Current()->Pid()) + ") holds it or waits for it"),
                std::string::npos)
          << user->Output();
    } else {
      EXPECT_TRUE(user->WaitForOutput("Gridwarden Server running")) << user->Output();  // the other cases still run
    }

    // Sampled over more than one watch of the users' servers, through the failing service's runs.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(7);
    int samples = 0;
    while (std::chrono::steady_clock::now() < until) {
      const pid_t servicePid = service.Current() != nullptr ? service.Current()->Pid() : -1;
      const pid_t expected = c.service == Watch::Runs ? servicePid : user->Pid();
      EXPECT_EQ(HolderOf(ups.Port(), {user->Pid(), servicePid}), expected) << "sample " << samples;
      EXPECT_EQ(HolderOf(other.Port(), {onOther->Pid(), servicePid}), onOther->Pid()) << "sample " << samples;
      ++samples;
      if (c.service == Watch::Failing && service.Current() != nullptr && !service.Current()->Running()) {
        ASSERT_TRUE(service.CollectEnd()) << service.Output();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(onOther->Output().find("watched by the system's service"), std::string::npos) << onOther->Output();
    if (c.service != Watch::Runs && user->Running()) {
      EXPECT_EQ(user->Output().find("watched by the system's service"), std::string::npos) << user->Output();
      EXPECT_EQ(user->Stop(), 0) << user->Output();
    }
    if (c.service == Watch::Failing) {
      // Said loudly: the service's server says why it cannot watch its UPS.
      EXPECT_NE(service.Output().find("Gridwarden Server cannot start: "), std::string::npos) << service.Output();
    }
    if (onOther->Running()) {
      EXPECT_EQ(onOther->Stop(), 0) << onOther->Output();
    }
    if (service.Current() != nullptr) service.Stop();
  }
}

// The UPS adapter appears only after the service's server and a plain user's server have
// started (both Server.ini name its device): the user's server never holds it (it did not start),
// the service's server says once that it waits for its device, and takes it as soon as it is there.
TEST_F(ServiceRestart, ADeviceThatAppearsLateIsTheServicesAndItsWaitIsSaidOnce) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root's service and another user: run as root";
  gw::test::TempDir system;
  ::chmod(system.Path().c_str(), 0755);
  InstallUnit(system, m_install.ServerDirectory(), true);
  gw::test::TempDir devices;
  ::chmod(devices.Path().c_str(), 0755);
  const std::string adapter = devices.File("ttyUSB-UPS");
  m_install.WriteSettings("q1line", adapter, 100);
  ServiceManagerStandIn service = Service(system.File("run"));
  service.Start();
  ASSERT_NE(service.Current(), nullptr);
  ASSERT_TRUE(service.Current()->WaitForOutput("Gridwarden Server running")) << service.Output();
  UserInstallation home(adapter, "q1line", gw::test::ReadWholeFile(m_install.File("install/Drivers/q1line.drv")));
  const auto user = home.Start(gw::test::ServerProgramForOtherUsers(), {"GRIDWARDEN_SYSTEM_ROOT=" + system.Path()});
  EXPECT_EQ(user->WaitForExit(), 1) << user->Output();
  EXPECT_NE(user->Output().find("is watched by the system's service gwserver.service"), std::string::npos)
      << user->Output();

  std::filesystem::create_symlink(m_ups.Port(), adapter);
  ASSERT_TRUE(service.Current()->WaitForOutput("The serial port " + adapter + " was opened again.")) << service.Output();
  EXPECT_TRUE(HasOpen(service.Current()->Pid(), m_ups.Port())) << service.Output();
  const std::string said = service.Output();
  const auto count = [&said](const std::string& text) {
    std::size_t n = 0;
    for (auto at = said.find(text); at != std::string::npos; at = said.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("Cannot open the serial port"), 1u) << said;
  EXPECT_EQ(count("cannot be opened again"), 0u) << said;
  EXPECT_EQ(service.Stop(), 0) << service.Output();
}

// A plain user's server holds the UPS port, and then the system's service comes for the same UPS
// while the server runs: installed and enabled, as its installation does, with the power on and
// during a power failure whose shutdown countdown the user's server runs (a countdown that could
// never shut the machine down); or installed but not enabled, and started by hand. The user's
// server gives the UPS up: it says once which service watches the UPS, tells its clients that it
// exits, and closes the port; the service's manager tries again after RestartSec, its server
// takes the port and sees the power fail.
TEST_F(ServiceRestart, ARunningUsersServerGivesItsUpsUpToTheServiceThatCameAfterIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root's service and another user: run as root";
  const struct {
    const char* what;
    bool failing;
    bool enabled;
  } cases[] = {
      {"enabled, the power on", false, true},
      {"enabled, a power failure under way", true, true},
      {"started by hand, not enabled", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const bool failing = c.failing;
    gw::test::SimulatedUpsProcess ups;
    ASSERT_FALSE(ups.Port().empty());
    m_install.WriteSettings("q1line", ups.Port(), 100);
    fs::remove_all(m_install.ServerDirectory() + "/q1line/Event");
    LetUsersReadTheServicesSettings();

    // The user's driver shuts the machine down 600 s into a power failure.
    std::string driver = gw::test::ReadWholeFile(m_install.File("install/Drivers/q1line.drv"));
    const auto mask = driver.find("ActionMask=10000000\n", driver.find("NameSet=On Battery\n"));
    ASSERT_NE(mask, std::string::npos);
    driver.replace(mask, std::string("ActionMask=10000000\n").size(), "ActionMask=10010000\nOSDelay=600\n");
    gw::test::TempDir system;
    ::chmod(system.Path().c_str(), 0755);
    UserInstallation home(ups.Port(), "q1line", driver);
    const auto user = home.Start(gw::test::ServerProgramForOtherUsers(), {"GRIDWARDEN_SYSTEM_ROOT=" + system.Path()});
    const int port = gw::test::ClientPort(*user);
    ASSERT_GT(port, 0) << user->Output();
    gw::test::MonitorClient monitor(port);
    ASSERT_TRUE(monitor.Connected());
    ASSERT_EQ(monitor.Hello(), "101,10,1,0");
    if (failing) {
      EXPECT_EQ(ups.Command("utility-fail"), "OK");
      ASSERT_EQ(monitor.WaitFor("402,0,"), "402,0,1") << monitor.Transcript();
      std::string notice;
      do {
        notice = monitor.WaitForNext("301,");
      } while (!notice.empty() && notice.substr(notice.rfind(',') + 1) == "NA");
      ASSERT_FALSE(notice.empty()) << "no countdown ran\n" << monitor.Transcript();
    }

    // Installed (and enabled) while the user's server runs, and started.
    InstallUnit(system, m_install.ServerDirectory(), c.enabled);
    ServiceManagerStandIn service = Service(system.File("run"));
    service.Start();
    ASSERT_NO_FATAL_FAILURE(ExpectWatchingOnceFree(service, ups.Port()));

    // The user's server ended in order, and said why once.
    EXPECT_EQ(user->WaitForExit(), 0) << user->Output();
    const std::string why = "Gridwarden Server stops: the UPS on " + ups.Port() +
                            " is watched by the system's service gwserver.service, whose server (process " +
                            std::to_string(service.Current()->Pid()) + ") holds it or waits for it";
    const std::string said = user->Output();
    EXPECT_NE(said.find(why), std::string::npos) << said;
    EXPECT_EQ(said.find(why), said.rfind(why)) << said;
    EXPECT_EQ(monitor.WaitFor("103,"), "103,Server exit") << monitor.Transcript();

    // The service's server watches the UPS: the power fails (or has failed), and it sees it.
    if (!failing) {
      EXPECT_EQ(ups.Command("utility-fail"), "OK");
    }
    const auto seen = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (m_install.EventLog("q1line").find("On Battery") == std::string::npos &&
           std::chrono::steady_clock::now() < seen) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_NE(m_install.EventLog("q1line").find("On Battery"), std::string::npos) << service.Output();
    EXPECT_EQ(service.Stop(), 0) << service.Output();
  }
}

// A plain user's server with its window gives its UPS up to the service started for the same
// UPS: the window goes, and the operator is told why in a box (and where the program was started
// from), only once the port is closed for the service to take.
TEST_F(ServiceRestart, AWindowedUsersServerThatGivesItsUpsUpSaysWhyInABox) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root's service and another user: run as root";
  LetUsersReadTheServicesSettings();
  gw::test::TempDir system;
  ::chmod(system.Path().c_str(), 0755);
  UserInstallation home(m_ups.Port(), "q1line", gw::test::ReadWholeFile(m_install.File("install/Drivers/q1line.drv")));
  const auto user = home.Start(gw::test::ServerProgramForOtherUsers(), {"GRIDWARDEN_SYSTEM_ROOT=" + system.Path()}, true);
  const auto held = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!HasOpen(user->Pid(), m_ups.Port()) && user->Running() && std::chrono::steady_clock::now() < held) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(HasOpen(user->Pid(), m_ups.Port())) << user->WaitForExit() << user->Output();

  InstallUnit(system, m_install.ServerDirectory(), true);
  ServiceManagerStandIn service = Service(system.File("run"));
  service.Start();
  ASSERT_NO_FATAL_FAILURE(ExpectWatchingOnceFree(service));

  // The box waits for its answer; the same words went where the program was started from.
  const std::string why = "Gridwarden Server stops: the UPS on " + m_ups.Port() +
                          " is watched by the system's service gwserver.service, whose server (process " +
                          std::to_string(service.Current()->Pid()) + ") holds it or waits for it";
  EXPECT_TRUE(user->WaitForOutput(why)) << user->Output();
  EXPECT_TRUE(user->Running());
  EXPECT_FALSE(HasOpen(user->Pid(), m_ups.Port()));
  EXPECT_EQ(user->Stop(SIGKILL), 128 + SIGKILL);
  EXPECT_EQ(service.Stop(), 0) << service.Output();
}

// A root server started by a relative path ("./gwserver", in its folder) runs under its full
// path: its command line, all that a plain user refused by it can read of it, names the program
// whole.
TEST_F(ServiceRestart, AServerStartedByARelativePathIsNamedByItsFullPath) {
  const std::string program = m_install.ServerDirectory() + "/gwserver";
  std::filesystem::create_symlink(GWSERVER_PATH, program);
  gw::test::ServerProcess server(m_install.ServerDirectory(), {"--headless"}, "./gwserver",
                                 {"RUNTIME_DIRECTORY=" + m_install.File("run/gridwarden")});
  ASSERT_TRUE(server.WaitForOutput("Gridwarden Server running")) << server.Output();
  std::string words = gw::test::ReadWholeFile("/proc/" + std::to_string(server.Pid()) + "/cmdline");
  std::replace(words.begin(), words.end(), '\0', ' ');
  EXPECT_EQ(words, std::filesystem::canonical(GWSERVER_PATH).string() + " --headless ") << words;
  EXPECT_EQ(server.Stop(), 0) << server.Output();
}

// A plain user's server whose system does not let the user shut the machine down (the login
// manager answers "challenge", and "systemctl poweroff" says "Access denied") runs a shutdown
// countdown to its end: it never asks the UPS for its shutdown, starts no shutdown program, and
// says that the machine could not be shut down, in its event log and to its clients.
TEST(UserServerShutdown, ARefusedShutdownNeverArmsTheUpsShutdown) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs another user: run as root";
  gw::test::SimulatedUpsProcess ups("q1", {"--controls", "ack", "--hold-shutdown"});
  ASSERT_FALSE(ups.Port().empty());
  // The shipped driver with the shutdown (10 seconds) and the UPS's shutdown (60 seconds after
  // it) on its Battery Low event.
  std::string driver = gw::test::ReadWholeFile(std::string(GW_RESOURCES_DIR) + "/Drivers/q1line.drv");
  const auto event = driver.find("NameSet=Battery Low\n");
  const auto mask = driver.find("ActionMask=10000000\n", event);
  ASSERT_NE(mask, std::string::npos);
  driver.replace(mask, std::string("ActionMask=10000000\n").size(), "ActionMask=10011000\nUPSDelay=60\nOSDelay=10\n");

  UserInstallation home(ups.Port(), "q1line", driver, "ShutdownCommand=systemctl poweroff\n");
  home.AddProgram("busctl", "echo \"$*\" >> '" + home.File("busctl.log") + "'\necho 's \"challenge\"'\n");
  home.AddProgram("systemctl", "echo \"$*\" >> '" + home.File("systemctl.log") + "'\necho 'Access denied' >&2\nexit 1\n");
  home.AddProgram("../gridwarden/Server/gwsd", "echo \"$*\" >> '" + home.File("gwsd.log") + "'\n");
  const auto server = home.Start(gw::test::ServerProgramForOtherUsers());
  const int port = gw::test::ClientPort(*server);
  ASSERT_GT(port, 0) << server->Output();
  gw::test::MonitorClient monitor(port);
  ASSERT_TRUE(monitor.Connected());
  ASSERT_EQ(monitor.Hello(), "101,10,1,0");

  EXPECT_EQ(ups.Command("utility-fail"), "OK");
  EXPECT_EQ(monitor.WaitFor("402,0,"), "402,0,1");
  EXPECT_EQ(ups.Command("battery-low on"), "OK");
  EXPECT_EQ(monitor.WaitFor("402,1,"), "402,1,1");

  const std::string why =
      "the login manager does not let this user (uid 65534) shut the machine down (CanPowerOff: challenge)";
  const std::string failed = "System shutdown failed: the machine could not be shut down: " + why;
  const auto eventLog = [&] {
    std::string text;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(home.File("gridwarden/Server/q1line/Event"), error)) {
      text += gw::test::ReadWholeFile(entry.path().string());
    }
    return text;
  };
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (eventLog().find(failed) == std::string::npos && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const std::string events = eventLog();
  EXPECT_NE(events.find(failed), std::string::npos) << events << server->Output();
  EXPECT_NE(events.find("UPS shutdown not sent: this server cannot shut the machine down: " + why), std::string::npos)
      << events;
  // The UPS holds no shutdown, and the machine was not asked to go down.
  EXPECT_NE(ups.Command("status").find(" shutdown=0 "), std::string::npos) << ups.Command("status");
  EXPECT_EQ(home.Read("gwsd.log"), "");
  EXPECT_EQ(home.Read("systemctl.log"), "");
  EXPECT_NE(home.Read("busctl.log").find("CanPowerOff"), std::string::npos);
  // The clients see the countdown run out and then go, and a status asked for afterwards shows
  // none.
  const auto countdownOf = [](const std::string& notice) { return notice.substr(notice.rfind(',') + 1); };
  std::string notice;
  do {
    notice = monitor.WaitForNext("301,");
  } while (!notice.empty() && countdownOf(notice) != "NA");
  EXPECT_EQ(countdownOf(notice), "NA") << monitor.Transcript();
  EXPECT_EQ(countdownOf(monitor.Ask("300", "301,")), "NA") << monitor.Transcript();
  EXPECT_TRUE(server->WaitForOutput("The machine could not be shut down: " + why + ".")) << server->Output();
  EXPECT_TRUE(server->Running());
  EXPECT_EQ(server->Stop(), 0) << server->Output();
}

// The stand-in's reading of the unit rules, against systemd's documented behaviour, so that the
// tests above judge the shipped unit as the real manager would.
TEST(UnitRules, DecideAsTheServiceManagerDoes) {
  using gw::test::ServiceEnd;
  const auto exited = [](int status) { return ServiceEnd{false, status, false}; };
  const auto killed = [](int signal) { return ServiceEnd{true, signal, false}; };
  const struct {
    const char* unit;
    ServiceEnd end;
    bool restarts;
  } cases[] = {
      {"[Service]\nRestart=on-failure\n", exited(0), false},
      {"[Service]\nRestart=on-failure\n", exited(1), true},
      {"[Service]\nRestart=on-failure\nRestartPreventExitStatus=1\n", exited(1), false},
      {"[Service]\nRestart=on-failure\n", killed(SIGTERM), false},
      {"[Service]\nRestart=on-failure\n", killed(SIGHUP), false},
      {"[Service]\nRestart=on-failure\n", killed(SIGINT), false},
      {"[Service]\nRestart=on-failure\n", killed(SIGPIPE), false},
      {"[Service]\nRestart=on-failure\n", killed(SIGKILL), true},
      {"[Service]\nRestart=on-failure\n", killed(SIGABRT), true},
      {"[Service]\nRestart=on-failure\nRestartForceExitStatus=SIGTERM\n", killed(SIGTERM), true},
      {"[Service]\nRestart=on-failure\nSuccessExitStatus=3\n", exited(3), false},
      {"[Service]\nRestart=always\n", exited(0), true},
      {"[Service]\nRestart=always\n", killed(SIGHUP), true},
      {"[Service]\nRestart=always\nRestartPreventExitStatus=1\n", exited(1), false},
      {"[Service]\nRestart=always\n", ServiceEnd{true, SIGTERM, true}, false},  // systemctl stop
      {"[Service]\nRestart=on-abnormal\n", exited(1), false},
      {"[Service]\nRestart=on-abnormal\n", killed(SIGKILL), true},
      {"[Service]\n", killed(SIGKILL), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.unit) + (c.end.signalled ? "signal " : "status ") + std::to_string(c.end.value));
    EXPECT_EQ(UnitRules(c.unit).ShallRestart(c.end), c.restarts);
  }
}

}  // namespace
