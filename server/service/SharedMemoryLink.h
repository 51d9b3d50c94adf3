// The shared-memory link to the one local client: a request block that the client appends its
// requests to and the server takes, and a reply block that the server appends replies and
// notices to and the client takes. Each block holds one NUL-terminated text of messages each
// ended by "||"; an empty text means nothing waits. Each has its own process-shared robust
// mutex, so a peer that dies holding it does not wedge the link.
//
// The blocks are created with mode 0660 and, when one is configured, the group of the local
// clients. A block that already exists (the client created it first) is used only when others
// have no access to it and it belongs to this user or that group; otherwise it is replaced.
//
// A block whose mutex was left held by a client that ended (after unmapping the block, so the
// system could not mark the owner's death) is made anew, as is an existing block found so at
// the server's start; so is a block whose header or lock was overwritten while the server runs
// (found at the next take or append: a lock that fails other than by a time-out is broken). The
// client then opens the new one. While a live client holds a block too long, the server no
// longer waits for it: it tries once per call until the block is free.
//
// Owned by the CClientService. Append runs under the server lock, Take without it (the poll
// step takes the requests before it takes the lock); each holds one block mutex only for its
// copy, at most `lockTimeout` long, and a mutex of the link's own per block guards the block
// itself, so a wait on one block never holds up the other.
#pragma once

#include "platform/SharedMemory.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

class ClientServiceHost;

class CSharedMemoryLink {
 public:
  static constexpr std::size_t kBlockSize = 8192;

  explicit CSharedMemoryLink(ClientServiceHost& host);

  // Opens (or creates) both blocks, request block first. False when either is missing
  // afterwards; the other may then still be open, and operations on a missing block do nothing.
  bool Open(const std::string& requestName, const std::string& replyName, const std::string& group,
            std::chrono::milliseconds lockTimeout);
  bool RequestBlockOpen() {
    std::lock_guard lock(m_requestMutex);
    return m_request != nullptr;
  }
  bool ReplyBlockOpen() {
    std::lock_guard lock(m_replyMutex);
    return m_reply != nullptr;
  }

  // Appends one whole message (already ended with "||") to the reply block. A message that does
  // not fit in the room left is dropped whole (false), never written in part.
  bool Append(std::string_view message);

  // Takes the text waiting in the request block and empties it. False when nothing waits.
  // When the client died in the middle of an append, only the whole messages are taken.
  bool Take(std::string& text);

 private:
  std::unique_ptr<gw::SharedMemoryBlock> OpenBlock(const std::string& name, const std::string& group);
  // Locks `block` (held by the caller's per-block mutex). A block left locked for good is made
  // anew, and the new one locked. False when the block cannot be locked now.
  bool LockBlock(std::unique_ptr<gw::SharedMemoryBlock>& block, bool& stalled, bool& ownerDied);
  // Replaces `block` with a new one of its name, saying `why` in the log, and locks the new one.
  bool RemakeBlock(std::unique_ptr<gw::SharedMemoryBlock>& block, bool& stalled, const char* why);

  ClientServiceHost& m_host;
  std::mutex m_requestMutex;  // guards m_request and m_requestStalled
  std::mutex m_replyMutex;    // guards m_reply, m_replyStalled and m_dropping
  std::unique_ptr<gw::SharedMemoryBlock> m_request;
  std::unique_ptr<gw::SharedMemoryBlock> m_reply;
  std::string m_group;
  std::chrono::milliseconds m_lockTimeout{2000};
  bool m_requestStalled = false;  // the last lock timed out: try without waiting until one works
  bool m_replyStalled = false;
  bool m_dropping = false;  // a reply was dropped and not yet logged as recovered
};
