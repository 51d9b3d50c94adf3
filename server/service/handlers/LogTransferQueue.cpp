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

// The grants kept per address: more than any share needs to tell addresses apart.
constexpr std::size_t kMostGivenKept = 256;
// Addresses whose grants are looked through for the ones past the window, once this many.
constexpr std::size_t kAddressesGivenKept = 4096;

// A job that has ended and is to be told so, outside the queue's lock.
struct Ended {
  CLogTransferQueue::Job job;
  CLogTransferQueue::Outcome outcome;
};

void Tell(CLogTransferQueue::Job& job, const CLogTransferQueue::Outcome& outcome) {
  job.transfer.reset();  // the socket and the file go before the report
  if (job.done) job.done(outcome);
}

void Tell(std::vector<Ended>& ended) {
  for (Ended& each : ended) Tell(each.job, each.outcome);
  ended.clear();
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
  if (!m_watcher) {
    auto watcher = std::make_unique<CSmallStackThread>();
    if (watcher->Start([this] { Watcher(); })) m_watcher = std::move(watcher);
  }
  if (m_workers.empty() || !m_watcher) return false;
  const int held = m_running + m_waitingCount + static_cast<int>(m_parked.size());
  const bool full = held >= m_limits.mostRunning + m_limits.mostWaiting;
  Job displaced;
  if (full && !TakeDisplaced(job.address, displaced)) return false;
  // The connect back begins now, beside the transfers ahead: a client that answers is ready
  // when its turn comes, and one that never answers holds no thread meanwhile.
  const auto now = Clock::now();
  job.serial = ++m_nextSerial;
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
  ++m_perAsker[job.asker];
  ++m_perAddress[job.address];
  auto& given = m_given[job.address];
  given.push_back(now);
  if (given.size() > kMostGivenKept) given.pop_front();
  if (job.connected) {
    MakeReady(std::move(job));
  } else {
    // A failed connect is told by the watcher, after the replies to the requests behind it.
    job.deadline = job.connectError != 0 ? now : job.connectBy;
    Park(std::move(job));
  }
  lock.unlock();
  if (full) Tell(displaced, {0, false, ConnectErrorText(EAGAIN)});
  return true;
}

void CLogTransferQueue::MakeReady(Job job) {
  auto& waiting = m_waiting[job.address];
  if (waiting.empty()) m_turns.push_back(job.address);
  waiting.push_back(std::move(job));
  ++m_waitingCount;
  m_changed.notify_one();
}

void CLogTransferQueue::Park(Job job) {
  m_parked.push_back(std::move(job));
  WakeWatcher();
}

void CLogTransferQueue::WakeWatcher() { Signal(m_wake); }

bool CLogTransferQueue::TakeDisplaced(const std::string& address, Job& displaced) {
  const int newHeld = CountOf(m_perAddress, address) + 1;
  // The address that holds most, with a transfer not sending.
  std::string most;
  int mostHeld = newHeld;
  const auto consider = [&](const std::string& other) {
    const int held = CountOf(m_perAddress, other);
    if (held > mostHeld) {
      most = other;
      mostHeld = held;
    }
  };
  for (const auto& waiting : m_waiting) consider(waiting.first);
  for (const Job& parked : m_parked) consider(parked.address);
  if (!most.empty()) {
    displaced = TakeNewestNotSending(most);
    Forget(displaced);
    return true;
  }
  // Else the transfer whose client has gone longest without taking anything, of an address
  // that would hold no fewer than the new one's.
  const auto now = Clock::now();
  std::erase_if(m_tookOver, [&](const auto& entry) { return now - entry.second >= m_limits.takeOverPause; });
  if (m_tookOver.count(address) == 0) {
    auto longest = m_parked.end();
    for (auto job = m_parked.begin(); job != m_parked.end(); ++job) {
      if (CountOf(m_perAddress, job->address) < newHeld) continue;
      if (longest == m_parked.end() || job->since < longest->since) longest = job;
    }
    if (longest != m_parked.end()) {
      m_tookOver[longest->address] = now;
      displaced = std::move(*longest);
      m_parked.erase(longest);
      Forget(displaced);
      return true;
    }
  }
  // Else the newest transfer not sending of the address that has been given most places of
  // late, more than the new one's: clients that read as fast as they are sent to, and ask again
  // at once, share the places with an address that has had none.
  const int ownGiven = Given(address, now);
  std::string richest;
  int richestGiven = ownGiven;
  const auto weigh = [&](const std::string& other) {
    if (other == address || CountOf(m_perAddress, other) < newHeld) return;
    const int given = Given(other, now);
    if (given > richestGiven) {
      richest = other;
      richestGiven = given;
    }
  };
  for (const auto& waiting : m_waiting) weigh(waiting.first);
  for (const Job& parked : m_parked) weigh(parked.address);
  if (richest.empty()) return false;
  displaced = TakeNewestNotSending(richest);
  Forget(displaced);
  return true;
}

int CLogTransferQueue::Given(const std::string& address, Clock::time_point now) {
  if (m_given.size() >= kAddressesGivenKept) {
    std::erase_if(m_given, [&](const auto& entry) { return now - entry.second.back() >= m_limits.shareWindow; });
  }
  int given = 0;
  const auto found = m_given.find(address);
  if (found != m_given.end()) {
    auto& times = found->second;
    while (!times.empty() && now - times.front() >= m_limits.shareWindow) times.pop_front();
    given = static_cast<int>(times.size());
    if (times.empty()) m_given.erase(found);
  }
  return std::max(given, CountOf(m_perAddress, address));
}

CLogTransferQueue::Job CLogTransferQueue::TakeNewestNotSending(const std::string& address) {
  std::uint64_t newest = 0;
  bool newestParked = false;
  const auto waiting = m_waiting.find(address);
  if (waiting != m_waiting.end()) {
    for (const Job& job : waiting->second) newest = std::max(newest, job.serial);
  }
  for (const Job& job : m_parked) {
    if (job.address == address && job.serial > newest) {
      newest = job.serial;
      newestParked = true;
    }
  }
  if (!newestParked) return TakeReady(address, newest);
  const auto found = std::find_if(m_parked.begin(), m_parked.end(), [&](const Job& job) { return job.serial == newest; });
  Job job = std::move(*found);
  m_parked.erase(found);
  return job;
}

CLogTransferQueue::Job CLogTransferQueue::TakeReady(const std::string& address, std::uint64_t serial) {
  const auto waiting = m_waiting.find(address);
  auto& jobs = waiting->second;
  const auto found = std::find_if(jobs.begin(), jobs.end(), [&](const Job& job) { return job.serial == serial; });
  Job job = std::move(*found);
  jobs.erase(found);
  --m_waitingCount;
  if (jobs.empty()) {
    m_turns.erase(std::find(m_turns.begin(), m_turns.end(), address));
    m_waiting.erase(waiting);
  }
  return job;
}

void CLogTransferQueue::Forget(const Job& job) {
  Release(m_perAddress, job.address);
  Release(m_perAsker, job.asker);
}

void CLogTransferQueue::Stop() {
  std::map<std::string, std::deque<Job>> dropped;
  std::vector<Job> parked;
  std::vector<std::unique_ptr<CSmallStackThread>> workers;
  std::unique_ptr<CSmallStackThread> watcher;
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
    dropped.swap(m_waiting);
    parked.swap(m_parked);
    m_turns.clear();
    m_waitingCount = 0;
    workers.swap(m_workers);
    watcher.swap(m_watcher);
  }
  Signal(m_stopSignal);
  m_changed.notify_all();
  dropped.clear();  // their files close
  parked.clear();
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
  {
    // Its place is free before its client hears that it ended: a client that asks again as
    // soon as it is told finds the place it held.
    std::lock_guard lock(m_mutex);
    --m_running;
    Forget(job);
    if (m_stopping) return;  // the server is stopping: nobody is told any more
  }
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
    if (ended.empty()) continue;
    lock.unlock();
    Tell(ended);
    lock.lock();
  }
}
