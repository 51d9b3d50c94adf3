/*
 * Tests where the dirty-shutdown mark lives and how it is written and read. The folder comes from
 * an environment variable, a profile entry or a fixed state folder, in that order. The mark is a
 * file whose first line says whether it is set. Writing it keeps its permissions whatever the
 * umask, and a folder that cannot be written is reported once until the report is reset.
 */
#include "platform/DirtyShutdownState.h"

#include "TestSupport.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

// The environment first, then the folder the installer recorded for a user's installation, then
// the machine's state folder.
TEST(DirtyShutdownState, TheFolderComesFromTheEnvironmentTheProfileOrIsTheSystemsStateFolder) {
  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "StateDirectory", "/home/ann/.local/state/gridwarden"));
  {
    gw::test::ScopedEnv state("GRIDWARDEN_STATE_DIR", "/tmp/somewhere");
    // The environment variable wins over the profile entry written above.
    EXPECT_EQ(gw::DirtyShutdownStatePath(), "/tmp/somewhere/DirtyShutdown");
  }
  // Unsets the variable for the rest of the test, leaving the profile entry in charge.
  gw::test::ScopedEnv state("GRIDWARDEN_STATE_DIR", std::nullopt);
  EXPECT_EQ(gw::DirtyShutdownStatePath(), "/home/ann/.local/state/gridwarden/DirtyShutdown");
  gw::ProfileDeleteKey("Gridwarden", "StateDirectory");
  // With the profile key gone too, the path falls back to the fixed folder.
  EXPECT_EQ(gw::DirtyShutdownStatePath(), "/var/lib/gridwarden/DirtyShutdown");
}

TEST(DirtyShutdownState, TheMarkIsWrittenWorldReadableAndReadBack) {
  gw::test::TempDir dir;
  gw::test::ScopedEnv state("GRIDWARDEN_STATE_DIR", dir.Path());
  EXPECT_FALSE(gw::DirtyShutdownStateSet());  // no file says nothing
  // Under umask 027 a plain create would give 0640. The 0644 below shows the writer sets the mode
  // itself. The umask is restored before any ASSERT can return.
  const mode_t old = ::umask(027);            // the service's umask
  const bool written = gw::WriteDirtyShutdownState(true);
  ::umask(old);
  ASSERT_TRUE(written);
  EXPECT_EQ(dir.Read("DirtyShutdown"), "1\n");
  struct stat st;
  ASSERT_EQ(::stat(dir.File("DirtyShutdown").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_TRUE(gw::DirtyShutdownStateSet());
  ASSERT_TRUE(gw::WriteDirtyShutdownState(false));
  EXPECT_EQ(dir.Read("DirtyShutdown"), "0\n");
  EXPECT_FALSE(gw::DirtyShutdownStateSet());
}

TEST(DirtyShutdownState, OnlyAOneOnTheFirstLineIsTheMark) {
  gw::test::TempDir dir;
  gw::test::ScopedEnv state("GRIDWARDEN_STATE_DIR", dir.Path());
  // Blanks and a CR around the 1 are accepted and later lines are ignored. "10", an empty file or
  // a blank first line does not count.
  const std::pair<const char*, bool> cases[] = {
      {"1", true}, {"1\r\n", true}, {" 1 \n", true}, {"1\n0\n", true},
      {"0", false}, {"10", false}, {"", false}, {"\n1\n", false}, {"one", false}};
  for (const auto& [content, set] : cases) {
    dir.Write("DirtyShutdown", content);
    EXPECT_EQ(gw::DirtyShutdownStateSet(), set) << content;
  }
}

TEST(DirtyShutdownState, AFolderThatCannotBeWrittenIsReportedOnceAndNothingElseHappens) {
  gw::test::TempDir dir;
  gw::test::ScopedEnv state("GRIDWARDEN_STATE_DIR", dir.File("missing"));
  std::string error;
  EXPECT_FALSE(gw::WriteDirtyShutdownState(true, &error));
  EXPECT_EQ(error, "No such file or directory");

  // Clears the once-only report latch, which would otherwise carry over from other tests; it is
  // cleared again at the end.
  gw::ResetDirtyShutdownStateReport();
  std::vector<std::string> reported;
  const auto report = [&](const std::string& line) { reported.push_back(line); };
  gw::MarkDirtyShutdownState(false, report);
  // A second failure, even with the other value, adds no report.
  gw::MarkDirtyShutdownState(true, report);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_NE(reported[0].find(dir.File("missing/DirtyShutdown") + " cannot be written (No such file or directory)"),
            std::string::npos)
      << reported[0];
  // Nothing was written, so the mark still reads as unset.
  EXPECT_FALSE(gw::DirtyShutdownStateSet());

  // Once it can be written, the mark is written and nothing is reported.
  gw::test::ScopedEnv writable("GRIDWARDEN_STATE_DIR", dir.Path());
  gw::MarkDirtyShutdownState(true, report);
  EXPECT_EQ(reported.size(), 1u);
  EXPECT_TRUE(gw::DirtyShutdownStateSet());
  gw::ResetDirtyShutdownStateReport();
}

}  // namespace
