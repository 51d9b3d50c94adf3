#include "LogTransferQueue.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

template <typename Key>
int CountOf(const std::map<Key, int>& counts, const Key& key) {
  const auto found = counts.find(key);
  return found == counts.end() ? 0 : found->second;
}

// Counts one job less under `key`, forgetting keys that reach 0.
template <typename Key>
void Release(std::map<Key, int>& counts, const Key& key) {
  const auto found = counts.find(key);
  if (found != counts.end() && --found->second <= 0) counts.erase(found);
}

void Signal(int eventFd) {
  if (eventFd < 0) return;
  const std::uint64_t one = 1;
  (void)!::write(eventFd, &one, sizeof one);
}

void Tell(CLogTransferQueue::Job& job, const CLogTransferQueue::Outcome& outcome) {
  job.transfer.reset();  // the socket and the file go before the report
  if (job.done) job.done(outcome);
}

template <typename Ended>
void Tell(std::vector<Ended>& ended) {
  for (Ended& each : ended) Tell(each.job, each.outcome);
  ended.clear();
}

// Takes the oldest job of the next address in `turns` that `eligible` accepts, moving that
// address to the end of the round when it has more; false when none is eligible.
template <typename Job, typename Eligible>
bool TakeInTurn(std::map<std::string, std::deque<Job>>& byAddress, std::deque<std::string>& turns,
                const Eligible& eligible, Job& taken) {
  for (auto turn = turns.begin(); turn != turns.end(); ++turn) {
    if (!eligible(*turn)) continue;
    const std::string address = std::move(*turn);
    turns.erase(turn);
    const auto jobs = byAddress.find(address);
    taken = std::move(jobs->second.front());
    jobs->second.pop_front();
    if (jobs->second.empty()) {
      byAddress.erase(jobs);
    } else {
      turns.push_back(address);  // its next one waits for the others' turns
    }
    return true;
  }
  return false;
}

}  // namespace

CLogTransferQueue::CLogTransferQueue(Limits limits)
    : m_limits(limits),
      m_stopSignal(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CLogTransferQueue::~CLogTransferQueue() {
  Stop();
  if (m_stopSignal >= 0) ::close(m_stopSignal);
  if (m_wake >= 0) ::close(m_wake);
}

std::string CLogTransferQueue::ConnectErrorText(int error) { return "Error on connect - " + std::to_string(error); }

std::string CLogTransferQueue::SendTimeoutText() { return "Error Send " + std::to_string(ETIMEDOUT); }

bool CLogTransferQueue::Post(Job job) {
  std::vector<Ended> ended;
  {
    std::lock_guard lock(m_mutex);
    if (m_stopping || CountOf(m_perAsker, job.asker) >= m_limits.mostPerAsker) return false;
    if (!m_watcher) {
      auto watcher = std::make_unique<CSmallStackThread>();
      if (watcher->Start([this] { Watcher(); })) m_watcher = std::move(watcher);
    }
    StartWorkers();
    if (m_workers.empty() || !m_watcher) return false;
    job.serial = ++m_nextSerial;
    if (PlaceFree(job.address)) {
      ++m_perAsker[job.asker];
      Begin(std::move(job), ended);
    } else {
      // It waits for a place in the line, its file closed meanwhile.
      const auto queued = m_queued.find(job.address);
      const int ownQueued = queued == m_queued.end() ? 0 : static_cast<int>(queued->second.size());
      if (ownQueued >= m_limits.mostQueuedPerAddress || !job.reopen) return false;
      if (m_queuedCount >= m_limits.mostQueued) {
        Ended displaced;
        if (!TakeDisplaced(job.address, displaced.job)) return false;
        displaced.outcome = {0, false, ConnectErrorText(EAGAIN)};
        ended.push_back(std::move(displaced));
      }
      job.transfer.reset();
      ++m_perAsker[job.asker];
      auto& line = m_queued[job.address];
      if (line.empty()) m_queuedTurns.push_back(job.address);
      line.push_back(std::move(job));
      ++m_queuedCount;
    }
  }
  Tell(ended);
  return true;
}

bool CLogTransferQueue::PlaceFree(const std::string& address) const {
  const int held = m_running + m_waitingCount + static_cast<int>(m_parked.size());
  return held < m_limits.mostRunning + m_limits.mostWaiting && CountOf(m_perAddress, address) < m_limits.mostPerAddress;
}

void CLogTransferQueue::StartWorkers() {
  // Threads are started as transfers come, up to the limit, and then kept for the next ones.
  if (m_idle <= m_waitingCount && static_cast<int>(m_workers.size()) < m_limits.mostRunning) {
    auto worker = std::make_unique<CSmallStackThread>();
    if (worker->Start([this] { Worker(); })) m_workers.push_back(std::move(worker));
  }
}

void CLogTransferQueue::Begin(Job job, std::vector<Ended>& ended) {
  if (!job.transfer) {
    std::string failure;
    job.transfer = job.reopen(failure);
    if (!job.transfer) {
      Release(m_perAsker, job.asker);
      ended.push_back({std::move(job), {0, false, failure}});
      return;
    }
  }
  // The connect back begins now, beside the transfers ahead: a client that answers is ready
  // when its turn comes, and one that never answers holds no thread meanwhile.
  const auto now = Clock::now();
  job.connectBy = now + m_limits.connectTimeout;
  job.since = now;
  job.transfer->SetStopSignal(m_stopSignal);
  if (!job.transfer->StartConnect(job.address, job.port, job.connectError, job.localAddress) && job.connectError == 0) {
    job.connectError = ECONNREFUSED;
  }
  // A connect that is made at once (the loopback network) keeps the order of the requests.
  int error = 0;
  if (job.connectError == 0 && job.transfer->FinishConnect(now, error)) {
    job.connected = true;
  } else if (job.connectError == 0 && error != ETIMEDOUT) {
    job.connectError = error == 0 ? ECONNREFUSED : error;
  }
  ++m_perAddress[job.address];
  if (job.connected) {
    MakeReady(std::move(job));
  } else {
    // A failed connect is told by the watcher, after the replies to the requests behind it.
    job.deadline = job.connectError != 0 ? now : job.connectBy;
    Park(std::move(job));
  }
}

void CLogTransferQueue::GiveFreePlaces(std::vector<Ended>& ended) {
  Job next;
  while (m_queuedCount > 0 && !m_stopping &&
         TakeInTurn(m_queued, m_queuedTurns, [this](const std::string& address) { return PlaceFree(address); }, next)) {
    --m_queuedCount;
    Begin(std::move(next), ended);
  }
}

void CLogTransferQueue::MakeReady(Job job) {
  auto& waiting = m_waiting[job.address];
  if (waiting.empty()) m_turns.push_back(job.address);
  waiting.push_back(std::move(job));
  ++m_waitingCount;
  StartWorkers();
  m_changed.notify_one();
}

void CLogTransferQueue::Park(Job job) {
  m_parked.push_back(std::move(job));
  WakeWatcher();
}

void CLogTransferQueue::WakeWatcher() { Signal(m_wake); }

bool CLogTransferQueue::TakeDisplaced(const std::string& address, Job& displaced) {
  const auto own = m_queued.find(address);
  const int newQueued = (own == m_queued.end() ? 0 : static_cast<int>(own->second.size())) + 1;
  auto most = m_queued.end();
  for (auto queued = m_queued.begin(); queued != m_queued.end(); ++queued) {
    if (queued->first == address) continue;
    if (most == m_queued.end() || queued->second.size() > most->second.size()) most = queued;
  }
  // It keeps at least as many waiting as the new request's address then.
  if (most == m_queued.end() || static_cast<int>(most->second.size()) - 1 < newQueued) return false;
  displaced = std::move(most->second.back());
  most->second.pop_back();
  --m_queuedCount;
  Release(m_perAsker, displaced.asker);
  if (most->second.empty()) {
    m_queuedTurns.erase(std::find(m_queuedTurns.begin(), m_queuedTurns.end(), most->first));
    m_queued.erase(most);
  }
  return true;
}

void CLogTransferQueue::Forget(const Job& job) {
  Release(m_perAddress, job.address);
  Release(m_perAsker, job.asker);
}

void CLogTransferQueue::Stop() {
  std::map<std::string, std::deque<Job>> dropped;
  std::map<std::string, std::deque<Job>> queued;
  std::vector<Job> parked;
  std::vector<std::unique_ptr<CSmallStackThread>> workers;
  std::unique_ptr<CSmallStackThread> watcher;
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
    dropped.swap(m_waiting);
    parked.swap(m_parked);
    queued.swap(m_queued);
    m_queuedTurns.clear();
    m_queuedCount = 0;
    m_turns.clear();
    m_waitingCount = 0;
    workers.swap(m_workers);
    watcher.swap(m_watcher);
  }
  Signal(m_stopSignal);
  m_changed.notify_all();
  dropped.clear();  // their files close
  parked.clear();
  queued.clear();
  workers.clear();  // joins each; a sending transfer ends at once
  watcher.reset();
}

void CLogTransferQueue::Worker() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(m_mutex);
      ++m_idle;
      m_changed.wait(lock, [this] { return m_stopping || m_waitingCount > 0; });
      --m_idle;
      if (m_stopping) return;
      job = TakeNextInTurn();
      ++m_running;
    }
    Run(job);
  }
}

CLogTransferQueue::Job CLogTransferQueue::TakeNextInTurn() {
  Job job;
  TakeInTurn(m_waiting, m_turns, [](const std::string&) { return true; }, job);
  --m_waitingCount;
  return job;
}

void CLogTransferQueue::Run(Job& job) {
  Outcome outcome;
  outcome.connected = true;
  for (;;) {
    const auto turnStart = Clock::now();
    const auto sending = job.transfer->SendFile(turnStart + m_limits.turn, outcome.text);
    if (sending != CFileSendSocket::Sending::kTurnOver) {
      outcome.result = sending == CFileSendSocket::Sending::kSent ? 1 : 0;
      break;
    }
    std::unique_lock lock(m_mutex);
    if (m_stopping) return;  // dropped with the job
    const auto lastProgress = job.transfer->LastProgress();
    // A client that takes data keeps the thread while nobody else waits for one.
    if (m_waitingCount == 0 && lastProgress >= turnStart) continue;
    // Else it waits for its next turn, and its client for room, watched: a client that takes
    // nothing holds no thread. Its time counts from its turn, not from its wait for one.
    job.since = std::max(lastProgress, turnStart);
    job.deadline = job.since + m_limits.sendTimeout;
    --m_running;
    Park(std::move(job));
    return;
  }
  std::vector<Ended> ended;
  {
    // Its place goes to the next request waiting before its client hears that it ended.
    std::lock_guard lock(m_mutex);
    --m_running;
    Forget(job);
    if (m_stopping) return;  // the server is stopping: nobody is told any more
    GiveFreePlaces(ended);
  }
  Tell(ended);
  if (job.done) job.done(outcome);
  job.transfer.reset();  // closing the socket ends the data for the client
}

void CLogTransferQueue::Watcher() {
  std::vector<pollfd> ready;
  std::vector<std::uint64_t> serials;  // of the jobs polled, after the two signals
  std::vector<Ended> ended;
  std::unique_lock lock(m_mutex);
  while (!m_stopping) {
    ready.assign({{m_wake, POLLIN, 0}, {m_stopSignal, POLLIN, 0}});
    serials.clear();
    auto next = Clock::time_point::max();
    for (const Job& job : m_parked) {
      ready.push_back({job.transfer->Handle(), POLLOUT, 0});
      serials.push_back(job.serial);
      next = std::min(next, job.deadline);
    }
    const auto now = Clock::now();
    const int timeout =
        next == Clock::time_point::max()
            ? -1
            : static_cast<int>(std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(next - now).count()));
    lock.unlock();
    // The sockets stay open meanwhile: a job leaves m_parked only under the lock, and a socket
    // closed by another thread is matched to no job below.
    int count;
    do {
      count = ::poll(ready.data(), ready.size(), timeout);
    } while (count < 0 && errno == EINTR);
    std::uint64_t drained;
    (void)!::read(m_wake, &drained, sizeof drained);
    lock.lock();
    if (m_stopping) break;
    const auto after = Clock::now();
    for (std::size_t i = 0; i < serials.size(); ++i) {
      const auto job = std::find_if(m_parked.begin(), m_parked.end(),
                                    [&](const Job& parked) { return parked.serial == serials[i]; });
      if (job == m_parked.end()) continue;  // taken meanwhile
      const bool moved = count > 0 && ready[i + 2].revents != 0;
      if (!moved && job->deadline > after && job->connectError == 0) continue;
      Job taken = std::move(*job);
      m_parked.erase(job);
      if (taken.connected && moved) {
        MakeReady(std::move(taken));
        continue;
      }
      if (taken.connected) {
        Forget(taken);
        ended.push_back({std::move(taken), {0, true, SendTimeoutText()}});
        continue;
      }
      int error = taken.connectError;
      if (error == 0 && taken.transfer->FinishConnect(after, error)) {
        taken.connected = true;
        MakeReady(std::move(taken));
        continue;
      }
      Forget(taken);
      ended.push_back({std::move(taken), {0, false, ConnectErrorText(error == 0 ? ECONNREFUSED : error)}});
    }
    GiveFreePlaces(ended);
    if (ended.empty()) continue;
    lock.unlock();
    Tell(ended);
    lock.lock();
  }
}
