/*
 * Forks a child that accepts loopback connections one at a time and answers each chunk it receives
 * with a canned reply, so its CPU time can be compared with a real server's. Start binds and
 * listens before forking, so the port is known as soon as it returns; the parent keeps only the
 * child's id and port. Stop kills the child with SIGKILL and reaps it.
 */
#include "EchoFloor.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace gw::bench {

namespace {

// The child's whole life: only system calls, since the parent may have had threads when it forked.
[[noreturn]] void Serve(int listener, const EchoAnswers& answers, bool lookAhead) {
  char buffer[4096];
  for (;;) {
    const int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0) {
      if (errno == EINTR) continue;
      ::_exit(1);
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    for (;;) {
      ssize_t got;
      do {
        // With lookAhead the receive never blocks and EAGAIN is retried at once, so the child
        // spins on the CPU between requests.
        got = ::recv(fd, buffer, sizeof buffer, lookAhead ? MSG_DONTWAIT : 0);
      } while (lookAhead && got < 0 && errno == EAGAIN);
      if (got <= 0) break;
      // Each receive counts as one request: a chunk holding two requests gets one reply, chosen by
      // whether its bytes begin with otherPrefix.
      const std::string_view request(buffer, static_cast<std::size_t>(got));
      const bool other = !answers.otherPrefix.empty() && request.starts_with(answers.otherPrefix);
      const std::string& reply = other ? answers.otherReply : answers.reply;
      std::size_t sent = 0;
      while (sent < reply.size()) {
        const ssize_t wrote = ::send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (wrote <= 0) break;
        sent += static_cast<std::size_t>(wrote);
      }
      // A failed or short send ends this connection; accept then waits for the next one.
      if (sent < reply.size()) break;
    }
    ::close(fd);
  }
}

}  // namespace

bool EchoFloor::Start(const EchoAnswers& answers, bool lookAhead) {
  Stop();
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 16) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (listener >= 0) ::close(listener);
    return false;
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(listener);
    return false;
  }
  if (pid == 0) Serve(listener, answers, lookAhead);
  ::close(listener);
  m_pid = pid;
  m_port = ntohs(address.sin_port);
  return true;
}

void EchoFloor::Stop() {
  if (m_pid <= 0) return;
  ::kill(m_pid, SIGKILL);
  ::waitpid(m_pid, nullptr, 0);
  m_pid = -1;
  m_port = 0;
}

}  // namespace gw::bench
