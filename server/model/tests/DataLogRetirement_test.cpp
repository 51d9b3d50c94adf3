/*
 * Tests RetireDataLogs. Given a folder relative to the working directory, it renames every
 * ordinary file ending in .dat, in any case, inside that folder's Data subfolder to the same name
 * ending in .odt. An existing .odt file of that name is replaced. It returns 1 when at least one
 * log was renamed and 0 otherwise. Each test enters a temporary folder with ScopedWorkingDirectory
 * before calling it.
 */
#include "server/model/DataLogRetirement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TestSupport.h"
#include "WorkingDirectory.h"

namespace {

// True when stat succeeds, so for files and folders alike.
bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

TEST(RetireDataLogs, RenamesEveryDataLogReplacingOlderRetiredOnes) {
  gw::test::TempDir dir;
  dir.Write("SMART/Data/20250101.dat", "new first\n");
  dir.Write("SMART/Data/20250108.DAT", "second\n");
  dir.Write("SMART/Data/20250101.odt", "older retired log\n");
  dir.Write("SMART/Data/notes.txt", "kept\n");
  dir.Write("SMART/Event/20250101.EVT", "kept\n");
  gw::test::ScopedWorkingDirectory cwd(dir.Path());

  // Both ".dat" and ".DAT" are renamed, and the older 20250101.odt is replaced by the newer log.
  // Files of other types and other folders are left alone.
  EXPECT_EQ(RetireDataLogs("SMART"), 1);
  EXPECT_EQ(dir.Read("SMART/Data/20250101.odt"), "new first\n");
  EXPECT_EQ(dir.Read("SMART/Data/20250108.odt"), "second\n");
  EXPECT_FALSE(Exists(dir.File("SMART/Data/20250101.dat")));
  EXPECT_FALSE(Exists(dir.File("SMART/Data/20250108.DAT")));
  EXPECT_EQ(dir.Read("SMART/Data/notes.txt"), "kept\n");
  EXPECT_EQ(dir.Read("SMART/Event/20250101.EVT"), "kept\n");

  // Nothing left to retire.
  EXPECT_EQ(RetireDataLogs("SMART"), 0);
  EXPECT_EQ(dir.Read("SMART/Data/20250101.odt"), "new first\n");
}

TEST(RetireDataLogs, EmptyOrMissingFolderGivesZero) {
  gw::test::TempDir dir;
  ASSERT_EQ(::mkdir(dir.File("EMPTY").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(dir.File("EMPTY/Data").c_str(), 0755), 0);
  dir.Write("ODTONLY/Data/x.odt", "old\n");
  gw::test::ScopedWorkingDirectory cwd(dir.Path());
  // An empty Data folder, a missing folder, and a folder holding only .odt files each give 0 and
  // change nothing.
  EXPECT_EQ(RetireDataLogs("EMPTY"), 0);
  EXPECT_EQ(RetireDataLogs("MISSING"), 0);
  EXPECT_EQ(RetireDataLogs("ODTONLY"), 0);
  EXPECT_EQ(dir.Read("ODTONLY/Data/x.odt"), "old\n");
}

TEST(RetireDataLogs, FolderInOtherCaseAndLogsThatCannotMove) {
  gw::test::TempDir dir;
  dir.Write("SMART/data/a.dat", "a\n");
  dir.Write("SMART/data/b.dat", "b\n");
  // A folder already sits at b's new name, so renaming b fails. The call still gives 1 because a
  // was renamed.
  dir.Write("SMART/data/b.odt/inside", "a folder where b's new name would go\n");
  ASSERT_EQ(::mkdir(dir.File("SMART/data/c.dat").c_str(), 0755), 0);  // not an ordinary file
  gw::test::ScopedWorkingDirectory cwd(dir.Path());

  EXPECT_EQ(RetireDataLogs("SMART"), 1);
  EXPECT_EQ(dir.Read("SMART/data/a.odt"), "a\n");
  EXPECT_EQ(dir.Read("SMART/data/b.dat"), "b\n");  // stays a data log
  EXPECT_TRUE(Exists(dir.File("SMART/data/c.dat")));
  // The folder named c.dat is not an ordinary file, so it is skipped rather than renamed.
  EXPECT_FALSE(Exists(dir.File("SMART/data/c.odt")));
}

}  // namespace
