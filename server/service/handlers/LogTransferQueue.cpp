#include "LogTransferQueue.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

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

}  // namespace

CLogTransferQueue::CLogTransferQueue(Limits limits)
    : m_limits(limits), m_stopSignal(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CLogTransferQueue::~CLogTransferQueue() {
  Stop();
  if (m_stopSignal >= 0) ::close(m_stopSignal);
}

std::string CLogTransferQueue::ConnectErrorText(int error) { return "Error on connect - " + std::to_string(error); }

bool CLogTransferQueue::Post(Job job) {
  std::unique_lock lock(m_mutex);
  if (m_stopping || CountOf(m_perAsker, job.asker) >= m_limits.mostPerAsker ||
      CountOf(m_perAddress, job.address) >= m_limits.mostPerAddress) {
    return false;
  }
  // Threads are started as transfers come, up to the limit, and then kept for the next ones.
  if (m_idle <= m_waitingCount && static_cast<int>(m_workers.size()) < m_limits.mostRunning) {
    auto worker = std::make_unique<CSmallStackThread>();
    if (worker->Start([this] { Worker(); })) m_workers.push_back(std::move(worker));
  }
  if (m_workers.empty()) return false;
  // Counted together: a job taken by no thread yet is waiting whether or not a thread is free.
  const bool full = m_running + m_waitingCount >= m_limits.mostRunning + m_limits.mostWaiting;
  Job displaced;
  if (full && !TakeDisplaced(job.address, displaced)) return false;
  // The connect back begins now, beside the transfers ahead: a client that answers is connected
  // when its turn comes, and one that never answers has used up its time by then, so it holds
  // the sending places no longer than the time-out counted from its request.
  job.connectBy = std::chrono::steady_clock::now() + m_limits.connectTimeout;
  if (!job.transfer->StartConnect(job.address, job.port, job.connectError, job.localAddress) && job.connectError == 0) {
    job.connectError = ECONNREFUSED;
  }
  ++m_perAsker[job.asker];
  ++m_perAddress[job.address];
  auto& waiting = m_waiting[job.address];
  if (waiting.empty()) m_turns.push_back(job.address);
  waiting.push_back(std::move(job));
  ++m_waitingCount;
  lock.unlock();
  m_changed.notify_one();
  if (full) {
    displaced.transfer.reset();  // the file goes before the report
    if (displaced.done) displaced.done({0, false, ConnectErrorText(EAGAIN)});
  }
  return true;
}

bool CLogTransferQueue::TakeDisplaced(const std::string& address, Job& displaced) {
  auto most = m_waiting.end();
  int mostHeld = CountOf(m_perAddress, address) + 1;
  for (auto waiting = m_waiting.begin(); waiting != m_waiting.end(); ++waiting) {
    const int held = CountOf(m_perAddress, waiting->first);
    if (held > mostHeld) {
      most = waiting;
      mostHeld = held;
    }
  }
  if (most == m_waiting.end()) return false;
  displaced = std::move(most->second.back());
  most->second.pop_back();
  --m_waitingCount;
  if (most->second.empty()) {
    m_turns.erase(std::find(m_turns.begin(), m_turns.end(), most->first));
    m_waiting.erase(most);
  }
  Forget(displaced);
  return true;
}

void CLogTransferQueue::Forget(const Job& job) {
  Release(m_perAddress, job.address);
  Release(m_perAsker, job.asker);
}

void CLogTransferQueue::Stop() {
  std::map<std::string, std::deque<Job>> dropped;
  std::vector<std::unique_ptr<CSmallStackThread>> workers;
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
    dropped.swap(m_waiting);
    m_turns.clear();
    m_waitingCount = 0;
    workers.swap(m_workers);
  }
  if (m_stopSignal >= 0) {
    const std::uint64_t one = 1;
    (void)!::write(m_stopSignal, &one, sizeof one);
  }
  m_changed.notify_all();
  dropped.clear();  // their files close
  workers.clear();  // joins each; a running transfer ends at once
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
    std::lock_guard lock(m_mutex);
    --m_running;
    Forget(job);
  }
}

CLogTransferQueue::Job CLogTransferQueue::TakeNextInTurn() {
  const std::string address = std::move(m_turns.front());
  m_turns.pop_front();
  const auto waiting = m_waiting.find(address);
  Job job = std::move(waiting->second.front());
  waiting->second.pop_front();
  --m_waitingCount;
  if (waiting->second.empty()) {
    m_waiting.erase(waiting);
  } else {
    m_turns.push_back(address);  // its next transfer waits for the others' turns
  }
  return job;
}

void CLogTransferQueue::Run(Job& job) {
  Outcome outcome;
  job.transfer->SetStopSignal(m_stopSignal);
  int error = job.connectError;
  if (error == 0 && !job.transfer->FinishConnect(job.connectBy, error) && error == 0) error = ECONNREFUSED;
  if (error != 0) {
    job.transfer.reset();  // the socket and the file go before the report
    outcome.text = ConnectErrorText(error);
  } else {
    outcome.connected = true;
    outcome.result = job.transfer->SendFile(m_limits.sendTimeout, outcome.text);
  }
  {
    std::lock_guard lock(m_mutex);
    if (m_stopping) return;  // the server is stopping: nobody is told any more
  }
  if (job.done) job.done(outcome);
  job.transfer.reset();  // closing the socket ends the data for the client
}
