// The simulated UPS (tools/upssim) as a child of the test, speaking the Q1 or the
// smart-signalling protocol on its own pseudo-terminal: the terminal's path is the first line it
// prints; commands ("utility-fail", "utility-return", ...) go to its standard input, one reply
// line each. The child is signalled only through the system-action seam.
#pragma once

#include "platform/Process.h"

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

class SimulatedUpsProcess {
 public:
  // `protocol` is upssim's name for it: "q1" or "smart"; `options` are more of its options (the
  // variant it answers as).
  explicit SimulatedUpsProcess(std::string protocol = "q1", std::vector<std::string> options = {}) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return;
    if (::pipe2(out, O_CLOEXEC) != 0) {
      ::close(in[0]);
      ::close(in[1]);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<std::string> store{UPSSIM_PROGRAM, "--protocol", protocol};
    store.insert(store.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& arg : store) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&m_pid, store[0].c_str(), &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    m_in = in[1];
    m_out = out[0];
    m_port = ReadLine();
  }
  ~SimulatedUpsProcess() {
    if (m_pid > 0) {
      static_cast<void>(gw::CurrentSystemActions().SendSignal(m_pid, SIGTERM));
      int status = 0;
      ::waitpid(m_pid, &status, 0);
    }
    if (m_in >= 0) ::close(m_in);
    if (m_out >= 0) ::close(m_out);
  }
  SimulatedUpsProcess(const SimulatedUpsProcess&) = delete;
  SimulatedUpsProcess& operator=(const SimulatedUpsProcess&) = delete;

  // The pseudo-terminal the server opens as its UPS port.
  const std::string& Port() const { return m_port; }
  // Sends one command; returns the simulator's reply line ("OK ...").
  std::string Command(const std::string& command) {
    const std::string line = command + "\n";
    if (::write(m_in, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return {};
    return ReadLine();
  }

 private:
  std::string ReadLine() {
    std::string line;
    char c = 0;
    while (m_out >= 0) {
      pollfd ready{m_out, POLLIN, 0};
      if (::poll(&ready, 1, 30000) <= 0 || ::read(m_out, &c, 1) != 1 || c == '\n') break;
      line += c;
    }
    return line;
  }

  pid_t m_pid = -1;
  int m_in = -1;
  int m_out = -1;
  std::string m_port;
};

}  // namespace gw::test
