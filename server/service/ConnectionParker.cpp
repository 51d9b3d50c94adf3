#include "ConnectionParker.h"

#include "ClientConnection.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

CConnectionParker::CConnectionParker()
    : m_epoll(::epoll_create1(EPOLL_CLOEXEC)), m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (m_epoll >= 0 && m_wake >= 0) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.ptr = nullptr;  // the wake-up
    ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &event);
  }
}

CConnectionParker::~CConnectionParker() {
  Stop();
  if (m_wake >= 0) ::close(m_wake);
  if (m_epoll >= 0) ::close(m_epoll);
}

bool CConnectionParker::Park(CClientConnection* connection) {
  std::lock_guard lock(m_mutex);
  if (m_stopping || m_epoll < 0 || m_wake < 0 || connection->Handle() < 0) return false;
  if (!m_started) {
    m_started = m_thread.Start([this] { Run(); });
    if (!m_started) return false;
  }
  // One report, then the socket is no longer watched until parked again; what arrived before
  // the socket was added is reported at once.
  epoll_event event{};
  event.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
  event.data.ptr = connection;
  if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, connection->Handle(), &event) != 0) return false;
  m_parked.insert(connection);
  // The thread that parks it is about to end: joined by the parker's thread, so that its stack
  // is given back at once.
  m_toJoin.push_back(connection);
  const std::uint64_t one = 1;
  (void)!::write(m_wake, &one, sizeof one);
  return true;
}

void CConnectionParker::Forget(CClientConnection* connection) {
  std::unique_lock lock(m_mutex);
  if (m_parked.erase(connection) != 0) ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, connection->Handle(), nullptr);
  m_toJoin.erase(std::remove(m_toJoin.begin(), m_toJoin.end(), connection), m_toJoin.end());
  m_resumed.wait(lock, [&] { return m_resuming != connection; });
}

void CConnectionParker::Stop() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  if (m_wake >= 0) {
    const std::uint64_t one = 1;
    (void)!::write(m_wake, &one, sizeof one);
  }
  m_thread.Join();
}

void CConnectionParker::Run() {
  epoll_event events[64];
  for (;;) {
    const int ready = ::epoll_wait(m_epoll, events, 64, -1);
    if (ready < 0 && errno != EINTR) return;
    for (int i = 0; i < ready; ++i) {
      auto* connection = static_cast<CClientConnection*>(events[i].data.ptr);
      if (connection == nullptr) {
        std::uint64_t count = 0;
        (void)!::read(m_wake, &count, sizeof count);
        if (!JoinParkedThreads()) return;
        continue;
      }
      {
        std::lock_guard lock(m_mutex);
        if (m_stopping) return;
        // Forgotten meanwhile: it may be gone.
        if (m_parked.erase(connection) == 0) continue;
        ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, connection->Handle(), nullptr);
        m_resuming = connection;
      }
      connection->Resume();
      {
        std::lock_guard lock(m_mutex);
        m_resuming = nullptr;
      }
      m_resumed.notify_all();
    }
    std::lock_guard lock(m_mutex);
    if (m_stopping) return;
  }
}

bool CConnectionParker::JoinParkedThreads() {
  std::vector<CClientConnection*> parked;
  {
    std::lock_guard lock(m_mutex);
    if (m_stopping) return false;
    parked.swap(m_toJoin);
  }
  for (CClientConnection* connection : parked) {
    {
      std::lock_guard lock(m_mutex);
      // Resumed meanwhile (its old thread joined then) or forgotten (it may be gone).
      if (m_parked.count(connection) == 0) continue;
      m_resuming = connection;
    }
    connection->JoinParkedThread();
    {
      std::lock_guard lock(m_mutex);
      m_resuming = nullptr;
    }
    m_resumed.notify_all();
  }
  return true;
}
