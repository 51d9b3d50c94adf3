/*
 * Checks three path helpers. ToNativePath turns backslash separators into slashes, SplitDirectory
 * cuts a path at its last separator of either kind, and ResolvePath matches each component against
 * the disk whatever its letter case. The ResolvePath tests build a small install tree in a
 * temporary folder and resolve relative names from its bin folder.
 */
#include "platform/Paths.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(ToNativePath, TurnsBackslashesIntoSlashesAndKeepsSpelling) {
  const struct {
    const char* given;
    const char* expected;
  } cases[] = {
      {"..\\Drivers\\x.drv", "../Drivers/x.drv"},
      {"Data\\", "Data/"},
      {"NETCHIME\\APPLOG.TXT", "NETCHIME/APPLOG.TXT"},
      {"already/native", "already/native"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(gw::ToNativePath(c.given), c.expected) << c.given;
}

// The last separator wins, whichever kind it is. In "a/b\\c" the backslash comes last, so the file
// is "c". A lone leading slash stays as the directory "/", and a trailing separator leaves an
// empty file part.
TEST(SplitDirectory, SplitsAtTheLastSeparatorOfEitherKind) {
  const struct {
    const char* path;
    const char* directory;
    const char* file;
  } cases[] = {
      {"a/b/c.txt", "a/b", "c.txt"},
      {"c.txt", "", "c.txt"},
      {"/c", "/", "c"},
      {"..\\Drivers\\x.drv", "..\\Drivers", "x.drv"},
      {"a/b\\c", "a/b", "c"},
      {"Data/", "Data", ""},
  };
  for (const auto& c : cases) {
    const gw::SplitPath split = gw::SplitDirectory(c.path);
    EXPECT_EQ(split.directory, c.directory) << c.path;
    EXPECT_EQ(split.file, c.file) << c.path;
  }
}

// The names on disk are in mixed case, so all-caps inputs can only match without regard to case.
// The empty bin folder is the base, so "..\\" climbs into install.
class ResolvePathTest : public testing::Test {
 protected:
  void SetUp() override {
    m_dir.Write("install/Drivers/ups.drv", "x");
    m_dir.Write("install/NetChime/applog.txt", "x");
    std::filesystem::create_directories(m_dir.File("install/bin"));
  }
  // The expected results keep "/.." literally after this base, so ResolvePath joins the path onto
  // the base without normalising it.
  std::string Base() const { return m_dir.File("install/bin"); }
  gw::test::TempDir m_dir;
};

TEST_F(ResolvePathTest, FindsExistingNamesInAnyLetterCase) {
  EXPECT_EQ(gw::ResolvePath("..\\DRIVERS\\UPS.DRV", Base()), Base() + "/../Drivers/ups.drv");
  EXPECT_EQ(gw::ResolvePath("..\\NETCHIME\\APPLOG.TXT", Base()), Base() + "/../NetChime/applog.txt");
}

TEST_F(ResolvePathTest, KeepsTheGivenSpellingFromTheFirstMissingComponent) {
  // The folder exists in another case, the file does not exist at all.
  EXPECT_EQ(gw::ResolvePath("..\\drivers\\NEW.drv", Base()), Base() + "/../Drivers/NEW.drv");
  // Nothing below a missing folder is looked up, even if a same-named folder exists elsewhere.
  EXPECT_EQ(gw::ResolvePath("..\\Missing\\Drivers\\ups.drv", Base()), Base() + "/../Missing/Drivers/ups.drv");
  EXPECT_EQ(gw::ResolvePath("Data\\", Base()), Base() + "/Data/");
}

TEST_F(ResolvePathTest, PrefersTheExactSpellingWhenSeveralExist) {
  // Adds a second folder that differs only in case, which needs a case-sensitive file system.
  // "Drivers" sorts before "drivers" because 'D' (0x44) is a lower byte than 'd' (0x64).
  m_dir.Write("install/drivers/other.drv", "y");
  EXPECT_EQ(gw::ResolvePath("..\\drivers\\other.drv", Base()), Base() + "/../drivers/other.drv");
  EXPECT_EQ(gw::ResolvePath("..\\Drivers\\ups.drv", Base()), Base() + "/../Drivers/ups.drv");
  // Neither spelling matches exactly: the first in byte order wins, whatever the folder order.
  EXPECT_EQ(gw::ResolvePath("..\\DRIVERS", Base()), Base() + "/../Drivers");
}

TEST_F(ResolvePathTest, AbsolutePathsIgnoreTheBaseAndResolvedPathsExist) {
  const std::string upper = m_dir.Path() + "/INSTALL/DRIVERS/UPS.DRV";
  const std::string resolved = gw::ResolvePath(upper, "/somewhere/else");
  EXPECT_EQ(resolved, m_dir.Path() + "/install/Drivers/ups.drv");
  EXPECT_TRUE(std::filesystem::exists(resolved));
}

}  // namespace
