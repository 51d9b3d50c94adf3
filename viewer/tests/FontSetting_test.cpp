// Where the viewer keeps the user's font: the profile it runs with, or the user's own where the
// user may not write that one (root's installation profile named by the menu entries).
#include "viewer/FontSetting.h"

#include "AsUser.h"
#include "TestSupport.h"
#include "platform/Profile.h"
#include "viewer/ViewerTexts.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace gw::viewer {
namespace {

TEST(ChooseFontProfiles, TheUsersOwnComesFirstOnlyWhereTheProfileInUseCannotBeWritten) {
  const struct {
    const char* what;
    std::string inUse, own;
    bool writable;
    FontProfiles expected;
  } cases[] = {
      {"the user's own profile", "/home/u/.config/gridwarden/profile.ini", "/home/u/.config/gridwarden/profile.ini",
       true, {"/home/u/.config/gridwarden/profile.ini", ""}},
      {"an installation's profile its user may write", "/opt/gw/profile.ini", "/home/u/.config/gridwarden/profile.ini",
       true, {"/opt/gw/profile.ini", "/home/u/.config/gridwarden/profile.ini"}},
      {"root's profile, run by a plain user", "/opt/gw/profile.ini", "/home/u/.config/gridwarden/profile.ini", false,
       {"/home/u/.config/gridwarden/profile.ini", "/opt/gw/profile.ini"}},
      {"no home", "/opt/gw/profile.ini", "", false, {"/opt/gw/profile.ini", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ChooseFontProfiles(c.inUse, c.own, c.writable), c.expected);
  }
}

// A plain user starts the viewer with root's installation profile: the user's choice goes to
// the user's own profile and comes back from there; root's profile and root's choice stay.
TEST(FontSetting, AUserWhoMayNotWriteTheProfileInUseKeepsTheFontInTheirOwn) {
  if (!AsRoot()) GTEST_SKIP() << "needs a profile of another user: run as root";
  test::TempDir dir;
  GiveToUser(dir.Path(), 0755);
  const std::string installed = dir.Write("installation/profile.ini", "[Gridwarden Editor]\nUser Font=10.Times\n");
  ASSERT_EQ(::chmod(installed.c_str(), 0644), 0);
  fs::create_directories(dir.File("home/.config"));
  GiveToUser(dir.File("home"), 0700);
  GiveToUser(dir.File("home/.config"), 0700);
  test::ScopedEnv profile("GRIDWARDEN_PROFILE", installed);
  test::ScopedEnv config("XDG_CONFIG_HOME", dir.File("home/.config"));
  const std::string own = dir.File("home/.config/gridwarden/profile.ini");

  AsUser([&] {
    EXPECT_EQ(CurrentFontProfiles(), (FontProfiles{own, installed}));
    EXPECT_EQ(ReadUserFont(), "10.Times");  // root's choice until the user makes one
    EXPECT_EQ(KeepUserFont("12.Courier.Bold"), own);
    EXPECT_EQ(ReadUserFont(), "12.Courier.Bold");
  });
  EXPECT_EQ(ProfileReadStringAt(own, kProfileApp, kFontKey), "12.Courier.Bold");
  EXPECT_EQ(dir.Read("installation/profile.ini"), "[Gridwarden Editor]\nUser Font=10.Times\n");
  // Root, who may write the installation's profile, reads and writes it.
  EXPECT_EQ(ReadUserFont(), "10.Times");
  EXPECT_EQ(KeepUserFont("14.Helvetica"), installed);
  EXPECT_EQ(ProfileReadStringAt(installed, kProfileApp, kFontKey), "14.Helvetica");
}

TEST(FontSetting, AProfileThatCannotBeWrittenLeavesTheFontToTheUsersOwnAndNeitherToNothing) {
  test::TempDir dir;
  // Nothing can be made below /proc, whoever asks.
  test::ScopedEnv profile("GRIDWARDEN_PROFILE", "/proc/gridwarden-none/profile.ini");
  test::ScopedEnv config("XDG_CONFIG_HOME", dir.Path());
  EXPECT_EQ(KeepUserFont("9.Courier"), dir.File("gridwarden/profile.ini"));
  EXPECT_EQ(ReadUserFont(), "9.Courier");

  test::ScopedEnv noConfig("XDG_CONFIG_HOME", "/proc/gridwarden-none");
  EXPECT_EQ(KeepUserFont("9.Courier"), std::nullopt);
}

}  // namespace
}  // namespace gw::viewer
