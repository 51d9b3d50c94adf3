/*
 * Checks the process-table queries that read a /proc-like root directly. CountProgramInstances
 * matches exact program paths and can print the table's thread total. ProcessIsRunning treats
 * zombie and dead states as not running. ProcessTableRoot picks the table from the environment.
 * SharedMemoryName and SemaphoreName look names up in a snapshot taken with mappings.
 */
#include "procinfo/ProcessQueries.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

#include "ProcFixture.h"
#include "TestSupport.h"

namespace {

using gw::test::FakeProcess;
using gw::test::ProcFixture;
constexpr pid_t P = gw::test::kFirstFakePid;

// Runs a printing callback against an in-memory stream and returns what it wrote. The stream is
// closed before text and size are read, because open_memstream only settles them on flush or
// close.
std::string Captured(const std::function<void(std::FILE*)>& print) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  print(out);
  std::fclose(out);
  std::string result(text, size);
  std::free(text);
  return result;
}

TEST(CountProgramInstances, CountsExactPathsOnly) {
  gw::test::TempDir dir;
  ProcFixture proc(dir.File("proc"));
  proc.Add(FakeProcess(P).Program("/opt/gw/SERVER/svconfig").Threads(3));
  proc.Add(FakeProcess(P + 1).Program("/opt/gw/SERVER/svconfig").Threads(2));
  proc.Add(FakeProcess(P + 2).Program("/opt/gw/SERVER/svconfig2"));
  proc.Add(FakeProcess(P + 3).Program("/opt/gw/server/svconfig"));
  // No program here, so this process has no exe link and must match none of the paths below.
  proc.Add(FakeProcess(P + 4));
  struct Case {
    const char* path;
    unsigned count;
  };
  // Matching is whole-path and case-sensitive: a different case, a prefix, a bare file name or the
  // unknown-process label all count 0.
  const Case cases[] = {
      {"/opt/gw/SERVER/svconfig", 2},
      {"/opt/gw/SERVER/SVCONFIG", 0},
      {"/opt/gw/server/svconfig", 1},
      {"/opt/gw/SERVER/svconfi", 0},
      {"svconfig", 0},
      {"<<Unknown Process>>", 0},
      {"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto result = gw::CountProgramInstances(proc.Root(), c.path, nullptr);
    EXPECT_EQ(result.error, 0);
    EXPECT_EQ(result.count, c.count);
  }
  // The thread total covers every listed process, not just the matches: 3 + 2 + 1 + 1 + 1 = 8,
  // even though "x" matches nothing.
  EXPECT_EQ(Captured([&](std::FILE* out) { gw::CountProgramInstances(proc.Root(), "x", out); }),
            "\nThere are 8 threads currently running\r\n\r\n");
}

TEST(CountProgramInstances, FailedListingReportsItsError) {
  gw::test::TempDir dir;
  // A root that cannot be listed gives its errno with a count of 0, which is distinct from a
  // successful count of 0 with error 0.
  const auto result = gw::CountProgramInstances(dir.File("absent"), "/bin/sh", nullptr);
  EXPECT_EQ(result.error, ENOENT);
  EXPECT_EQ(result.count, 0u);
}

TEST(ProcessIsRunning, LiveAbsentAndEnded) {
  gw::test::TempDir dir;
  ProcFixture proc(dir.File("proc"));
  proc.Add(FakeProcess(P).Program("/bin/sleep"));
  // States 'Z' (zombie) and 'X' (dead) count as not running even though their entries are still
  // listed.
  proc.Add(FakeProcess(P + 1).State('Z'));
  proc.Add(FakeProcess(P + 2).State('X'));
  // A stat line that cannot be parsed leaves the state unknown, and a listed process is then taken
  // to be running.
  proc.Add(FakeProcess(P + 3).Program("/bin/odd").Stat("bad"));
  EXPECT_TRUE(gw::ProcessIsRunning(proc.Root(), P, nullptr));
  EXPECT_TRUE(gw::ProcessIsRunning(proc.Root(), P, nullptr));  // asking twice changes nothing
  EXPECT_FALSE(gw::ProcessIsRunning(proc.Root(), P + 1, nullptr));
  EXPECT_FALSE(gw::ProcessIsRunning(proc.Root(), P + 2, nullptr));
  EXPECT_TRUE(gw::ProcessIsRunning(proc.Root(), P + 3, nullptr));  // listed, state unknown
  EXPECT_FALSE(gw::ProcessIsRunning(proc.Root(), P + 4, nullptr));
  proc.Remove(P);
  EXPECT_FALSE(gw::ProcessIsRunning(proc.Root(), P, nullptr));
  EXPECT_FALSE(gw::ProcessIsRunning(dir.File("absent"), P, nullptr));
}

TEST(ProcessTableRoot, EnvironmentOverridesProc) {
  // The variable is saved first and put back at the end, because FixtureRoot in other tests also
  // sets and clears it.
  const char* saved = std::getenv("GRIDWARDEN_PROC_ROOT");
  const std::string keep = saved ? saved : "";
  unsetenv("GRIDWARDEN_PROC_ROOT");
  EXPECT_EQ(gw::ProcessTableRoot(), "/proc");
  // An empty value is treated like an unset one.
  setenv("GRIDWARDEN_PROC_ROOT", "", 1);
  EXPECT_EQ(gw::ProcessTableRoot(), "/proc");
  setenv("GRIDWARDEN_PROC_ROOT", "/tmp/fixture", 1);
  EXPECT_EQ(gw::ProcessTableRoot(), "/tmp/fixture");
  if (saved) {
    setenv("GRIDWARDEN_PROC_ROOT", keep.c_str(), 1);
  } else {
    unsetenv("GRIDWARDEN_PROC_ROOT");
  }
}

TEST(SnapshotNames, SharedMemoryAndSemaphores) {
  gw::test::TempDir dir;
  ProcFixture proc(dir.File("proc"));
  proc.Add(FakeProcess(P)
               .Program("/opt/gw/gwserver")
               .Maps({gw::test::MapsLine("/dev/shm/GridwardenServer", false),
                      gw::test::MapsLine("/dev/shm/sem.First", false), gw::test::MapsLine("/dev/shm/sem.Second", false),
                      gw::test::MapsLine("/dev/shm/GridwardenClient", false)}));
  gw::ProcessSnapshot snapshot;
  ASSERT_EQ(snapshot.Take(proc.Root(), gw::ProcessSnapshot::Detail::Mappings), 0);
  // Shared-memory handles start at 1 in the order the /dev/shm mappings are first seen. "sem."
  // entries are semaphores and take no handle, so handle 0 and handle 3 name nothing.
  EXPECT_STREQ(gw::SharedMemoryName(snapshot, 1), "/GridwardenServer");
  EXPECT_STREQ(gw::SharedMemoryName(snapshot, 2), "/GridwardenClient");
  EXPECT_STREQ(gw::SharedMemoryName(snapshot, 3), "");
  EXPECT_STREQ(gw::SharedMemoryName(snapshot, 0), "");

  // Semaphore indexes start at 0, and the "/dev/shm/sem." prefix becomes "/".
  EXPECT_STREQ(gw::SemaphoreName(snapshot, 0, nullptr), "/First");
  EXPECT_STREQ(gw::SemaphoreName(snapshot, 1, nullptr), "/Second");
  std::string name = "unset";
  // Out of range, the lookup prints the requested index and the number of semaphores, then returns
  // an empty name.
  EXPECT_EQ(Captured([&](std::FILE* out) { name = gw::SemaphoreName(snapshot, 5, out); }), "Find 5 Last 2\n");
  EXPECT_EQ(name, "");
}

}  // namespace
