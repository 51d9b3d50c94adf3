// tools/run.sh as a newcomer runs it, on this build (GW_RUN_NO_BUILD: no build step) in a
// scratch demo folder, with a free client port: typed lines reach the simulated UPS whatever
// standard input is, the client starts only once the server answers, and a run that finds the
// demo's client of an earlier run still running starts nothing. With a display the server and
// the client run on the offscreen platform (the test main selects it; DISPLAY only makes the
// script choose its window mode). The script runs in a process group of its own, so the test
// sees whether anything it started outlives it, and ends that too.
#include "EndToEndSupport.h"
#include "ServerProcess.h"
#include "TestSupport.h"
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace gw::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Where the script reads its standard input from.
enum class Input { Pipe, Fifo, Nothing };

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

// The language files an installation puts in its folder `folder` ("Server", "Client",
// "Drivers"), as the installation media's list names them.
std::vector<std::string> InstalledLanguageFiles(const std::string& folder) {
  std::ifstream list(GW_MEDIA_PROFILE);
  std::vector<std::string> files;
  for (std::string line; std::getline(list, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "*") break;  // the list's end mark
    const std::size_t mark = line.find(" /%");
    if (mark == std::string::npos || line.substr(mark + 3) != folder) continue;
    const std::string file = line.substr(0, mark);
    if (file.ends_with(".lng")) files.push_back(file);
  }
  return files;
}

// The shipped file `name` of the resources (each language file's name is its own).
std::string ShippedFile(const std::string& name) {
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(GW_RESOURCES_DIR)) {
    if (entry.is_regular_file() && entry.path().filename() == name) return ReadWholeFile(entry.path().string());
  }
  ADD_FAILURE() << "no shipped " << name;
  return {};
}

// The demo's folder `folder` holds every language file an installation puts there, as shipped:
// the programs that run from it speak the user's language as installed.
void ExpectInstalledLanguageFiles(const std::string& demo, const std::string& folder) {
  const std::vector<std::string> files = InstalledLanguageFiles(folder);
  EXPECT_FALSE(files.empty()) << folder;
  for (const std::string& file : files) {
    EXPECT_TRUE(ReadWholeFile(demo + "/" + folder + "/" + file) == ShippedFile(file)) << folder << "/" << file;
  }
}

class DemoRun {
 public:
  DemoRun(const TempDir& dir, bool withDisplay, Input input) : m_demo(dir.File("demo")), m_port(FreeTcpPort()) {
    int standardInput = -1;
    if (input == Input::Pipe) {
      int pipe[2] = {-1, -1};
      if (::pipe2(pipe, O_CLOEXEC) == 0) {
        standardInput = pipe[0];
        m_input = pipe[1];
      }
    } else if (input == Input::Fifo) {
      const std::string fifo = dir.File("commands.fifo");
      // The writing side is opened first, read-write, so that neither open waits for the other.
      if (::mkfifo(fifo.c_str(), 0600) == 0) m_input = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
      if (m_input >= 0) standardInput = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
    } else {
      standardInput = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    }
    std::vector<std::string> environment = {"GW_RUN_BUILD_DIR=" GW_BUILD_DIR, "GW_RUN_NO_BUILD=1",
                                            "GW_DEMO_DIR=" + m_demo, "GW_DEMO_PORT=" + std::to_string(m_port),
                                            withDisplay ? "DISPLAY=:gw-offscreen" : "DISPLAY=",
                                            withDisplay ? "GW_DEMO_HEADLESS=0" : "GW_DEMO_HEADLESS=1"};
    if (standardInput >= 0) {
      m_script = std::make_unique<ServerProcess>(dir.Path(), std::vector<std::string>{}, GW_SOURCE_DIR "/tools/run.sh",
                                                 environment, ChildOptions{standardInput, true});
      ::close(standardInput);
    }
  }

  ~DemoRun() {
    if (Pid() > 0 && m_script->Running()) static_cast<void>(Stop());
    if (m_input >= 0) ::close(m_input);
  }
  DemoRun(const DemoRun&) = delete;
  DemoRun& operator=(const DemoRun&) = delete;

  pid_t Pid() const { return m_script ? m_script->Pid() : -1; }
  int Port() const { return m_port; }
  const std::string& Demo() const { return m_demo; }
  std::string Output() const { return m_script ? m_script->Output() : std::string(); }

  // Writes `text` to the script's standard input (a pipe or a fifo).
  bool Type(const std::string& text) {
    return m_input >= 0 && ::write(m_input, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }

  // The first whole output line that holds `text`; "" when none comes in time.
  std::string WaitForLine(const std::string& text) { return m_script ? m_script->WaitForLine(text) : std::string(); }

  struct Ended {
    int exitCode = -1;                  // the script's, or 128 + a signal; -1 when it did not end
    std::vector<std::string> leftOver;  // what it started that still ran once it had ended
  };

  // Asks the script to end (SIGTERM, as Ctrl+C's kin) and waits for it.
  Ended Stop() {
    if (Pid() > 0) static_cast<void>(CurrentSystemActions().SendSignal(Pid(), SIGTERM));
    return WaitForEnd();
  }

  // Waits for the script to end (and every process that shares its output), then ends
  // whatever of its process group is left.
  Ended WaitForEnd() {
    Ended ended;
    if (Pid() <= 0) return ended;
    // The end of the output is the script's end (it keeps its output to the last), but its exit
    // may follow a moment later: waited for, not collected. While the script is not collected no
    // other process can be given its group's number, so the group stays this test's own.
    siginfo_t info{};
    if (m_script->ReadToEnd()) static_cast<void>(::waitid(P_PID, static_cast<id_t>(Pid()), &info, WEXITED | WNOWAIT));
    const bool scriptEnded = !m_script->Running();
    ended.leftOver = GroupMembers(Pid());
    ::kill(-Pid(), SIGKILL);
    ended.exitCode = m_script->WaitForExit();
    if (!scriptEnded) ended.exitCode = -1;
    return ended;
  }

 private:
  std::string m_demo;
  int m_port = 0;
  int m_input = -1;
  std::unique_ptr<ServerProcess> m_script;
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

// The demo is laid out as an installation: its server folder holds the language files an
// installation puts beside the server and the setup program (without the client's, the setup
// program run there showed its message boxes in English under German dialogs), the drivers'
// folder the drivers'.
TEST(RunScript, TheDemoHoldsTheLanguageFilesOfAnInstallation) {
  TempDir dir;
  DemoRun demo(dir, false, Input::Nothing);
  ASSERT_GT(demo.Pid(), 0);
  ASSERT_FALSE(demo.WaitForLine("Gridwarden Server running (").empty()) << demo.Output();
  for (const char* folder : {"Server", "Drivers"}) ExpectInstalledLanguageFiles(demo.Demo(), folder);
  EXPECT_EQ(demo.Stop().leftOver, std::vector<std::string>{}) << demo.Output();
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
  ExpectInstalledLanguageFiles(demo.Demo(), "Client");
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
