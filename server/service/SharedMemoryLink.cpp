#include "SharedMemoryLink.h"

#include "ClientServiceHost.h"

#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using gw::SharedMemoryBlock;

namespace {

bool GroupId(const std::string& group, gid_t& gid) {
  struct group entry;
  struct group* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getgrnam_r(group.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return false;
  gid = found->gr_gid;
  return true;
}

// An existing block may be used when nobody outside this user and the clients' group can reach
// it. On the sticky shared-memory folder only its owner could replace it afterwards.
bool ExistingBlockTrusted(const std::string& name, const std::string& group) {
  const int fd = ::shm_open(("/" + name).c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return false;
  struct stat st;
  const bool statted = ::fstat(fd, &st) == 0;
  ::close(fd);
  if (!statted || (st.st_mode & 0007) != 0) return false;
  if (st.st_uid == ::geteuid()) return true;
  gid_t gid;
  return !group.empty() && GroupId(group, gid) && st.st_gid == gid;
}

std::size_t TextLength(const SharedMemoryBlock& block, const char* data) {
  // Bounded: a block without NUL (damaged by a peer) counts as full.
  return ::strnlen(data, block.Size());
}

}  // namespace

CSharedMemoryLink::CSharedMemoryLink(ClientServiceHost& host) : m_host(host) {}

bool CSharedMemoryLink::Open(const std::string& requestName, const std::string& replyName, const std::string& group,
                             std::chrono::milliseconds lockTimeout) {
  std::scoped_lock lock(m_requestMutex, m_replyMutex);
  m_lockTimeout = lockTimeout;
  m_group = group;
  if (!m_request) m_request = OpenBlock(requestName, group);
  if (!m_reply) m_reply = OpenBlock(replyName, group);
  return m_request && m_reply;
}

std::unique_ptr<SharedMemoryBlock> CSharedMemoryLink::OpenBlock(const std::string& name, const std::string& group) {
  if (ExistingBlockTrusted(name, group)) {
    if (auto block = SharedMemoryBlock::Open(name, kBlockSize)) {
      // A block whose mutex a dead client left held would never work again: made anew below.
      switch (block->Lock(0)) {
        case SharedMemoryBlock::LockResult::Locked:
        case SharedMemoryBlock::LockResult::LockedAfterOwnerDied:
          block->Unlock();
          return block;
        case SharedMemoryBlock::LockResult::TimedOut:
          return block;  // a live client holds it this moment
        case SharedMemoryBlock::LockResult::Abandoned:
        case SharedMemoryBlock::LockResult::Failed:
          m_host.LogLine("Shared memory \"" + name + "\": left locked by a local client that has ended; made anew");
          break;
      }
    }
  }
  auto block = SharedMemoryBlock::Create(name, kBlockSize, 0660, group);
  if (!block) m_host.LogLine("Shared memory \"" + name + "\" could not be created");
  return block;
}

bool CSharedMemoryLink::RemakeBlock(std::unique_ptr<SharedMemoryBlock>& block, bool& stalled, const char* why) {
  const std::string name = block->Name();
  m_host.LogLine("Shared memory \"" + name + "\": " + why + "; made anew");
  block.reset();
  block = SharedMemoryBlock::Create(name, kBlockSize, 0660, m_group);
  if (!block) {
    m_host.LogLine("Shared memory \"" + name + "\" could not be created");
    return false;
  }
  stalled = false;
  return block->Lock(0) == SharedMemoryBlock::LockResult::Locked;
}

bool CSharedMemoryLink::LockBlock(std::unique_ptr<SharedMemoryBlock>& block, bool& stalled, bool& ownerDied) {
  ownerDied = false;
  // Anything that can reach the block can overwrite it; its mutex is then no mutex at all.
  if (!block->HeaderIntact()) return RemakeBlock(block, stalled, "its header was overwritten");
  switch (block->Lock(stalled ? 0 : static_cast<int>(m_lockTimeout.count()))) {
    case SharedMemoryBlock::LockResult::Locked:
      stalled = false;
      return true;
    case SharedMemoryBlock::LockResult::LockedAfterOwnerDied:
      stalled = false;
      ownerDied = true;
      m_host.LogLine("Shared memory \"" + block->Name() + "\": the local client ended while holding it");
      return true;
    case SharedMemoryBlock::LockResult::TimedOut:
      if (!stalled) m_host.LogLine("Shared memory \"" + block->Name() + "\": the local client holds it too long");
      stalled = true;
      return false;
    case SharedMemoryBlock::LockResult::Abandoned:
      // The client ended holding the mutex where the system could not see it: nobody can ever
      // take it again. A new block replaces it; the client opens that one when it comes back.
      return RemakeBlock(block, stalled, "left locked by a local client that has ended");
    case SharedMemoryBlock::LockResult::Failed:
      // The mutex itself was overwritten (EINVAL): it would fail the same way at every take.
      return RemakeBlock(block, stalled, "its lock was overwritten");
  }
  return false;
}

bool CSharedMemoryLink::Append(std::string_view message) {
  std::lock_guard guard(m_replyMutex);
  if (!m_reply || message.empty()) return false;
  bool ownerDied = false;
  if (!LockBlock(m_reply, m_replyStalled, ownerDied)) return false;
  char* data = m_reply->Data();
  std::size_t length = TextLength(*m_reply, data);
  if (length == m_reply->Size()) {
    // No terminating NUL anywhere: nothing in it can be read safely. Start over.
    length = 0;
    data[0] = '\0';
  }
  const bool fits = length + message.size() + 1 <= m_reply->Size();
  if (fits) {
    std::memcpy(data + length, message.data(), message.size());
    data[length + message.size()] = '\0';
  }
  m_reply->Unlock();
  if (!fits && !m_dropping) m_host.LogLine("Shared memory: the local client does not take its replies; dropping them");
  if (fits && m_dropping) m_host.LogLine("Shared memory: the local client takes its replies again");
  m_dropping = !fits;
  return fits;
}

bool CSharedMemoryLink::Take(std::string& text) {
  std::lock_guard guard(m_requestMutex);
  if (!m_request) return false;
  bool ownerDied = false;
  if (!LockBlock(m_request, m_requestStalled, ownerDied)) return false;
  char* data = m_request->Data();
  std::string taken(data, TextLength(*m_request, data));
  data[0] = '\0';
  m_request->Unlock();
  if (ownerDied) {
    // The client may have died in the middle of an append: keep only whole messages.
    const std::size_t last = taken.rfind("||");
    taken.resize(last == std::string::npos ? 0 : last + 2);
  }
  if (taken.empty()) return false;
  text = std::move(taken);
  return true;
}
