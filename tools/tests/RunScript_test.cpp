// tools/run.sh as a newcomer runs it, on this build (GW_RUN_NO_BUILD: no build step) in a
// scratch demo folder, with a free client port: typed lines reach the simulated UPS whatever
// standard input is, the client starts only once the server answers, and a run that finds the
// demo's client of an earlier run still running starts nothing. With a display the server and
// the client run on the offscreen platform (the test main selects it; DISPLAY only makes the
// script choose its window mode). The script runs in a process group of its own, so the test
// sees whether anything it started outlives it, and ends that too.
#include "TestSupport.h"
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace gw::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Where the script reads its standard input from.
enum class Input { Pipe, Fifo, Nothing };

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The processes (not yet ended) of process group `group`, as "pid command" texts.
std::vector<std::string> GroupMembers(pid_t group) {
  std::vector<std::string> members;
  DIR* proc = ::opendir("/proc");
  if (!proc) return members;
  while (const dirent* entry = ::readdir(proc)) {
    const std::string name = entry->d_name;
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat("/proc/" + name + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const auto open = line.find('(');
    const auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 1));
    std::string state;
    pid_t parent = 0;
    pid_t pgrp = 0;
    rest >> state >> parent >> pgrp;
    if (pgrp == group && state != "Z") members.push_back(name + " " + line.substr(open + 1, close - open - 1));
  }
  ::closedir(proc);
  return members;
}

class DemoRun {
 public:
  DemoRun(const TempDir& dir, bool withDisplay, Input input) : m_demo(dir.File("demo")) {
    m_port = FreeTcpPort();
    std::vector<std::string> environment = {"GW_RUN_BUILD_DIR=" GW_BUILD_DIR,
                                            "GW_RUN_NO_BUILD=1",
                                            "GW_DEMO_DIR=" + m_demo,
                                            "GW_DEMO_PORT=" + std::to_string(m_port)};
    if (withDisplay) {
      environment.insert(environment.end(), {"DISPLAY=:gw-offscreen", "GW_DEMO_HEADLESS=0"});
    } else {
      environment.insert(environment.end(), {"GW_DEMO_HEADLESS=1"});
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0) return;
    int input_fd = -1;
    if (input == Input::Pipe) {
      int pipe[2];
      if (::pipe2(pipe, O_CLOEXEC) != 0) return;
      m_input = pipe[1];
      input_fd = pipe[0];
    } else if (input == Input::Fifo) {
      const std::string fifo = dir.File("commands.fifo");
      if (::mkfifo(fifo.c_str(), 0600) != 0) return;
      // Opened for both sides here, so that neither open waits for the other.
      m_input = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
      input_fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      if (input_fd >= 0) ::fcntl(input_fd, F_SETFL, ::fcntl(input_fd, F_GETFL) & ~O_NONBLOCK);
    } else {
      input_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    }
    posix_spawn_file_actions_adddup2(&actions, input_fd, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);

    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string variable = *entry;
      const std::string name = variable.substr(0, variable.find('=') + 1);
      bool replaced = false;
      for (const std::string& given : environment) replaced = replaced || given.rfind(name, 0) == 0;
      if (!replaced) variables.push_back(variable);
    }
    variables.insert(variables.end(), environment.begin(), environment.end());
    std::vector<char*> envp;
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string script = GW_SOURCE_DIR "/tools/run.sh";
    char* argv[] = {script.data(), nullptr};
    if (posix_spawn(&m_pid, script.c_str(), &actions, &attributes, argv, envp.data()) != 0) m_pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    if (input_fd >= 0) ::close(input_fd);
    m_output = output[0];
  }

  ~DemoRun() {
    if (m_pid > 0 && !m_reaped) static_cast<void>(Stop());
    if (m_input >= 0) ::close(m_input);
    if (m_output >= 0) ::close(m_output);
  }
  DemoRun(const DemoRun&) = delete;
  DemoRun& operator=(const DemoRun&) = delete;

  pid_t Pid() const { return m_pid; }
  int Port() const { return m_port; }
  const std::string& Demo() const { return m_demo; }
  const std::string& Output() const { return m_text; }

  // Writes `text` to the script's standard input (a pipe or a fifo).
  bool Type(const std::string& text) {
    return m_input >= 0 && ::write(m_input, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }

  // The first whole output line that holds `text`; "" when none comes within `limit`.
  std::string WaitForLine(const std::string& text, std::chrono::seconds limit = 60s) {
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

  struct Ended {
    int exitCode = -1;                  // the script's, or 128 + a signal, -1 when it did not end
    std::vector<std::string> leftOver;  // what it started that still ran when it had ended
  };

  // Asks the script to end (SIGTERM, as Ctrl+C's kin) and waits for it.
  Ended Stop() {
    if (m_pid > 0 && !m_reaped) static_cast<void>(CurrentSystemActions().SendSignal(m_pid, SIGTERM));
    return WaitForEnd();
  }

  // Waits for the script to end on its own (and for every process that shares its output);
  // then ends whatever of its process group is left.
  Ended WaitForEnd(std::chrono::seconds limit = 60s) {
    Ended ended;
    if (m_pid <= 0 || m_reaped) return ended;
    const auto until = std::chrono::steady_clock::now() + limit;
    while (ReadSome(until)) {
    }
    // Its exit, without collecting it yet: while the leader is not collected no other process
    // can be given its process group's number.
    siginfo_t info{};
    while (std::chrono::steady_clock::now() < until) {
      info = {};
      if (::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == m_pid) break;
      pollfd none{-1, 0, 0};
      ::poll(&none, 0, 20);
    }
    ended.leftOver = GroupMembers(m_pid);
    if (info.si_pid != m_pid) ended.leftOver.push_back("the script itself");
    // The group is this test's own child's: whatever is left of it goes.
    ::kill(-m_pid, SIGKILL);
    int status = 0;
    if (::waitpid(m_pid, &status, 0) == m_pid) {
      m_reaped = true;
      if (info.si_pid == m_pid) ended.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return ended;
  }

 private:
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

  std::string m_demo;
  int m_port = 0;
  pid_t m_pid = -1;
  bool m_reaped = false;
  int m_input = -1;
  int m_output = -1;
  std::string m_text;
};

// The README's promise: what you type goes to the simulated UPS, also when the lines come
// through a pipe or a fifo; their end leaves the demo running until it is stopped.
TEST(RunScript, LinesFromAPipeOrAFifoReachTheSimulatedUps) {
  for (const Input input : {Input::Pipe, Input::Fifo}) {
    SCOPED_TRACE(input == Input::Pipe ? "pipe" : "fifo");
    TempDir dir;
    DemoRun demo(dir, false, input);
    ASSERT_GT(demo.Pid(), 0);
    ASSERT_GT(demo.Port(), 0);
    ASSERT_FALSE(demo.WaitForLine("Gridwarden Server running (").empty()) << demo.Output();
    ASSERT_TRUE(demo.Type("utility-fail\nstatus\n"));
    const std::string status = demo.WaitForLine("upssim: OK protocol=");
    EXPECT_NE(status.find(" utility=0 "), std::string::npos) << demo.Output();
    const DemoRun::Ended ended = demo.Stop();
    EXPECT_EQ(ended.exitCode, 0) << demo.Output();
    EXPECT_EQ(ended.leftOver, std::vector<std::string>{}) << demo.Output();
  }
}

// With a display, the client's first connection finds the server: it connects at once (and
// writes the connection into its client.ini) instead of showing "Failed to connect with
// specified server and port" first, which would leave it waiting in that box.
TEST(RunScript, TheClientStartsOnceTheServerAnswers) {
  TempDir dir;
  DemoRun demo(dir, true, Input::Nothing);
  ASSERT_GT(demo.Pid(), 0);
  ASSERT_FALSE(demo.WaitForLine("Client: ").empty()) << demo.Output();
  const std::string ini = demo.Demo() + "/Client/client.ini";
  const std::string connected = "[localhost]\nConnect Port=" + std::to_string(demo.Port()) + "\n";
  const auto until = std::chrono::steady_clock::now() + 60s;
  std::string text;
  while ((text = ReadWholeFile(ini)).find(connected) == std::string::npos && std::chrono::steady_clock::now() < until) {
    pollfd none{-1, 0, 0};
    ::poll(&none, 0, 100);  // the client tells nobody but its file
  }
  EXPECT_NE(text.find(connected), std::string::npos) << text << "\n" << demo.Output();
  // (The windowed server's status after SIGTERM is its own affair; what counts is that nothing stays.)
  EXPECT_EQ(demo.Stop().leftOver, std::vector<std::string>{}) << demo.Output();
}

// The demo's client of an earlier run still runs from the demo folder: the script says so and
// ends with 1 before it starts anything, where it once failed copying over the running program
// ("Text file busy") and left the server it had started running without its UPS.
TEST(RunScript, ARunWhileTheDemosClientStillRunsStartsNothing) {
  TempDir dir;
  // The earlier client: any program run from the demo's client path will do.
  fs::create_directories(dir.File("demo/Client"));
  fs::copy_file("/bin/sleep", dir.File("demo/Client/gward"));
  const pid_t earlier = SpawnProgram(dir.File("demo/Client/gward"), {"600"});
  ASSERT_GT(earlier, 0);

  DemoRun demo(dir, true, Input::Nothing);
  ASSERT_GT(demo.Pid(), 0);
  const DemoRun::Ended ended = demo.WaitForEnd();
  EXPECT_EQ(ended.exitCode, 1) << demo.Output();
  EXPECT_EQ(ended.leftOver, std::vector<std::string>{}) << demo.Output();
  EXPECT_NE(demo.Output().find("The demo's client still runs from " + fs::canonical(dir.File("demo")).string() +
                               "/Client (process " + std::to_string(earlier) + ")"),
            std::string::npos)
      << demo.Output();
  EXPECT_EQ(demo.Output().find("Demo installation: "), std::string::npos) << "nothing was started";

  EXPECT_EQ(CurrentSystemActions().SendSignal(earlier, SIGTERM), 0);
  EXPECT_EQ(WaitForProgram(earlier), 128 + SIGTERM);
}

}  // namespace
}  // namespace gw::test
