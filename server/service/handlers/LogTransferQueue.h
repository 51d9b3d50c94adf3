// The log-file transfers under way. A transfer connects back to its client and sends the file
// on a thread of the queue, never under the server lock, so a client that does not accept or
// does not read holds up nobody but itself. At most `mostRunning` transfers run at a time; up to
// `mostWaiting` more wait for a thread; the queue refuses the rest. One asker may have at most
// `mostPerAsker` transfers queued or running, and one client address `mostPerAddress`, so that
// one client (or one machine) cannot take the queue's room from the others. A free thread takes
// the oldest waiting transfer of an address that has none running, else the oldest of all.
//
// Stop() ends everything at once: the waiting transfers are dropped (their files closed), the
// running ones stop waiting for their clients (their connect or send fails with ECANCELED), and
// no transfer reports after it has returned. The destructor stops the queue.
//
// Threads: Post and Stop from any thread; each job's `done` runs on the queue's thread, without
// any lock of the queue. Stop must not be called while holding a lock that `done` takes.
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
    // Called once when the transfer has ended, before its socket is closed (a connect that
    // failed has closed it, and the file, already).
    std::function<void(const Outcome&)> done;
  };

  explicit CLogTransferQueue(Limits limits);
  ~CLogTransferQueue();
  CLogTransferQueue(const CLogTransferQueue&) = delete;
  CLogTransferQueue& operator=(const CLogTransferQueue&) = delete;

  // Queues `job`. False, with the job dropped, when `mostWaiting` transfers wait already, when its
  // asker or its address has its most queued or running, when no thread can run it, or after
  // Stop.
  [[nodiscard]] bool Post(Job job);
  void Stop();

 private:
  void Worker();
  void Run(Job& job);
  // Under m_mutex: the waiting job a free thread takes next.
  std::deque<Job>::iterator NextJob();

  const Limits m_limits;
  int m_stopSignal = -1;  // an eventfd, readable once stopping

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<Job> m_waiting;
  int m_idle = 0;     // workers waiting for a job
  int m_running = 0;  // jobs being run
  std::map<std::uint64_t, int> m_perAsker;       // jobs waiting or running, by asker
  std::map<std::string, int> m_perAddress;       // likewise, by client address
  std::map<std::string, int> m_runningPerAddress;
  bool m_stopping = false;
  std::vector<std::unique_ptr<CSmallStackThread>> m_workers;
};
