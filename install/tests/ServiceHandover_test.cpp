// Root's installation and a plain user's server on one UPS, in the orders an administrator meets:
// the user's server runs first, root installs without starting the server (the unit written and
// enabled), the service is started, stopped, and started with settings it cannot watch with.
// At every step one server watches the UPS, sampled over more than a watch of the user's server:
// the user's server keeps it until the service's server runs for that UPS, then leaves it; the
// service's server takes it at once; a failing service keeps no user's server from it.
// The test starts and ends only its own children (the simulated UPS and the servers).
#include "BatchRun.h"
#include "EndToEndSupport.h"
#include "ProgramForOtherUsers.h"
#include "ServiceManagerStandIn.h"
#include "SimulatedUpsProcess.h"
#include "TestSupport.h"
#include "UserInstallation.h"
#include "install/BatchInstall.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace gw::install {
namespace {

// Whether process `pid` has `path` open.
bool HasOpen(pid_t pid, const std::string& path) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    if (fs::read_symlink(entry.path(), error) == path) return true;
  }
  return false;
}

// Samples who holds `port` for a while (more than the 5 s between a user's server's looks at the
// service), each sample one of `servers` (the one `expected` names) and no other; `step` (called
// between samples) lets the service's manager act on a run's end.
void ExpectHeldThroughout(const std::string& port, const std::function<pid_t()>& expected,
                          const std::function<std::vector<pid_t>()>& servers, const std::function<void()>& step = {}) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(7);
  for (int sample = 0; std::chrono::steady_clock::now() < until; ++sample) {
    std::vector<pid_t> holders;
    for (const pid_t pid : servers()) {
      if (pid > 0 && HasOpen(pid, port)) holders.push_back(pid);
    }
    ASSERT_EQ(holders.size(), 1u) << "sample " << sample << ": " << holders.size() << " servers hold " << port;
    EXPECT_EQ(holders.front(), expected()) << "sample " << sample;
    if (step) step();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

TEST(ServiceHandover, AUsersServerKeepsItsUpsUntilTheServicesServerRunsForIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root's installation and another user: run as root";
  // Root's folders below a folder every user may enter: the user's server reads the service's
  // record there.
  test::TempDir system;
  ::chmod(system.Path().c_str(), 0755);
  test::ScopedEnv systemRoot("GRIDWARDEN_SYSTEM_ROOT", system.Path());
  test::TempDir media;
  test::TempDir dir;
  LayOutServerMedia(media.Path());
  const std::string driver = test::ReadWholeFile(media.File("Drivers/q1line.drv"));
  test::TempDir programs;
  const std::string userProgram =
      test::CopyForOtherUsers(programs, media.File("Server/gwserver"),
                              {media.File("Server/libgwprinfo.so"), media.File("Server/libgwlan.so"),
                               media.File("Server/libgwserverwindow.so")});

  test::SimulatedUpsProcess ups("q1");
  ASSERT_FALSE(ups.Port().empty());
  test::UserInstallation home(ups.Port(), "q1line", driver);
  auto user = home.Start(userProgram);
  ASSERT_TRUE(user->WaitForOutput("Gridwarden Server running")) << user->Output();

  // Root installs without starting the server: the unit is written and enabled, and the
  // administrator names the UPS in its Server.ini.
  const std::string target = dir.File("opt/gridwarden");
  BatchEnvironment environment;
  environment.mediaFolder = media.Path();
  environment.procRoot = dir.File("no-proc");
  environment.finishing.locations = CurrentSystemLocations(true);
  fs::create_directories(environment.finishing.locations.runtimeFolder);
  environment.finishing.serviceSettle = std::chrono::milliseconds(0);
  test::ClearRecordedActions();
  test::SetServiceAnswer(0);
  std::string said;
  ASSERT_EQ(RunBatch({"--batch", "--target", target, "--components", "server,drivers"}, environment, said), 0) << said;
  const auto calls = test::RecordedActions().serviceCommands;
  ASSERT_NE(std::find(calls.begin(), calls.end(), std::vector<std::string>{"enable", "gwserver.service"}), calls.end());
  const std::string unit = system.File("etc/systemd/system/gwserver.service");
  ASSERT_TRUE(fs::exists(unit)) << said;
  // What "systemctl enable" makes.
  fs::create_directories(system.File("etc/systemd/system/multi-user.target.wants"));
  fs::create_symlink(unit, system.File("etc/systemd/system/multi-user.target.wants/gwserver.service"));
  ASSERT_NO_FATAL_FAILURE(AdaptInstalledServerIni(target, ups.Port(), 0, dir.File("net")));
  {
    SCOPED_TRACE("installed and enabled, not started");
    ExpectHeldThroughout(ups.Port(), [&] { return user->Pid(); }, [&] { return std::vector<pid_t>{user->Pid()}; });
    EXPECT_TRUE(user->Running()) << user->Output();
  }

  test::ServiceManagerStandIn service(test::UnitRules(test::ReadWholeFile(unit)), target + "/Server",
                                      target + "/Server/gwserver",
                                      {"GRIDWARDEN_PROFILE=" + target + "/profile.ini",
                                       "RUNTIME_DIRECTORY=" + system.File("run/gridwarden")},
                                      system.File("run"));
  {
    SCOPED_TRACE("the service started");
    service.Start();
    ASSERT_NE(service.Current(), nullptr);
    ASSERT_TRUE(service.Current()->WaitForOutput("Gridwarden Server running")) << service.Output() << user->Output();
    EXPECT_EQ(user->WaitForExit(), 0) << user->Output();
    EXPECT_NE(user->Output().find("is watched by the system's service gwserver.service"), std::string::npos)
        << user->Output();
    const pid_t server = service.Current()->Pid();
    ExpectHeldThroughout(ups.Port(), [&] { return server; }, [&] { return std::vector<pid_t>{server}; });
    // A user's server started now does not start on the service's UPS.
    auto refused = home.Start(userProgram);
    EXPECT_EQ(refused->WaitForExit(), 1) << refused->Output();
    EXPECT_NE(refused->Output().find("whose server (process " + std::to_string(server) + ") holds it"),
              std::string::npos)
        << refused->Output();
    EXPECT_TRUE(HasOpen(server, ups.Port()));
  }
  // Stopped, and named a second UPS (a fresh terminal: the first one the service's server had
  // open stays the service's). Still enabled: the user's server on that UPS runs, and keeps it
  // also while the service is started on a driver that is not there, failing every RestartSec.
  EXPECT_EQ(service.Stop(), 0) << service.Output();
  test::SimulatedUpsProcess second("q1");
  ASSERT_FALSE(second.Port().empty());
  std::string settings = test::ReadWholeFile(target + "/Server/Server.ini");
  ReplaceOnce(settings, "\nPort=" + ups.Port() + "\n", "\nPort=" + second.Port() + "\n");
  std::ofstream(target + "/Server/Server.ini", std::ios::trunc) << settings;
  test::UserInstallation secondHome(second.Port(), "q1line", driver);
  {
    SCOPED_TRACE("the service stopped");
    user = secondHome.Start(userProgram);
    ASSERT_TRUE(user->WaitForOutput("Gridwarden Server running")) << user->Output();
    ExpectHeldThroughout(second.Port(), [&] { return user->Pid(); }, [&] { return std::vector<pid_t>{user->Pid()}; });
  }
  {
    SCOPED_TRACE("the service started on a driver that is not there");
    ReplaceOnce(settings, "DriverFile=q1line", "DriverFile=nosuchdriver");
    std::ofstream(target + "/Server/Server.ini", std::ios::trunc) << settings;
    service.Start();
    ExpectHeldThroughout(
        second.Port(), [&] { return user->Pid(); },
        [&] {
          return std::vector<pid_t>{user->Pid(), service.Current() != nullptr ? service.Current()->Pid() : -1};
        },
        [&] {
          if (service.Current() != nullptr && !service.Current()->Running()) service.CollectEnd();
        });
    EXPECT_TRUE(user->Running()) << user->Output();
    EXPECT_NE(service.Output().find("Gridwarden Server cannot start: there are no driver tables for the UPS: the "
                                    "driver file " + target + "/Drivers/nosuchdriver.drv"),
              std::string::npos)
        << service.Output();
    if (service.Current() != nullptr) service.Stop();
    EXPECT_EQ(user->Stop(), 0) << user->Output();
  }
}

}  // namespace
}  // namespace gw::install
