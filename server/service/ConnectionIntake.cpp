#include "ConnectionIntake.h"

#include "ClientConnection.h"

#include <algorithm>
#include <cerrno>
#include <sys/epoll.h>
#include <unistd.h>

CConnectionIntake::CConnectionIntake() = default;

CConnectionIntake::~CConnectionIntake() { Stop(); }

bool CConnectionIntake::Take(CClientConnection* connection, Clock::time_point deadline, bool list) {
  bool wake = false;
  {
    std::lock_guard lock(m_mutex);
    if (m_stopping || !m_set.Usable() || connection->Handle() < 0) return false;
    if (!m_started) {
      m_started = m_thread.Start([this] { Run(); });
      if (!m_started) return false;
    }
    const std::uint64_t serial = ++m_serial;
    m_watched[connection] = serial;
    wake = m_taken.empty();  // else a wake-up is on its way already
    m_taken.push_back({connection, deadline, serial, list});
  }
  if (wake) {
    m_set.Wake();
  }
  return true;
}

void CConnectionIntake::Forget(CClientConnection* connection) {
  std::unique_lock lock(m_mutex);
  if (m_watched.count(connection) != 0) Unwatch(connection);
  std::erase_if(m_taken, [connection](const Taken& taken) { return taken.connection == connection; });
  m_workDone.wait(lock, [&] { return m_working != connection; });
}

void CConnectionIntake::Unwatch(CClientConnection* connection) {
  m_watched.erase(connection);
  if (connection->Handle() >= 0) ::epoll_ctl(m_set.Handle(), EPOLL_CTL_DEL, connection->Handle(), nullptr);
}

bool CConnectionIntake::StillWatchedUnwatch(CClientConnection* connection) {
  std::lock_guard lock(m_mutex);
  if (m_watched.count(connection) == 0) return false;  // forgotten meanwhile: it is being freed
  Unwatch(connection);
  return true;
}

void CConnectionIntake::Stop() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_set.Wake();
  m_thread.Join();
}

bool CConnectionIntake::BeginWork(CClientConnection* connection, std::uint64_t serial) {
  std::lock_guard lock(m_mutex);
  if (m_stopping) return false;
  const auto watched = m_watched.find(connection);
  if (watched == m_watched.end() || (serial != 0 && watched->second != serial)) return false;
  m_working = connection;
  return true;
}

void CConnectionIntake::EndWork() {
  {
    std::lock_guard lock(m_mutex);
    m_working = nullptr;
  }
  m_workDone.notify_all();
}

int CConnectionIntake::WaitMilliseconds(Clock::time_point now) {
  std::lock_guard lock(m_mutex);
  if (m_deadlines.empty()) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_deadlines.front().deadline - now);
  return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 3600000));
}

void CConnectionIntake::Run() {
  epoll_event events[64];
  for (;;) {
    const int ready = ::epoll_wait(m_set.Handle(), events, 64, WaitMilliseconds(Clock::now()));
    if (ready < 0 && errno != EINTR) return;
    for (int i = 0; i < ready; ++i) {
      auto* connection = static_cast<CClientConnection*>(events[i].data.ptr);
      if (connection == nullptr) {
        m_set.TakeWake();
        if (!AdmitTaken()) return;
        continue;
      }
      Serve(connection);
    }
    EndLate(Clock::now());
    std::lock_guard lock(m_mutex);
    if (m_stopping) return;
  }
}

bool CConnectionIntake::AdmitTaken() {
  std::vector<Taken> taken;
  {
    std::lock_guard lock(m_mutex);
    if (m_stopping) return false;
    taken.swap(m_taken);
  }
  for (const Taken& next : taken) {
    if (!BeginWork(next.connection, next.serial)) continue;
    // Listed first, so that a connection is in the client list before anything of it is handled.
    if (next.list) next.connection->JoinClientList();
    bool failed = false;
    {
      std::lock_guard lock(m_mutex);
      if (m_watched.count(next.connection) != 0) {  // not forgotten meanwhile
        // Level-triggered: what came before the socket was added, or is left unread, is
        // reported again.
        epoll_event event{};
        event.events = EPOLLIN | EPOLLRDHUP;
        event.data.ptr = next.connection;
        if (::epoll_ctl(m_set.Handle(), EPOLL_CTL_ADD, next.connection->Handle(), &event) == 0) {
          // In time order: a connection back from the workers keeps the deadline it came with.
          const auto later = std::upper_bound(m_deadlines.begin(), m_deadlines.end(), next.deadline,
                                              [](Clock::time_point at, const Taken& entry) { return at < entry.deadline; });
          m_deadlines.insert(later, next);
        } else {
          m_watched.erase(next.connection);
          failed = true;
        }
      }
      // Entries of connections gone long before their time-out are dropped now and then.
      if (m_deadlines.size() > 1024 && m_deadlines.size() > 4 * m_watched.size()) {
        std::erase_if(m_deadlines, [this](const Taken& entry) {
          const auto watched = m_watched.find(entry.connection);
          return watched == m_watched.end() || watched->second != entry.serial;
        });
      }
    }
    // One that cannot be watched gets a thread of its own, which waits for its first message.
    if (failed && !next.connection->StartReceiveThread()) next.connection->EndWithoutThread(false);
    EndWork();
  }
  return true;
}

void CConnectionIntake::Serve(CClientConnection* connection) {
  if (!BeginWork(connection)) return;
  const CClientConnection::FirstRead read = connection->ReadFirstMessage();
  if (read != CClientConnection::FirstRead::Nothing && StillWatchedUnwatch(connection)) {
    if (read == CClientConnection::FirstRead::Whole) {
      // The workers handle the message, no thread is made; else its own thread does, and reads on.
      if (!connection->HandToWorkers() && !connection->StartReceiveThread()) connection->EndWithoutThread(false);
    } else {
      connection->EndWithoutThread(false);
    }
  }
  EndWork();
}

void CConnectionIntake::EndLate(Clock::time_point now) {
  std::vector<Taken> late;
  {
    std::lock_guard lock(m_mutex);
    while (!m_deadlines.empty() && m_deadlines.front().deadline <= now) {
      late.push_back(m_deadlines.front());
      m_deadlines.pop_front();
    }
  }
  for (const Taken& entry : late) {
    if (!BeginWork(entry.connection, entry.serial)) continue;
    if (StillWatchedUnwatch(entry.connection)) entry.connection->EndWithoutThread(true);
    EndWork();
  }
}
