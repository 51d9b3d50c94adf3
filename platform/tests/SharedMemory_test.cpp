/*
 * Tests SharedMemoryBlock, a named shared memory region carrying a mutex that separate processes
 * lock and unlock. Helper processes made with fork open the block by name and lock it. MutexHolder
 * can keep one holding the lock, or let it die while holding it, so the tests can see how Lock
 * reports an owner that died, a timeout or a relock. Other tests cover exact-size Open, name
 * rules, mode and group on Create, which object removes the name, and the name suffix read from
 * the environment.
 */
#include "platform/Process.h"
#include "platform/SharedMemory.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <grp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

using LockResult = gw::SharedMemoryBlock::LockResult;
// Every block is made with this size, and Open succeeds only when asked for exactly this size.
constexpr std::size_t kSize = 8192;
constexpr int kPatience = 10000;  // milliseconds; only a broken mutex waits this long

// Names unique to this test process, so parallel test processes never share a block.
std::string BlockName(const char* tag) { return "gwtest-" + std::to_string(getpid()) + "-" + tag; }

// Block names are given without a slash; the helper adds the leading '/' that shm_open takes.
bool NameExists(const std::string& name) {
  const int fd = shm_open(("/" + name).c_str(), O_RDONLY, 0);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// Gives a zeroed stat when the name does not exist.
struct stat StatOf(const std::string& name) {
  struct stat st {};
  const int fd = shm_open(("/" + name).c_str(), O_RDONLY, 0);
  if (fd >= 0) {
    fstat(fd, &st);
    close(fd);
  }
  return st;
}

// Retries on EINTR. It returns the exit code, or 128 plus the signal number for a killed child, so
// SIGKILL gives 137.
int WaitForChild(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// How a child that holds the block's mutex leaves.
enum class Ending { ExitsHoldingTheLock, KilledHoldingTheLock, ReleasesWhenTold };

// A child that opens the block by name, locks it, writes `text`, reports, then ends as asked.
// It also leaves when the test's end of its pipe closes.
class MutexHolder {
 public:
  // Two pipes are used. On "ready" the child sends 'L' after locking and writing, or 'N' before
  // leaving with status 2. On "hold" the child blocks in read until the parent closes its end and
  // read sees end of file. ExitsHoldingTheLock leaves right after reporting, without Unlock.
  MutexHolder(const std::string& name, const std::string& text, Ending ending) {
    int ready[2];
    int hold[2];
    // If a pipe cannot be made, m_pid stays -1, so Locked() is false and Finish() returns -1.
    if (pipe(ready) != 0 || pipe(hold) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      close(ready[0]);
      close(hold[1]);
      auto block = gw::SharedMemoryBlock::Open(name, kSize);
      const bool locked = block && block->Lock(kPatience) == LockResult::Locked;
      if (locked) std::memcpy(block->Data(), text.c_str(), text.size() + 1);
      const char answer = locked ? 'L' : 'N';
      if (write(ready[1], &answer, 1) != 1 || !locked) _exit(2);
      if (ending == Ending::ExitsHoldingTheLock) _exit(0);
      char ignored;
      while (read(hold[0], &ignored, 1) < 0 && errno == EINTR) {
      }
      block->Unlock();
      _exit(0);  // no destructors: the block is the test's, not the child's
    }
    close(ready[1]);
    close(hold[0]);
    m_hold = hold[1];
    char answer = 'N';
    // Blocks until the child reports. The m_pid > 0 check leaves m_locked false when fork failed.
    m_locked = m_pid > 0 && read(ready[0], &answer, 1) == 1 && answer == 'L';
    close(ready[0]);
  }
  ~MutexHolder() { Finish(); }
  MutexHolder(const MutexHolder&) = delete;
  MutexHolder& operator=(const MutexHolder&) = delete;

  bool Locked() const { return m_locked; }
  pid_t Pid() const { return m_pid; }
  // Lets a waiting child go (closing the pipe) and reaps it; its exit status.
  int Finish() {
    // Resets both fields, so the destructor's second call after an explicit Finish() does nothing.
    if (m_hold >= 0) close(m_hold);
    m_hold = -1;
    const int status = m_pid > 0 ? WaitForChild(m_pid) : -1;
    m_pid = -1;
    return status;
  }

 private:
  pid_t m_pid = -1;
  int m_hold = -1;
  bool m_locked = false;
};

// Both passes reuse one name. The first pass's block goes out of scope at the end of the loop
// body, before the second Create. The data the dead holder wrote is still there, and the
// LockedAfterOwnerDied result tells the new holder to repair it.
TEST(SharedMemoryBlock, ADeadOwnerDoesNotWedgeTheMutex) {
  for (const Ending ending : {Ending::ExitsHoldingTheLock, Ending::KilledHoldingTheLock}) {
    SCOPED_TRACE(ending == Ending::ExitsHoldingTheLock ? "exits" : "killed");
    const std::string name = BlockName("owner-dies");
    auto block = gw::SharedMemoryBlock::Create(name, kSize);
    ASSERT_TRUE(block);
    MutexHolder holder(name, "written by the dead owner", ending);
    ASSERT_TRUE(holder.Locked());
    if (ending == Ending::KilledHoldingTheLock) {
      // The holder is this process's own child, which the test system actions may signal.
      ASSERT_EQ(gw::CurrentSystemActions().SendSignal(holder.Pid(), SIGKILL), 0);
      EXPECT_EQ(holder.Finish(), 128 + SIGKILL);
    } else {
      EXPECT_EQ(holder.Finish(), 0);
    }

    ASSERT_EQ(block->Lock(kPatience), LockResult::LockedAfterOwnerDied);
    EXPECT_STREQ(block->Data(), "written by the dead owner");
    std::strcpy(block->Data(), "repaired");
    block->Unlock();
    // Recovered for good: the next lock is an ordinary one, here and in another process.
    ASSERT_EQ(block->Lock(kPatience), LockResult::Locked);
    block->Unlock();
    MutexHolder next(name, "second child", Ending::ReleasesWhenTold);
    EXPECT_TRUE(next.Locked());
    EXPECT_EQ(next.Finish(), 0);
    ASSERT_EQ(block->Lock(kPatience), LockResult::Locked);
    EXPECT_STREQ(block->Data(), "second child");
    block->Unlock();
  }
}

// Lock(0) gives up at once and Lock(30) after 30 ms while the child holds the lock. After Finish()
// the child has unlocked, so the lock is free again.
TEST(SharedMemoryBlock, ALiveHolderMakesOthersWaitAndTimeOut) {
  const std::string name = BlockName("wait");
  auto block = gw::SharedMemoryBlock::Create(name, kSize);
  ASSERT_TRUE(block);
  MutexHolder holder(name, "held", Ending::ReleasesWhenTold);
  ASSERT_TRUE(holder.Locked());
  EXPECT_EQ(block->Lock(0), LockResult::TimedOut);
  EXPECT_EQ(block->Lock(30), LockResult::TimedOut);
  EXPECT_EQ(holder.Finish(), 0);
  EXPECT_EQ(block->Lock(kPatience), LockResult::Locked);
  // The lock from the line above is still held. A second Lock by the same process returns Failed
  // instead of blocking, and one Unlock below releases it.
  EXPECT_EQ(block->Lock(0), LockResult::Failed) << "a relock by the owner must not hang";
  EXPECT_STREQ(block->Data(), "held");
  block->Unlock();
}

// The child opens the block by name on its own rather than using the inherited object. The 'Z' in
// the final byte shows the full kSize bytes are shared.
TEST(SharedMemoryBlock, DataWrittenByOneProcessIsSeenByTheOther) {
  const std::string name = BlockName("data");
  auto block = gw::SharedMemoryBlock::Create(name, kSize);
  ASSERT_TRUE(block);
  EXPECT_EQ(block->Size(), kSize);
  EXPECT_EQ(block->Name(), name);
  ASSERT_EQ(block->Lock(), LockResult::Locked);
  std::memset(block->Data(), 0, kSize);
  std::strcpy(block->Data(), "request from the parent");
  block->Data()[kSize - 1] = 'Z';  // the whole size is usable
  block->Unlock();

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto peer = gw::SharedMemoryBlock::Open(name, kSize);
    if (!peer || peer->Lock(kPatience) != LockResult::Locked) _exit(2);
    const bool seen = std::strcmp(peer->Data(), "request from the parent") == 0 && peer->Data()[kSize - 1] == 'Z';
    std::strcpy(peer->Data(), "reply from the child");
    peer->Unlock();
    _exit(seen ? 0 : 1);
  }
  EXPECT_EQ(WaitForChild(child), 0);
  ASSERT_EQ(block->Lock(kPatience), LockResult::Locked);
  EXPECT_STREQ(block->Data(), "reply from the child");
  block->Unlock();
}

// Open needs the exact size and an existing name. A zero-filled object of the real block's length
// is also refused, so Open checks something beyond the size. Names that are empty, hold '/' or
// start with '/' are refused, as is a block of size 0.
TEST(SharedMemoryBlock, OpenRefusesWhatItCannotSafelyMap) {
  const std::string name = BlockName("open");
  EXPECT_FALSE(gw::SharedMemoryBlock::Open(name, kSize)) << "missing";
  auto block = gw::SharedMemoryBlock::Create(name, kSize);
  ASSERT_TRUE(block);
  EXPECT_FALSE(gw::SharedMemoryBlock::Open(name, kSize - 1));
  EXPECT_FALSE(gw::SharedMemoryBlock::Open(name, kSize * 2));
  EXPECT_FALSE(gw::SharedMemoryBlock::Open(name, 0));
  EXPECT_TRUE(gw::SharedMemoryBlock::Open(name, kSize));

  // An object of the right size that Create did not set up (all zero) is not a block.
  const std::string foreign = BlockName("foreign");
  // Copies the real object's length, which may be more than kSize, so that the foreign object
  // differs only in content.
  const struct stat real = StatOf(name);
  const int fd = shm_open(("/" + foreign).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, real.st_size), 0);
  close(fd);
  EXPECT_FALSE(gw::SharedMemoryBlock::Open(foreign, kSize));
  shm_unlink(("/" + foreign).c_str());

  for (const char* bad : {"", "a/b", "/lead"}) {
    EXPECT_FALSE(gw::SharedMemoryBlock::Create(bad, kSize)) << bad;
    EXPECT_FALSE(gw::SharedMemoryBlock::Open(bad, kSize)) << bad;
  }
  EXPECT_FALSE(gw::SharedMemoryBlock::Create(BlockName("empty"), 0));
}

TEST(SharedMemoryBlock, CreateSetsModeDespiteTheUmaskAndTheGroup) {
  const std::string name = BlockName("mode");
  // A umask of 077 would clear the group bits of 0660. The result shows Create sets the mode
  // regardless of it.
  const mode_t oldMask = umask(077);
  auto shared = gw::SharedMemoryBlock::Create(name, kSize, 0660);
  umask(oldMask);
  ASSERT_TRUE(shared);
  EXPECT_EQ(StatOf(name).st_mode & 0777, 0660u);
  shared.reset();

  // A group this process may give a file: any group for root, else its own.
  const group* chosen = geteuid() == 0 ? getgrnam("nogroup") : nullptr;
  if (!chosen) chosen = getgrgid(getegid());
  ASSERT_NE(chosen, nullptr);
  const gid_t gid = chosen->gr_gid;
  auto grouped = gw::SharedMemoryBlock::Create(name, kSize, 0640, chosen->gr_name);
  ASSERT_TRUE(grouped);
  EXPECT_EQ(StatOf(name).st_gid, gid);
  EXPECT_EQ(StatOf(name).st_mode & 0777, 0640u);
  grouped.reset();

  // An unknown group fails the Create, and the name it had made is removed again.
  EXPECT_FALSE(gw::SharedMemoryBlock::Create(name, kSize, 0660, "no-such-group-for-gw-tests"));
  EXPECT_FALSE(NameExists(name)) << "a failed create leaves nothing behind";
}

// A second Create replaces the name with a new, different block. Destroying the old creator leaves
// the new name in place, and only the new creator's destruction removes it. A peer opened before
// that can still lock its mapping.
TEST(SharedMemoryBlock, TheCreatorUnlinksOnlyItsOwnBlock) {
  const std::string name = BlockName("unlink");
  auto stale = gw::SharedMemoryBlock::Create(name, kSize);
  ASSERT_TRUE(stale);
  std::strcpy(stale->Data(), "stale");
  auto fresh = gw::SharedMemoryBlock::Create(name, kSize);  // replaces the name
  ASSERT_TRUE(fresh);
  EXPECT_STRNE(fresh->Data(), "stale");
  stale.reset();
  EXPECT_TRUE(NameExists(name)) << "the old creator removed the new block's name";
  auto peer = gw::SharedMemoryBlock::Open(name, kSize);
  ASSERT_TRUE(peer);
  fresh.reset();
  EXPECT_FALSE(NameExists(name));
  // A peer keeps its mapping after the name is gone.
  ASSERT_EQ(peer->Lock(kPatience), LockResult::Locked);
  peer->Unlock();
}

// The first call creates the block with mode 0660, looked up under /dev/shm, where Linux shows
// shared memory names. The second call opens the same block. Objects from OpenOrCreate do not
// remove the name when destroyed, and a call with another size fails without replacing it, so the
// test removes the name itself.
TEST(SharedMemoryBlock, OpenOrCreateTakesWhatIsThereAndLeavesWhatItMade) {
  const std::string name = BlockName("either");
  {
    auto made = gw::SharedMemoryBlock::OpenOrCreate(name, kSize, 0660);
    ASSERT_TRUE(made);
    struct stat info;
    ASSERT_EQ(stat(("/dev/shm/" + name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0660u);
    std::strcpy(made->Data(), "kept");
    auto second = gw::SharedMemoryBlock::OpenOrCreate(name, kSize, 0660);  // opens the same block
    ASSERT_TRUE(second);
    EXPECT_STREQ(second->Data(), "kept");
  }
  EXPECT_TRUE(NameExists(name)) << "a block made this way stays for the peer";
  EXPECT_FALSE(gw::SharedMemoryBlock::OpenOrCreate(name, kSize * 2, 0660)) << "another size is not replaced";
  EXPECT_TRUE(NameExists(name));
  shm_unlink(("/" + name).c_str());
}

// The suffix is appended when it holds only letters, digits, '-' and '_'. One containing '/', '.'
// or a space is dropped and the base name is used, as it is when the variable is unset.
TEST(SharedMemoryBlock, NamesTakeTheEnvironmentsSuffixWhenItIsPlain) {
  const struct {
    const char* suffix;
    const char* name;
  } cases[] = {
      {nullptr, "GridwardenServer"},
      {"-test42", "GridwardenServer-test42"},
      {"_A-b9", "GridwardenServer_A-b9"},
      {"/../x", "GridwardenServer"},
      {"a b", "GridwardenServer"},
  };
  for (const auto& c : cases) {
    gw::test::ScopedEnv env("GRIDWARDEN_SHM_SUFFIX", c.suffix ? std::optional<std::string>(c.suffix) : std::nullopt);
    EXPECT_EQ(gw::SharedMemoryName("GridwardenServer"), c.name) << (c.suffix ? c.suffix : "(unset)");
  }
}

}  // namespace
