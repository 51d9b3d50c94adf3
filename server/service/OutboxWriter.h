// The writer of messages queued for connections outside their own dispatch: notices, and late
// answers such as a delayed login's or a log-file transfer's report. It runs on a thread of its
// own and never under the server lock, so whoever queues a message (the poll step, a timer, a
// request to another client) pays only for the queueing.
//
// Each connection handed to Post has its outbox written without waiting: what the socket takes
// at once goes out (spread over a few helper threads, CParallelWriters, when many connections
// are due together); a connection whose socket is full is watched until it has room again. One
// that has taken nothing more for the send time-out is dropped (CClientConnection::Drop), as is
// one whose peer has gone. So a client that stops reading delays no other client.
//
// Lifetime: a connection handed to Post must be forgotten (Forget) before it is freed; Forget
// waits while the writer is writing to it. Stop (or the destructor) ends the thread; posts after
// it are ignored. Post, Forget and Drain may be called from any thread, the server lock held
// or not; Stop without the server lock.
#pragma once

#include "ParallelWriters.h"
#include "SmallStackThread.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <unordered_map>
#include <vector>

class CClientConnection;

class COutboxWriter {
 public:
  using Clock = std::chrono::steady_clock;

  // `helpers` and `spreadFrom`: see CParallelWriters.
  COutboxWriter(std::chrono::milliseconds sendTimeout, int helpers, std::size_t spreadFrom);
  ~COutboxWriter();
  COutboxWriter(const COutboxWriter&) = delete;
  COutboxWriter& operator=(const COutboxWriter&) = delete;

  // The connections' outboxes are to be written. The thread starts at the first post.
  void Post(CClientConnection* connection);
  void Post(const std::vector<CClientConnection*>& connections);
  // `connection` is to be freed: it is taken out of the writer's work.
  void Forget(CClientConnection* connection);
  // Waits until nothing is left to write, or `until`; true when nothing is left.
  bool Drain(Clock::time_point until);
  void Stop();

 private:
  void Run();
  // Writes the batch without waiting; `deadlines` holds the blocked ones' time limits.
  void WriteBatch(const std::vector<CClientConnection*>& batch,
                  const std::unordered_map<CClientConnection*, Clock::time_point>& deadlines);
  void Wake();
  bool IdleLocked() const { return m_pending.empty() && m_batch.empty() && m_blocked.empty(); }

  const std::chrono::milliseconds m_sendTimeout;
  CParallelWriters m_helpers;  // used by the writer thread alone
  CSmallStackThread m_thread;
  int m_wake = -1;  // an eventfd: a post or the stop

  std::mutex m_mutex;
  std::condition_variable m_changed;  // the batch or the blocked set changed
  std::vector<CClientConnection*> m_pending;  // to be written, each once
  std::vector<CClientConnection*> m_batch;    // being written now
  // Waiting for room in their sockets, each with the time by which it must have taken more.
  std::unordered_map<CClientConnection*, Clock::time_point> m_blocked;
  bool m_started = false;
  bool m_stopping = false;
};
