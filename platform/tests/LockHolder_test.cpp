/*
 * Tests how the process holding a file's exclusive flock is found and described. FlockHolder
 * matches a lock table like the kernel's /proc/locks against the file's device and inode. A real
 * forked holder checks it end to end, and hand-written tables check which lines count.
 * HolderDescription is checked against a fake process folder: the holder's user, its command line
 * with the program as a full path, and the service it runs as.
 */
#include "platform/LockHolder.h"
#include "platform/Process.h"
#include "platform/SingleInstance.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// "maj:min:inode" of `path` as the kernel's lock table writes it.
std::string TableFileField(const std::string& path) {
  // Major and minor device numbers are written as two-digit hex and the inode in decimal. If stat
  // fails, "?" matches no row.
  struct stat file {};
  if (::stat(path.c_str(), &file) != 0) return "?";
  char field[64];
  std::snprintf(field, sizeof field, "%02x:%02x:%llu", ::major(file.st_dev), ::minor(file.st_dev),
                static_cast<unsigned long long>(file.st_ino));
  return field;
}

TEST(FlockHolder, NamesTheProcessHoldingTheLockUntilItEnds) {
  gw::test::TempDir dir;
  const std::string path = dir.Write("GwardServer.lock", "");
  EXPECT_EQ(gw::FlockHolder(path), 0);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  // The child takes the lock, reports 'Y' or 'N' through the pipe, and then pauses until it is
  // killed.
  if (child == 0) {
    gw::SingleInstanceLock lock;
    const char answer = lock.AcquireFile(path) == gw::SingleInstanceLock::Result::Acquired ? 'Y' : 'N';
    if (write(ready[1], &answer, 1) != 1) _exit(2);
    pause();
    _exit(0);
  }
  ASSERT_GT(child, 0);
  // With the parent's write end closed, the read below returns 0 instead of hanging if the child
  // exits without writing.
  close(ready[1]);
  char answer = 'N';
  ASSERT_EQ(read(ready[0], &answer, 1), 1);
  close(ready[0]);
  ASSERT_EQ(answer, 'Y');

  EXPECT_EQ(gw::FlockHolder(path), child);
  // Another path to the same file finds the same holder.
  EXPECT_EQ(gw::FlockHolder(dir.Path() + "/./GwardServer.lock"), child);
  EXPECT_EQ(gw::FlockHolder(dir.Write("other.lock", "")), 0);

  ASSERT_EQ(gw::CurrentSystemActions().SendSignal(child, SIGKILL), 0);
  int status = 0;
  // Reaping the child releases its lock, so afterwards the file has no holder.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(gw::FlockHolder(path), 0);
}

TEST(FlockHolder, ReadsOnlyAHeldExclusiveFlockOfThatVeryFile) {
  gw::test::TempDir dir;
  const std::string path = dir.Write("GwardServer.lock", "");
  const std::string other = dir.Write("other.lock", "");
  const std::string file = TableFileField(path);
  const struct {
    const char* what;
    std::string table;
    pid_t holder;
  } cases[] = {
      {"an exclusive flock", "1: FLOCK  ADVISORY  WRITE 4321 " + file + " 0 EOF\n", 4321},
      {"after other files' locks",
       "1: POSIX  ADVISORY  WRITE 77 " + file + " 0 EOF\n2: FLOCK  ADVISORY  WRITE 78 " + TableFileField(other) +
           " 0 EOF\n3: FLOCK  ADVISORY  WRITE 79 " + file + " 0 EOF\n",
       79},
      {"a waiter is no holder",
       "1: FLOCK  ADVISORY  WRITE 10 " + file + " 0 EOF\n1: -> FLOCK  ADVISORY  WRITE 11 " + file + " 0 EOF\n", 10},
      {"only a waiter", "1: -> FLOCK  ADVISORY  WRITE 11 " + file + " 0 EOF\n", 0},
      {"a shared lock", "1: FLOCK  ADVISORY  READ 12 " + file + " 0 EOF\n", 0},
      {"a holder this process cannot see", "1: FLOCK  ADVISORY  WRITE 0 " + file + " 0 EOF\n", 0},
      {"a broken line", "1: FLOCK  ADVISORY  WRITE 13x " + file + " 0 EOF\n1: FLOCK ADVISORY WRITE\n", 0},
      {"an empty table", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string table = dir.Write("locks", c.table);
    EXPECT_EQ(gw::FlockHolder(path, table), c.holder);
  }
  // A lock file that cannot be stat'ed matches no row and answers 0.
  EXPECT_EQ(gw::FlockHolder(dir.File("missing.lock"), dir.File("locks")), 0);
}

// What a refused program says of the holder: its user, its command line on one line with its
// program as a full path, and the service it runs as, from a process table laid out like /proc.
TEST(HolderDescription, NamesTheProcessItsUserItsCommandAndItsService) {
  gw::test::TempDir proc;
  proc.Write("41/cmdline", std::string("/opt/gridwarden/Server/gwserver\0--headless\0", 42));
  proc.Write("41/cgroup", "0::/system.slice/gwserver.service\n");
  // Uid 0 is named root by the account database, and the ".service" cgroup names the service.
  proc.Write("41/status", "Name:\tgwserver\nUmask:\t0027\nState:\tS (sleeping)\nUid:\t0\t0\t0\t0\n");
  // Started in its Server folder as "./gwserver" by a user the account database does not know:
  // the program is named by the file it runs, or else from its working folder.
  constexpr char kRelative[] = "./gwserver\0--headless\0";
  proc.Write("44/cmdline", std::string(kRelative, sizeof kRelative - 1));
  // A uid the account database does not know is written as "uid" and the number.
  proc.Write("44/status", "Name:\tgwserver\nUid:\t4000001\t4000001\t4000001\t4000001\n");
  std::filesystem::create_symlink("/home/gwuser/gridwarden/Server", proc.File("44/cwd"));
  proc.Write("45/cmdline", std::string(kRelative, sizeof kRelative - 1));
  // The exe link is used with its " (deleted)" suffix dropped, and it wins over the unrelated cwd.
  // With no status file, the user is left out.
  std::filesystem::create_symlink("/home/gwuser/gridwarden/Server/gwserver (deleted)", proc.File("45/exe"));
  std::filesystem::create_symlink("/elsewhere", proc.File("45/cwd"));
  proc.Write("46/cmdline", std::string("../Server/gwserver\0", 19));
  std::filesystem::create_symlink("/home/gwuser/gridwarden/Client", proc.File("46/cwd"));
  // The embedded newline becomes '?'. The line is cut at 200 characters: 18 for "/usr/bin/term a?b
  // " plus 182 x's, then "..." and the closing period.
  proc.Write("42/cmdline", std::string("/usr/bin/term\0a\nb\0", 18) + std::string(300, 'x'));
  // A session scope names no service.
  proc.Write("42/cgroup", "0::/user.slice/user-1000.slice/session-2.scope\n");
  const struct {
    const char* what;
    pid_t pid;
    std::string said;
  } cases[] = {
      {"the service's server", 41,
       "process 41 of the user root: /opt/gridwarden/Server/gwserver --headless. It runs as the service "
       "gwserver.service."},
      {"a user's server started as ./gwserver", 44,
       "process 44 of the user uid 4000001: /home/gwuser/gridwarden/Server/gwserver --headless."},
      {"a program replaced since it started", 45, "process 45: /home/gwuser/gridwarden/Server/gwserver --headless."},
      {"a path that climbs", 46, "process 46: /home/gwuser/gridwarden/Server/gwserver."},
      {"a program of a session, its line cut", 42,
       "process 42: /usr/bin/term a?b " + std::string(182, 'x') + "...."},
      {"a process gone meanwhile", 43, "process 43."},
      {"no process", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(gw::HolderDescription(c.pid, proc.Path()), c.said);
  }
}

}  // namespace
