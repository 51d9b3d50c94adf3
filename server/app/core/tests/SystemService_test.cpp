// A plain user's server leaves its UPS only to the system's service's server that runs and has
// recorded that it holds or waits for that same UPS; nothing else (a unit file, an enable link, a
// folder, a record its writer left behind) keeps the user's server from the UPS.
#include "server/app/core/SystemService.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The record as a living service's server keeps it, and as every other state the folder may be
// in: what a user's server reads from each, and whether it leaves the UPS.
TEST(SystemService, OnlyARecordItsLivingWriterLocksTellsAServerOfTheService) {
  const uid_t self = ::geteuid();
  const struct {
    const char* what;
    bool published;  // a CServiceRecord of this test holds it
    bool leftByAnEndedServer;
    const char* handWritten;  // a file of that text, written by no server
    bool folderOnly;
    uid_t owner;  // whose record a user's server accepts
    bool seen;
  } cases[] = {
      {"no runtime folder", false, false, nullptr, false, self, false},
      {"a runtime folder left over, no record", false, false, nullptr, true, self, false},
      {"a record its server left when it ended", false, true, nullptr, false, self, false},
      {"a record nobody locks", false, false, "pid=1\ndevice=/dev/ttyS0\n", false, self, false},
      {"a record of the running server", true, false, nullptr, false, self, true},
      {"a record of another user's", true, false, nullptr, false, self + 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gw::test::TempDir dir;
    const std::string folder = dir.File("run/gridwarden");
    const std::string path = folder + "/" + kServiceRecordName;
    if (c.folderOnly || c.published || c.leftByAnEndedServer || c.handWritten) std::filesystem::create_directories(folder);
    if (c.handWritten) dir.Write("run/gridwarden/watched-ups", c.handWritten);
    if (c.leftByAnEndedServer) {
      const pid_t child = ::fork();
      if (child == 0) {
        CServiceRecord record;
        ::_exit(record.Publish(folder, "/dev/ttyS0").empty() ? 0 : 1);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      ASSERT_TRUE(std::filesystem::exists(path));
    }
    CServiceRecord record;
    if (c.published) {
      ASSERT_EQ(record.Publish(folder, "/dev/ttyS0"), "");
    }
    const auto seen = RunningSystemService(path, c.owner);
    ASSERT_EQ(seen.has_value(), c.seen);
    if (seen) {
      EXPECT_EQ(seen->pid, ::getpid());
      EXPECT_EQ(seen->device, "/dev/ttyS0");
      struct stat file {};
      ASSERT_EQ(::stat(path.c_str(), &file), 0);
      EXPECT_EQ(file.st_mode & 0777, 0644u);  // every user reads it, whatever the umask
    }
    EXPECT_EQ(!SystemServiceWatchRefusal(seen, "/dev/ttyS0", 1000).empty(), c.seen);
  }
}

// The record names the UPS its server waits for, and follows the server's settings when it is
// written again; it goes with its server (destroyed, as at the server's stop).
TEST(SystemService, TheRecordFollowsItsServerAndGoesWithIt) {
  gw::test::TempDir dir;
  std::filesystem::create_directories(dir.File("run"));
  const std::string path = dir.File("run/watched-ups");
  ::umask(077);
  {
    CServiceRecord record;
    ASSERT_EQ(record.Publish(dir.File("run"), "/dev/ttyUSB0"), "");
    ASSERT_EQ(record.Publish(dir.File("run"), "/dev/ttyS1"), "");
    const auto seen = RunningSystemService(path, ::geteuid());
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->device, "/dev/ttyS1");
    EXPECT_EQ(dir.Read("run/watched-ups"), "pid=" + std::to_string(::getpid()) + "\ndevice=/dev/ttyS1\n");
    struct stat file {};
    ASSERT_EQ(::stat(path.c_str(), &file), 0);
    EXPECT_EQ(file.st_mode & 0777, 0644u);  // the service's UMask keeps no user from reading it
  }
  ::umask(022);
  EXPECT_FALSE(RunningSystemService(path, ::geteuid()));
  // A folder it cannot write to: it says so, and nobody is told of a server.
  CServiceRecord nowhere;
  EXPECT_NE(nowhere.Publish(dir.File("missing"), "/dev/ttyS1").find(dir.File("missing/watched-ups") + " (open: "),
            std::string::npos);
}

TEST(SystemService, APlainUsersServerLeavesTheServicesUpsAndOnlyThat) {
  gw::test::TempDir dir;
  const std::string device = dir.Write("ttyUPS", "");
  const std::string link = dir.File("by-id-UPS");
  std::filesystem::create_symlink(device, link);
  const CServiceWatch service{4321, device};
  const CServiceWatch com2{4321, "/dev/ttyS1"};
  const struct {
    const char* what;
    std::optional<CServiceWatch> service;
    std::string device;
    uid_t uid;
    bool leaves;
  } cases[] = {
      {"no service's server runs", std::nullopt, device, 1000, false},
      {"root", service, device, 0, false},
      {"the service's device", service, device, 1000, true},
      {"a link to it", service, link, 1000, true},
      {"another device", service, dir.File("ttyOther"), 1000, false},
      {"the same device named another way", com2, "/dev/../dev/ttyS1", 1000, true},
      {"not the same device", com2, "/dev/ttyS2", 1000, false},
      {"a device not there yet", CServiceWatch{4321, dir.File("late")}, dir.File("./late"), 1000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string why = SystemServiceWatchRefusal(c.service, c.device, c.uid);
    EXPECT_EQ(!why.empty(), c.leaves) << why;
    if (c.leaves) {
      EXPECT_NE(why.find("the UPS on " + c.device + " is watched by the system's service gwserver.service, whose "
                         "server (process 4321) holds it or waits for it"),
                std::string::npos)
          << why;
      EXPECT_NE(why.find("(uid " + std::to_string(c.uid) + ")"), std::string::npos) << why;
    }
  }
}

// The record is looked for below the system root; the service's server writes it where its
// manager tells it.
TEST(SystemService, TheRecordLiesInTheRuntimeFolderBelowTheSystemRoot) {
  gw::test::TempDir dir;
  gw::test::ScopedEnv root("GRIDWARDEN_SYSTEM_ROOT", dir.Path() + "/");
  EXPECT_EQ(SystemServiceRecordPath(), dir.File("run/gridwarden/watched-ups"));
  {
    gw::test::ScopedEnv runtime("RUNTIME_DIRECTORY", dir.File("run/gridwarden") + ":" + dir.File("run/other"));
    EXPECT_EQ(ManagerRuntimeFolder(), dir.File("run/gridwarden"));
  }
  for (const std::optional<std::string>& notGiven : {std::optional<std::string>(), std::optional<std::string>(""),
                                                    std::optional<std::string>("run/gridwarden")}) {
    gw::test::ScopedEnv runtime("RUNTIME_DIRECTORY", notGiven);
    EXPECT_EQ(ManagerRuntimeFolder(), "");
  }
}

}  // namespace
