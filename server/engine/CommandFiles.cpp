/*
 * Checks command-file names and runs each accepted one on a thread of its own. The threads are
 * kept in a list guarded by the mutex, and later calls join the finished ones. Each thread marks
 * its entry finished and wakes WaitIdle through the condition variable.
 */
#include "CommandFiles.h"

#include "platform/Process.h"

#include <system_error>

bool IsRunnableCommandFileName(std::string_view name) {
  if (name.empty() || name.size() > 255 || name.front() == '.' || name.front() == '-' ||
      name.find("..") != std::string_view::npos) {
    return false;
  }
  for (const char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

CCommandFileRunner::CCommandFileRunner(std::string folder, CLogWindow* log) : m_folder(std::move(folder)), m_log(log) {}

// WaitIdle comes first so that every thread has finished. Joining them afterwards keeps any
// std::thread from being destroyed while still joinable.
CCommandFileRunner::~CCommandFileRunner() {
  WaitIdle();
  std::lock_guard lock(m_mutex);
  ReapFinished();
}

std::int32_t CCommandFileRunner::Run(const std::string& name) {
  if (!IsRunnableCommandFileName(name)) {
    if (m_log) {
      std::string shown = name;
      for (char& c : shown) {
        // Control characters are shown as '?' so that a refused name cannot break the log line.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
      }
      m_log->AppendLogText("Command file refused: \"" + shown +
                           "\" is not a plain file name of the command-file folder.");
    }
    return 0;
  }
  const std::string program = m_folder + "/" + name;
  std::lock_guard lock(m_mutex);
  ReapFinished();
  // The thread holds a reference to its entry. std::list entries do not move when others are added
  // or erased, and an entry is erased only once it is finished.
  Running& run = m_runs.emplace_back();
  try {
    run.thread = std::thread([this, program, &run] {
      const pid_t pid = gw::SpawnProgram(program, {});
      if (pid > 0) gw::WaitForProgram(pid);
      {
        std::lock_guard done(m_mutex);
        run.finished = true;
      }
      m_changed.notify_all();
    });
  } catch (const std::system_error&) {
    m_runs.pop_back();
  }
  return 1;
}

void CCommandFileRunner::WaitIdle() {
  std::unique_lock lock(m_mutex);
  m_changed.wait(lock, [&] {
    for (const Running& run : m_runs) {
      if (!run.finished) return false;
    }
    return true;
  });
}

void CCommandFileRunner::ReapFinished() {
  for (auto it = m_runs.begin(); it != m_runs.end();) {
    if (it->finished) {
      it->thread.join();
      it = m_runs.erase(it);
    } else {
      ++it;
    }
  }
}
