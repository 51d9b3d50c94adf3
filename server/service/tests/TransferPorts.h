// The client's side of log-file transfers in tests and benchmarks: a port that takes the
// server's connection back, one whose listener never accepts it, and one that accepts it and
// never reads. Both listen on a loopback
// address of the caller's choosing (the whole of 127/8 is the loopback network), so that a test
// can stand for clients at several addresses. Port() is 0 when the port could not be had.
#pragma once

#include <arpa/inet.h>
#include <chrono>
#include <cstddef>
#include <deque>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace gw::test {

namespace transfer_ports {

// A listening socket bound to `at` on a port the system chooses, its port through `port`; -1
// (and port 0) when it cannot be had.
inline int ListenAt(const char* at, int backlog, int& port, int receiveBuffer = 0) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  ::inet_pton(AF_INET, at, &address.sin_addr);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, backlog) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    port = 0;
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
}

}  // namespace transfer_ports

// A listening socket that stands for the client's side of a transfer.
class TransferListener {
 public:
  // `at`: the loopback address it listens on (the client's own).
  explicit TransferListener(int receiveBuffer = 0, const char* at = "127.0.0.1")
      : m_fd(transfer_ports::ListenAt(at, 4, m_port, receiveBuffer)) {}
  ~TransferListener() {
    if (m_data >= 0) ::close(m_data);
    if (m_fd >= 0) ::close(m_fd);
  }
  TransferListener(const TransferListener&) = delete;
  TransferListener& operator=(const TransferListener&) = delete;

  int Port() const { return m_port; }
  int Handle() const { return m_fd; }
  int DataHandle() const { return m_data; }  // the accepted connection, -1 before

  // Whether a connection waits to be accepted, within `timeout`.
  bool ConnectionWaiting(std::chrono::milliseconds timeout) {
    pollfd ready{m_fd, POLLIN, 0};
    return ::poll(&ready, 1, static_cast<int>(timeout.count())) > 0;
  }
  bool Accept(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    if (!ConnectionWaiting(timeout)) return false;
    m_data = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    return m_data >= 0;
  }
  // Everything the server sends on the accepted connection until it closes it.
  std::string ReadUntilClosed() {
    std::string text;
    char buffer[65536];
    for (;;) {
      pollfd ready{m_data, POLLIN, 0};
      if (::poll(&ready, 1, 10000) <= 0) return text + "<no close>";
      const ssize_t count = ::recv(m_data, buffer, sizeof buffer, 0);
      if (count <= 0) return text;
      text.append(buffer, static_cast<std::size_t>(count));
    }
  }

 private:
  int m_port = 0;
  int m_fd = -1;
  int m_data = -1;
};

// A port whose listener never accepts: its accept queue is full, so a connect to it waits until
// its time-out.
class NeverAcceptingPort {
 public:
  explicit NeverAcceptingPort(const char* at = "127.0.0.1") : m_listener(transfer_ports::ListenAt(at, 0, m_port)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(m_port));
    ::inet_pton(AF_INET, at, &address.sin_addr);
    // Fill the queue until a connect stays unanswered.
    for (int i = 0; i < 16 && m_listener >= 0 && !m_full; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      m_fillers.push_back(fd);
      ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
      pollfd done{fd, POLLOUT, 0};
      m_full = ::poll(&done, 1, 300) == 0;
    }
  }
  ~NeverAcceptingPort() {
    for (const int fd : m_fillers) ::close(fd);
    if (m_listener >= 0) ::close(m_listener);
  }
  NeverAcceptingPort(const NeverAcceptingPort&) = delete;
  NeverAcceptingPort& operator=(const NeverAcceptingPort&) = delete;

  int Port() const { return m_port; }
  bool Full() const { return m_full; }

 private:
  int m_port = 0;
  int m_listener = -1;
  bool m_full = false;
  std::vector<int> m_fillers;
};

// A port whose listener accepts the server's connections back, each with a small receive
// buffer, and never reads them: a transfer to it stalls as soon as the buffers between are full,
// and lasts until the server gives up on it.
class NonReadingPort {
 public:
  // `at`: the loopback address it listens on; `keep`: how many accepted connections stay open
  // (the newest; an older one belongs to a transfer the server has ended, as its asker keeps at
  // most that many outstanding).
  NonReadingPort(const char* at, std::size_t keep)
      : m_listener(transfer_ports::ListenAt(at, 64, m_port, kReceiveBuffer)), m_keep(keep) {
    if (m_listener >= 0) ::fcntl(m_listener, F_SETFL, ::fcntl(m_listener, F_GETFL) | O_NONBLOCK);
  }
  ~NonReadingPort() {
    for (const int fd : m_accepted) ::close(fd);
    if (m_listener >= 0) ::close(m_listener);
  }
  NonReadingPort(const NonReadingPort&) = delete;
  NonReadingPort& operator=(const NonReadingPort&) = delete;

  int Port() const { return m_port; }
  int Handle() const { return m_listener; }
  // Whether the newest connection accepted has had data, unread.
  bool Sent() const {
    char byte;
    return !m_accepted.empty() && ::recv(m_accepted.back(), &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 1;
  }
  // Accepts every connection waiting, without waiting for one.
  void AcceptWaiting() {
    for (int fd; (fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
      m_accepted.push_back(fd);
      if (m_accepted.size() > m_keep) {
        ::close(m_accepted.front());
        m_accepted.pop_front();
      }
    }
  }

 private:
  static constexpr int kReceiveBuffer = 1024;
  int m_port = 0;
  int m_listener = -1;
  std::size_t m_keep;
  std::deque<int> m_accepted;
};

}  // namespace gw::test
