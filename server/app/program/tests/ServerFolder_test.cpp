// Which folder the server works in, and which profile it takes, from where its program lies.
#include "server/app/program/ServerFolder.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// The lambda `holds` answers whether a folder has settings, and only the two listed folders do.
// Where the program's own folder holds them, it wins over the folder the program was started from.
// The third case holds nothing, yet the program's folder is kept. The last two, one outside any
// installation and one with an empty program folder, fall back to the current folder.
TEST(ServerFolderFor, TheProgramsOwnInstallationWinsOverTheFolderItWasStartedFrom) {
  const std::set<std::string> withSettings = {"/opt/gridwarden/Server", "/home/gw/settings"};
  const auto holds = [&](const std::string& folder) { return withSettings.count(folder) > 0; };
  struct Case {
    const char* name;
    std::string program;
    std::string current;
    std::string expected;
  };
  const Case cases[] = {
      {"an installation started from a home folder", "/opt/gridwarden/Server", "/root", "/opt/gridwarden/Server"},
      {"an installation started from another installation", "/opt/gridwarden/Server", "/home/gw/settings",
       "/opt/gridwarden/Server"},
      {"an installation without Server.ini says so in its own folder", "/home/gw/gridwarden/server", "/home/gw",
       "/home/gw/gridwarden/server"},
      {"a program outside any installation works where it was started", "/build/server/app/program",
       "/home/gw/settings", "/home/gw/settings"},
      {"a program folder that cannot be told", "", "/home/gw/settings", "/home/gw/settings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ServerFolderFor(c.program, c.current, holds), c.expected);
  }
}

// Only the profile.ini one level above the Server folder counts. It counts only when its
// InstallDirectory names that level: a missing file, or one naming another folder, gives an empty
// path.
TEST(InstallationProfileFor, OnlyAProfileThatRecordsItsOwnInstallation) {
  gw::test::TempDir dir;
  const std::string root = dir.File("opt/gridwarden");
  dir.Write("opt/gridwarden/Server/Server.ini", "[Driver]\n");
  EXPECT_EQ(InstallationProfileFor(root + "/Server"), "");  // a user's installation: none
  dir.Write("opt/gridwarden/profile.ini", "[Gridwarden]\r\nInstallDirectory=" + dir.File("elsewhere") + "\r\n");
  EXPECT_EQ(InstallationProfileFor(root + "/Server"), "");
  // CRLF line ends and an extra key after InstallDirectory still let the profile match.
  dir.Write("opt/gridwarden/profile.ini", "[Gridwarden]\r\nInstallDirectory=" + root + "\r\nInstallDate=20261215\r\n");
  EXPECT_EQ(InstallationProfileFor(root + "/Server"), root + "/profile.ini");
}

}  // namespace
