// The library's exported functions, called through libgwprinfo.so as programs call them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QListWidget>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "ProcFixture.h"
#include "QtTestApp.h"
#include "TestSupport.h"
#include "platform/Process.h"
#include "platform/Profile.h"
#include "procinfo/ProcessSnapshot.h"
#include "procinfo/gwprinfo.h"

namespace {

using gw::test::FakeProcess;
using gw::test::ProcFixture;
namespace fs = std::filesystem;
// Pids above the kernel limit, so signals aimed at this fixture's processes can reach no real
// process.
constexpr pid_t P = gw::test::kFirstFakePid;
// A nonzero tty_nr, so the processes given it count as having a controlling terminal.
constexpr long kPts0 = 34816;

// Points the library at a fixture table for the life of the object.
class FixtureRoot {
 public:
  // The library reads its process table from this variable, so every call made while the object
  // lives sees the fixture.
  explicit FixtureRoot(const std::string& root) { setenv("GRIDWARDEN_PROC_ROOT", root.c_str(), 1); }
  // Unset rather than restored, so later tests read /proc unless they set it again.
  ~FixtureRoot() { unsetenv("GRIDWARDEN_PROC_ROOT"); }
};

// Six processes: a root with parent 0, two copies of svconfig, a shell and its child on one
// terminal, and one with no program and so no exe link.
void AddMachine(const ProcFixture& proc) {
  proc.Add(FakeProcess(P).Parent(0).Program("/usr/lib/systemd/systemd"));
  proc.Add(FakeProcess(P + 1).Parent(P).Program("/opt/gw/SERVER/svconfig").Threads(3));
  proc.Add(FakeProcess(P + 2).Parent(P).Program("/opt/gw/SERVER/svconfig"));
  proc.Add(FakeProcess(P + 3).Parent(P).Program("/usr/bin/bash").Terminal(kPts0));
  proc.Add(FakeProcess(P + 4).Parent(P + 3).Program("/usr/bin/top").Terminal(kPts0));
  proc.Add(FakeProcess(P + 5).Parent(P).Threads(1));
}

TEST(Exports, QueryProcInstanceAndGetPidOnAFixtureTable) {
  gw::test::TempDir dir;
  ProcFixture proc(dir.File("proc"));
  AddMachine(proc);
  FixtureRoot root(proc.Root());
  // Both svconfig processes count, whatever their thread counts, while a path differing only in
  // case matches none.
  EXPECT_EQ(PitQueryProcInstance("/opt/gw/SERVER/svconfig"), 2);
  EXPECT_EQ(PitQueryProcInstance("/opt/gw/server/SVCONFIG"), 0);
  EXPECT_EQ(PitQueryProcInstance(nullptr), 0);
  EXPECT_EQ(PitGetPID(P + 4), 1);
  // Asked twice, with the same answer.
  EXPECT_EQ(PitGetPID(P + 4), 1);
  EXPECT_EQ(PitGetPID(P + 6), 0);
  EXPECT_EQ(PitGetPID(0), 0);
  EXPECT_EQ(PitGetPID(-1), 0);
  proc.Remove(P + 4);
  // After the directory is removed the next call reports it gone, so each call reads the table
  // afresh.
  EXPECT_EQ(PitGetPID(P + 4), 0);
}

TEST(Exports, QueryProcInstanceReportsAnUnreadableTable) {
  gw::test::TempDir dir;
  FixtureRoot root(dir.File("absent"));
  // When the table cannot be listed, the errno is returned in place of a count.
  EXPECT_EQ(PitQueryProcInstance("/opt/gw/SERVER/svconfig"), ENOENT);
}

TEST(Exports, KillVioWindowsAsksTheSeamToEndTheTerminalProcesses) {
  gw::test::TempDir dir;
  ProcFixture proc(dir.File("proc"));
  AddMachine(proc);
  FixtureRoot root(proc.Root());
  gw::test::ClearRecordedActions();
  // The test's recorder refuses to signal what is not the test's own child, so nothing is
  // waited for and nothing outside the test is touched.
  EXPECT_EQ(PitKillVIOWindows(), 0u);
  const auto record = gw::test::RecordedActions();
  // Only the two processes with a terminal are signalled, in pid order, each with SIGTERM.
  const std::vector<std::pair<pid_t, int>> expected = {{P + 3, SIGTERM}, {P + 4, SIGTERM}};
  EXPECT_EQ(record.sentSignals, expected);
  EXPECT_EQ(record.shutdowns, 0);
}

TEST(Exports, LogProcessInfoWritesTheNoticeBelowTheInstallDirectory) {
  gw::test::TempDir dir;
  ProcFixture proc(dir.File("proc"));
  AddMachine(proc);
  FixtureRoot root(proc.Root());
  // The notice path is built from this profile key plus "NETCHIME".
  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "InstallDirectory", dir.File("install")));

  // No NETCHIME folder: no file, and not the success value.
  EXPECT_NE(PitLogProcessInfo("APPLOG.TXT"), 0u);
  EXPECT_FALSE(fs::exists(dir.File("install/NETCHIME/APPLOG.TXT")));

  fs::create_directories(dir.File("install/NETCHIME"));
  EXPECT_EQ(PitLogProcessInfo("APPLOG.TXT"), 0u);
  const std::string notice = dir.Read("install/NETCHIME/APPLOG.TXT");
  const std::string rule = std::string(71, '-') + "\r\nATTENTION:  A UPS SHUTDOWN WAS DETECTED on ";
  EXPECT_EQ(notice.substr(0, rule.size()), rule);
  // The list starts after the fixed column titles. Pids print in upper-case hex, so P = 5000001 =
  // 0x4C4B41, and P + 5, having no exe link, shows as unknown.
  const std::string list =
      "PID    PROCESS NAME\r\n"
      "----   -----------------------------------------------------------------\r\n"
      "\r\r\n"
      "4C4B41 - /usr/lib/systemd/systemd\r\n"
      "4C4B42 - /opt/gw/SERVER/svconfig\r\n"
      "4C4B43 - /opt/gw/SERVER/svconfig\r\n"
      "4C4B44 - /usr/bin/bash\r\n"
      "4C4B45 - /usr/bin/top\r\n"
      "4C4B46 - <<Unknown Process>>\r\n";
  ASSERT_GE(notice.size(), list.size());
  EXPECT_EQ(notice.substr(notice.size() - list.size()), list);

  ASSERT_TRUE(gw::ProfileDeleteKey("Gridwarden", "InstallDirectory"));
  // Without the profile key, and with no file name, both calls fail.
  EXPECT_NE(PitLogProcessInfo("APPLOG.TXT"), 0u);
  EXPECT_NE(PitLogProcessInfo(nullptr), 0u);
}

// A program of our own with a name nothing else on the machine runs.
std::string CopyOfSleep(const gw::test::TempDir& dir) {
  // A name no other process uses, so the counts below see only this child.
  const std::string path = dir.File("gwtest-sleeper");
  fs::copy_file("/bin/sleep", path);
  // The copy must be executable to be spawned.
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

TEST(Exports, CountsAndLosesARealChildProcess) {
  gw::test::TempDir dir;
  // Made canonical so it matches the resolved target the child's exe link reports, as matching is
  // exact.
  const std::string program = fs::canonical(CopyOfSleep(dir)).string();
  EXPECT_EQ(PitQueryProcInstance(program.c_str()), 0);

  // posix_spawn returns once the child runs its new program.
  const pid_t child = gw::SpawnProgram(program, {"60"});
  ASSERT_GT(child, 0);
  EXPECT_EQ(PitQueryProcInstance(program.c_str()), 1);
  std::string upper = program;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Matching is case-sensitive on the live table too.
  EXPECT_EQ(PitQueryProcInstance(upper.c_str()), 0);
  EXPECT_EQ(PitGetPID(child), 1);

  ASSERT_EQ(gw::CurrentSystemActions().SendSignal(child, SIGTERM), 0);
  siginfo_t info{};
  // WNOWAIT leaves the ended child as a zombie, so its entry is still listed.
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);  // ended, not yet collected
  // A zombie counts as not running, and it is no longer an instance.
  EXPECT_EQ(PitGetPID(child), 0);
  EXPECT_EQ(PitQueryProcInstance(program.c_str()), 0);
  // Death by signal is reported as 128 plus the signal number: 128 + 15 = 143.
  EXPECT_EQ(gw::WaitForProgram(child), 128 + SIGTERM);
  EXPECT_EQ(PitGetPID(child), 0);
}

TEST(Exports, ListProcessInfoFillsAListBox) {
  gw::test::EnsureQtApplication();
  gw::test::TempDir dir;
  // The "\r\r\n" line ends in "\r\n", and the other "\r" stays in the text.
  const std::string path = dir.Write("APPLOG.TXT", "first line\r\nsecond line\r\n\r\r\nlast");
  QListWidget list;
  list.addItem("already there");
  // Returns the number of lines added, and the existing item stays first.
  EXPECT_EQ(PitListProcessInfo(&list, path.c_str()), 4);
  ASSERT_EQ(list.count(), 5);
  EXPECT_EQ(list.item(1)->text(), "first line");
  EXPECT_EQ(list.item(2)->text(), "second line");
  EXPECT_EQ(list.item(3)->text(), "\r");
  EXPECT_EQ(list.item(4)->text(), "last");
  // A null path, a missing file or a null list box adds nothing and returns 0, leaving the count
  // at 5.
  EXPECT_EQ(PitListProcessInfo(&list, nullptr), 0);
  EXPECT_EQ(PitListProcessInfo(&list, dir.File("absent.txt").c_str()), 0);
  EXPECT_EQ(PitListProcessInfo(nullptr, path.c_str()), 0);
  EXPECT_EQ(list.count(), 5);
}

TEST(Exports, ParsePathFromFileName) {
  struct Case {
    const char* path;
    const char* directory;
    const char* file;
  };
  // Splits at the last '/' or '\', whichever comes later. The directory keeps no trailing
  // separator unless it is the root "/". No separator gives an empty directory, and a trailing one
  // gives an empty file name.
  const Case cases[] = {
      {"C:\\X\\Y.EXE", "C:\\X", "Y.EXE"},
      {"Y.EXE", "", "Y.EXE"},
      {"/opt/gw/SERVER/gwsd", "/opt/gw/SERVER", "gwsd"},
      {"/gwsd", "/", "gwsd"},
      {"a/b\\c.txt", "a/b", "c.txt"},
      {"a\\b/c.txt", "a\\b", "c.txt"},
      {"dir/", "dir", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Pre-filled so each case shows that both buffers are overwritten.
    char directory[260] = "junk";
    char file[260] = "junk";
    // On success the directory buffer itself is returned.
    EXPECT_EQ(ParsePathFromFileName(c.path, directory, sizeof directory, file, sizeof file), directory);
    EXPECT_STREQ(directory, c.directory);
    EXPECT_STREQ(file, c.file);
  }
  char small[4] = "abc";
  char file[260] = "junk";
  // "/long/dir" is 9 characters and cannot fit 4 bytes, so the call fails and empties both
  // outputs.
  EXPECT_EQ(ParsePathFromFileName("/long/dir/name.txt", small, sizeof small, file, sizeof file), nullptr);
  EXPECT_STREQ(small, "");
  EXPECT_STREQ(file, "");
  char directory[260];
  // "name.txt" needs 9 bytes with its terminator, but "abc" needs exactly 4 and fits.
  EXPECT_EQ(ParsePathFromFileName("/d/name.txt", directory, sizeof directory, small, sizeof small), nullptr);
  EXPECT_EQ(ParsePathFromFileName("/d/abc", directory, sizeof directory, small, sizeof small), directory);
  EXPECT_STREQ(small, "abc");
  EXPECT_EQ(ParsePathFromFileName(nullptr, directory, sizeof directory, file, sizeof file), nullptr);
}

TEST(Exports, NamesFromACallersSnapshot) {
  gw::test::TempDir dir;
  ProcFixture proc(dir.File("proc"));
  proc.Add(FakeProcess(P)
               .Program("/opt/gw/gwserver")
               .Maps({gw::test::MapsLine("/lib/libc.so.6"), gw::test::MapsLine("/dev/shm/GridwardenServer", false),
                      gw::test::MapsLine("/dev/shm/sem.GwardServer", false)}));
  gw::ProcessSnapshot snapshot;
  ASSERT_EQ(snapshot.Take(proc.Root(), gw::ProcessSnapshot::Detail::Mappings), 0);
  const gw::ModuleHandle program = snapshot.Processes()[0].module;
  // With a caller's snapshot, program and library handles are both named.
  EXPECT_STREQ(GetProcessNameFromMteHandle(program, &snapshot, nullptr), "/opt/gw/gwserver");
  EXPECT_STREQ(GetProcessNameFromMteHandle(snapshot.Processes()[0].mappedModules[0], &snapshot, nullptr),
               "/lib/libc.so.6");
  // An unknown handle, or no snapshot, gives the unknown-process name.
  EXPECT_STREQ(GetProcessNameFromMteHandle(77, &snapshot, nullptr), "<<Unknown Process>>");
  EXPECT_STREQ(GetProcessNameFromMteHandle(program, nullptr, nullptr), "<<Unknown Process>>");
  // The "/dev/shm" prefix is replaced by "/".
  EXPECT_STREQ(MemFromHmem(snapshot.SharedMemory()[0].handle, &snapshot), "/GridwardenServer");
  EXPECT_STREQ(MemFromHmem(9, &snapshot), "");
  // The "sem." prefix is dropped too, and index 1 is past the only semaphore.
  EXPECT_STREQ(SemFromIdx(0, &snapshot), "/GwardServer");
  EXPECT_STREQ(SemFromIdx(1, &snapshot), "");
  EXPECT_STREQ(SemFromIdx(0, nullptr), "");
}

}  // namespace
