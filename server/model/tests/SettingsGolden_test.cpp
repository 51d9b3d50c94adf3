// Each rewrite of the settings files, byte for byte: the input file, the operations, and the
// exact file they must leave (tests/golden/<case>.in and .out).
#include <gtest/gtest.h>

#include <dirent.h>

#include <functional>
#include <set>

#include "TestSupport.h"
#include "WorkingDirectory.h"
#include "platform/TextFile.h"
#include "server/model/PagingRecipients.h"
#include "server/model/ScheduledActionRewrite.h"

namespace {

// The path keeps a backslash between folder and file. The test writes the input under the "/" form
// of the path, but the operations pass this string unchanged, so the rewrite is expected to accept
// the backslash form.
constexpr const char* kConfiguration = "SMART\\SMART.DRC";  // as the server names it

// One golden case. The name selects tests/golden/<name>.in and <name>.out. The input is placed at
// file inside a fresh temporary directory, and operations then run with that directory as the
// working directory.
struct GoldenCase {
  const char* name;
  const char* file;  // relative to the working directory
  std::function<void()> operations;
};

// Lets gtest print a failing case by its name instead of dumping the bytes of a struct that holds
// a std::function.
void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

// A golden file that cannot be read records a failure naming it, and the test carries on with the
// string as the read left it.
std::string Golden(const std::string& name) {
  std::string content;
  EXPECT_TRUE(gw::ReadTextFile(std::string(GW_GOLDEN_DIR) + "/" + name, content)) << name;
  return content;
}

// A folder that cannot be opened yields an empty set, so the count checks below fail instead of
// crashing.
std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    ::closedir(dir);
  }
  return names;
}

class SettingsGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(SettingsGolden, RewriteLeavesExactlyTheExpectedFile) {
  const GoldenCase& c = GetParam();
  gw::test::TempDir dir;
  // For "SMART\\SMART.DRC" this gives "SMART/SMART.DRC", so the input lands in a SMART subfolder.
  const std::string native = [&] {
    std::string s = c.file;
    for (char& ch : s) ch = ch == '\\' ? '/' : ch;
    return s;
  }();
  dir.Write(native, Golden(std::string(c.name) + ".in"));
  {
    // The working directory is restored as soon as the operations return, before any check runs.
    gw::test::ScopedWorkingDirectory cwd(dir.Path());
    c.operations();
  }
  // Byte for byte, so a changed line end or a lost blank line fails the case.
  EXPECT_EQ(dir.Read(native), Golden(std::string(c.name) + ".out"));
  // The rewrite leaves no temporary file behind, in either folder.
  EXPECT_EQ(FilesIn(dir.Path()).size(), 1u);
  // Only a path with a folder gets the second check. For kConfiguration the top folder must hold
  // just SMART, and SMART must hold just the settings file.
  if (native.find('/') != std::string::npos) {
    EXPECT_EQ(FilesIn(dir.File("SMART")).size(), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rewrites, SettingsGolden,
    ::testing::Values(
        GoldenCase{"add-to-section", kConfiguration,
                   [] { EXPECT_EQ(AddScheduledAction(kConfiguration, "03/10/2025", "06:45", 2, 3), 1); }},
        GoldenCase{"add-twice-without-section", kConfiguration,
                   [] {
                     // The second add reads the file that the first add rewrote, so the golden
                     // output reflects both calls in order.
                     EXPECT_EQ(AddScheduledAction(kConfiguration, "12/24/2025", "23:59", 0, 1), 1);
                     EXPECT_EQ(AddScheduledAction(kConfiguration, "01/01/2026", "00:00", 3, -1), 1);
                   }},
        GoldenCase{"add-lower-case-header", kConfiguration,
                   [] { EXPECT_EQ(AddScheduledAction(kConfiguration, "06/06/2025", "06:06", 1, 2), 1); }},
        GoldenCase{"remove-matching-records", kConfiguration,
                   [] { EXPECT_EQ(RemoveScheduledAction(kConfiguration, "01/15/2025", "08:30", 2, 0), 1); }},
        GoldenCase{"remove-after-broken-record", kConfiguration,
                   [] { EXPECT_EQ(RemoveScheduledAction(kConfiguration, "07/04/2025", "12:00", 0, 1), 1); }},
        GoldenCase{"recipient-first", "Server.ini",
                   [] { EXPECT_EQ(WriteRecipients("Alice,1,5551234,5550000"), 1); }},
        GoldenCase{"recipient-second", "Server.ini",
                   [] { EXPECT_EQ(WriteRecipients("Bob,0,777,888"), 1); }},
        GoldenCase{"recipient-change-listed", "Server.ini",
                   [] { EXPECT_EQ(WriteRecipients("Alice,0,999,888,extra"), 1); }},
        GoldenCase{"recipient-delete-first", "Server.ini",
                   [] { EXPECT_EQ(WriteRecipients("Alice"), 1); }},  // request 555: a name alone
        GoldenCase{"recipient-list-at-end", "Server.ini",
                   [] { EXPECT_EQ(WriteRecipients("Bob,1,2,3"), 1); }}),
    [](const ::testing::TestParamInfo<GoldenCase>& info) {
      // Test names may not contain "-", so "add-to-section" is reported as add_to_section.
      std::string name = info.param.name;
      for (char& ch : name) ch = ch == '-' ? '_' : ch;
      return name;
    });

}  // namespace
