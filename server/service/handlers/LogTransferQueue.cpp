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

bool CLogTransferQueue::Post(Job job) {
  std::unique_lock lock(m_mutex);
  // Counted together: a job taken by no thread yet is waiting whether or not a thread is free.
  if (m_stopping || m_running + static_cast<int>(m_waiting.size()) >= m_limits.mostRunning + m_limits.mostWaiting) {
    return false;
  }
  if (CountOf(m_perAsker, job.asker) >= m_limits.mostPerAsker ||
      CountOf(m_perAddress, job.address) >= m_limits.mostPerAddress) {
    return false;
  }
  // Threads are started as transfers come, up to the limit, and then kept for the next ones.
  if (m_idle <= static_cast<int>(m_waiting.size()) && static_cast<int>(m_workers.size()) < m_limits.mostRunning) {
    auto worker = std::make_unique<CSmallStackThread>();
    if (worker->Start([this] { Worker(); })) m_workers.push_back(std::move(worker));
  }
  if (m_workers.empty()) return false;
  ++m_perAsker[job.asker];
  ++m_perAddress[job.address];
  m_waiting.push_back(std::move(job));
  lock.unlock();
  m_changed.notify_one();
  return true;
}

void CLogTransferQueue::Stop() {
  std::deque<Job> dropped;
  std::vector<std::unique_ptr<CSmallStackThread>> workers;
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
    dropped.swap(m_waiting);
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
      m_changed.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
      --m_idle;
      if (m_stopping) return;
      const auto next = NextJob();
      job = std::move(*next);
      m_waiting.erase(next);
      ++m_running;
      ++m_runningPerAddress[job.address];
    }
    Run(job);
    std::lock_guard lock(m_mutex);
    --m_running;
    Release(m_runningPerAddress, job.address);
    Release(m_perAddress, job.address);
    Release(m_perAsker, job.asker);
  }
}

std::deque<CLogTransferQueue::Job>::iterator CLogTransferQueue::NextJob() {
  const auto idle = std::find_if(m_waiting.begin(), m_waiting.end(),
                                 [this](const Job& job) { return !m_runningPerAddress.contains(job.address); });
  return idle != m_waiting.end() ? idle : m_waiting.begin();
}

void CLogTransferQueue::Run(Job& job) {
  Outcome outcome;
  job.transfer->SetStopSignal(m_stopSignal);
  int error = 0;
  if (!job.transfer->ConnectWithin(job.address, job.port, m_limits.connectTimeout, error, job.localAddress) && error == 0) {
    error = ECONNREFUSED;
  }
  if (error != 0) {
    job.transfer.reset();  // the socket and the file go before the report
    outcome.text = "Error on connect - " + std::to_string(error);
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
