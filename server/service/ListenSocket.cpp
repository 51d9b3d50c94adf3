#include "ListenSocket.h"

#include "ClientConnection.h"
#include "ClientService.h"

#include <cerrno>
#include <cstdint>
#include <memory>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

CListenSocket::CListenSocket(CClientService& server) : m_server(server) {}

CListenSocket::~CListenSocket() {
  StopAccepting();
  m_thread.Join();
  if (m_wakeHandle >= 0) ::close(m_wakeHandle);
}

int CListenSocket::Listen(int backlog) {
  m_backlog = backlog;
  if (!CSocket::Listen(backlog)) return 0;
  m_wakeHandle = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (m_wakeHandle < 0) return 0;
  return m_thread.Start([this] { AcceptThread(); }) ? 1 : 0;
}

void CListenSocket::StopAccepting() {
  m_stop = true;
  Wake();
}

void CListenSocket::Wake() {
  if (m_wakeHandle < 0) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(m_wakeHandle, &one, sizeof one);
}

void CListenSocket::AcceptThread() {
  while (!m_stop) {
    // While many evicted connections still hold their descriptors, new ones wait in the backlog;
    // each that closes wakes this thread.
    const short accepting = m_server.TooManyEvictedOpen() ? 0 : POLLIN;
    pollfd waits[2] = {{m_handle, accepting, 0}, {m_wakeHandle, POLLIN, 0}};
    if (::poll(waits, 2, -1) < 0 && errno != EINTR) break;
    if (waits[1].revents & POLLIN) {
      std::uint64_t count;
      [[maybe_unused]] const ssize_t got = ::read(m_wakeHandle, &count, sizeof count);
      if (m_stop) break;
      m_server.ReapFinished();
    }
    if (!accepting || !(waits[0].revents & POLLIN)) continue;
    auto connection = std::make_unique<CClientConnection>(m_server);
    if (Accept(*connection)) {
      m_server.AddConnection(std::move(connection));
    } else if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
      // Out of descriptors or memory: the pending connection stays readable, so pause instead
      // of spinning until something is freed.
      pollfd wake{m_wakeHandle, POLLIN, 0};
      ::poll(&wake, 1, 100);
    }
  }
  // Nothing more is accepted: connections still waiting in the backlog are refused.
  Close();
}
