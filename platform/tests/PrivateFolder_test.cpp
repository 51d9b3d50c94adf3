// The private folder of fetched copies: made 0700, refused when a link or another user's
// folder stands in its place, files made inside it only by plain names and never through links.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/PrivateFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

mode_t ModeOf(const std::string& path) {
  struct stat st{};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(PrivateFolder, MakesTheFoldersPrivateAndFilesInsideThem) {
  gw::test::TempDir dir;
  gw::PrivateFolder folder;
  std::string why;
  ASSERT_TRUE(folder.Open(dir.File("cache/deeper"), {"gridwarden", "temp"}, &why)) << why;
  EXPECT_EQ(folder.Path(), dir.File("cache/deeper/gridwarden/temp"));
  EXPECT_EQ(ModeOf(dir.File("cache/deeper/gridwarden")), 0700u);
  EXPECT_EQ(ModeOf(folder.Path()), 0700u);

  const int fd = folder.CreateFile("19980301.DAT");
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "x\n", 2), 2);
  ::close(fd);
  EXPECT_EQ(ModeOf(folder.PathOf("19980301.DAT")), 0600u);
  EXPECT_EQ(dir.Read("cache/deeper/gridwarden/temp/19980301.DAT"), "x\n");
  // Creating again empties the file.
  const int again = folder.CreateFile("19980301.DAT");
  ASSERT_GE(again, 0);
  ::close(again);
  EXPECT_EQ(dir.Read("cache/deeper/gridwarden/temp/19980301.DAT"), "");
  const int reading = folder.OpenFile("19980301.DAT");
  EXPECT_GE(reading, 0);
  if (reading >= 0) ::close(reading);
  EXPECT_TRUE(folder.RemoveFile("19980301.DAT"));
  EXPECT_TRUE(folder.RemoveFile("19980301.DAT"));  // gone is gone
  EXPECT_EQ(::access(folder.PathOf("19980301.DAT").c_str(), F_OK), -1);
}

TEST(PrivateFolder, OnlyPlainNamesAndNoLinksMakeFiles) {
  gw::test::TempDir dir;
  gw::PrivateFolder folder;
  ASSERT_TRUE(folder.Open(dir.Path(), {"temp"}));
  for (const char* name : {"", ".", "..", "../evil", "a/b", "/etc/passwd"}) {
    errno = 0;
    EXPECT_EQ(folder.CreateFile(name), -1) << name;
    EXPECT_EQ(errno, EINVAL) << name;
  }
  EXPECT_EQ(::access(dir.File("evil").c_str(), F_OK), -1);
  // A link in the folder is not written through.
  dir.Write("outside.txt", "keep");
  ASSERT_EQ(::symlink(dir.File("outside.txt").c_str(), folder.PathOf("link.DAT").c_str()), 0);
  EXPECT_EQ(folder.CreateFile("link.DAT"), -1);
  EXPECT_EQ(folder.OpenFile("link.DAT"), -1);
  EXPECT_EQ(dir.Read("outside.txt"), "keep");
}

TEST(PrivateFolder, ALinkOrAnOpenFolderInItsPlaceIsHandled) {
  gw::test::TempDir dir;
  // A link where the folder belongs is refused.
  ASSERT_EQ(::mkdir(dir.File("elsewhere").c_str(), 0700), 0);
  ASSERT_EQ(::symlink(dir.File("elsewhere").c_str(), dir.File("temp").c_str()), 0);
  gw::PrivateFolder folder;
  std::string why;
  EXPECT_FALSE(folder.Open(dir.Path(), {"temp"}, &why));
  EXPECT_FALSE(why.empty());
  EXPECT_FALSE(folder.IsOpen());
  EXPECT_EQ(folder.CreateFile("a"), -1);
  // A folder of ours that others could enter is made private.
  ASSERT_EQ(::mkdir(dir.File("open").c_str(), 0777), 0);
  ASSERT_EQ(::chmod(dir.File("open").c_str(), 0777), 0);
  ASSERT_TRUE(folder.Open(dir.Path(), {"open"}, &why)) << why;
  EXPECT_EQ(ModeOf(dir.File("open")), 0700u);
  // No relative base.
  EXPECT_FALSE(folder.Open("relative", {"temp"}, &why));
}

TEST(PrivateFolder, TheCacheFolderFollowsXdgCacheHome) {
  {
    gw::test::ScopedEnv cache("XDG_CACHE_HOME", std::string("/somewhere/cache"));
    EXPECT_EQ(gw::UserCacheDirectory(), "/somewhere/cache/gridwarden");
  }
  {
    gw::test::ScopedEnv cache("XDG_CACHE_HOME", std::string("relative"));
    gw::test::ScopedEnv home("HOME", std::string("/home/someone"));
    EXPECT_EQ(gw::UserCacheDirectory(), "/home/someone/.cache/gridwarden");
  }
}

}  // namespace
