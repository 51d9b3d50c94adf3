// The log-file transfers under way. A transfer connects back to its client and sends the file
// on a thread of the queue, never under the server lock, so a client that does not accept or
// does not read holds up nobody but itself. At most `mostRunning` transfers send at a time; up
// to `mostWaiting` more hold a place meanwhile. One asker may hold at most `mostPerAsker` places,
// and one client address `mostPerAddress`.
//
// A sending thread is only ever given to a transfer whose client has taken its connection and
// can take data: a watcher thread waits for the connects and for clients that stopped reading,
// and each transfer sends in turns of at most `turn` while others wait for a thread. The connect
// back starts when the transfer gets its place and must be made within the connect time-out of
// that moment; a transfer whose client takes nothing for the send time-out (its waits for a turn not
// counted) ends then. So a client that never accepts or never reads costs the others at most
// one turn, not its whole time-out.
//
// Fair between client addresses, so that machines that keep the queue busy cannot starve
// another: the free threads go round the addresses that have transfers ready to send, taking
// the oldest transfer of each in turn, and an address that comes to be ready joins the round at
// its end. A client thus waits for at most one turn per other address before its own begins.
//
// A place once given is never taken back: a transfer ends only when its file has gone, when its
// client has not taken its connection within the connect time-out, or when its client has taken
// nothing for the send time-out. A transfer that finds every place held (or its address holding
// `mostPerAddress`) waits for one without a file or a socket, in the line of requests: the places
// that come free go round the addresses with requests waiting, the oldest of each in turn, so a
// request waits for the places of the requests of other addresses ahead of it in that round,
// however many addresses they use. The line holds at most `mostQueued` requests, and
// `mostQueuedPerAddress` of one address; when it is full, a new request takes the line's place of
// the newest request of the address that has most waiting, when that address would still have
// at least as many waiting as the new request's; that request ends at once, refused like one
// that finds no room. Otherwise the new request is refused. With `mostQueued` at least the
// server's connections, each asking once, a request of an address with none waiting always finds
// a place in the line.
//
// Stop() ends everything at once: the transfers not sending are dropped (their files closed),
// the sending ones stop waiting for their clients (their send fails with ECANCELED), and no
// transfer reports after it has returned. The destructor stops the queue.
//
// Threads: Post and Stop from any thread; each job's `done` runs on a thread of the queue (a
// displaced job's on the thread of the Post that displaced it), without any lock of the queue.
// Stop must not be called while holding a lock that `done` takes.
#pragma once

#include "FileSendSocket.h"
#include "server/service/SmallStackThread.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CLogTransferQueue {
 public:
  struct Limits {
    int mostRunning = 2;
    int mostWaiting = 32;
    // A client fetches one file at a time; two machines may share an address behind a router.
    int mostPerAsker = 2;
    int mostPerAddress = 8;
    std::chrono::milliseconds connectTimeout{3000};
    std::chrono::milliseconds sendTimeout{5000};  // the client taking nothing
    // The longest a transfer sends while others wait for a thread, and so the longest a client
    // that stops reading holds one.
    std::chrono::milliseconds turn{100};
    // The requests waiting for a place: in all (one for each connection the server takes by
    // default), and of one client address.
    int mostQueued = 256;
    int mostQueuedPerAddress = 8;
  };

  // How a transfer ended: `connected` tells a send failure from a connect failure; `text` is the
  // file's path on success, else the report's error text.
  struct Outcome {
    int result = 0;
    bool connected = false;
    std::string text;
  };

  struct Job {
    std::unique_ptr<CFileSendSocket> transfer;  // the open file, no socket yet
    // Opens the file anew for a request that waited for its place (its file was closed
    // meanwhile); on failure null, with the report's text in `failure`.
    std::function<std::unique_ptr<CFileSendSocket>(std::string& failure)> reopen;
    std::uint64_t asker = 0;                    // who asked (ClientAsker::Id)
    std::string address;                        // dotted IPv4 address of the client
    std::string localAddress;                   // the server's address the request reached, bound first
    int port = 0;
    // Set by the queue. The connect back starts as the transfer is queued and must be made by
    // `connectBy`.
    std::chrono::steady_clock::time_point connectBy{};
    int connectError = 0;  // the connect failed
    bool connected = false;
    std::uint64_t serial = 0;  // the order of the requests
    // While waiting for its client: since when it has taken nothing, and until when it may.
    std::chrono::steady_clock::time_point since{};
    std::chrono::steady_clock::time_point deadline{};
    // Called once when the transfer has ended, before its socket is closed (a connect that
    // failed has closed it, and the file, already).
    std::function<void(const Outcome&)> done;
  };

  explicit CLogTransferQueue(Limits limits);
  ~CLogTransferQueue();
  CLogTransferQueue(const CLogTransferQueue&) = delete;
  CLogTransferQueue& operator=(const CLogTransferQueue&) = delete;

  // The report text of a transfer whose connect back failed with `error`; a transfer refused for
  // want of room ends with EAGAIN (try again later).
  static std::string ConnectErrorText(int error);

  // The report text of a transfer whose client took nothing for the send time-out.
  static std::string SendTimeoutText();

  // Queues `job`, or has it wait for a place. False, with the job dropped, when its asker holds
  // its most places, when it can neither have a place nor wait for one (see above), when no
  // thread can run it, or after Stop. A waiting request that `job` displaces is told on the
  // calling thread, before Post returns, with ConnectErrorText(EAGAIN).
  [[nodiscard]] bool Post(Job job);
  void Stop();

 private:
  // A job that has ended and is to be told so, outside the queue's lock.
  struct Ended {
    Job job;
    Outcome outcome;
  };

  void Worker();
  // Sends the job's file in turns until it ends (its place given back, then its report) or is
  // handed to the watcher (or dropped, stopping).
  void Run(Job& job);
  void Watcher();
  // Under m_mutex: the job joins its address's transfers ready to send.
  void MakeReady(Job job);
  // Under m_mutex: the job waits for its client, watched, until `job.deadline`.
  void Park(Job job);
  // Under m_mutex: takes the ready job whose turn it is.
  Job TakeNextInTurn();
  // Under m_mutex: the job gets its place: its connect back begins (or its file, closed while it
  // waited, cannot be opened again: then it is in `ended`).
  void Begin(Job job, std::vector<Ended>& ended);
  // Under m_mutex: gives the free places to the waiting requests, round their addresses.
  void GiveFreePlaces(std::vector<Ended>& ended);
  // Under m_mutex: whether a transfer of `address` can have a place now.
  bool PlaceFree(const std::string& address) const;
  // Under m_mutex: the line is full; takes the newest waiting request of the address with most
  // waiting, when it keeps at least as many as `address` would. False when there is none.
  bool TakeDisplaced(const std::string& address, Job& displaced);
  // Under m_mutex: counts a job less for its asker and its address.
  void Forget(const Job& job);
  // Starts a sending thread when the ready jobs outnumber the idle ones, up to the limit.
  void StartWorkers();
  void WakeWatcher();

  const Limits m_limits;
  int m_stopSignal = -1;  // an eventfd, readable once stopping
  int m_wake = -1;        // an eventfd: the watcher has jobs to look at

  std::mutex m_mutex;
  std::condition_variable m_changed;
  // Ready to send, by client address, in the order they came to be ready; none empty.
  std::map<std::string, std::deque<Job>> m_waiting;
  std::deque<std::string> m_turns;  // the addresses of m_waiting, each once, the next turn first
  int m_waitingCount = 0;
  std::vector<Job> m_parked;  // waiting for their clients, watched
  std::uint64_t m_nextSerial = 0;
  int m_idle = 0;     // workers waiting for a job
  int m_running = 0;  // jobs sending
  std::map<std::uint64_t, int> m_perAsker;  // jobs holding a place or waiting for one, by asker
  std::map<std::string, int> m_perAddress;  // holding a place, by client address
  // Waiting for a place, by client address, the oldest first; none empty.
  std::map<std::string, std::deque<Job>> m_queued;
  std::deque<std::string> m_queuedTurns;  // the addresses of m_queued, each once, the next turn first
  int m_queuedCount = 0;
  bool m_stopping = false;
  std::vector<std::unique_ptr<CSmallStackThread>> m_workers;
  std::unique_ptr<CSmallStackThread> m_watcher;
};
