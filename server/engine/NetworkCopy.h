// The network copy of the event log: each event line, with this computer's name added, is
// appended to a monthly file in the network-alert folder of the machine that gathers the
// events of several servers: "<root>/<machine>/GWARDNC/<file>", where <root> is where remote
// folders are mounted (by default "/net", the automounter's convention). When the machine is
// this computer itself, the copy goes into the local network-alert folder instead.
//
// The poll must never wait for a slow or vanished share, so lines are handed to a writer
// thread that owns all file access. A copy that cannot be written stays queued, in order, and
// is tried again together with the next line; the queue is bounded (the oldest lines go
// first when it overflows). The first failure of a run of failures is reported in the log
// window, and so is the first loss.
//
// Threads: Append and PendingLines from any thread (the server calls them under its lock);
// the writer thread never takes the server lock. The destructor gives the lines queued last one
// more attempt (for at most kStopGrace) and stops the writer; a writer still inside a write
// that hangs (a dead share) is left to finish on its own.
#pragma once

#include "LogWindow.h"
#include "common/SharedRules.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>


// The share every server offers its network-alert folder under.
inline constexpr const char* NETWORK_ALERT_SHARE = "GWARDNC";

class CNetworkCopy {
 public:
  // Lines beyond this many waiting are dropped, the oldest first.
  static constexpr std::size_t kMaxPendingLines = 4096;
  // How long the destructor lets the writer try the lines queued last.
  static constexpr std::chrono::milliseconds kStopGrace{2000};

  // `root`: where remote machines' folders are found ("/net"). `localAlertFolder`: this
  // computer's own network-alert folder (may be empty: then the root path is used for this
  // computer too). `log` may be null; it must outlive this object.
  CNetworkCopy(std::string root, std::string localAlertFolder, CLogWindow* log);
  ~CNetworkCopy();
  CNetworkCopy(const CNetworkCopy&) = delete;
  CNetworkCopy& operator=(const CNetworkCopy&) = delete;

  // Where the copy for `machine` goes, given this computer's name: "" when `machine` is not a
  // plain host name.
  std::string TargetPath(const std::string& machine, const std::string& computerName,
                         const std::string& fileName) const;

  // Queues one line (without its line end) for the file at `path`. Never blocks on a file.
  void Append(std::string path, std::string line);

  // Lines queued and not yet written.
  std::size_t PendingLines() const;

  // Blocks until the writer has dealt with everything queued so far: written, or kept after a
  // failure until the next line. For tests and an orderly stop.
  void WaitIdle() const;

 private:
  struct Shared;
  static void WriterLoop(std::shared_ptr<Shared> shared);

  std::string m_root;
  std::string m_localAlertFolder;
  std::shared_ptr<Shared> m_shared;
  std::thread m_writer;
};
