// Where connections wait until they have said something. An accepted connection costs no thread
// of its own: one whose first message had come whole by its accept goes straight to the workers
// (CClientConnection::StartReceiving); for the others one thread watches every such socket (epoll), reads what comes without waiting,
// and hands the connection to the parker's workers (ConnectionParker.h), which handle its first
// messages, once they are whole (a receive thread of its own only when the workers cannot take
// it). A connection that has not said hello after them (a login under way) comes back here until
// its next message. A connection that closes, is reset, is closed to make room or lets its hello
// time-out run out before its hello ends here; so a storm of connections costs an accept, a few
// system calls and the client list's lock each, never a thread, and a client that connects
// during it is read as soon as its message comes.
//
// The thread also puts each connection it takes into the client list (which takes the server
// lock), so the accept never waits for that lock.
//
// Lifetime: a connection that was taken must be forgotten (Forget) before it is freed; Forget
// waits while the thread is working on it, which may take the server lock, so Forget must not be
// called under it. Take may be called from any thread (the accept thread calls it under the
// places' lock: the thread never takes that lock while holding its own). Stop (or the
// destructor) ends the thread; connections still waiting then stay until forgotten.
#pragma once

#include "SmallStackThread.h"
#include "WakeableEpoll.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <tuple>
#include <unordered_map>
#include <vector>

class CClientConnection;

class CConnectionIntake {
 public:
  CConnectionIntake();
  ~CConnectionIntake();
  CConnectionIntake(const CConnectionIntake&) = delete;
  CConnectionIntake& operator=(const CConnectionIntake&) = delete;

  // Watches `connection` until its next message is whole, it ends, or `deadline` (its hello
  // time-out) passes; `list`: it joins the client list first (a new connection). False when it
  // cannot be watched (the caller then gives it a thread).
  bool Take(CClientConnection* connection, std::chrono::steady_clock::time_point deadline, bool list = true);
  // `connection` is to be freed: it is no longer watched, and work on it under way has ended.
  void Forget(CClientConnection* connection);
  void Stop();

 private:
  using Clock = std::chrono::steady_clock;
  void Run();
  // Lists and watches the connections taken since the last look; false when stopping.
  bool AdmitTaken();
  // Ends the connections whose hello time-out has run out.
  void EndLate(Clock::time_point now);
  // Reads what `connection` sent and acts on it (the thread's work, with `connection` marked as
  // being worked on).
  void Serve(CClientConnection* connection);
  // Whether `connection` is still watched (as taken `serial`th, unless 0); if so it is marked as
  // being worked on, until EndWork.
  bool BeginWork(CClientConnection* connection, std::uint64_t serial = 0);
  void EndWork();
  // Under m_mutex: `connection` is no longer watched.
  void Unwatch(CClientConnection* connection);
  // Unwatches `connection` (with the work on it begun); false when it was forgotten meanwhile.
  bool StillWatchedUnwatch(CClientConnection* connection);
  int WaitMilliseconds(Clock::time_point now);

  CWakeableEpoll m_set;  // its wake-up: work taken, or the stop
  CSmallStackThread m_thread;

  std::mutex m_mutex;
  std::condition_variable m_workDone;
  struct Taken {
    CClientConnection* connection;
    Clock::time_point deadline;
    std::uint64_t serial;
    bool list;
  };
  std::vector<Taken> m_taken;  // not yet listed and watched
  // Every connection taken and not yet handed on, ended or forgotten, with the serial number of
  // its take (a connection freed and another made at its address is not the same one).
  std::unordered_map<CClientConnection*, std::uint64_t> m_watched;
  // Hello deadlines in time order (a new connection's is the latest; one back from the workers
  // keeps its own); entries of connections no longer watched are skipped.
  std::deque<Taken> m_deadlines;
  std::uint64_t m_serial = 0;
  CClientConnection* m_working = nullptr;
  bool m_started = false;
  bool m_stopping = false;
};
