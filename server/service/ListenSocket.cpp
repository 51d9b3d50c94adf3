#include "ListenSocket.h"

#include "ClientConnection.h"
#include "ClientService.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

CListenSocket::CListenSocket(CClientService& server) : m_server(server) {}

CListenSocket::~CListenSocket() {
  StopAccepting();
  m_thread.Join();
  if (m_wakeHandle >= 0) ::close(m_wakeHandle);
}

int CListenSocket::Listen(int backlog) {
  m_backlog = backlog;
  if (!CSocket::Listen(backlog)) return 0;
  // The accept takes what waits until none is left; the accepted sockets do not inherit this.
  const int flags = ::fcntl(m_handle, F_GETFL);
  if (flags < 0 || ::fcntl(m_handle, F_SETFL, flags | O_NONBLOCK) != 0) return 0;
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
    // Ended connections are freed here, at every turn (at least once a second).
    m_server.ReapFinished();
    // While many evicted connections still hold their descriptors, new ones wait in the backlog;
    // each that closes wakes this thread.
    const short accepting = m_server.TooManyEvictedOpen() ? 0 : POLLIN;
    pollfd waits[2] = {{m_handle, accepting, 0}, {m_wakeHandle, POLLIN, 0}};
    if (::poll(waits, 2, kReapMilliseconds) < 0 && errno != EINTR) break;
    if (waits[1].revents & POLLIN) {
      std::uint64_t count;
      [[maybe_unused]] const ssize_t got = ::read(m_wakeHandle, &count, sizeof count);
      if (m_stop) break;
    }
    if (!accepting || !(waits[0].revents & POLLIN)) continue;
    // Everything waiting is taken, in batches, until the backlog is empty: a storm of connects
    // is drained as fast as it comes, and the pool is looked at once a batch.
    std::vector<std::unique_ptr<CClientConnection>> batch;
    bool exhausted = false;
    auto connection = std::make_unique<CClientConnection>(m_server);
    for (;;) {
      if (!connection) connection = std::make_unique<CClientConnection>(m_server);
      if (!Accept(*connection)) {
        // Out of descriptors or memory: the pending connection stays readable, so pause instead
        // of spinning until something is freed.
        exhausted = errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM;
        break;
      }
      batch.push_back(std::move(connection));
      if (batch.size() == kAcceptBatch) {
        m_server.AddConnections(batch);
        batch.clear();  // those refused close here
        if (m_stop || m_server.TooManyEvictedOpen()) break;
      }
    }
    if (!batch.empty()) m_server.AddConnections(batch);
    batch.clear();
    if (exhausted) {
      pollfd wake{m_wakeHandle, POLLIN, 0};
      ::poll(&wake, 1, 100);
    }
  }
  // Nothing more is accepted: connections still waiting in the backlog are refused.
  Close();
}
