/*
 * Checks how ReadEventActionSettings fills the command folder and network root: it returns 0 when
 * no file is read and 1 when one is, with defaults beside the file.
 */
#include "server/engine/EventSettings.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(EventSettings, DefaultsLieBesideTheSettingsFile) {
  gw::test::TempDir dir;
  CEventActionSettings settings;
  EXPECT_EQ(ReadEventActionSettings(dir.File("Server.ini"), settings), 0);
  EXPECT_EQ(settings.commandFolder, dir.File("Commands"));
  EXPECT_EQ(settings.networkRoot, "/net");

  dir.Write("Server.ini", "[Application]\r\nListeningPort=63333\r\n[Logging]\r\nNetworkServerName=gatherer\r\n");
  EXPECT_EQ(ReadEventActionSettings(dir.File("Server.ini"), settings), 1);
  EXPECT_EQ(settings.commandFolder, dir.File("Commands"));
  EXPECT_EQ(settings.networkRoot, "/net");

  // A bare file name has no folder, so the default stays a bare "Commands".
  EXPECT_EQ(ReadEventActionSettings("Server.ini", settings), 0);
  EXPECT_EQ(settings.commandFolder, "Commands");
}

TEST(EventSettings, TheKeysOfTheirSections) {
  gw::test::TempDir dir;
  CEventActionSettings settings;
  // The lowercase file and key names are still read; CommandFolder under [Modem] is ignored.
  dir.Write("server.ini",
            "[Application]\r\ncommandfolder=Scripts\r\n[Logging]\r\nNetworkRoot=/mnt/ups\r\n"
            "[Modem]\r\nCommandFolder=/wrong\r\n");
  EXPECT_EQ(ReadEventActionSettings(dir.File("Server.ini"), settings), 1);
  EXPECT_EQ(settings.commandFolder, dir.File("Scripts"));
  EXPECT_EQ(settings.networkRoot, "/mnt/ups");

  // Each read starts from the defaults, so networkRoot goes back to "/net".
  dir.Write("server.ini", "[Application]\r\nCommandFolder=/opt/gw/Commands\r\n");
  ReadEventActionSettings(dir.File("Server.ini"), settings);
  EXPECT_EQ(settings.commandFolder, "/opt/gw/Commands");
  EXPECT_EQ(settings.networkRoot, "/net");
}

}  // namespace
