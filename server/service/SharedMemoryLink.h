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
// Owned by the CClientService; Take and Append run under the server lock, and each holds one
// block mutex only for its copy, at most `lockTimeout` long.
#pragma once

#include "platform/SharedMemory.h"

#include <chrono>
#include <cstddef>
#include <memory>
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
  bool RequestBlockOpen() const { return m_request != nullptr; }
  bool ReplyBlockOpen() const { return m_reply != nullptr; }

  // Appends one whole message (already ended with "||") to the reply block. A message that does
  // not fit in the room left is dropped whole (false), never written in part.
  bool Append(std::string_view message);

  // Takes the text waiting in the request block and empties it. False when nothing waits.
  // When the client died in the middle of an append, only the whole messages are taken.
  bool Take(std::string& text);

 private:
  std::unique_ptr<gw::SharedMemoryBlock> OpenBlock(const std::string& name, const std::string& group);
  bool LockBlock(gw::SharedMemoryBlock& block, bool& ownerDied);

  ClientServiceHost& m_host;
  std::unique_ptr<gw::SharedMemoryBlock> m_request;
  std::unique_ptr<gw::SharedMemoryBlock> m_reply;
  std::chrono::milliseconds m_lockTimeout{2000};
  bool m_dropping = false;  // a reply was dropped and not yet logged as recovered
};
