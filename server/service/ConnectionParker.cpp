#include "ConnectionParker.h"

#include "ClientConnection.h"

#include <algorithm>
#include <cerrno>
#include <sys/epoll.h>
#include <unistd.h>

CConnectionParker::CConnectionParker() = default;

CConnectionParker::~CConnectionParker() { Stop(); }

bool CConnectionParker::Park(CClientConnection* connection) {
  std::lock_guard lock(m_mutex);
  if (m_stopping || connection->Handle() < 0) return false;
  if (m_parked.empty() && (m_lone == nullptr || m_lone == connection)) {
    m_lone = connection;
    return false;
  }
  if (m_lone == connection) m_lone = nullptr;
  if (!m_started) {
    for (int i = 0; i < kWorkers; ++i) {
      if (m_workers[i].set.Usable() && m_workers[i].thread.Start([this, i] { Run(i); })) m_started = true;
    }
    if (!m_started) return false;
  }
  // The next worker in turn that runs takes it.
  int worker = m_nextWorker;
  for (int tried = 0; tried < kWorkers && !m_workers[worker].thread.Running(); ++tried) worker = (worker + 1) % kWorkers;
  m_nextWorker = (worker + 1) % kWorkers;
  const std::uint64_t id = m_nextId++;
  // Reported whenever something waits to be read (or the peer has closed), including what came
  // before the socket was added.
  epoll_event event{};
  event.events = EPOLLIN | EPOLLRDHUP;
  event.data.u64 = id;
  if (::epoll_ctl(m_workers[worker].set.Handle(), EPOLL_CTL_ADD, connection->Handle(), &event) != 0) return false;
  m_parked[connection] = Parked{id, worker};
  m_byId[id] = connection;
  // The thread that parks it is about to end: joined by its worker, so that its stack is given
  // back at once.
  m_toJoin.push_back(connection);
  m_workers[worker].set.Wake();
  return true;
}

void CConnectionParker::Unwatch(CClientConnection* connection) {
  const auto parked = m_parked.find(connection);
  if (parked == m_parked.end()) return;
  ::epoll_ctl(m_workers[parked->second.worker].set.Handle(), EPOLL_CTL_DEL, connection->Handle(), nullptr);
  m_byId.erase(parked->second.id);
  m_parked.erase(parked);
}

void CConnectionParker::Forget(CClientConnection* connection) {
  std::unique_lock lock(m_mutex);
  Unwatch(connection);
  if (m_lone == connection) m_lone = nullptr;
  m_toJoin.erase(std::remove(m_toJoin.begin(), m_toJoin.end(), connection), m_toJoin.end());
  m_done.wait(lock, [&] { return m_inUse.count(connection) == 0; });
}

void CConnectionParker::Stop() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  for (auto& worker : m_workers) {
    worker.set.Wake();
    worker.thread.Join();
  }
}

std::size_t CConnectionParker::Watched() {
  std::lock_guard lock(m_mutex);
  return m_parked.size();
}

bool CConnectionParker::KeepsOneAlone() {
  std::lock_guard lock(m_mutex);
  return m_lone != nullptr;
}

void CConnectionParker::Run(int worker) {
  CWakeableEpoll& set = m_workers[worker].set;
  epoll_event events[32];
  for (;;) {
    const int ready = ::epoll_wait(set.Handle(), events, 32, -1);
    if (ready < 0 && errno != EINTR) return;
    for (int i = 0; i < ready; ++i) {
      const std::uint64_t id = events[i].data.u64;
      CClientConnection* connection = nullptr;
      {
        std::lock_guard lock(m_mutex);
        if (m_stopping) return;
        if (id != 0) {
          // Forgotten, or taken out, meanwhile: it may be gone.
          const auto found = m_byId.find(id);
          if (found == m_byId.end()) continue;
          connection = found->second;
          // Served by the worker of an earlier parking still: the report comes again.
          if (!m_serving.insert(connection).second) continue;
          ++m_inUse[connection];
        }
      }
      if (connection == nullptr) {
        set.TakeWake();
        JoinParkedThreads();
      } else {
        ServeReady(connection);
      }
    }
  }
}

void CConnectionParker::ServeReady(CClientConnection* connection) {
  CClientConnection::Served served = connection->Serve();
  {
    std::lock_guard lock(m_mutex);
    m_serving.erase(connection);
    // Alone now (the others have gone): served from here on by its own thread's receive.
    if (served == CClientConnection::Served::Stay && m_parked.size() == 1 && m_parked.count(connection) != 0 &&
        m_lone == nullptr && !m_stopping) {
      served = CClientConnection::Served::OnThread;
      m_lone = connection;
    }
    // Still watched; or forgotten while served, and whoever forgot it ends it.
    if (served == CClientConnection::Served::Stay || m_parked.count(connection) == 0) {
      DoneWith(connection);
      return;
    }
    Unwatch(connection);
  }
  if (served == CClientConnection::Served::OnThread) {
    connection->Resume();
  } else {
    connection->EndParked();
  }
  std::lock_guard lock(m_mutex);
  DoneWith(connection);
}

void CConnectionParker::DoneWith(CClientConnection* connection) {
  const auto used = m_inUse.find(connection);
  if (--used->second == 0) m_inUse.erase(used);
  m_done.notify_all();
}

void CConnectionParker::JoinParkedThreads() {
  std::vector<CClientConnection*> parked;
  {
    std::lock_guard lock(m_mutex);
    parked.swap(m_toJoin);
  }
  for (CClientConnection* connection : parked) {
    {
      std::lock_guard lock(m_mutex);
      // Forgotten meanwhile (it may be gone), or resumed and ended on its thread.
      if (m_stopping || m_parked.count(connection) == 0) continue;
      ++m_inUse[connection];
    }
    connection->JoinParkedThread();
    std::lock_guard lock(m_mutex);
    DoneWith(connection);
  }
}
