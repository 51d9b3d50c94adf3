/*
 * Checks ProcessSnapshot, which lists a /proc-like root and keeps one record per numeric entry,
 * sorted by pid. At the Processes level it records stat fields only. Programs adds one shared
 * module per distinct exe path, and Mappings adds library modules, shared-memory objects and
 * semaphores from each maps file. Records, modules and shared memory are referred to by small
 * integer handles, with module handle 0 meaning no program. ParseStatLine does the per-process
 * stat parsing.
 */
#include "procinfo/ProcessSnapshot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "ProcFixture.h"
#include "TestSupport.h"

namespace {

using gw::ProcessSnapshot;
using gw::test::FakeProcess;
using gw::test::kFirstFakePid;
using gw::test::MapsLine;
using gw::test::ProcFixture;

TEST(ParseStatLine, ReadsTheFieldsAfterTheCommandName) {
  struct Case {
    const char* line;
    bool ok;
    char state;
    pid_t parent;
    long terminal;
    long threads;
  };
  // Fields are read after the last ')', so a command name with blanks and parentheses cannot shift
  // them. State is field 3, parent 4, tty_nr 7 and thread count 20, and a short line, a
  // non-numeric or negative field, or no parenthesis makes the parse fail.
  const Case cases[] = {
      {"42 (bash) S 7 42 42 34817 42 4194560 1 0 0 0 0 0 0 0 20 0 1 0 500 1 2\n", true, 'S', 7, 34817, 1},
      // A command name with blanks and parentheses of its own.
      {"43 (a) b (c)) R 1 43 43 0 -1 0 0 0 0 0 0 0 0 0 20 0 12 0 9", true, 'R', 1, 0, 12},
      {"44 (zombie) Z 9 44 44 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 9", true, 'Z', 9, 0, 1},
      {"45 (short) S 1 45 45 0", false, '?', 0, 0, 0},
      {"46 (nonum) S x 46 46 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 9", false, '?', 0, 0, 0},
      {"47 (negthreads) S 1 47 47 0 -1 0 0 0 0 0 0 0 0 0 20 0 -3 0 9", false, '?', 0, 0, 0},
      {"48 no parenthesis S 1 48 48 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 9", false, '?', 0, 0, 0},
      {"", false, '?', 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    gw::StatFields fields;
    ASSERT_EQ(gw::ParseStatLine(c.line, fields), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(fields.state, c.state);
    EXPECT_EQ(fields.parentPid, c.parent);
    EXPECT_EQ(fields.terminal, c.terminal);
    EXPECT_EQ(fields.threads, c.threads);
  }
}

TEST(ProcessSnapshot, ReadsProcessesInIdOrderWithTheirPrograms) {
  gw::test::TempDir dir;
  ProcFixture proc(dir.File("proc"));
  const pid_t big = kFirstFakePid;
  // Added out of order, and this pid sorts last numerically, so the snapshot must sort by pid
  // rather than keep directory order.
  proc.Add(FakeProcess(big).Parent(800).Program("/usr/bin/bash").Threads(1).Terminal(34817));
  proc.Add(FakeProcess(800).Parent(1).Program("/opt/gw/SERVER/gwserver").Threads(5));
  proc.Add(FakeProcess(1).Parent(0).Program("/usr/lib/systemd/systemd").Threads(1));
  proc.Add(FakeProcess(2).Parent(0).Threads(1));  // kernel thread: no exe link
  proc.Add(FakeProcess(801).Parent(800).Program("/opt/gw/SERVER/gwserver").Threads(2));

  ProcessSnapshot snapshot;
  ASSERT_EQ(snapshot.Take(proc.Root(), ProcessSnapshot::Detail::Programs), 0);
  const auto& processes = snapshot.Processes();
  // The fixture's "self" link, "sys", "12abc" and "uptime" entries are skipped because their names
  // are not all digits.
  ASSERT_EQ(processes.size(), 5u);  // "self", "sys", "12abc" and "uptime" are not processes
  const pid_t order[] = {1, 2, 800, 801, big};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(processes[i].pid, order[i]);

  // 1 + 5 + 1 + 1 + 2 = 10 threads across the five processes.
  EXPECT_EQ(snapshot.TotalThreads(), 10);
  EXPECT_STREQ(snapshot.ModuleName(processes[0].module), "/usr/lib/systemd/systemd");
  // The kernel thread has no exe link, so it gets handle 0 and the unknown name.
  EXPECT_EQ(processes[1].module, 0);
  EXPECT_STREQ(snapshot.ModuleName(processes[1].module), "<<Unknown Process>>");
  EXPECT_EQ(processes[2].module, processes[3].module);  // one module per program
  EXPECT_STREQ(snapshot.ModuleName(processes[2].module), "/opt/gw/SERVER/gwserver");
  // Three modules: systemd, gwserver (shared by 800 and 801) and bash. The kernel thread adds
  // none.
  EXPECT_EQ(snapshot.Modules().size(), 3u);

  const gw::ProcessRecord* shell = snapshot.FindProcess(big);
  ASSERT_NE(shell, nullptr);
  // hasTerminal comes from a nonzero tty_nr in stat.
  EXPECT_TRUE(shell->hasTerminal);
  EXPECT_EQ(shell->parentPid, 800);
  EXPECT_EQ(shell->statusError, 0);
  EXPECT_FALSE(snapshot.FindProcess(800)->hasTerminal);
  EXPECT_EQ(snapshot.FindProcess(3), nullptr);
  // Handle 0 never names a module, not even when asked for directly.
  EXPECT_EQ(snapshot.FindModule(0), nullptr);
  EXPECT_EQ(snapshot.FindModule(99), nullptr);
}

TEST(ProcessSnapshot, KeepsUnparsableProcessesAndDropsVanishedOnes) {
  gw::test::TempDir dir;
  ProcFixture proc(dir.File("proc"));
  proc.Add(FakeProcess(10).Program("/bin/a"));
  proc.Add(FakeProcess(11).Program("/bin/b").Stat("11 (b) garbage"));
  // An entry without a stat file is dropped rather than kept as a damaged record.
  std::filesystem::create_directories(proc.Dir(12));  // listed, but gone before its stat was read

  ProcessSnapshot snapshot;
  ASSERT_EQ(snapshot.Take(proc.Root(), ProcessSnapshot::Detail::Programs), 0);
  ASSERT_EQ(snapshot.Processes().size(), 2u);
  EXPECT_EQ(snapshot.Processes()[0].statusError, 0);
  const gw::ProcessRecord& damaged = snapshot.Processes()[1];
  EXPECT_EQ(damaged.pid, 11);
  // A stat line that fails to parse keeps the record with EINVAL, and its program is still read
  // from the exe link.
  EXPECT_EQ(damaged.statusError, EINVAL);
  EXPECT_STREQ(snapshot.ModuleName(damaged.module), "/bin/b");  // still named in the notice
}

TEST(ProcessSnapshot, LevelsOfDetail) {
  gw::test::TempDir dir;
  ProcFixture proc(dir.File("proc"));
  proc.Add(FakeProcess(20)
               .Program("/opt/gw/gwserver")
               .Maps({MapsLine("/opt/gw/gwserver"), MapsLine("/usr/lib/libc.so.6"), MapsLine("/usr/lib/libc.so.6"),
                      MapsLine("/usr/lib/libQt6Core.so.6"), MapsLine("/usr/lib/locale/archive", false),
                      MapsLine("/dev/shm/GridwardenServer", false), MapsLine("/dev/shm/sem.GwardLock", false),
                      "7ffd1000-7ffd3000 rw-p 00000000 00:00 0          [stack]",
                      "7ffd5000-7ffd7000 r-xp 00000000 00:00 0          [vdso]", "malformed"}));
  proc.Add(FakeProcess(21)
               .Program("/usr/bin/gward")
               .Maps({MapsLine("/usr/lib/libc.so.6"), MapsLine("/dev/shm/GridwardenClient", false),
                      MapsLine("/dev/shm/GridwardenServer", false), MapsLine("/dev/shm/sem.Other lock", false)}));

  ProcessSnapshot processesOnly;
  ASSERT_EQ(processesOnly.Take(proc.Root(), ProcessSnapshot::Detail::Processes), 0);
  EXPECT_EQ(processesOnly.Processes().size(), 2u);
  // At the Processes level no exe links are read, so no modules exist.
  EXPECT_TRUE(processesOnly.Modules().empty());

  ProcessSnapshot programs;
  ASSERT_EQ(programs.Take(proc.Root(), ProcessSnapshot::Detail::Programs), 0);
  // Programs gives one module per exe path, but maps files are not read, so there is no shared
  // memory.
  EXPECT_EQ(programs.Modules().size(), 2u);
  EXPECT_TRUE(programs.SharedMemory().empty());

  ProcessSnapshot full;
  ASSERT_EQ(full.Take(proc.Root(), ProcessSnapshot::Detail::Mappings), 0);
  const gw::ProcessRecord& server = full.Processes()[0];
  // Only executable mappings of paths other than the program become modules, and duplicates
  // collapse: libc appears twice in the maps but once here. Data files, [stack], [vdso] and the
  // malformed line are skipped.
  ASSERT_EQ(server.mappedModules.size(), 2u);  // the program itself and data files are not modules
  EXPECT_STREQ(full.ModuleName(server.mappedModules[0]), "/usr/lib/libc.so.6");
  EXPECT_STREQ(full.ModuleName(server.mappedModules[1]), "/usr/lib/libQt6Core.so.6");
  // The program's module takes the process's library list as its imports.
  EXPECT_EQ(full.FindModule(server.module)->imports, server.mappedModules);
  // The second process reuses the first one's libc handle, since modules are shared across
  // processes by path.
  EXPECT_EQ(full.Processes()[1].mappedModules, std::vector<gw::ModuleHandle>{server.mappedModules[0]});

  ASSERT_EQ(full.SharedMemory().size(), 2u);
  EXPECT_EQ(full.SharedMemory()[0].name, "/GridwardenServer");
  EXPECT_EQ(full.SharedMemory()[1].name, "/GridwardenClient");
  // Global shared-memory order is by first sighting across processes, but each process lists its
  // own objects in its own maps order, so process 21 has Client before Server.
  EXPECT_EQ(full.Processes()[1].sharedMemory,
            (std::vector<gw::MemoryHandle>{full.SharedMemory()[1].handle, full.SharedMemory()[0].handle}));
  // Semaphore names keep blanks in the name after "sem." and come in first-seen order.
  EXPECT_EQ(full.Semaphores(), (std::vector<std::string>{"/GwardLock", "/Other lock"}));
}

TEST(ProcessSnapshot, MissingRootIsAnError) {
  gw::test::TempDir dir;
  ProcessSnapshot snapshot;
  // A failed listing returns the errno and leaves no records.
  EXPECT_EQ(snapshot.Take(dir.File("no-such-proc"), ProcessSnapshot::Detail::Programs), ENOENT);
  EXPECT_TRUE(snapshot.Processes().empty());
}

TEST(ProcessSnapshot, ReadsTheRealProcessTable) {
  ProcessSnapshot snapshot;
  // Runs against the live /proc, so only facts about the test process itself are checked.
  ASSERT_EQ(snapshot.Take("/proc", ProcessSnapshot::Detail::Mappings), 0);
  const gw::ProcessRecord* self = snapshot.FindProcess(getpid());
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(self->parentPid, getppid());
  EXPECT_GE(self->threads, 1);
  // The test process is running the snapshot code while its stat is read, so its state reads as
  // 'R'.
  EXPECT_EQ(self->state, 'R');
  std::string exe;
  exe.resize(4096);
  const ssize_t length = readlink("/proc/self/exe", exe.data(), exe.size());
  ASSERT_GT(length, 0);
  exe.resize(static_cast<std::size_t>(length));
  // The exe link target is compared exactly with the module name, so the snapshot keeps the link's
  // path as read.
  EXPECT_EQ(snapshot.ModuleName(self->module), exe);
  EXPECT_FALSE(self->mappedModules.empty());  // at least the C library
}

}  // namespace
