// A protocol client for tests over the loopback address: connects, sends raw text and reads
// with a time limit.
#pragma once

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace gw::test {

class LoopbackClient {
 public:
  // `from`: the loopback address the client connects from ("127.0.0.5"; the whole of 127/8 is
  // the loopback network), for tests of limits per client address.
  explicit LoopbackClient(int port, int receiveBuffer = 0, const char* from = nullptr) {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0) ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    if (from) {
      sockaddr_in source{};
      source.sin_family = AF_INET;
      ::inet_pton(AF_INET, from, &source.sin_addr);
      if (::bind(m_fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) return;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    const int on = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  ~LoopbackClient() { Close(); }
  LoopbackClient(const LoopbackClient&) = delete;
  LoopbackClient& operator=(const LoopbackClient&) = delete;

  bool Connected() const { return m_connected; }
  int Handle() const { return m_fd; }

  bool Send(const std::string& text) {
    return ::send(m_fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }

  // Reads until `size` bytes have come, the peer closes, or `timeout` passes.
  std::string Read(std::size_t size, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (text.size() < size) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd ready{m_fd, POLLIN, 0};
      if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[4096];
      const ssize_t count = ::recv(m_fd, buffer, std::min(sizeof buffer, size - text.size()), 0);
      if (count <= 0) {
        m_closedByPeer = true;
        break;
      }
      text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
  }

  // Reads the next message, without its "||", into `message`; false when none has come whole
  // within `timeout` (what has come of it is kept for the next call) or the peer closed.
  bool ReadMessage(std::string& message, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (m_partial.size() < 2 || m_partial.compare(m_partial.size() - 2, 2, "||") != 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      const std::string byte = Read(1, left);
      if (byte.empty()) return false;
      m_partial += byte;
    }
    message = m_partial.substr(0, m_partial.size() - 2);
    m_partial.clear();
    return true;
  }

  // The next message without its "||"; "" when none has come whole within `timeout`.
  std::string ReadMessage(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::string message;
    return ReadMessage(message, timeout) ? message : std::string();
  }

  // Reads messages until one begins with `prefix` and returns it; "" when the next message
  // does not come within `timeout`.
  std::string ReadMessageStartingWith(const std::string& prefix,
                                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    for (;;) {
      const std::string message = ReadMessage(timeout);
      if (message.empty() || message.rfind(prefix, 0) == 0) return message;
    }
  }

  // Reads exactly what `expected` holds (as many bytes) and returns it.
  std::string Expect(const std::string& expected, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    return Read(expected.size(), timeout);
  }

  // True when the server closes the connection within `timeout` (whatever it sent before).
  bool ClosedByPeer(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!m_closedByPeer && std::chrono::steady_clock::now() < deadline) {
      Read(1 << 20, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
    }
    return m_closedByPeer;
  }

  // Ends this side's sending; the server sees the end after everything sent before.
  void FinishSending() { ::shutdown(m_fd, SHUT_WR); }

  // Everything the server sends until it closes the connection, or until nothing more has come
  // for `silence` (a server that stalls). A long transfer is read to its end however long it
  // takes on a loaded machine, as long as it keeps coming.
  std::string ReadUntilClosed(std::chrono::milliseconds silence = std::chrono::seconds(5)) {
    std::string text;
    while (!m_closedByPeer) {
      const std::string chunk = Read(1 << 20, silence);
      if (chunk.empty()) break;
      text += chunk;
    }
    return text;
  }

  // Closes with a reset instead of an orderly close.
  void Abort() {
    linger reset{1, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    Close();
  }

  void Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
  }

 private:
  int m_fd = -1;
  bool m_connected = false;
  bool m_closedByPeer = false;
  std::string m_partial;  // the start of a message that has not come whole yet
};

}  // namespace gw::test
