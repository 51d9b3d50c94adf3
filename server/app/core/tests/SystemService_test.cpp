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

}  // namespace
