#include "ConnectionParker.h"

#include "ClientConnection.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <sys/epoll.h>
#include <unistd.h>

CConnectionParker::CConnectionParker() = default;

CConnectionParker::~CConnectionParker() { Stop(); }

bool CConnectionParker::Park(CClientConnection* connection) {
  std::lock_guard lock(m_mutex);
  if (m_stopping || !m_set.Usable() || connection->Handle() < 0) return false;
  if (!m_started) {
    m_started = m_thread.Start([this] { Run(); });
    if (!m_started) return false;
  }
  // One report, then the socket is no longer watched until parked again; what arrived before
  // the socket was added is reported at once.
  epoll_event event{};
  event.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
  event.data.ptr = connection;
  if (::epoll_ctl(m_set.Handle(), EPOLL_CTL_ADD, connection->Handle(), &event) != 0) return false;
  m_parked.insert(connection);
  // The thread that parks it is about to end: joined by the parker's thread, so that its stack
  // is given back at once.
  m_toJoin.push_back(connection);
  m_set.Wake();
  return true;
}

void CConnectionParker::Forget(CClientConnection* connection) {
  std::unique_lock lock(m_mutex);
  if (m_parked.erase(connection) != 0) ::epoll_ctl(m_set.Handle(), EPOLL_CTL_DEL, connection->Handle(), nullptr);
  m_toJoin.erase(std::remove(m_toJoin.begin(), m_toJoin.end(), connection), m_toJoin.end());
  m_resumed.wait(lock, [&] { return m_resuming != connection; });
}

void CConnectionParker::Stop() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_set.Wake();
  m_thread.Join();
}

void CConnectionParker::Run() {
  epoll_event events[64];
  for (;;) {
    const int ready = ::epoll_wait(m_set.Handle(), events, 64, -1);
    if (ready < 0 && errno != EINTR) return;
    for (int i = 0; i < ready; ++i) {
      auto* connection = static_cast<CClientConnection*>(events[i].data.ptr);
      if (connection == nullptr) {
        m_set.TakeWake();
        if (!JoinParkedThreads()) return;
        continue;
      }
      {
        std::lock_guard lock(m_mutex);
        if (m_stopping) return;
        // Forgotten meanwhile: it may be gone.
        if (m_parked.erase(connection) == 0) continue;
        ::epoll_ctl(m_set.Handle(), EPOLL_CTL_DEL, connection->Handle(), nullptr);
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
