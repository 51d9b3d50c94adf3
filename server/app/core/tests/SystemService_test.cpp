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
  const CSystemService service{"/etc/systemd/system/gwserver.service", "/opt/gridwarden/Server", device};
  const CSystemService unknownPort{"/etc/systemd/system/gwserver.service", "/opt/gridwarden/Server", ""};
  const CSystemService com2{"/etc/systemd/system/gwserver.service", "/opt/gridwarden/Server", "COM2"};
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
      {"a device not there yet", CSystemService{"u", "f", dir.File("late")}, dir.File("./late"), 1000, true},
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

// A running server of a plain user gives its UPS up only to a service that its manager runs:
// the unit is enabled (linked from a target's wants or requires folder beside it), and names
// that UPS; a unit installed but not enabled may never run, and the server keeps the UPS.
TEST(SystemService, ARunningUsersServerGivesItsUpsUpOnlyToAnEnabledServiceOfThatUps) {
  const struct {
    const char* what;
    const char* link;  // where the unit is linked from, beside it; none: nullptr
    bool sameUps;
    uid_t uid;
    bool enabled;
    bool givesUp;
  } cases[] = {
      {"not enabled", nullptr, true, 1000, false, false},
      {"wanted by the multi-user target", "multi-user.target.wants", true, 1000, true, true},
      {"required by another target", "graphical.target.requires", true, 1000, true, true},
      {"a folder of another kind", "multi-user.target.d", true, 1000, false, false},
      {"enabled, another UPS", "multi-user.target.wants", false, 1000, true, false},
      {"enabled, a root server", "multi-user.target.wants", true, 0, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gw::test::TempDir dir;
    const std::string device = dir.Write("ttyUPS", "");
    dir.Write("opt/Server/Server.ini", "[Communications]\r\nPort=" + device + "\r\n");
    const std::string unit =
        dir.Write("units/gwserver.service", "[Service]\nWorkingDirectory=" + dir.File("opt/Server") + "\n");
    if (c.link != nullptr) {
      std::filesystem::create_directories(dir.File(std::string("units/") + c.link));
      std::filesystem::create_symlink(unit, dir.File(std::string("units/") + c.link + "/gwserver.service"));
    }
    const auto service = InstalledSystemService(unit);
    ASSERT_TRUE(service);
    EXPECT_EQ(service->enabled, c.enabled);
    const std::string held = c.sameUps ? device : dir.Write("ttyOther", "");
    const std::string why = SystemServiceTakeover(service, held, c.uid);
    EXPECT_EQ(!why.empty(), c.givesUp) << why;
    if (c.givesUp) {
      EXPECT_EQ(why, SystemServiceWatchRefusal(service, held, c.uid));
    }
  }
  EXPECT_EQ(SystemServiceTakeover(std::nullopt, "/dev/ttyS0", 1000), "");
}

}  // namespace
