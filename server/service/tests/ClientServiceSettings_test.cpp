/*
 * Checks that ReadClientServiceSettings and ReadServerLimits take their values from the
 * [Application] section of a temporary Server.ini. These values are the connection cap, the
 * shared-memory group, the per-address cap, the hello timeout and the log size. Values that are
 * absent or out of range keep their defaults. Each case rewrites the same file and reads it into a
 * fresh object.
 */
#include "server/service/ClientServiceSettings.h"

#include "TestSupport.h"
#include "server/model/ServerSettings.h"

#include <gtest/gtest.h>

namespace {

TEST(ClientServiceSettingsTest, ReadsTheCapAndTheGroupFromApplication) {
  gw::test::TempDir dir;
  // The result is 1 whenever [Application] is found, even without keys. A cap below 1 keeps 256,
  // and "12abc" is read as 12. The keys are ignored under another section, and the result is then
  // 0.
  const struct {
    const char* file;
    int result;
    int cap;
    const char* group;
  } cases[] = {
      {"[Application]\r\nMaxConnections=40\r\nSharedMemoryGroup=ups\r\n", 1, 40, "ups"},
      {"[Application]\r\nListeningPort=63333\r\n", 1, 256, ""},
      {"[Application]\r\nMaxConnections=0\r\n", 1, 256, ""},     // below 1 keeps the default
      {"[Application]\r\nMaxConnections=-5\r\n", 1, 256, ""},
      {"[Application]\r\nMaxConnections=12abc\r\n", 1, 12, ""},  // read leniently
      {"[Logging]\r\nMaxConnections=40\r\n", 0, 256, ""},         // another section
  };
  for (const auto& c : cases) {
    const std::string path = dir.Write("Server.ini", c.file);
    // A new object for each case, so a value from one case cannot mask the default of the next.
    ClientServiceSettings settings;
    EXPECT_EQ(ReadClientServiceSettings(path, settings), c.result) << c.file;
    EXPECT_EQ(settings.maxConnections, c.cap) << c.file;
    EXPECT_EQ(settings.sharedMemoryGroup, c.group) << c.file;
  }
  // A missing file gives 0 and leaves the cap at its default of 256.
  ClientServiceSettings missing;
  EXPECT_EQ(ReadClientServiceSettings(dir.File("none.ini"), missing), 0);
  EXPECT_EQ(missing.maxConnections, 256);
}

TEST(ClientServiceSettingsTest, ReadsTheLimitsThatKeepClientsFromStarvingEachOther) {
  gw::test::TempDir dir;
  // The third case shows that a log size of 0 is accepted, while a per-address cap of 0 and a
  // negative timeout fall back to 32 and 5. A negative log size falls back to 10240.
  const struct {
    const char* file;
    int perAddress;
    int helloSeconds;
    int logKiB;
  } cases[] = {
      {"[Application]\r\n", 32, 5, 10240},  // the defaults
      {"[Application]\r\nMaxConnectionsPerAddress=4\r\nHelloTimeout=2\r\nServerLogSize=64\r\n", 4, 2, 64},
      {"[Application]\r\nMaxConnectionsPerAddress=0\r\nHelloTimeout=-1\r\nServerLogSize=0\r\n", 32, 5, 0},
      {"[Application]\r\nServerLogSize=-3\r\n", 32, 5, 10240},
      {"[Logging]\r\nMaxConnectionsPerAddress=4\r\n", 32, 5, 10240},
  };
  for (const auto& c : cases) {
    const std::string path = dir.Write("Server.ini", c.file);
    CServerLimits limits;
    ReadServerLimits(path, limits);
    EXPECT_EQ(limits.maxConnectionsPerAddress, c.perAddress) << c.file;
    EXPECT_EQ(limits.helloTimeoutSeconds, c.helloSeconds) << c.file;
    EXPECT_EQ(limits.serverLogSizeKiB, c.logKiB) << c.file;
    // The settings read the same two limits, with the timeout held as std::chrono::seconds.
    ClientServiceSettings settings;
    ReadClientServiceSettings(path, settings);
    EXPECT_EQ(settings.maxConnectionsPerAddress, c.perAddress) << c.file;
    EXPECT_EQ(settings.helloTimeout, std::chrono::seconds(c.helloSeconds)) << c.file;
  }
}

}  // namespace
