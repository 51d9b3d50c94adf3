// Where the system's service is installed, its UPS is its own: which servers must leave it.
#include "server/app/core/SystemService.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

TEST(SystemService, ItsUnitNamesTheFolderAndThePortOfItsServer) {
  gw::test::TempDir dir;
  EXPECT_FALSE(InstalledSystemService(dir.File("units/gwserver.service")));
  dir.Write("opt/Server/Server.ini", "[Communications]\r\nPort=COM2\r\n");
  const std::string unit = dir.Write("units/gwserver.service", "[Unit]\nDescription=x\n[Service]\nWorkingDirectory= " +
                                                                   dir.File("opt/Server") + "\nExecStart=/x\n");
  const auto service = InstalledSystemService(unit);
  ASSERT_TRUE(service);
  EXPECT_EQ(service->unitPath, unit);
  EXPECT_EQ(service->serverFolder, dir.File("opt/Server"));
  EXPECT_EQ(service->port, "COM2");
  // Its settings cannot be read: any port may be the service's.
  dir.Write("units/other.service", "[Service]\nWorkingDirectory=-" + dir.File("nowhere") + "\n");
  const auto unread = InstalledSystemService(dir.File("units/other.service"));
  ASSERT_TRUE(unread);
  EXPECT_EQ(unread->serverFolder, dir.File("nowhere"));
  EXPECT_EQ(unread->port, "");
}

TEST(SystemService, APlainUsersServerLeavesTheServicesUpsAndOnlyThat) {
  gw::test::TempDir dir;
  const std::string device = dir.Write("ttyUPS", "");
  const std::string link = dir.File("by-id-UPS");
  std::filesystem::create_symlink(device, link);
  // Enabled, so that only the UPS decides.
  const CSystemService service{"/etc/systemd/system/gwserver.service", "/opt/gridwarden/Server", device, true};
  const CSystemService unknownPort{"/etc/systemd/system/gwserver.service", "/opt/gridwarden/Server", "", true};
  const CSystemService com2{"/etc/systemd/system/gwserver.service", "/opt/gridwarden/Server", "COM2", true};
  const struct {
    const char* what;
    std::optional<CSystemService> service;
    std::string device;
    uid_t uid;
    bool leaves;
  } cases[] = {
      {"no service", std::nullopt, device, 1000, false},
      {"root", service, device, 0, false},
      {"the service's device", service, device, 1000, true},
      {"a link to it", service, link, 1000, true},
      {"another device", service, dir.File("ttyOther"), 1000, false},
      {"a port the service's settings do not tell", unknownPort, dir.File("ttyOther"), 1000, true},
      {"COM2 is /dev/ttyS1", com2, "/dev/ttyS1", 1000, true},
      {"COM2 is not /dev/ttyS2", com2, "/dev/ttyS2", 1000, false},
      {"a device not there yet", CSystemService{"u", "f", dir.File("late"), true}, dir.File("./late"), 1000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string why = SystemServiceWatchRefusal(c.service, c.device, c.uid);
    EXPECT_EQ(!why.empty(), c.leaves) << why;
    if (c.leaves) {
      EXPECT_NE(why.find("is watched by the system's service gwserver.service (" + c.service->unitPath + ")"),
                std::string::npos) << why;
      EXPECT_NE(why.find("(uid " + std::to_string(c.uid) + ")"), std::string::npos) << why;
    }
  }
}

// A plain user's server leaves its UPS (does not start on it, or gives it up while it runs) only
// to a service that watches that UPS now or will: the unit is enabled (linked from a target's
// wants or requires folder beside it), or active (its runtime folder is there, also when it was
// started by hand). A unit installed but neither may never run: the user's server keeps the UPS
// rather than leave it unwatched.
TEST(SystemService, AUsersServerLeavesTheUpsOnlyToAServiceThatIsEnabledOrActiveForThatUps) {
  const struct {
    const char* what;
    bool installed;
    const char* link;         // where the unit is linked from, beside it; none: nullptr
    bool namesRuntime;        // the unit has RuntimeDirectory=gridwarden
    bool runtimeThere;        // <run>/gridwarden is a folder
    bool sameUps;
    uid_t uid;
    bool enabled;
    bool active;
    bool leaves;
  } cases[] = {
      {"no unit", false, nullptr, false, false, true, 1000, false, false, false},
      {"no unit, a runtime folder left", false, nullptr, false, true, true, 1000, false, false, false},
      {"installed, neither enabled nor active", true, nullptr, true, false, true, 1000, false, false, false},
      {"installed, no runtime folder named", true, nullptr, false, false, true, 1000, false, false, false},
      {"a folder of that name, the unit names none", true, nullptr, false, true, true, 1000, false, false, false},
      {"wanted by the multi-user target", true, "multi-user.target.wants", true, false, true, 1000, true, false, true},
      {"required by another target", true, "graphical.target.requires", true, false, true, 1000, true, false, true},
      {"a folder of another kind", true, "multi-user.target.d", true, false, true, 1000, false, false, false},
      {"active, started by hand", true, nullptr, true, true, true, 1000, false, true, true},
      {"enabled and active", true, "multi-user.target.wants", true, true, true, 1000, true, true, true},
      {"enabled, another UPS", true, "multi-user.target.wants", true, false, false, 1000, true, false, false},
      {"active, another UPS", true, nullptr, true, true, false, 1000, false, true, false},
      {"enabled, a root server", true, "multi-user.target.wants", true, false, true, 0, true, false, false},
      {"active, a root server", true, nullptr, true, true, true, 0, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gw::test::TempDir dir;
    const std::string device = dir.Write("ttyUPS", "");
    dir.Write("opt/Server/Server.ini", "[Communications]\r\nPort=" + device + "\r\n");
    const std::string unit = dir.File("units/gwserver.service");
    if (c.installed) {
      dir.Write("units/gwserver.service", "[Service]\nWorkingDirectory=" + dir.File("opt/Server") + "\n" +
                                              (c.namesRuntime ? "RuntimeDirectory=gridwarden\n" : "") +
                                              "RuntimeDirectoryPreserve=restart\n");
    }
    if (c.link != nullptr) {
      std::filesystem::create_directories(dir.File(std::string("units/") + c.link));
      std::filesystem::create_symlink(unit, dir.File(std::string("units/") + c.link + "/gwserver.service"));
    }
    std::filesystem::create_directories(dir.File("run"));
    if (c.runtimeThere) std::filesystem::create_directories(dir.File("run/gridwarden"));
    const auto service = InstalledSystemService(unit, dir.File("run"));
    ASSERT_EQ(service.has_value(), c.installed);
    if (service) {
      EXPECT_EQ(service->enabled, c.enabled);
      EXPECT_EQ(service->active, c.active);
    }
    const std::string held = c.sameUps ? device : dir.Write("ttyOther", "");
    const std::string why = SystemServiceWatchRefusal(service, held, c.uid);
    EXPECT_EQ(!why.empty(), c.leaves) << why;
    if (c.leaves) {
      EXPECT_NE(why.find("the UPS on " + held + " is watched by the system's service gwserver.service (" + unit + ")"),
                std::string::npos)
          << why;
    }
  }
}

// The run folder is below the system root, as the unit's folder is.
TEST(SystemService, ItsRuntimeFolderIsLookedForBelowTheSystemRoot) {
  gw::test::TempDir dir;
  gw::test::ScopedEnv root("GRIDWARDEN_SYSTEM_ROOT", dir.Path() + "/");
  EXPECT_EQ(SystemServiceUnitPath(), dir.File("etc/systemd/system/gwserver.service"));
  dir.Write("etc/systemd/system/gwserver.service", "[Service]\nRuntimeDirectory= gridwarden other\n");
  ASSERT_TRUE(InstalledSystemService());
  EXPECT_FALSE(InstalledSystemService()->active);
  std::filesystem::create_directories(dir.File("run/gridwarden"));
  EXPECT_TRUE(InstalledSystemService()->active);
  // A name that would climb out of the run folder is no service's.
  dir.Write("etc/systemd/system/gwserver.service", "[Service]\nRuntimeDirectory=../run/gridwarden\n");
  EXPECT_FALSE(InstalledSystemService()->active);
}

}  // namespace
