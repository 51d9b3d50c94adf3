// What a log-file retrieval needs of the client's link to the server: the normal request path
// for the list request, the TCP link itself for the transfer requests, and the server's address
// on that link. The job makes every call on the GUI thread (it hands its worker's calls over),
// so a link that the GUI thread replaces or deletes never goes away in the middle of one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace gw {

class RetrievalLink {
 public:
  virtual ~RetrievalLink() = default;

  // Sends `request` (without "||") by the normal request path: bytes sent, -1 on failure.
  virtual int SendRequest(const std::string& request) = 0;
  // The TCP link in use as a number no later link shares; 0 without one (the shared-memory
  // link, or no connection).
  virtual std::uint32_t CurrentTcpLink() = 0;
  // Sends `request` straight on TCP link `link`, whole; -1 when that link is no longer the
  // current one or the send failed.
  virtual int SendOnTcpLink(std::uint32_t link, const std::string& request) = 0;
  // The dotted IPv4 address of the server at the other end of TCP link `link`; "" when that
  // link is gone or its peer is unknown.
  virtual std::string ServerAddress(std::uint32_t link) = 0;
};

// The link of the client's application object (CApplication::Instance()), whichever link it
// holds at the time of each call.
std::shared_ptr<RetrievalLink> ApplicationRetrievalLink();

}  // namespace gw
