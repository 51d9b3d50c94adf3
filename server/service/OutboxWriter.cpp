/*
 * Writes the queued outboxes of client connections on one thread, started at the first post. Post
 * appends connections to m_pending under m_mutex and signals the eventfd. Run then swaps m_pending
 * into a batch without duplicates, publishes it as m_batch, and lets WriteBatch write each outbox
 * without waiting, through the helpers. A connection whose socket is full goes into m_blocked with
 * a deadline. Run polls the eventfd and those sockets, and queues a connection again once it has
 * room or its deadline has passed. Forget and Drain wait on m_changed, which is notified after
 * every batch and after every pass that found nothing to write.
 */
#include "OutboxWriter.h"

#include "ClientConnection.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <unordered_set>

// When eventfd fails, m_wake stays negative and Wake does nothing.
COutboxWriter::COutboxWriter(std::chrono::milliseconds sendTimeout, int helpers, std::size_t spreadFrom)
    : m_sendTimeout(sendTimeout), m_helpers(helpers, spreadFrom), m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

COutboxWriter::~COutboxWriter() {
  // The thread is stopped first so that it is no longer polling the descriptor when it is closed.
  Stop();
  if (m_wake >= 0) ::close(m_wake);
}

void COutboxWriter::Post(CClientConnection* connection) {
  if (connection == nullptr) return;
  Post(std::vector<CClientConnection*>{connection});
}

void COutboxWriter::Post(const std::vector<CClientConnection*>& connections) {
  if (connections.empty()) return;
  {
    std::lock_guard lock(m_mutex);
    // Posts after Stop are ignored.
    if (m_stopping) return;
    if (!m_started) {
      // Without its thread nothing could be written: the messages stay queued, and the receive
      // threads still write their own replies and what was queued before them.
      m_started = m_thread.Start([this] { Run(); });
      if (!m_started) return;
    }
    // Duplicates are kept here; Run removes them when it takes the batch.
    m_pending.insert(m_pending.end(), connections.begin(), connections.end());
  }
  Wake();
}

void COutboxWriter::Wake() {
  if (m_wake < 0) return;
  // Each write adds one to the eventfd counter, so several posts before a read make one readable
  // event.
  const std::uint64_t one = 1;
  (void)!::write(m_wake, &one, sizeof one);
}

void COutboxWriter::Forget(CClientConnection* connection) {
  std::unique_lock lock(m_mutex);
  m_pending.erase(std::remove(m_pending.begin(), m_pending.end(), connection), m_pending.end());
  m_blocked.erase(connection);
  // WriteBatch clears m_batch and notifies, so this returns once the current batch is done with
  // the connection. Taking it out of m_pending and m_blocked first keeps it out of later batches.
  m_changed.wait(lock, [&] { return std::find(m_batch.begin(), m_batch.end(), connection) == m_batch.end(); });
}

bool COutboxWriter::Drain(Clock::time_point until) {
  std::unique_lock lock(m_mutex);
  // This also returns true when the thread never started or is stopping, since nothing more will
  // be written then.
  return m_changed.wait_until(lock, until, [this] { return IdleLocked() || !m_started || m_stopping; });
}

void COutboxWriter::Stop() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  Wake();
  // The join runs without the lock, because Run takes it. After the join m_batch is empty, since
  // WriteBatch clears it on every path out of a batch.
  m_thread.Join();
  std::lock_guard lock(m_mutex);
  m_pending.clear();
  m_blocked.clear();
  // Waiters in Forget or Drain look again and find their condition met.
  m_changed.notify_all();
}

void COutboxWriter::WriteBatch(const std::vector<CClientConnection*>& batch,
                               const std::unordered_map<CClientConnection*, Clock::time_point>& deadlines) {
  using Result = CClientConnection::WriteResult;
  // Each call writes only its own slot, so results needs no lock.
  std::vector<Result> results(batch.size(), Result::Written);
  // One time is read before the writes and serves both for the deadline checks and as the start of
  // new deadlines.
  const auto now = Clock::now();
  m_helpers.ForEach(batch.size(), [&](std::size_t i) {
    Result result = batch[i]->WriteOutboxWithoutWaiting();
    if (result == Result::Blocked) {
      const auto deadline = deadlines.find(batch[i]);
      // Nothing taken for the send time-out: the client is not reading.
      if (deadline != deadlines.end() && now >= deadline->second) {
        // A connection that only now blocks for the first time has no deadline, so it is never
        // dropped in the same batch. If DropNotTaking returns false, the result counts as written.
        result = batch[i]->DropNotTaking() ? Result::Dropped : Result::Written;
      }
    }
    results[i] = result;
  });
  // Logged after the writes, so a log line's own work never delays one; being in the batch
  // keeps each connection from being freed meanwhile.
  for (std::size_t i = 0; i < batch.size(); ++i) {
    if (results[i] == Result::Dropped) batch[i]->LogDropped();
    // A client whose reading waited for its replies to go out is read again.
    if (results[i] != Result::Blocked) batch[i]->OutboxWritten();
  }
  std::lock_guard lock(m_mutex);
  for (std::size_t i = 0; i < batch.size(); ++i) {
    if (results[i] == Result::Blocked) {
      // try_emplace keeps an existing deadline, so the time-out runs from the first block of a run
      // of blocks. With a 5000 ms time-out, a block at t=0 gives a deadline of 5000. If a retry at
      // 5200 still blocks, it is dropped. Any write that is not Blocked erases the entry and
      // starts the count over.
      m_blocked.try_emplace(batch[i], now + m_sendTimeout);
    } else {
      m_blocked.erase(batch[i]);
    }
  }
  // Clearing the batch releases Forget for these connections.
  m_batch.clear();
  m_changed.notify_all();
}

void COutboxWriter::Run() {
  std::vector<pollfd> watch;
  std::vector<CClientConnection*> watched;
  for (;;) {
    std::vector<CClientConnection*> batch;
    std::unordered_map<CClientConnection*, Clock::time_point> deadlines;
    {
      std::lock_guard lock(m_mutex);
      if (m_stopping) return;
      // The swap leaves m_pending empty for the posts that come meanwhile.
      batch.swap(m_pending);
      // Each connection once, in the order posted.
      std::unordered_set<CClientConnection*> seen;
      batch.erase(std::remove_if(batch.begin(), batch.end(),
                                 [&](CClientConnection* connection) { return !seen.insert(connection).second; }),
                  batch.end());
      // The copy lets Forget see, under the lock, which connections are being written.
      m_batch = batch;
      for (CClientConnection* connection : batch) {
        const auto blocked = m_blocked.find(connection);
        // The deadlines are copied so that WriteBatch can read them without the lock.
        if (blocked != m_blocked.end()) deadlines.insert(*blocked);
      }
    }
    if (!batch.empty()) {
      WriteBatch(batch, deadlines);
    } else {
      std::lock_guard lock(m_mutex);
      // Nothing was written, but Drain must still be woken to look at the idle state again.
      m_changed.notify_all();
    }

    // Sleep until a post, a blocked socket's room, or the nearest time-out.
    int timeout = -1;
    // Slot 0 is the eventfd; slot i + 1 belongs to watched[i].
    watch.assign(1, pollfd{m_wake, POLLIN, 0});
    watched.clear();
    {
      std::lock_guard lock(m_mutex);
      if (m_stopping) return;
      Clock::time_point nearest = Clock::time_point::max();
      for (const auto& [connection, deadline] : m_blocked) {
        watched.push_back(connection);
        // poll reports POLLERR and POLLHUP without being asked, so a socket whose peer has gone is
        // queued again as well.
        watch.push_back(pollfd{connection->Handle(), POLLOUT, 0});
        nearest = std::min(nearest, deadline);
      }
      if (!m_pending.empty()) {
        // Posts arrived meanwhile: the poll then only collects the sockets that are ready, without
        // sleeping.
        timeout = 0;
      } else if (nearest != Clock::time_point::max()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(nearest - Clock::now()).count();
        // Rounding up keeps the wake from coming before the deadline. For example, 1.2 ms left
        // gives 2. A deadline already passed gives 0, and the one-hour cap keeps the value within
        // int.
        timeout = static_cast<int>(std::clamp<std::int64_t>(left, 0, 3600000));
      }
    }
    int ready;
    do {
      ready = ::poll(watch.data(), watch.size(), timeout);
    } while (ready < 0 && errno == EINTR);
    if (watch[0].revents & POLLIN) {
      std::uint64_t count = 0;
      (void)!::read(m_wake, &count, sizeof count);
    }
    std::lock_guard lock(m_mutex);
    const auto now = Clock::now();
    for (std::size_t i = 0; i < watched.size(); ++i) {
      // Only what is still blocked: a connection forgotten meanwhile may be gone.
      const auto blocked = m_blocked.find(watched[i]);
      if (blocked == m_blocked.end()) continue;
      // Connections queued again stay in m_blocked, keeping their deadline, until WriteBatch
      // decides what they become.
      if (watch[i + 1].revents != 0 || now >= blocked->second) m_pending.push_back(watched[i]);
    }
  }
}
