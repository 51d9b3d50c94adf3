// Where clients that have said hello are served. Such a connection has no thread of its own
// between its requests: its receive thread parks it here as soon as it has handled what came
// (ClientConnection.h), and a few worker threads each wait on an epoll set of the parked sockets
// given to it (in turn, as they park). A worker that finds a client has sent something (or
// closed) reads what has come without waiting, dispatches it and writes the replies without
// waiting, all on the worker (CClientConnection::Serve), and goes on watching the socket (a
// socket stays reported while it has something to read, so nothing needs arming again); each
// worker takes several ready connections from one wait. A connection that needs a thread of its
// own again (a failed login whose answer waits, a reply its client does not take at once, its
// end while writes are left) is taken out of the set and resumed on its receive thread
// (CClientConnection::Resume), which parks it again when it may. So a thousand clients cost a thousand small objects and a few
// threads, and a reply costs no thread's sleep and wake-up of its own. A client alone (none
// other parked) is the exception: it keeps its receive thread, whose receive is its wait, so
// that its reply costs one system call (the set's wait) fewer; it is parked once another client
// is, and a client the workers serve that finds itself alone is resumed on its thread.
//
// Lifetime: a connection that may be parked must be forgotten (Forget) before it is freed;
// Forget waits while a worker is serving it (or joining its parked thread), and serving takes
// the server lock, so Forget must not be called under it. Park may be called from any thread.
// Stop (or the destructor) ends the workers; connections parked then stay parked until
// forgotten.
#pragma once

#include "SmallStackThread.h"
#include "WakeableEpoll.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CClientConnection;

class CConnectionParker {
 public:
  // Workers waiting on the set. The dispatches take the server lock one at a time, so more
  // would only wait for it; fewer would leave the writes of the replies to one core.
  static constexpr int kWorkers = 2;

  CConnectionParker();
  ~CConnectionParker();
  CConnectionParker(const CConnectionParker&) = delete;
  CConnectionParker& operator=(const CConnectionParker&) = delete;

  // Watches `connection`'s socket and serves it when it has something to read (or is closed).
  // False when it cannot be watched, or when no other client is parked and none other is kept
  // alone on its thread (the caller then keeps its thread, and asks again after its next
  // request).
  bool Park(CClientConnection* connection);
  // `connection` is to be freed: it is no longer watched, and the serving of it (or the joining
  // of its parked thread) under way has ended.
  void Forget(CClientConnection* connection);
  void Stop();
  // The connections the workers watch, and whether a client is kept alone on its thread.
  std::size_t Watched();
  bool KeepsOneAlone();

 private:
  void Run(int worker);
  // Serves one ready connection, then goes on watching it or hands it on.
  void ServeReady(CClientConnection* connection);
  // Under m_mutex: takes `connection` out of the sets.
  void Unwatch(CClientConnection* connection);
  // Joins the threads that have parked their connections.
  void JoinParkedThreads();
  // Under m_mutex: `connection` is no longer used by this worker.
  void DoneWith(CClientConnection* connection);

  struct Worker {
    CWakeableEpoll set;  // its wake-up: threads to join, or the stop
    CSmallStackThread thread;
  };
  std::array<Worker, kWorkers> m_workers;

  std::mutex m_mutex;
  std::condition_variable m_done;
  // A parked connection's number in its worker's set (a report names the connection by it, so
  // that a report read before the connection was forgotten finds nothing, even when another
  // connection has taken its memory since) and its worker.
  struct Parked {
    std::uint64_t id;
    int worker;
  };
  std::unordered_map<CClientConnection*, Parked> m_parked;
  std::unordered_map<std::uint64_t, CClientConnection*> m_byId;
  std::uint64_t m_nextId = 1;  // 0 is the wake-up's
  int m_nextWorker = 0;
  std::vector<CClientConnection*> m_toJoin;  // parked, their ending threads not yet joined
  std::unordered_set<CClientConnection*> m_serving;  // one worker at a time serves a connection
  // The connections a worker is using (serving, or joining their threads), with how many.
  std::unordered_map<CClientConnection*, int> m_inUse;
  // The client kept alone on its receive thread, if any.
  CClientConnection* m_lone = nullptr;
  bool m_started = false;
  bool m_stopping = false;
};
