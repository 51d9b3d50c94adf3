#include "LogTransferQueue.h"

#include <cerrno>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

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
  // Threads are started as transfers come, up to the limit, and then kept for the next ones.
  if (m_idle <= static_cast<int>(m_waiting.size()) && static_cast<int>(m_workers.size()) < m_limits.mostRunning) {
    auto worker = std::make_unique<CSmallStackThread>();
    if (worker->Start([this] { Worker(); })) m_workers.push_back(std::move(worker));
  }
  if (m_workers.empty()) return false;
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
      job = std::move(m_waiting.front());
      m_waiting.pop_front();
      ++m_running;
    }
    Run(job);
    std::lock_guard lock(m_mutex);
    --m_running;
  }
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
