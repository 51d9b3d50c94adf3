// Where clients are served between their requests without a thread of their own. A few worker
// threads each wait on an epoll set of the connections given to it (in turn, as they come): a
// worker that finds a client has sent something (or closed) reads what has come without
// waiting, dispatches it and writes the replies without waiting, all on the worker
// (CClientConnection::Serve), and goes on watching the socket (a socket stays reported while it
// has something to read); each worker takes several ready connections from one wait. So a
// thousand clients cost a thousand small objects and a few threads, and a reply costs no
// thread's sleep and wake-up of its own.
//
// The rule: a worker never waits for anything a connection holds.
//  - A connection whose first message has been read whole (at its accept, or by the intake,
//    ConnectionIntake.h) is adopted here and its message handled on a worker's next pass: setting up a connection
//    costs no thread. One that has not said hello after that goes back to the intake.
//  - A connection whose address's turn is taken (AddressTurn.h) is not read meanwhile: it is
//    taken off the watch and served again on its worker's next pass once the turn is given back.
//  - A client slow to take its replies is not read meanwhile either: its outbox goes to the
//    outbox writer (OutboxWriter.h), which writes it as the client takes it and drops a client
//    that has not taken it within the send time-out; once it has gone out the client is watched
//    again (and one that was to end, ends).
//  - Only a failed login whose answer waits (and a connection whose thread could not be spared
//    otherwise) is resumed on a receive thread of its own (CClientConnection::Resume), which
//    parks it again when it may.
// A client alone (none other watched) that keeps asking is the exception: after a few requests
// served alone it is resumed on its own thread, whose receive is its wait, so that its reply
// costs one system call (the set's wait) fewer; it is parked again once another client is.
//
// The connections of one address are watched by one worker, the address's home (AddressTurn.h):
// a worker serves them one after another, as they compete for the server lock as one anyway, and
// the other worker never finds their turn taken (queueing one for its turn costs two changes of
// the watch and a wake-up). The addresses' homes are given in turn.
//
// Lifetime: a connection that may be parked must be forgotten (Forget) before it is freed;
// Forget waits while a worker is serving it (or joining its parked thread), and serving takes
// the server lock, so Forget must not be called under it. Park, Adopt, TurnFreed and RoomAgain
// may be called from any thread. Stop (or the destructor) ends the workers; connections parked
// then stay parked until forgotten.
#pragma once

#include "SmallStackThread.h"
#include "WakeableEpoll.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CClientConnection;

class CConnectionParker {
 public:
  // Workers waiting on the sets. The dispatches take the server lock one at a time, so more
  // would only wait for it; fewer would leave the writes of the replies to one core.
  static constexpr int kWorkers = 2;
  // Requests a client alone is served by the workers before it is resumed on its own thread: a
  // connection that says hello, asks once and goes never costs a thread.
  static constexpr int kServesAloneBeforeThread = 3;

  CConnectionParker();
  ~CConnectionParker();
  CConnectionParker(const CConnectionParker&) = delete;
  CConnectionParker& operator=(const CConnectionParker&) = delete;

  // From `connection`'s receive thread, which ends once this returns true: watches its socket
  // and serves it when it has something to read (or is closed). False when it cannot be
  // watched, or when no other client is parked and none other is kept alone on its thread (the
  // caller then keeps its thread, and asks again after its next request).
  bool Park(CClientConnection* connection);
  // From the accept or the intake, for a connection without a thread whose first messages have
  // come whole: they are handled on a worker's next pass. False when it cannot be watched.
  bool Adopt(CClientConnection* connection);
  // `connection` is to be freed: it is no longer watched, and the serving of it (or the joining
  // of its parked thread) under way has ended.
  void Forget(CClientConnection* connection);
  void Stop();
  // An address's turn was given back: the connections queued for it (AddressTurn.h) are served
  // again.
  void TurnFreed(const std::vector<std::uint64_t>& waiters);
  // The outbox writer's call once `connection`'s outbox has gone out (or it was dropped).
  void RoomAgain(CClientConnection* connection);
  // The connections the workers watch, and whether a client is kept alone on its thread.
  std::size_t Watched();
  bool KeepsOneAlone();
  // The workers that watch connections of `address`.
  std::set<int> WorkersWatching(const std::string& address);

 private:
  // What a parked connection's socket is watched for.
  enum class Watch {
    Requests,     // what it sends
    Turn,         // nothing: it waits for its address's turn
    Room,         // nothing: the outbox writer writes its replies
    RoomThenEnd,  // likewise, and it ends once they have gone out
  };
  struct Parked {
    // Its number in its worker's set (a report names the connection by it, so that a report
    // read before the connection was forgotten finds nothing, even when another connection has
    // taken its memory since).
    std::uint64_t id;
    int worker;
    Watch watch;
  };

  void Run(int worker);
  // Under m_mutex: starts the workers; false when none runs.
  bool StartWorkersLocked();
  // Under m_mutex: adds `connection` to the next worker's set.
  Parked* WatchLocked(CClientConnection* connection);
  // Under m_mutex: the connection reported by `id`, marked as being served; null when it was
  // forgotten meanwhile or another worker serves it.
  CClientConnection* BeginServingLocked(std::uint64_t id);
  // Serves one connection (`reported`: its socket was reported, not its number queued), then
  // goes on watching it or hands it on.
  void ServeReady(CClientConnection* connection, bool reported);
  // Under m_mutex: sets what `parked`'s socket is watched for.
  void SetWatchLocked(CClientConnection* connection, Parked& parked, Watch watch);
  // Under m_mutex: queues `id` on its worker for the next pass.
  void QueueLocked(const Parked& parked);
  // Under m_mutex: takes `connection` out of the sets.
  void Unwatch(CClientConnection* connection);
  // Joins the threads that have parked their connections.
  void JoinParkedThreads();
  // Under m_mutex: `connection` is no longer used by this worker.
  void DoneWith(CClientConnection* connection);

  struct Worker {
    CWakeableEpoll set;  // its wake-up: threads to join, connections queued, or the stop
    CSmallStackThread thread;
    std::vector<std::uint64_t> queued;  // to be served on the next pass (under m_mutex)
  };
  std::array<Worker, kWorkers> m_workers;

  std::mutex m_mutex;
  std::condition_variable m_done;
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
  // The client last served while alone, and how many times in a row.
  CClientConnection* m_servedAlone = nullptr;
  int m_servesAlone = 0;
  bool m_started = false;
  bool m_stopping = false;
};
