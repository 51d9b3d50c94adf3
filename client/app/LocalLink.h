// The client's side of the shared-memory link to a server on the same machine: the request
// block that the client appends its requests to, and the reply block that it takes the
// server's replies and notices from. Each block holds one NUL-terminated text of messages
// ended by "||" and is guarded by its own process-shared robust mutex (platform/SharedMemory.h).
//
// Whoever comes first, client or server, creates a block (mode 0660); the other opens it. The
// client opens an existing block and creates only a missing one, and never removes either:
// the server may still use them after the client has ended.
//
// A request that does not fit into the room left waits, whole, for the next poll (Flush),
// behind any that wait already; nothing is ever written past a block's end. The reply block's
// mutex is waited for at most two seconds, and so is the request block's (a request that could
// not be written then waits like one that does not fit).
//
// GUI thread only. Not copyable.
#pragma once

#include "platform/SharedMemory.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

namespace gw {

struct LocalBlockNames {
  std::string request = SharedMemoryName("GridwardenServer");  // requests, client to server
  std::string reply = SharedMemoryName("GridwardenClient");    // replies and notices, server to client
};

class LocalLink {
 public:
  static constexpr std::size_t kBlockSize = 8192;
  static constexpr int kLockTimeoutMs = 2000;
  static constexpr unsigned kBlockMode = 0660;

  LocalLink() = default;
  LocalLink(const LocalLink&) = delete;
  LocalLink& operator=(const LocalLink&) = delete;

  // Opens or creates the request block, then the reply block. False when either is missing
  // afterwards; an open block stays usable.
  bool Open(const LocalBlockNames& names);
  bool RequestBlockOpen() const { return m_request != nullptr; }
  bool ReplyBlockOpen() const { return m_reply != nullptr; }

  // Appends `request` and "||" to the request block, or queues it when it cannot be written now.
  // The length of the request with its "||"; -1 without a request block, or for a request that
  // could never fit.
  int Send(std::string_view request);
  // Writes the queued requests, oldest first, as far as they fit.
  void Flush();
  std::size_t QueuedRequests() const { return m_queue.size(); }

  // Takes the reply block's whole text and empties the block; "" when nothing waits, the block
  // is missing or its mutex could not be had in time.
  std::string Take();

 private:
  // Appends what fits of the queue, in order, while the request block is locked.
  void WriteQueue();
  bool LockBlock(std::unique_ptr<SharedMemoryBlock>& block, const std::string& name);

  LocalBlockNames m_names;
  std::unique_ptr<SharedMemoryBlock> m_request;
  std::unique_ptr<SharedMemoryBlock> m_reply;
  std::deque<std::string> m_queue;  // whole requests with their "||", oldest first
};

}  // namespace gw
