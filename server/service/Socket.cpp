#include "Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

int InitSockets() {
  const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return 0;
  ::close(probe);
  return 1;
}

namespace {

std::string AddressText(const sockaddr_in& address) {
  char text[INET_ADDRSTRLEN] = {};
  if (!::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text)) return {};
  return std::string(text) + ":" + std::to_string(ntohs(address.sin_port));
}

}  // namespace

CSocket::~CSocket() { CSocket::Close(); }

int CSocket::Accept(CSocket& target) {
  if (target.m_handle != -1 || m_handle < 0) return 0;
  int handle;
  sockaddr_in peer{};
  socklen_t length;
  do {
    length = sizeof peer;
    handle = ::accept4(m_handle, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
  } while (handle < 0 && errno == EINTR);
  if (handle < 0) return 0;
  target.m_handle = handle;
  target.m_acceptedPeer = length >= sizeof peer && peer.sin_family == AF_INET ? AddressText(peer) : std::string();
  return 1;
}

int CSocket::Listen(int backlog) { return m_handle >= 0 && ::listen(m_handle, backlog) == 0 ? 1 : 0; }

void CSocket::Close() {
  if (m_handle >= 0) ::close(m_handle);
  m_handle = -1;
}

int CSocket::Receive(char* buffer, int size, int flags) {
  if (m_handle < 0 || size < 0) {
    errno = m_handle < 0 ? EBADF : EINVAL;  // never a stale error of an earlier call
    return -1;
  }
  ssize_t count;
  do {
    count = ::recv(m_handle, buffer, static_cast<std::size_t>(size), flags);
  } while (count < 0 && errno == EINTR);
  return static_cast<int>(count);
}

int CSocket::Send(const char* data, int length, int flags) {
  if (m_handle < 0 || length < 0) {
    errno = m_handle < 0 ? EBADF : EINVAL;  // never a stale error of an earlier call
    return -1;
  }
  ssize_t count;
  do {
    count = ::send(m_handle, data, static_cast<std::size_t>(length), flags | MSG_NOSIGNAL);
  } while (count < 0 && errno == EINTR);
  return static_cast<int>(count);
}

int CSocket::Connect(const sockaddr* address, socklen_t length) {
  if (m_handle < 0) return 0;
  int rc;
  do {
    rc = ::connect(m_handle, address, length);
  } while (rc < 0 && errno == EINTR);
  return rc == 0 ? 1 : 0;
}

int CSocket::Create(int port) {
  Close();
  m_handle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_handle < 0) return 0;
  if (port != 0 && !Bind(port)) {
    Close();
    return 0;
  }
  return 1;
}

int CSocket::Bind(int port) {
  if (m_handle < 0 || port < 0 || port > 65535) return 0;
  const int on = 1;
  const auto reuse = [&] { ::setsockopt(m_handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on); };
  // A port the system picks gets the reuse once bound: bound with it, the port could be one that
  // another socket bound the same way holds and has not listened on yet, and one of the two
  // listens would fail. The connections accepted later inherit it either way.
  if (port != 0) reuse();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::bind(m_handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return 0;
  if (port == 0) reuse();
  return 1;
}

int CSocket::ConnectTo(const std::string& host, int port) {
  if (host.empty() || port <= 0 || port > 65535) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return 0;
    address.sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    ::freeaddrinfo(found);
  }
  return Connect(reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

void CSocket::ShutDown() {
  if (m_handle >= 0) ::shutdown(m_handle, SHUT_RDWR);
}

int CSocket::LocalPort() const {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (m_handle < 0 || ::getsockname(m_handle, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return ntohs(address.sin_port);
}


std::string CSocket::PeerAddress() const {
  // A connection reset before its accept has no peer any more, but the accept still told who
  // it was: that address is kept, so that its requests count against its own address.
  if (!m_acceptedPeer.empty()) return m_acceptedPeer;
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (m_handle < 0 || ::getpeername(m_handle, reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
  return AddressText(address);
}

std::string CSocket::LocalAddress() const {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (m_handle < 0 || ::getsockname(m_handle, reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
  return AddressText(address);
}
