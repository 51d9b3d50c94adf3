#include "client/app/LocalLink.h"

#include <cstring>

namespace gw {

namespace {

// Bounded: a block without a NUL (damaged by a peer) counts as full.
std::size_t TextLength(SharedMemoryBlock& block) { return ::strnlen(block.Data(), block.Size()); }

}  // namespace

bool LocalLink::Open(const LocalBlockNames& names) {
  m_names = names;
  if (!m_request) m_request = SharedMemoryBlock::OpenOrCreate(names.request, kBlockSize, kBlockMode);
  if (!m_reply) m_reply = SharedMemoryBlock::OpenOrCreate(names.reply, kBlockSize, kBlockMode);
  return m_request && m_reply;
}

bool LocalLink::LockBlock(std::unique_ptr<SharedMemoryBlock>& block, const std::string& name) {
  switch (block->Lock(kLockTimeoutMs)) {
    case SharedMemoryBlock::LockResult::Locked:
    case SharedMemoryBlock::LockResult::LockedAfterOwnerDied:
      return true;
    case SharedMemoryBlock::LockResult::Abandoned:
    case SharedMemoryBlock::LockResult::Failed: {
      // Nobody can take this mutex again (or it was overwritten); the server makes the block
      // anew under the same name. Use the new one once it is there (the old mapping is released).
      auto fresh = SharedMemoryBlock::Open(name, kBlockSize);
      if (fresh && fresh->Lock(0) == SharedMemoryBlock::LockResult::Locked) {
        block = std::move(fresh);
        return true;
      }
      return false;
    }
    case SharedMemoryBlock::LockResult::TimedOut:
      break;
  }
  return false;
}

int LocalLink::Send(std::string_view request) {
  if (!m_request) return -1;
  std::string message(request);
  message += "||";
  // The block holds the text and its NUL.
  if (message.size() + 1 > m_request->Size()) return -1;
  m_queue.push_back(message);
  Flush();
  return static_cast<int>(message.size());
}

void LocalLink::Flush() {
  if (!m_request || m_queue.empty()) return;
  if (!LockBlock(m_request, m_names.request)) return;
  WriteQueue();
  m_request->Unlock();
}

void LocalLink::WriteQueue() {
  char* data = m_request->Data();
  std::size_t length = TextLength(*m_request);
  if (length == m_request->Size()) {
    // No NUL anywhere: nothing in it can be read safely. Start over.
    length = 0;
    data[0] = '\0';
  }
  while (!m_queue.empty()) {
    const std::string& message = m_queue.front();
    if (length + message.size() + 1 > m_request->Size()) break;  // waits for the server to take
    std::memcpy(data + length, message.data(), message.size());
    length += message.size();
    data[length] = '\0';
    m_queue.pop_front();
  }
}

std::string LocalLink::Take() {
  if (!m_reply || !LockBlock(m_reply, m_names.reply)) return {};
  char* data = m_reply->Data();
  std::string text(data, TextLength(*m_reply));
  data[0] = '\0';
  m_reply->Unlock();
  return text;
}

}  // namespace gw
