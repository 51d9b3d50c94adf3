#include "platform/Process.h"
#include "platform/SingleInstance.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int WaitForChild(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Exit status of a child that tries to take the lock: 0 when it got it, 1 when refused.
int AcquireInChild(const std::string& name) {
  const pid_t child = fork();
  if (child == 0) {
    gw::SingleInstanceLock lock;
    _exit(lock.Acquire(name) ? 0 : 1);
  }
  return child < 0 ? -1 : WaitForChild(child);
}

// A child that takes the lock, says so, and holds it until it is killed or the test ends
// (it leaves when its pipe from the test closes).
class LockHolder {
 public:
  explicit LockHolder(const std::string& name) {
    int ready[2];
    int hold[2];
    if (pipe(ready) != 0 || pipe(hold) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      close(ready[0]);
      close(hold[1]);
      gw::SingleInstanceLock lock;
      const char answer = lock.Acquire(name) ? 'Y' : 'N';
      if (write(ready[1], &answer, 1) != 1) _exit(2);
      char ignored;
      while (read(hold[0], &ignored, 1) < 0 && errno == EINTR) {
      }
      _exit(0);
    }
    close(ready[1]);
    close(hold[0]);
    m_hold = hold[1];
    char answer = 'N';
    m_holds = m_pid > 0 && read(ready[0], &answer, 1) == 1 && answer == 'Y';
    close(ready[0]);
  }
  ~LockHolder() {
    if (m_hold >= 0) close(m_hold);
    if (m_pid > 0) WaitForChild(m_pid);
  }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool Holds() const { return m_holds; }
  // Kills the holder without giving it a chance to clean up, as a crash would.
  int Kill() {
    if (gw::CurrentSystemActions().SendSignal(m_pid, SIGKILL) != 0) return -1;
    const int status = WaitForChild(m_pid);
    m_pid = -1;
    return status;
  }

 private:
  pid_t m_pid = -1;
  int m_hold = -1;
  bool m_holds = false;
};

TEST(SingleInstanceLock, ASecondCopyIsRefusedUntilACrashedHolderIsGone) {
  LockHolder holder("GwardServer");
  ASSERT_TRUE(holder.Holds());
  EXPECT_EQ(AcquireInChild("GwardServer"), 1);
  gw::SingleInstanceLock mine;
  EXPECT_FALSE(mine.Acquire("GwardServer"));
  EXPECT_EQ(mine.Failure(), "");  // the ordinary refusal: another copy holds it
  EXPECT_FALSE(mine.Held());
  EXPECT_EQ(AcquireInChild("GwardClient"), 0) << "another name is another lock";

  ASSERT_EQ(holder.Kill(), 128 + SIGKILL);
  EXPECT_TRUE(mine.Acquire("GwardServer"));
  EXPECT_TRUE(mine.Held());
}

TEST(SingleInstanceLock, ReleaseAndDestructionFreeTheLock) {
  {
    gw::SingleInstanceLock first;
    ASSERT_TRUE(first.Acquire("GwardSetup"));
    gw::SingleInstanceLock second;
    EXPECT_FALSE(second.Acquire("GwardSetup"));  // also within one process
    first.Release();
    EXPECT_FALSE(first.Held());
    EXPECT_TRUE(second.Acquire("GwardSetup"));
  }
  EXPECT_EQ(AcquireInChild("GwardSetup"), 0);
}

TEST(SingleInstanceLock, RefusesNamesThatAreNotPlainFileNames) {
  for (const char* name : {"", ".", "..", "../escape", "a/b", "/tmp/x"}) {
    gw::SingleInstanceLock lock;
    EXPECT_FALSE(lock.Acquire(name)) << name;
  }
}

TEST(SingleInstanceLock, FailsWhenTheRuntimeDirectoryCannotBeUsed) {
  gw::test::TempDir dir;
  dir.Write("gridwarden", "a file where the folder belongs");
  const char* oldValue = std::getenv("XDG_RUNTIME_DIR");
  ASSERT_NE(oldValue, nullptr);
  const std::string old = oldValue;
  setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
  gw::SingleInstanceLock lock;
  EXPECT_FALSE(lock.Acquire("GwardServer"));
  // Not another holder: the failure says what failed and where.
  EXPECT_EQ(lock.Failure(), "the runtime folder: " + dir.File("gridwarden") + " is not a folder");

  setenv("XDG_RUNTIME_DIR", dir.File("missing").c_str(), 1);
  EXPECT_FALSE(lock.Acquire("GwardServer"));
  EXPECT_EQ(lock.Failure(), "the runtime folder: cannot make the folder " + dir.File("missing/gridwarden") +
                                " (mkdir: No such file or directory)");
  setenv("XDG_RUNTIME_DIR", old.c_str(), 1);
  EXPECT_TRUE(lock.Acquire("GwardServer"));
  EXPECT_EQ(lock.Failure(), "");
}

}  // namespace
