#include "ConnectionParker.h"

#include "ClientConnection.h"

#include <algorithm>
#include <cerrno>
#include <sys/epoll.h>
#include <unistd.h>

namespace {

std::uint32_t EventsOf(bool reading) { return reading ? EPOLLIN | EPOLLRDHUP : 0u; }

}  // namespace

CConnectionParker::CConnectionParker() = default;

CConnectionParker::~CConnectionParker() { Stop(); }

bool CConnectionParker::StartWorkersLocked() {
  if (m_started) return true;
  for (int i = 0; i < kWorkers; ++i) {
    if (m_workers[i].set.Usable() && m_workers[i].thread.Start([this, i] { Run(i); })) m_started = true;
  }
  return m_started;
}

CConnectionParker::Parked* CConnectionParker::WatchLocked(CClientConnection* connection) {
  if (!StartWorkersLocked()) return nullptr;
  // The address's home worker takes it; an address's first connection goes to the next worker
  // in turn that runs, which becomes the address's home.
  CAddressTurn* turn = connection->Turn();
  int worker = turn != nullptr && turn->HomeWorker() >= 0 ? turn->HomeWorker() : m_nextWorker;
  if (!m_workers[worker].thread.Running()) {
    worker = m_nextWorker;
    for (int tried = 0; tried < kWorkers && !m_workers[worker].thread.Running(); ++tried) worker = (worker + 1) % kWorkers;
  }
  if (turn == nullptr || turn->HomeWorker() != worker) {
    m_nextWorker = (worker + 1) % kWorkers;
    if (turn != nullptr) turn->SetHomeWorker(worker);
  }
  const std::uint64_t id = m_nextId++;
  // Reported whenever something waits to be read (or the peer has closed), including what came
  // before the socket was added.
  epoll_event event{};
  event.events = EventsOf(true);
  event.data.u64 = id;
  if (::epoll_ctl(m_workers[worker].set.Handle(), EPOLL_CTL_ADD, connection->Handle(), &event) != 0) return nullptr;
  m_byId[id] = connection;
  return &(m_parked[connection] = Parked{id, worker, Watch::Requests});
}

bool CConnectionParker::Park(CClientConnection* connection) {
  std::lock_guard lock(m_mutex);
  if (m_stopping || connection->Handle() < 0) return false;
  if (m_parked.empty() && (m_lone == nullptr || m_lone == connection)) {
    m_lone = connection;
    return false;
  }
  if (m_lone == connection) m_lone = nullptr;
  Parked* parked = WatchLocked(connection);
  if (parked == nullptr) return false;
  // The thread that parks it is about to end: joined by its worker, so that its stack is given
  // back at once.
  m_toJoin.push_back(connection);
  m_workers[parked->worker].set.Wake();
  return true;
}

bool CConnectionParker::Adopt(CClientConnection* connection) {
  std::lock_guard lock(m_mutex);
  if (m_stopping || connection->Handle() < 0) return false;
  Parked* parked = WatchLocked(connection);
  if (parked == nullptr) return false;
  // Its messages wait in the connection, not in the socket: served on the worker's next pass.
  QueueLocked(*parked);
  return true;
}

void CConnectionParker::QueueLocked(const Parked& parked) {
  Worker& worker = m_workers[parked.worker];
  const bool wake = worker.queued.empty();  // else a wake-up is on its way already
  worker.queued.push_back(parked.id);
  if (wake) worker.set.Wake();
}

void CConnectionParker::SetWatchLocked(CClientConnection* connection, Parked& parked, Watch watch) {
  const bool reading = watch == Watch::Requests;
  if ((parked.watch == Watch::Requests) != reading) {
    // Taken off the watch, only a hang-up or an error is reported (the system always reports
    // those): the connection ends then.
    epoll_event event{};
    event.events = EventsOf(reading);
    event.data.u64 = parked.id;
    ::epoll_ctl(m_workers[parked.worker].set.Handle(), EPOLL_CTL_MOD, connection->Handle(), &event);
  }
  parked.watch = watch;
}

void CConnectionParker::Unwatch(CClientConnection* connection) {
  const auto parked = m_parked.find(connection);
  if (parked == m_parked.end()) return;
  ::epoll_ctl(m_workers[parked->second.worker].set.Handle(), EPOLL_CTL_DEL, connection->Handle(), nullptr);
  m_byId.erase(parked->second.id);
  m_parked.erase(parked);
  if (m_servedAlone == connection) m_servedAlone = nullptr;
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

void CConnectionParker::TurnFreed(const std::vector<std::uint64_t>& waiters) {
  if (waiters.empty()) return;
  std::lock_guard lock(m_mutex);
  for (const std::uint64_t id : waiters) {
    const auto found = m_byId.find(id);
    if (found != m_byId.end()) QueueLocked(m_parked.at(found->second));
  }
}

void CConnectionParker::RoomAgain(CClientConnection* connection) {
  std::lock_guard lock(m_mutex);
  const auto parked = m_parked.find(connection);
  if (parked == m_parked.end()) return;
  if (parked->second.watch == Watch::Room) {
    SetWatchLocked(connection, parked->second, Watch::Requests);
  } else if (parked->second.watch == Watch::RoomThenEnd) {
    QueueLocked(parked->second);  // ended on its worker, never on the writer's thread
  }
}

std::set<int> CConnectionParker::WorkersWatching(const std::string& address) {
  std::lock_guard lock(m_mutex);
  std::set<int> workers;
  for (const auto& [connection, parked] : m_parked) {
    if (connection->Address() == address) workers.insert(parked.worker);
  }
  return workers;
}

std::size_t CConnectionParker::Watched() {
  std::lock_guard lock(m_mutex);
  return m_parked.size();
}

bool CConnectionParker::KeepsOneAlone() {
  std::lock_guard lock(m_mutex);
  return m_lone != nullptr;
}

CClientConnection* CConnectionParker::BeginServingLocked(std::uint64_t id) {
  // Forgotten, or taken out, meanwhile: it may be gone.
  const auto found = m_byId.find(id);
  if (found == m_byId.end()) return nullptr;
  CClientConnection* connection = found->second;
  // Served by the worker of an earlier parking still: the report comes again.
  if (!m_serving.insert(connection).second) return nullptr;
  ++m_inUse[connection];
  return connection;
}

void CConnectionParker::Run(int worker) {
  CWakeableEpoll& set = m_workers[worker].set;
  epoll_event events[32];
  std::vector<std::uint64_t> queued;
  for (;;) {
    const int ready = ::epoll_wait(set.Handle(), events, 32, -1);
    if (ready < 0 && errno != EINTR) return;
    bool woken = false;
    for (int i = 0; i < ready; ++i) {
      const std::uint64_t id = events[i].data.u64;
      CClientConnection* connection = nullptr;
      {
        std::lock_guard lock(m_mutex);
        if (m_stopping) return;
        if (id == 0) {
          woken = true;
          continue;
        }
        connection = BeginServingLocked(id);
      }
      if (connection != nullptr) ServeReady(connection, true);
    }
    if (!woken) continue;
    set.TakeWake();
    JoinParkedThreads();
    // The connections queued for this pass: adopted, or their address's turn given back, or
    // their replies gone out.
    {
      std::lock_guard lock(m_mutex);
      if (m_stopping) return;
      queued.swap(m_workers[worker].queued);
    }
    for (const std::uint64_t id : queued) {
      CClientConnection* connection = nullptr;
      {
        std::lock_guard lock(m_mutex);
        connection = BeginServingLocked(id);
      }
      if (connection != nullptr) ServeReady(connection, false);
    }
    queued.clear();
  }
}

void CConnectionParker::ServeReady(CClientConnection* connection, bool reported) {
  Watch watch;
  std::uint64_t id;
  {
    std::lock_guard lock(m_mutex);
    const Parked& parked = m_parked.at(connection);
    watch = parked.watch;
    id = parked.id;
  }
  CClientConnection::Served served;
  if (watch == Watch::Requests || (watch == Watch::Turn && !reported)) {
    served = connection->Serve(id);
  } else if (watch == Watch::Room && !reported) {
    served = CClientConnection::Served::Stay;  // queued before its replies went out: nothing to do
  } else {
    // Off the watch, only a hang-up or an error is reported (the peer has gone, or the client was
    // dropped); or its last replies have gone out. Either way it ends.
    served = connection->EndWithoutReading();
    if (served == CClientConnection::Served::WaitRoom) served = CClientConnection::Served::WaitRoomThenEnd;
  }
  bool toWriter = false;
  {
    std::lock_guard lock(m_mutex);
    m_serving.erase(connection);
    const auto parked = m_parked.find(connection);
    // Forgotten while served: whoever forgot it ends it.
    if (parked == m_parked.end()) {
      DoneWith(connection);
      return;
    }
    switch (served) {
      case CClientConnection::Served::Stay:
        if (watch == Watch::Room && !reported) break;
        SetWatchLocked(connection, parked->second, Watch::Requests);
        // Alone now (the others have gone) and still asking: served from here on by its own
        // thread's receive.
        if (m_parked.size() == 1 && m_lone == nullptr && !m_stopping) {
          m_servesAlone = m_servedAlone == connection ? m_servesAlone + 1 : 1;
          m_servedAlone = connection;
          if (m_servesAlone >= kServesAloneBeforeThread) {
            served = CClientConnection::Served::OnThread;
            m_lone = connection;
            break;
          }
        } else {
          m_servedAlone = nullptr;
        }
        DoneWith(connection);
        return;
      case CClientConnection::Served::WaitTurn:
        SetWatchLocked(connection, parked->second, Watch::Turn);
        DoneWith(connection);
        return;
      case CClientConnection::Served::WaitRoom:
      case CClientConnection::Served::WaitRoomThenEnd:
        SetWatchLocked(connection, parked->second,
                       served == CClientConnection::Served::WaitRoom ? Watch::Room : Watch::RoomThenEnd);
        connection->AwaitRoom();  // before the post: the writer's call finds the watch set
        toWriter = true;
        break;
      case CClientConnection::Served::OnThread:
      case CClientConnection::Served::Ended:
      case CClientConnection::Served::Intake:
        break;
    }
    if (served == CClientConnection::Served::Stay) {
      DoneWith(connection);
      return;
    }
    if (!toWriter) Unwatch(connection);
  }
  if (toWriter) {
    connection->PostToWriter();
  } else if (served == CClientConnection::Served::OnThread) {
    connection->Resume();
  } else if (served == CClientConnection::Served::Intake) {
    connection->ReturnToIntake();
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
