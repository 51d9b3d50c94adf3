// Runs the gwserver program (or a copy of it) as a child of the test: in a given working
// directory, with its standard output and error in a pipe the test reads. The child is signalled
// only through the system-action seam (the test's recorder lets a test signal its own children
// alone).
#pragma once

#include "platform/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace gw::test {

// How a child starts beyond its program, arguments and environment.
struct ChildOptions {
  int standardInput = -1;        // a descriptor the child reads as its standard input; -1: this process's
  bool ownProcessGroup = false;  // the child leads a process group of its own (its number is the child's)
};

class ServerProcess {
 public:
  // `environment`: "NAME=value" entries that replace (or add to) this process's environment.
  explicit ServerProcess(const std::string& workingDirectory,
                         std::vector<std::string> args = {"--headless"},
                         const std::string& program = GWSERVER_PATH,
                         const std::vector<std::string>& environment = {},
                         const ChildOptions& options = {}) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
    if (options.standardInput >= 0) posix_spawn_file_actions_adddup2(&actions, options.standardInput, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (options.ownProcessGroup) {
      posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
      posix_spawnattr_setpgroup(&attributes, 0);
    }
    std::vector<std::string> store{program};
    store.insert(store.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : store) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string variable = *entry;
      const std::string name = variable.substr(0, variable.find('=') + 1);
      const bool replaced = std::any_of(environment.begin(), environment.end(),
                                        [&](const std::string& given) { return given.rfind(name, 0) == 0; });
      if (!replaced) variables.push_back(variable);
    }
    variables.insert(variables.end(), environment.begin(), environment.end());
    std::vector<char*> envp;
    for (auto& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    if (posix_spawn(&m_pid, program.c_str(), &actions, &attributes, argv.data(), envp.data()) != 0) m_pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    m_output = pipe[0];
  }
  ~ServerProcess() {
    if (m_pid > 0 && !m_exited) {
      static_cast<void>(gw::CurrentSystemActions().SendSignal(m_pid, SIGKILL));
      int status = 0;
      ::waitpid(m_pid, &status, 0);
    }
    if (m_output >= 0) ::close(m_output);
  }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  pid_t Pid() const { return m_pid; }
  const std::string& Output() const { return m_text; }

  // Reads the output until it holds `text` (true) or ends or the time is up (false).
  bool WaitForOutput(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (m_text.find(text) == std::string::npos) {
      if (!ReadSome(until)) return false;
    }
    return true;
  }

  // Reads the output until it holds a whole line with `text` and returns that line without its
  // line end; "" when none comes in time.
  std::string WaitForLine(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const auto at = m_text.find(text);
      const auto end = at == std::string::npos ? at : m_text.find('\n', at);
      if (end != std::string::npos) {
        const auto begin = m_text.rfind('\n', at);
        const auto start = begin == std::string::npos ? 0 : begin + 1;
        return m_text.substr(start, end - start);
      }
      if (!ReadSome(until)) return {};
    }
  }

  // Reads what the output holds now, waiting for no more: a test that makes the server log a
  // lot keeps it from filling the pipe and stalling.
  void ReadAvailable() {
    while (ReadSome(std::chrono::steady_clock::now() + std::chrono::milliseconds(2))) {
    }
  }

  // Reads the output up to its end: true when every process that shares it has closed it,
  // false when the time is up first. Collects nothing.
  bool ReadToEnd(std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (ReadSome(until)) {
    }
    return std::chrono::steady_clock::now() < until;
  }

  // Reads to the end of the output and collects the exit: the exit code, or 128 + the signal
  // that ended it; -1 when it did not end in time (it is then killed).
  int WaitForExit(std::chrono::seconds limit = std::chrono::seconds(60)) {
    if (!ReadToEnd(limit)) return -1;
    int status = 0;
    if (::waitpid(m_pid, &status, 0) != m_pid) return -1;
    m_exited = true;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
  }

  // Sends `signal` and waits for the exit.
  int Stop(int signal = SIGTERM) {
    EXPECT_EQ(gw::CurrentSystemActions().SendSignal(m_pid, signal), 0);
    return WaitForExit();
  }

  // Whether the child still runs (it has not ended, or it has and was not collected yet).
  bool Running() const {
    if (m_pid <= 0 || m_exited) return false;
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
  }

 private:
  // One read; false at the end of the output or when the time is up.
  bool ReadSome(std::chrono::steady_clock::time_point until) {
    if (m_output < 0) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd wait{m_output, POLLIN, 0};
    const int ready = ::poll(&wait, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) return true;
    if (ready <= 0) return false;
    char buffer[4096];
    const ssize_t n = ::read(m_output, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) return true;
    if (n <= 0) return false;
    m_text.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  pid_t m_pid = -1;
  int m_output = -1;
  bool m_exited = false;
  std::string m_text;
};

}  // namespace gw::test
