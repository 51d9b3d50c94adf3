// The retrieval's view of the client's application object: its request path and its TCP link.
#include "RetrievalLink.h"

#include "client/app/Application.h"
#include "client/app/ServerLink.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace gw {
namespace {

// Stateless: every call looks up the current application, so a retrieval keeps working across a
// replaced application object or link without holding either.
class ApplicationLink final : public RetrievalLink {
 public:
  int SendRequest(const std::string& request) override {
    CApplication* app = CApplication::Instance();
    return app ? app->SendRequest(request) : -1;
  }

  std::uint32_t CurrentTcpLink() override {
    // 0 means no usable TCP link (no application, shared-memory mode, or a closed socket); a
    // nonzero serial lets later calls detect that the link was replaced.
    CServerLink* link = TcpLink();
    return link && link->Socket() >= 0 ? link->Serial() : 0;
  }

  int SendOnTcpLink(std::uint32_t serial, const std::string& request) override {
    CServerLink* link = TcpLink();
    // Sends only while the link with that serial is still current; serial 0 or a replaced link
    // gives -1, the same as a failed send.
    return link && serial != 0 && link->Serial() == serial ? link->Send(request) : -1;
  }

  std::string ServerAddress(std::uint32_t serial) override {
    CServerLink* link = TcpLink();
    // Empty text when the link is gone, replaced or closed; getpeername and inet_ntop failures
    // also give empty text.
    if (!link || serial == 0 || link->Serial() != serial || link->Socket() < 0) return {};
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getpeername(link->Socket(), reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
    char text[INET_ADDRSTRLEN] = {};
    return ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text) ? std::string(text) : std::string();
  }

 private:
  // The application's TCP link; none on the shared-memory link.
  static CServerLink* TcpLink() {
    CApplication* app = CApplication::Instance();
    // In shared-memory mode the TCP link is treated as absent even if one is held.
    return app && app->m_bTcpMode ? app->Link() : nullptr;
  }
};

}  // namespace

std::shared_ptr<RetrievalLink> ApplicationRetrievalLink() { return std::make_shared<ApplicationLink>(); }

}  // namespace gw
