// Installations from the media as the build lays them out, into a scratch system root (the
// unit, the menus, root's lock) and scratch home folders, as an administrator makes them and
// upgrades them:
// - an upgrade over the running service: the service manager's stand-in (the test main's
//   recorder) stops the server just before the copying and starts it again at the end, and the
//   process table's stand-in loses the server when it is stopped; no signal reaches it;
// - the first client.ini connects to the port of the installation's Server.ini as it stands;
// - under umask 000 every folder made outside the installation is private to its user and every
//   file there 0600 or 0644.
#include "BatchRun.h"
#include "EndToEndSupport.h"
#include "ProcFixture.h"
#include "ServiceManagerModel.h"
#include "TestSupport.h"
#include "install/DesktopObjects.h"
#include "install/SettingsFiles.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace gw::install {
namespace {

const std::string kMedia = GW_INSTALLATION_MEDIA;

class MediaUpgradeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ClearRecordedActions();
    m_target = m_dir.File("opt/gridwarden");
  }
  void TearDown() override {
    for (const char* key : {"InstallDirectory", "StateDirectory"}) ProfileDeleteKey("Gridwarden", key);
  }

  // One batch run from the media with `args` after "--batch --target <target>"; its exit status,
  // and what it said appended to m_said.
  int Install(const std::vector<std::string>& args, bool root, ServiceManagerModel* service = nullptr) {
    std::vector<std::string> all = {"--batch", "--target", m_target};
    all.insert(all.end(), args.begin(), args.end());
    BatchEnvironment environment;
    environment.mediaFolder = kMedia;
    environment.procRoot = m_proc.Root();
    environment.self = test::kFirstFakePid + 99;
    environment.wait = {3, std::chrono::milliseconds(1), [this, service](std::chrono::milliseconds) {
                          if (service == nullptr) {
                            ServiceManagerActs();
                          } else if (service->Now() != ServiceManagerModel::State::Active) {
                            m_proc.Remove(kServer);
                          }
                        }};
    environment.actions = service;
    environment.finishing.serviceSettle = std::chrono::milliseconds(0);
    environment.finishing.upsWatchGap = [service](const std::string&) {
      return service != nullptr ? service->UpsWatchGap() : std::string();
    };
    environment.finishing.locations = CurrentSystemLocations(root);
    environment.finishing.computerName = [] { return std::optional<std::string>("WARDEN1"); };
    environment.finishing.startProgram = [this](const std::vector<std::string>& command) {
      m_started.push_back(command.back());
      return pid_t(4242);
    };
    std::string said;
    const int status = RunBatch(all, std::move(environment), said);
    m_said += said;
    return status;
  }

  // The service runs the installed server: a process of the server's unit.
  void ServiceRuns() {
    m_proc.Add(test::FakeProcess(kServer).Program(m_target + "/Server/gwserver"));
    std::ofstream(m_proc.Dir(kServer) + "/cgroup") << "0::/system.slice/" << kServerUnitName << "\n";
  }
  // What the service manager's stop does to it.
  void ServiceManagerActs() {
    const auto commands = test::RecordedActions().serviceCommands;
    const std::vector<std::string> stop = {"stop", kServerUnitName};
    if (std::find(commands.begin(), commands.end(), stop) != commands.end()) m_proc.Remove(kServer);
  }

  static constexpr pid_t kServer = test::kFirstFakePid + 1;
  test::TempDir m_dir;
  test::ScopedEnv m_systemRoot{"GRIDWARDEN_SYSTEM_ROOT", m_dir.File("system root")};
  test::ProcFixture m_proc{m_dir.File("proc")};
  std::string m_target;
  std::string m_said;
  std::vector<std::string> m_started;
};

// Root upgrades its installation, whose service runs and whose Server.ini the setup program set
// to listen on 64301, adding the client: the service is stopped by the service manager only for
// the copying and started again; the first client.ini connects to 64301.
TEST_F(MediaUpgradeTest, AnUpgradeOverTheRunningServiceLeavesItRunningAndTheClientOnTheServersPort) {
  ASSERT_EQ(Install({"--components", "server,drivers"}, true), 0) << m_said;
  const std::string serverIni = m_target + "/Server/Server.ini";
  std::string settings = test::ReadWholeFile(serverIni);
  ReplaceOnce(settings, "\nListeningPort=63333\n", "\nListeningPort=64301\n");
  std::ofstream(serverIni, std::ios::trunc) << settings;
  ServiceRuns();
  test::ClearRecordedActions();

  EXPECT_EQ(Install({"--components", "client,server,drivers", "--end-running"}, true), 0) << m_said;
  using Commands = std::vector<std::vector<std::string>>;
  EXPECT_EQ(test::RecordedActions().serviceCommands,
            (Commands{{"stop", kServerUnitName}, {"daemon-reload"}, {"enable", kServerUnitName},
                      {"restart", kServerUnitName}, {"is-active", "--quiet", kServerUnitName}}));
  EXPECT_TRUE(test::RecordedActions().sentSignals.empty());
  EXPECT_TRUE(m_started.empty());  // the service manager starts the server, not the installer
  EXPECT_EQ(m_said.find("is not running now"), std::string::npos) << m_said;
  const std::string client = test::ReadWholeFile(m_target + "/Client/client.ini");
  EXPECT_NE(client.find("[WARDEN1]\nConnect Port=64301\n"), std::string::npos) << client;
  EXPECT_EQ(test::ReadWholeFile(serverIni), settings);
}

// Root upgrades with --end-running over its running service; while the service is stopped for
// the copying, a user's server takes the UPS port, so the service started again fails at once
// (and, refused, stays failed). The run does not say that the installation is complete: it says
// that the service failed and the UPS is not watched, and ends with exit status 1.
TEST_F(MediaUpgradeTest, AnUpgradeWhoseServiceFailsAfterItsStartSaysSoAndEndsWithOne) {
  ServiceManagerModel service(ServiceManagerModel::State::Active);
  ASSERT_EQ(Install({"--components", "server,drivers"}, true, &service), 0) << m_said;
  ServiceRuns();
  m_said.clear();
  service.PortHeld(true);
  EXPECT_EQ(Install({"--components", "server,drivers", "--end-running"}, true, &service), 1) << m_said;
  EXPECT_EQ(service.Now(), ServiceManagerModel::State::Failed);
  EXPECT_EQ(m_said.find("Gridwarden Installation is complete."), std::string::npos) << m_said;
  EXPECT_NE(m_said.find("install: " + ServiceFailedText()), std::string::npos) << m_said;
}

// Root installs into another folder with --take-over while the service of its installation
// runs: the unit would name the new folder and the running server the old one, and the new
// installation's own server would come up beside it. The run refuses, naming the running server
// and how to stop it, before anything is copied or rewritten; once the service is stopped the
// take-over goes ahead and the unit names the new folder.
TEST_F(MediaUpgradeTest, ATakeOverIsRefusedWhileTheOtherInstallationsServiceRuns) {
  ASSERT_EQ(Install({"--components", "server,drivers"}, true), 0) << m_said;
  const std::string old = m_target;
  const std::string unit = CurrentSystemLocations(true).systemdUnits + "/" + kServerUnitName;
  ASSERT_NE(test::ReadWholeFile(unit).find("\nWorkingDirectory=" + old + "/Server\n"), std::string::npos);
  ServiceRuns();
  test::ClearRecordedActions();
  m_said.clear();

  m_target = m_dir.File("opt/gw3");
  EXPECT_EQ(Install({"--components", "server,drivers", "--take-over"}, true), 1) << m_said;
  EXPECT_NE(m_said.find("install: The server of the Gridwarden installation in " + old + " is running: " + old +
                        "/Server/gwserver (process " + std::to_string(kServer) + "), the service " + kServerUnitName +
                        ".\nStop it first with \"systemctl stop " + kServerUnitName + "\"."),
            std::string::npos)
      << m_said;
  EXPECT_EQ(m_said.find("--take-over: installing into"), std::string::npos) << m_said;
  EXPECT_FALSE(fs::exists(m_target + "/Server/gwserver"));
  EXPECT_NE(test::ReadWholeFile(unit).find("\nWorkingDirectory=" + old + "/Server\n"), std::string::npos);
  EXPECT_TRUE(test::RecordedActions().serviceCommands.empty());
  EXPECT_TRUE(test::RecordedActions().sentSignals.empty());

  m_proc.Remove(kServer);  // the administrator stopped the service
  m_said.clear();
  EXPECT_EQ(Install({"--components", "server,drivers", "--take-over"}, true), 0) << m_said;
  EXPECT_NE(m_said.find("--take-over: installing into " + m_target + " anyway"), std::string::npos) << m_said;
  EXPECT_TRUE(fs::exists(m_target + "/Server/gwserver"));
  EXPECT_NE(test::ReadWholeFile(unit).find("\nWorkingDirectory=" + m_target + "/Server\n"), std::string::npos);
}

// What an installation makes outside its folder under umask 000, for root and for a user whose
// configuration folders do not exist yet: every folder in the home 0700, every file 0600 or 0644
// (nothing writable by others); root's shared menu and unit folders 0755, which every user reads.
TEST_F(MediaUpgradeTest, WhatAnInstallationMakesOutsideItsFolderIsPrivateWhateverTheUmask) {
  for (const bool root : {true, false}) {
    SCOPED_TRACE(root ? "root" : "a user");
    const std::string home = m_dir.File(root ? "root's home" : "a user's home");
    test::ScopedEnv profile("GRIDWARDEN_PROFILE", std::nullopt);
    test::ScopedEnv config("XDG_CONFIG_HOME", home + "/.config");
    test::ScopedEnv data("XDG_DATA_HOME", home + "/.local/share");
    test::ScopedEnv state("XDG_STATE_HOME", home + "/.local/state");
    fs::remove_all(m_target);
    const mode_t umask = ::umask(0);
    const int status = Install({"--take-over"}, root);
    ::umask(umask);
    ASSERT_EQ(status, 0) << m_said;
    ASSERT_TRUE(fs::exists(home + "/.config/gridwarden/profile.ini"));
    if (!root) {
      ASSERT_TRUE(fs::exists(home + "/.config/autostart/" + kAutostartEntryName));
    }
    std::vector<std::string> open;
    auto inspect = [&open](const std::string& top, bool shared) {
      for (const auto& entry : fs::recursive_directory_iterator(top)) {
        struct stat info {};
        ASSERT_EQ(::lstat(entry.path().c_str(), &info), 0);
        const mode_t mode = info.st_mode & 07777;
        const bool folder = S_ISDIR(info.st_mode);
        const bool right = folder ? mode == (shared ? 0755u : 0700u) : (mode == 0600u || mode == 0644u);
        std::ostringstream text;
        text << entry.path().string() << " " << std::oct << mode;
        if (!right) open.push_back(text.str());
      }
    };
    inspect(home, false);
    if (root) inspect(m_dir.File("system root"), true);
    EXPECT_EQ(open, std::vector<std::string>{});
    ProfileDeleteKey("Gridwarden", "InstallDirectory");
  }
}

}  // namespace
}  // namespace gw::install
