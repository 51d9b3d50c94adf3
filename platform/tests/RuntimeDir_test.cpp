/*
 * Tests RuntimeDirectory, which gives the path of a "gridwarden" folder below XDG_RUNTIME_DIR. It
 * makes the folder 0700, or narrows an existing one of ours to 0700. It returns "" for a file, a
 * link or another user's folder in that place, and the optional out-string says why in words.
 */
#include "platform/RuntimeDir.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Points XDG_RUNTIME_DIR somewhere else for one test and puts it back afterwards.
class ScopedRuntimeDir {
 public:
  // Saves the current value so that the destructor can put it back after the test has changed it.
  explicit ScopedRuntimeDir(const std::string& value) {
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) m_old = old;
    setenv("XDG_RUNTIME_DIR", value.c_str(), 1);
  }
  ~ScopedRuntimeDir() { setenv("XDG_RUNTIME_DIR", m_old.c_str(), 1); }

 private:
  std::string m_old;
};

// Uses lstat, so a link reports its own mode. If the call fails, the zeroed stat gives 0.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(RuntimeDirectory, IsAPrivateFolderBelowTheUsersRuntimeDir) {
  gw::test::TempDir root;
  ScopedRuntimeDir env(root.Path());
  const std::string dir = gw::RuntimeDirectory();
  EXPECT_EQ(dir, root.Path() + "/gridwarden");
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_EQ(ModeOf(dir), 0700u);
  // A second call on the folder the first one made returns the same path.
  EXPECT_EQ(gw::RuntimeDirectory(), dir);  // a second call reuses it
}

// A folder of ours left at 0777 is accepted and narrowed to 0700.
TEST(RuntimeDirectory, TightensAnOwnFolderThatOthersCouldWrite) {
  gw::test::TempDir root;
  ScopedRuntimeDir env(root.Path());
  fs::create_directories(root.File("gridwarden"));
  chmod(root.File("gridwarden").c_str(), 0777);
  EXPECT_EQ(gw::RuntimeDirectory(), root.File("gridwarden"));
  EXPECT_EQ(ModeOf(root.File("gridwarden")), 0700u);
}

// A regular file in place of the folder gives "". So does a link to a real folder, which shows the
// link is not followed. The inner scope restores the variable before the second case sets it
// again.
TEST(RuntimeDirectory, RefusesSomethingPlantedInItsPlace) {
  gw::test::TempDir root;
  {
    ScopedRuntimeDir env(root.Path());
    root.Write("gridwarden", "not a folder");
    EXPECT_EQ(gw::RuntimeDirectory(), "");
  }
  gw::test::TempDir other;
  fs::create_directories(other.File("elsewhere"));
  fs::create_directory_symlink(other.File("elsewhere"), other.File("gridwarden"));
  ScopedRuntimeDir env(other.Path());
  EXPECT_EQ(gw::RuntimeDirectory(), "");
}

// The reason starts as "stale", so the first case shows it is cleared to "" on success. mkdir
// makes only the last component, hence ENOENT below a missing parent. An empty path comes back
// exactly when a reason is given.
TEST(RuntimeDirectory, SaysWhatFailedAndWhere) {
  gw::test::TempDir root;
  root.Write("planted/gridwarden", "not a folder");
  const struct {
    std::string runtimeDir;
    std::string why;
  } cases[] = {
      {root.Path(), ""},
      {root.File("missing"),
       "cannot make the folder " + root.File("missing/gridwarden") + " (mkdir: No such file or directory)"},
      {root.File("planted"), root.File("planted/gridwarden") + " is not a folder"},
  };
  for (const auto& c : cases) {
    ScopedRuntimeDir env(c.runtimeDir);
    std::string why = "stale";
    const std::string dir = gw::RuntimeDirectory(&why);
    EXPECT_EQ(why, c.why) << c.runtimeDir;
    EXPECT_EQ(dir.empty(), !c.why.empty()) << c.runtimeDir;
  }
}

// Only root can hand the folder to another owner. The folder is otherwise valid, so only its owner
// is refused.
TEST(RuntimeDirectory, RefusesAFolderOwnedBySomeoneElse) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  gw::test::TempDir root;
  fs::create_directories(root.File("gridwarden"));
  ASSERT_EQ(chown(root.File("gridwarden").c_str(), 65534, 65534), 0);
  ScopedRuntimeDir env(root.Path());
  EXPECT_EQ(gw::RuntimeDirectory(), "");
}

}  // namespace
