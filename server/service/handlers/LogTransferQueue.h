// The log-file transfers under way. A transfer connects back to its client and sends the file
// on a thread of the queue, never under the server lock, so a client that does not accept or
// does not read holds up nobody but itself. At most `mostRunning` transfers run at a time; up to
// `mostWaiting` more wait for a thread. One asker may have at most `mostPerAsker` transfers
// queued or running, and one client address `mostPerAddress`.
//
// The connect back to the client starts when the transfer is queued, and it must be made within
// the connect time-out of that moment: a transfer waits for its turn beside its connect, so
// transfers to ports that never accept cost the ones behind them at most that time-out in all,
// not one time-out each.
//
// Fair between client addresses, so that machines that keep the queue busy (with transfers to a
// port that never accepts) cannot starve another: the free threads go round the addresses that
// have transfers waiting, taking the oldest transfer of each in turn, and an address that comes
// to wait joins the round at its end. A client thus waits for at most one transfer per other
// address before its own begins. When the queue is full, a new transfer takes the place of the
// newest waiting transfer of the address that holds most, when that address would still hold
// at least as many as the new transfer's address then; the displaced transfer ends at once,
// refused like one that finds no room. Otherwise the new transfer is refused.
//
// Stop() ends everything at once: the waiting transfers are dropped (their files closed), the
// running ones stop waiting for their clients (their connect or send fails with ECANCELED), and
// no transfer reports after it has returned. The destructor stops the queue.
//
// Threads: Post and Stop from any thread; each job's `done` runs on the queue's thread (a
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
    std::chrono::milliseconds sendTimeout{5000};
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
    std::uint64_t asker = 0;                    // who asked (ClientAsker::Id)
    std::string address;                        // dotted IPv4 address of the client
    std::string localAddress;                   // the server's address the request reached, bound first
    int port = 0;
    // Set by Post: the connect back starts as the transfer is queued and must be made by then.
    std::chrono::steady_clock::time_point connectBy{};
    int connectError = 0;  // the connect failed at its start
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

  // Queues `job`. False, with the job dropped, when the queue is full and holds no address with
  // more transfers than the job's would have (see above), when its asker or its address has its
  // most queued or running, when no thread can run it, or after Stop. A waiting transfer that
  // `job` displaces is told on the calling thread, before Post returns, with
  // ConnectErrorText(EAGAIN).
  [[nodiscard]] bool Post(Job job);
  void Stop();

 private:
  void Worker();
  void Run(Job& job);
  // Under m_mutex: takes the waiting job whose turn it is.
  Job TakeNextInTurn();
  // Under m_mutex, the queue full: takes the newest waiting job of the address that holds most,
  // when it holds more than `address` would with one more. False when there is none.
  bool TakeDisplaced(const std::string& address, Job& displaced);
  // Under m_mutex: counts a job less for its asker and its address.
  void Forget(const Job& job);

  const Limits m_limits;
  int m_stopSignal = -1;  // an eventfd, readable once stopping

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::map<std::string, std::deque<Job>> m_waiting;  // by client address, oldest first; none empty
  std::deque<std::string> m_turns;  // the addresses of m_waiting, each once, the next turn first
  int m_waitingCount = 0;
  int m_idle = 0;     // workers waiting for a job
  int m_running = 0;  // jobs being run
  std::map<std::uint64_t, int> m_perAsker;  // jobs waiting or running, by asker
  std::map<std::string, int> m_perAddress;  // likewise, by client address
  bool m_stopping = false;
  std::vector<std::unique_ptr<CSmallStackThread>> m_workers;
};
