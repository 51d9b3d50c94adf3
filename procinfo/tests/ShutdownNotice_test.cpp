/*
 * Checks the shutdown notice: a heading with a rule, an ATTENTION line dated in a country's date
 * and time format, and fixed column titles, then one line per process with an upper-case hex pid.
 * WriteShutdownNotice replaces the whole file, writes the heading even when the process table
 * cannot be read, and never creates missing folders. ShutdownNoticePath finds the NETCHIME folder
 * below the install directory held in the profile.
 */
#include "procinfo/ShutdownNotice.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ProcFixture.h"
#include "TestSupport.h"
#include "platform/Profile.h"

namespace {

using gw::CountryFormat;
using gw::DateOrder;
using gw::test::FakeProcess;
using gw::test::ProcFixture;

std::tm FifthOfMarch() {
  std::tm when{};
  // tm_mon counts from 0, so 2 prints as 03 in the expected lines. Hour 14 prints as 2 PM in
  // twelve-hour form.
  when.tm_year = 2026 - 1900;
  when.tm_mon = 2;
  when.tm_mday = 5;
  when.tm_hour = 14;
  when.tm_min = 7;
  when.tm_sec = 9;
  return when;
}

CountryFormat Format(DateOrder order, const char* dateSeparator, bool twentyFour, const char* timeSeparator) {
  CountryFormat format;
  format.dateOrder = order;
  format.dateSeparator = dateSeparator;
  format.twentyFourHour = twentyFour;
  format.timeSeparator = timeSeparator;
  return format;
}

std::string ReadBytes(const std::string& path) {
  // Read in binary so the "\r\n" and "\r\r\n" endings are compared byte for byte.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Everything from the column titles on is fixed text, including the odd "\r\r\n" line before the
// first process.
constexpr const char* kHeadingAfterAttention =
    "Here is a list of all of the processes that were running at the time\r\n"
    "of the shutdown.\r\n"
    "\r\n"
    "PID    PROCESS NAME\r\n"
    "----   -----------------------------------------------------------------\r\n"
    "\r\r\n";

TEST(ShutdownNotice, MatchesTheGoldenFile) {
  gw::test::TempDir dir;
  ProcFixture proc(dir.File("proc"));
  proc.Add(FakeProcess(gw::test::kFirstFakePid).Parent(8000).Program("/usr/bin/bash").Terminal(34817));
  proc.Add(FakeProcess(8000).Program("/opt/gridwarden/SERVER/gwserver").Threads(4));
  // No program, so this line must show the unknown-process name in the golden file.
  proc.Add(FakeProcess(0xA3).Parent(2));
  proc.Add(FakeProcess(1).Parent(0).Program("/usr/lib/systemd/systemd"));

  const std::string path = dir.File("APPLOG.TXT");
  std::FILE* diagnostics = std::tmpfile();
  ASSERT_NE(diagnostics, nullptr);
  // Diagnostics go to a scratch file so any messages do not reach the test's output.
  EXPECT_EQ(gw::WriteShutdownNotice(path, proc.Root(), FifthOfMarch(), Format(DateOrder::DayMonthYear, ".", true, "."),
                                    diagnostics),
            0);
  std::fclose(diagnostics);
  EXPECT_EQ(ReadBytes(path), ReadBytes(GW_PROCINFO_FIXTURES "/applog-golden.txt"));
}

TEST(ShutdownNotice, AttentionLineInEachCountryFormat) {
  struct Case {
    CountryFormat format;
    const char* line;
  };
  const Case cases[] = {
      {Format(DateOrder::DayMonthYear, ".", true, "."), "on 05.03.2026 at 14.07.09"},
      {Format(DateOrder::DayMonthYear, ".", false, ":"), "on 05.03.2026 at 2:07 PM"},
      {Format(DateOrder::MonthDayYear, "/", false, ":"), "on 03/05/2026 at 2:07 PM"},
      {Format(DateOrder::MonthDayYear, "-", true, ":"), "on 03-05-2026 at 14:07:09"},
      {Format(DateOrder::YearMonthDay, "-", true, ":"), "on 2026-03-05 at 14:07:09"},
  };
  const std::string rule = std::string(71, '-') + "\r\n";
  for (const auto& c : cases) {
    EXPECT_EQ(gw::ShutdownNoticeHeading(FifthOfMarch(), c.format),
              rule + "ATTENTION:  A UPS SHUTDOWN WAS DETECTED " + c.line + "\r\n\r\n" + kHeadingAfterAttention);
  }
}

TEST(ShutdownNotice, ProcessLines) {
  // Pids are padded to at least four upper-case hex digits.
  EXPECT_EQ(gw::ShutdownNoticeLine(0xabc, "/bin/x"), "0ABC - /bin/x\r\n");
  EXPECT_EQ(gw::ShutdownNoticeLine(7, "<<Unknown Process>>"), "0007 - <<Unknown Process>>\r\n");
  EXPECT_EQ(gw::ShutdownNoticeLine(0xFFFF, "/y"), "FFFF - /y\r\n");
  EXPECT_EQ(gw::ShutdownNoticeLine(0x10000, "/y"), "10000 - /y\r\n");  // never cut to 16 bits
  // 4194303 is 0x3FFFFF, six digits, with no padding needed.
  EXPECT_EQ(gw::ShutdownNoticeLine(4194303, "/z"), "3FFFFF - /z\r\n");
}

TEST(ShutdownNotice, ASecondWriteReplacesTheWholeList) {
  gw::test::TempDir dir;
  ProcFixture proc(dir.File("proc"));
  // The first run writes ten long lines, so if the second write did not truncate, their bytes
  // would outlast the one-line list.
  for (pid_t pid = 100; pid < 110; ++pid) proc.Add(FakeProcess(pid).Program("/usr/bin/first-program-with-a-long-name"));
  const std::string path = dir.File("APPLOG.TXT");
  const CountryFormat format = Format(DateOrder::MonthDayYear, "/", true, ":");
  ASSERT_EQ(gw::WriteShutdownNotice(path, proc.Root(), FifthOfMarch(), format, nullptr), 0);

  for (pid_t pid = 100; pid < 110; ++pid) proc.Remove(pid);
  proc.Add(FakeProcess(0x2A).Program("/sbin/gwsd"));
  std::tm later = FifthOfMarch();
  later.tm_sec = 19;
  ASSERT_EQ(gw::WriteShutdownNotice(path, proc.Root(), later, format, nullptr), 0);
  // Only the later time and the single new process remain.
  EXPECT_EQ(ReadBytes(path), gw::ShutdownNoticeHeading(later, format) + "002A - /sbin/gwsd\r\n");
}

TEST(ShutdownNotice, FailedProcessListingLeavesTheHeadingAlone) {
  gw::test::TempDir dir;
  const std::string path = dir.File("APPLOG.TXT");
  const CountryFormat format = Format(DateOrder::MonthDayYear, "/", true, ":");
  std::FILE* diagnostics = std::tmpfile();
  EXPECT_EQ(gw::WriteShutdownNotice(path, dir.File("no-proc"), FifthOfMarch(), format, diagnostics), ENOENT);
  // The heading is written before the table is listed, so a failed listing leaves just the heading
  // and returns the errno.
  EXPECT_EQ(ReadBytes(path), gw::ShutdownNoticeHeading(FifthOfMarch(), format));
  std::rewind(diagnostics);
  char line[1024] = {};
  EXPECT_NE(std::fgets(line, sizeof line, diagnostics), nullptr);
  // The message carries the root path, the errno number and its text, without a line end.
  EXPECT_EQ(std::string(line),
            "opendir/readdir of " + dir.File("no-proc") + " Failed with errno = 2 (No such file or directory)");
  std::fclose(diagnostics);
}

TEST(ShutdownNotice, AFileThatCannotBeCreatedIsAFailure) {
  gw::test::TempDir dir;
  ProcFixture proc(dir.File("proc"));
  proc.Add(FakeProcess(5).Program("/bin/sh"));
  const std::string path = dir.File("NETCHIME/APPLOG.TXT");  // the folder does not exist
  // Default formats are enough here, since failure comes from the missing folder alone.
  EXPECT_NE(gw::WriteShutdownNotice(path, proc.Root(), FifthOfMarch(), CountryFormat{}, nullptr), 0);
  EXPECT_FALSE(std::filesystem::exists(path));
  // Neither the file nor its folder is created.
  EXPECT_FALSE(std::filesystem::exists(dir.File("NETCHIME")));
}

TEST(ShutdownNotice, PathBelowTheInstallDirectory) {
  gw::test::TempDir dir;
  // Cleared first and not asserted, as the key may not exist.
  gw::ProfileDeleteKey("Gridwarden", "InstallDirectory");
  // Without an install directory there is no path at all, rather than a path relative to the
  // working directory.
  EXPECT_EQ(gw::ShutdownNoticePath("APPLOG.TXT"), "");

  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "InstallDirectory", dir.Path()));
  EXPECT_EQ(gw::ShutdownNoticePath("APPLOG.TXT"), dir.Path() + "/NETCHIME/APPLOG.TXT");
  // An existing folder spelled in other letter case is the one written to.
  std::filesystem::create_directories(dir.File("netchime"));
  // Once a folder of that name exists in any letter case, it is used as spelled on disk.
  EXPECT_EQ(gw::ShutdownNoticePath("APPLOG.TXT"), dir.Path() + "/netchime/APPLOG.TXT");
  gw::ProfileDeleteKey("Gridwarden", "InstallDirectory");
}

}  // namespace
