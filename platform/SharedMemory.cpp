#include "SharedMemory.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <grp.h>
#include <linux/futex.h>
#include <new>
#include <string>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace gw {

namespace {

// The start of every block. `magic` is written last by the creator, so an opener that sees it
// knows the mutex is initialised.
struct BlockHeader {
  std::atomic<std::uint32_t> magic;
  std::uint32_t version;
  std::uint64_t dataSize;
  pthread_mutex_t mutex;
  std::atomic<std::int32_t> holder;  // pid of the process that holds the mutex, 0 when free
};

constexpr std::uint32_t kMagic = 0x47574D42;  // "GWMB"
constexpr std::uint32_t kVersion = 2;
constexpr std::size_t kDataOffset = (sizeof(BlockHeader) + 63) / 64 * 64;
constexpr std::size_t kMaxDataSize = std::size_t(1) << 30;

static_assert(std::atomic<std::uint32_t>::is_always_lock_free, "the header is shared between processes");
static_assert(std::atomic<std::int32_t>::is_always_lock_free, "the header is shared between processes");

// Whether process `pid` still runs (or has not yet been reaped); asks /proc, sends nothing.
bool ProcessRuns(std::int32_t pid) {
  struct stat info;
  return ::stat(("/proc/" + std::to_string(pid)).c_str(), &info) == 0;
}

// Whether `thread` is a thread of process `pid`.
bool ThreadOfProcess(std::int32_t pid, std::int32_t thread) {
  struct stat info;
  return ::stat(("/proc/" + std::to_string(pid) + "/task/" + std::to_string(thread)).c_str(), &info) == 0;
}

// The thread that a robust mutex's lock word names as its holder, 0 when it is free: the system
// keeps the holder's thread id in the word's low bits, which it reads when the holder dies.
std::int32_t LockWordThread(pthread_mutex_t& mutex) {
  return __atomic_load_n(&mutex.__data.__lock, __ATOMIC_ACQUIRE) & FUTEX_TID_MASK;
}

// How long a mutex may name a thread of no recorded holder before it counts as damaged: a
// locker records its process right after it takes the mutex and clears it right before it lets
// go, so only a locker stopped between the two ever shows so, and only for a moment.
constexpr auto kHolderSettle = std::chrono::milliseconds(50);

bool ValidName(const std::string& name) {
  return !name.empty() && name.size() < 250 && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

bool GroupId(const std::string& group, gid_t& gid) {
  struct group entry;
  struct group* found = nullptr;
  std::vector<char> buffer(16384);
  int rc;
  while ((rc = ::getgrnam_r(group.c_str(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  if (rc != 0 || !found) return false;
  gid = found->gr_gid;
  return true;
}

}  // namespace

std::string SharedMemoryName(const std::string& base) {
  const char* suffix = std::getenv("GRIDWARDEN_SHM_SUFFIX");
  if (!suffix) return base;
  const std::string text(suffix);
  const bool plain = text.size() <= 64 && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
  return plain ? base + text : base;
}

struct SharedMemoryBlock::Header : BlockHeader {};

std::unique_ptr<SharedMemoryBlock> SharedMemoryBlock::Create(const std::string& name, std::size_t size,
                                                             unsigned mode, const std::string& group) {
  if (!ValidName(name) || size == 0 || size > kMaxDataSize) return nullptr;
  // A block left by a crashed creator is replaced; peers that still map it keep their old copy.
  ::shm_unlink(("/" + name).c_str());
  return MakeNew(name, size, mode, group, true);
}

std::unique_ptr<SharedMemoryBlock> SharedMemoryBlock::OpenOrCreate(const std::string& name, std::size_t size,
                                                                   unsigned mode) {
  if (!ValidName(name) || size == 0 || size > kMaxDataSize) return nullptr;
  // A peer that creates the block at the same moment needs a little while to initialise it.
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (auto block = Open(name, size)) return block;
    if (auto block = MakeNew(name, size, mode, {}, false)) return block;
    if (errno != EEXIST) return nullptr;
    ::usleep(10000);
  }
  return nullptr;
}

std::unique_ptr<SharedMemoryBlock> SharedMemoryBlock::MakeNew(const std::string& name, std::size_t size,
                                                              unsigned mode, const std::string& group, bool owner) {
  gid_t gid = 0;
  if (!group.empty() && !GroupId(group, gid)) return nullptr;

  const std::string shmName = "/" + name;
  // Created private, then given its group and mode: fchmod is not subject to the umask.
  const int fd = ::shm_open(shmName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  const std::size_t total = kDataOffset + size;
  struct stat st;
  void* mapping = MAP_FAILED;
  bool ok = (group.empty() || ::fchown(fd, static_cast<uid_t>(-1), gid) == 0) &&
            ::fchmod(fd, static_cast<mode_t>(mode & 0777)) == 0 &&
            ::ftruncate(fd, static_cast<off_t>(total)) == 0 && ::fstat(fd, &st) == 0;
  if (ok) {
    mapping = ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ok = mapping != MAP_FAILED;
  }
  ::close(fd);
  if (!ok) {
    ::shm_unlink(shmName.c_str());
    return nullptr;
  }

  auto* header = new (mapping) Header();
  header->version = kVersion;
  header->dataSize = size;
  pthread_mutexattr_t attributes;
  ok = ::pthread_mutexattr_init(&attributes) == 0;
  if (ok) {
    ok = ::pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED) == 0 &&
         ::pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST) == 0 &&
         // A relock by the owner reports an error instead of hanging the link.
         ::pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ERRORCHECK) == 0 &&
         ::pthread_mutex_init(&header->mutex, &attributes) == 0;
    ::pthread_mutexattr_destroy(&attributes);
  }
  if (!ok) {
    ::munmap(mapping, total);
    ::shm_unlink(shmName.c_str());
    return nullptr;
  }
  header->magic.store(kMagic, std::memory_order_release);

  std::unique_ptr<SharedMemoryBlock> block(new SharedMemoryBlock());
  block->m_header = header;
  block->m_data = static_cast<char*>(mapping) + kDataOffset;
  block->m_size = size;
  block->m_mapped = total;
  block->m_name = name;
  block->m_owner = owner;
  block->m_device = static_cast<unsigned long long>(st.st_dev);
  block->m_inode = static_cast<unsigned long long>(st.st_ino);
  return block;
}

std::unique_ptr<SharedMemoryBlock> SharedMemoryBlock::Open(const std::string& name, std::size_t size) {
  if (!ValidName(name) || size == 0 || size > kMaxDataSize) return nullptr;
  const std::string shmName = "/" + name;
  const int fd = ::shm_open(shmName.c_str(), O_RDWR | O_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  const std::size_t total = kDataOffset + size;
  struct stat st;
  // A block of another size is another layout (or not ours): mapping it would read past its end.
  if (::fstat(fd, &st) != 0 || static_cast<std::size_t>(st.st_size) != total) {
    ::close(fd);
    return nullptr;
  }
  void* mapping = ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  if (mapping == MAP_FAILED) return nullptr;
  auto* header = static_cast<Header*>(mapping);
  if (header->magic.load(std::memory_order_acquire) != kMagic || header->version != kVersion ||
      header->dataSize != size) {
    ::munmap(mapping, total);
    return nullptr;
  }
  std::unique_ptr<SharedMemoryBlock> block(new SharedMemoryBlock());
  block->m_header = header;
  block->m_data = static_cast<char*>(mapping) + kDataOffset;
  block->m_size = size;
  block->m_mapped = total;
  block->m_name = name;
  return block;
}

SharedMemoryBlock::~SharedMemoryBlock() {
  if (m_owner) {
    // Unlink only our own block: a newer creator may have replaced the name since.
    const std::string shmName = "/" + m_name;
    const int fd = ::shm_open(shmName.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd >= 0) {
      struct stat st;
      const bool ours = ::fstat(fd, &st) == 0 && static_cast<unsigned long long>(st.st_dev) == m_device &&
                        static_cast<unsigned long long>(st.st_ino) == m_inode;
      ::close(fd);
      if (ours) ::shm_unlink(shmName.c_str());
    }
  }
  if (m_header) ::munmap(m_header, m_mapped);
}

SharedMemoryBlock::LockResult SharedMemoryBlock::Lock(int timeoutMs) {
  if (!m_header) return LockResult::Failed;
  int rc;
  if (timeoutMs < 0) {
    rc = ::pthread_mutex_lock(&m_header->mutex);
  } else {
    // A monotonic deadline: setting the wall clock must not stretch or cut the wait.
    timespec deadline;
    ::clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += timeoutMs / 1000;
    deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
      deadline.tv_sec += 1;
      deadline.tv_nsec -= 1000000000L;
    }
    rc = ::pthread_mutex_clocklock(&m_header->mutex, CLOCK_MONOTONIC, &deadline);
  }
  switch (rc) {
    case 0:
      m_header->holder.store(static_cast<std::int32_t>(::getpid()));
      return LockResult::Locked;
    case EOWNERDEAD:
      // The previous owner died inside its critical section: take the mutex over and let the
      // caller decide what to do with data that may be half-written.
      if (::pthread_mutex_consistent(&m_header->mutex) != 0) {
        ::pthread_mutex_unlock(&m_header->mutex);
        return LockResult::Failed;
      }
      m_header->holder.store(static_cast<std::int32_t>(::getpid()));
      return LockResult::LockedAfterOwnerDied;
    case ETIMEDOUT: {
      const std::int32_t holder = m_header->holder.load();
      if (holder > 0 && !ProcessRuns(holder)) return LockResult::Abandoned;
      return HeldByNoLocker() ? LockResult::Failed : LockResult::TimedOut;
    }
    case ENOTRECOVERABLE:
      return LockResult::Abandoned;
    default:
      return LockResult::Failed;  // EDEADLK (already ours), EINVAL
  }
}

bool SharedMemoryBlock::HeldByNoLocker() {
  const auto settle = std::chrono::steady_clock::now() + kHolderSettle;
  for (;;) {
    const std::int32_t thread = LockWordThread(m_header->mutex);
    const std::int32_t holder = m_header->holder.load();
    if (thread == 0 || (holder > 0 && ThreadOfProcess(holder, thread))) return false;
    if (std::chrono::steady_clock::now() >= settle) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool SharedMemoryBlock::HeaderIntact() const {
  return m_header && m_header->magic.load(std::memory_order_acquire) == kMagic && m_header->version == kVersion &&
         m_header->dataSize == m_size;
}

void SharedMemoryBlock::Unlock() {
  if (!m_header) return;
  m_header->holder.store(0);
  ::pthread_mutex_unlock(&m_header->mutex);
}

}  // namespace gw
