// Where idle connections wait without a thread of their own. A connection whose client has
// said hello and then sent nothing for a while ends its receive thread and is parked here: one
// thread watches every parked socket (epoll), and when a parked client sends something, or
// closes, its connection is resumed (CClientConnection::Resume starts its receive thread
// again). So a thousand idle clients cost a thousand small objects, not a thousand threads
// with their stacks.
//
// Lifetime: a connection that may be parked must be forgotten (Forget) before it is freed;
// Forget waits while the parker is resuming it, and a resumption may take the server lock, so
// Forget must not be called under it. Park may be called from any thread. Stop (or the
// destructor) ends the thread; connections parked then stay parked until forgotten.
#pragma once

#include "SmallStackThread.h"
#include "WakeableEpoll.h"

#include <condition_variable>
#include <mutex>
#include <unordered_set>
#include <vector>

class CClientConnection;

class CConnectionParker {
 public:
  CConnectionParker();
  ~CConnectionParker();
  CConnectionParker(const CConnectionParker&) = delete;
  CConnectionParker& operator=(const CConnectionParker&) = delete;

  // Watches `connection`'s socket until it has something to read (or is closed), then resumes
  // it. False when it cannot be watched (the caller then keeps its thread).
  bool Park(CClientConnection* connection);
  // `connection` is to be freed: it is no longer watched, and a resumption (or the joining of
  // its parked thread) under way has ended.
  void Forget(CClientConnection* connection);
  void Stop();

 private:
  void Run();
  // Joins the threads that have parked their connections; false when stopping.
  bool JoinParkedThreads();

  CWakeableEpoll m_set;  // its wake-up: work taken, or the stop
  CSmallStackThread m_thread;

  std::mutex m_mutex;
  std::condition_variable m_resumed;
  std::unordered_set<CClientConnection*> m_parked;
  std::vector<CClientConnection*> m_toJoin;  // parked, their ending threads not yet joined
  CClientConnection* m_resuming = nullptr;
  bool m_started = false;
  bool m_stopping = false;
};
