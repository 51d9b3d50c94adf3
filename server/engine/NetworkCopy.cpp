#include "NetworkCopy.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

struct PendingLine {
  std::uint64_t sequence;
  std::string path;
  std::string line;
};

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameHost(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// Appends `text` to `path` in one write (more only when the system splits it). 0 or errno.
int AppendToFile(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  int error = 0;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

}  // namespace


struct CNetworkCopy::Shared {
  CLogWindow* log = nullptr;
  mutable std::mutex mutex;
  mutable std::condition_variable changed;  // new lines, the writer going idle, or stop
  std::deque<PendingLine> pending;
  std::uint64_t nextSequence = 0;
  bool newLines = false;  // lines arrived since the writer last looked
  bool busy = false;      // the writer is writing outside the mutex
  bool stop = false;
  bool failing = false;   // the last attempt failed; reported once until a write succeeds
  bool dropping = false;  // lines were dropped; reported once until the queue drains
  bool writerDone = false;  // the writer has left its loop
};

CNetworkCopy::CNetworkCopy(std::string root, std::string localAlertFolder, CLogWindow* log)
    : m_root(std::move(root)), m_localAlertFolder(std::move(localAlertFolder)), m_shared(std::make_shared<Shared>()) {
  m_shared->log = log;
  m_writer = std::thread(&CNetworkCopy::WriterLoop, m_shared);
}

CNetworkCopy::~CNetworkCopy() {
  bool finished = false;
  {
    std::unique_lock lock(m_shared->mutex);
    m_shared->stop = true;
    m_shared->changed.notify_all();
    // Lines queued just before the stop ("Gridwarden stopped") get one last attempt, and a
    // short while for it. A write can hang on a dead share for as long as the network file
    // system lets it; the writer then ends by itself afterwards, touching only the shared
    // state it holds.
    finished = m_shared->changed.wait_for(lock, kStopGrace, [&] { return m_shared->writerDone; });
  }
  if (finished) {
    m_writer.join();
  } else {
    m_writer.detach();
  }
}

std::string CNetworkCopy::TargetPath(const std::string& machine, const std::string& computerName,
                                     const std::string& fileName) const {
  if (!IsPlainHostName(machine)) return {};
  if (!m_localAlertFolder.empty() && SameHost(machine, computerName)) return m_localAlertFolder + "/" + fileName;
  std::string path = m_root;
  if (path.empty() || path.back() != '/') path += '/';
  return path + machine + "/" + NETWORK_ALERT_SHARE + "/" + fileName;
}

void CNetworkCopy::Append(std::string path, std::string line) {
  bool dropped = false;
  {
    std::lock_guard lock(m_shared->mutex);
    m_shared->pending.push_back({m_shared->nextSequence++, std::move(path), std::move(line)});
    while (m_shared->pending.size() > kMaxPendingLines) {
      m_shared->pending.pop_front();
      if (!m_shared->dropping) dropped = true;
      m_shared->dropping = true;
    }
    m_shared->newLines = true;
  }
  m_shared->changed.notify_all();
  if (dropped && m_shared->log) {
    m_shared->log->AppendLogText("Network copy of the event log: the share has been unreachable for " +
                                 std::to_string(kMaxPendingLines) + " lines; the oldest lines are dropped.");
  }
}

std::size_t CNetworkCopy::PendingLines() const {
  std::lock_guard lock(m_shared->mutex);
  return m_shared->pending.size();
}

void CNetworkCopy::WaitIdle() const {
  std::unique_lock lock(m_shared->mutex);
  m_shared->changed.wait(lock, [&] { return !m_shared->busy && !m_shared->newLines; });
}

void CNetworkCopy::WriterLoop(std::shared_ptr<Shared> shared) {
  std::unique_lock lock(shared->mutex);
  for (;;) {
    shared->changed.wait(lock, [&] { return shared->stop || shared->newLines; });
    if (!shared->newLines) break;  // stopping, and nothing new to try
    shared->newLines = false;
    shared->busy = true;
    const std::vector<PendingLine> batch(shared->pending.begin(), shared->pending.end());
    lock.unlock();

    // One write per file, lines in the order they came; the paths in the order first met.
    std::vector<std::string> paths;
    std::vector<std::string> texts;
    for (const PendingLine& entry : batch) {
      std::size_t i = 0;
      while (i < paths.size() && paths[i] != entry.path) ++i;
      if (i == paths.size()) {
        paths.push_back(entry.path);
        texts.emplace_back();
      }
      texts[i] += entry.line;
      texts[i] += "\r\n";
    }
    std::vector<bool> written(paths.size());
    int firstError = 0;
    std::string failedPath;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      const int error = AppendToFile(paths[i], texts[i]);
      written[i] = error == 0;
      if (error != 0 && firstError == 0) {
        firstError = error;
        failedPath = paths[i];
      }
    }

    lock.lock();
    // Remove the lines that were written (unless overflow dropped them meanwhile); keep the
    // others, and whatever came in during the write, in order.
    std::vector<std::uint64_t> done;
    for (const PendingLine& entry : batch) {
      const auto i = static_cast<std::size_t>(std::find(paths.begin(), paths.end(), entry.path) - paths.begin());
      if (written[i]) done.push_back(entry.sequence);
    }
    std::deque<PendingLine> kept;
    for (PendingLine& entry : shared->pending) {
      if (!std::binary_search(done.begin(), done.end(), entry.sequence)) kept.push_back(std::move(entry));
    }
    shared->pending = std::move(kept);
    if (shared->pending.empty()) shared->dropping = false;
    const bool report = firstError != 0 && !shared->failing;
    shared->failing = firstError != 0;
    shared->busy = false;
    shared->changed.notify_all();
    // Reported under the mutex, and never once stopping: the owner's log window may be gone
    // after the destructor has set `stop`.
    if (report && shared->log && !shared->stop) {
      shared->log->AppendLogText("Network copy of the event log: cannot write " + failedPath + " (" +
                                 std::strerror(firstError) + "); the lines are kept and tried again with the next one.");
    }
    if (shared->stop) break;
  }
  shared->writerDone = true;
  shared->changed.notify_all();
}
