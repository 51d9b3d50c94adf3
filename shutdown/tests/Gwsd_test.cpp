// The shutdown program as the server starts it, under the test hooks: a fixture process
// table, signals written to a file instead of sent, a shutdown command that only records
// that it ran, and no wait. PATH points at an empty folder while it runs, so even a missing
// shutdown setting could not reach the real power-off command.
#include <fcntl.h>
#include <spawn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "TestSupport.h"
#include "platform/Process.h"
#include "platform/Profile.h"
#include "procinfo/tests/ProcFixture.h"
#include "shutdown/ShutdownSettings.h"

namespace {

namespace fs = std::filesystem;
using gw::test::FakeProcess;
using gw::test::ProcFixture;
constexpr pid_t P = gw::test::kFirstFakePid;
constexpr long kPts3 = 34819;

using gw::test::ScopedEnv;

// Runs gwsd and returns its exit code once it and every program it started have finished:
// they all hold the write end of a pipe, whose read end sees its end only when the last
// of them is gone.
int RunGwsd(const std::vector<std::string>& args) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  const pid_t pid = gw::SpawnProgram(GWSD_PATH, args);
  close(fds[1]);
  char byte;
  while (pid > 0) {
    const ssize_t got = read(fds[0], &byte, 1);
    if (got == 0 || (got < 0 && errno != EINTR)) break;
  }
  close(fds[0]);
  return pid > 0 ? gw::WaitForProgram(pid) : -1;
}

class Gwsd : public ::testing::Test {
 protected:
  void SetUp() override {
    proc.Add(FakeProcess(P).Parent(0).Program("/usr/lib/systemd/systemd"));
    proc.Add(FakeProcess(P + 1).Parent(P).Program("/opt/gw/SERVER/gwserver").Threads(7));
    proc.Add(FakeProcess(P + 2).Parent(P).Program("/usr/sbin/cron"));
    proc.Add(FakeProcess(P + 3).Parent(P).Program("/usr/bin/bash").Terminal(kPts3));
    proc.Add(FakeProcess(P + 4).Parent(P + 3).Program("/usr/bin/vi").Terminal(kPts3));
    proc.Add(FakeProcess(P + 5).Parent(2));

    fs::create_directories(dir.File("install/NETCHIME"));
    fs::create_directories(dir.File("empty-path"));
    dir.Write("record-shutdown.sh",
              "# Records that the shutdown ran, and what had been done by then (shell built-ins only:\n"
              "# PATH is empty).\n"
              "{ echo \"shutdown $2\"; while read -r line; do echo \"$line\"; done < \"$1/signals.log\";\n"
              "  test -f \"$1/install/NETCHIME/APPLOG.TXT\" && echo 'notice written'; } >> \"$1/shutdown.log\"\n"
              "# The shutdown was taken, as a power-off the system accepts answers.\n"
              "exit 0\n");
    ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "InstallDirectory", dir.File("install")));
    ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "ShutdownCommand",
                                       "/bin/sh " + dir.File("record-shutdown.sh") + " " + dir.Path() + " poweroff"));
    // gwsd reads the same profile: make sure it can only run the recorder.
    ASSERT_EQ(gw::ShutdownCommandFromProfile().front(), "/bin/sh");
    gw::test::ClearRecordedActions();
  }

  void TearDown() override {
    gw::ProfileDeleteKey("Gridwarden", "ShutdownCommand");
    gw::ProfileDeleteKey("Gridwarden", "InstallDirectory");
    // gwsd is a process of its own: nothing in this process was asked to signal or shut down.
    const auto record = gw::test::RecordedActions();
    EXPECT_TRUE(record.sentSignals.empty());
    EXPECT_EQ(record.shutdowns, 0);
  }

  gw::test::TempDir dir;
  ProcFixture proc{dir.File("proc")};
  ScopedEnv procRoot{"GRIDWARDEN_PROC_ROOT", proc.Root()};
  ScopedEnv signalLog{"GWSD_TEST_SIGNAL_LOG", dir.File("signals.log")};
  ScopedEnv wait{"GWSD_TEST_WAIT_MS", "0"};
  ScopedEnv path{"PATH", dir.File("empty-path")};
};

TEST_F(Gwsd, DoesNothingWithoutTheExactWord) {
  const std::string oldNotice = "the notice of the last shutdown\r\n";
  dir.Write("install/NETCHIME/APPLOG.TXT", oldNotice);
  const std::vector<std::vector<std::string>> runs = {{}, {"shutdown"}, {"Shutdown"}, {"SHUTDOWN2"}, {"-SHUTDOWN"}};
  for (const auto& args : runs) {
    SCOPED_TRACE(args.empty() ? "(none)" : args.front());
    EXPECT_EQ(RunGwsd(args), 0);
    EXPECT_EQ(dir.Read("install/NETCHIME/APPLOG.TXT"), oldNotice);
    EXPECT_FALSE(fs::exists(dir.File("signals.log")));
    EXPECT_FALSE(fs::exists(dir.File("shutdown.log")));
  }
}

TEST_F(Gwsd, LogsEndsTheTerminalProgramsAndShutsDownOnce) {
  dir.Write("install/NETCHIME/APPLOG.TXT", "the notice of the last shutdown\r\n");
  EXPECT_EQ(RunGwsd({"SHUTDOWN"}), 0);

  const std::string notice = dir.Read("install/NETCHIME/APPLOG.TXT");
  const std::string heading = std::string(71, '-') + "\r\nATTENTION:  A UPS SHUTDOWN WAS DETECTED on ";
  EXPECT_EQ(notice.substr(0, heading.size()), heading);
  const std::string list =
      "----   -----------------------------------------------------------------\r\n"
      "\r\r\n"
      "4C4B41 - /usr/lib/systemd/systemd\r\n"
      "4C4B42 - /opt/gw/SERVER/gwserver\r\n"
      "4C4B43 - /usr/sbin/cron\r\n"
      "4C4B44 - /usr/bin/bash\r\n"
      "4C4B45 - /usr/bin/vi\r\n"
      "4C4B46 - <<Unknown Process>>\r\n";
  ASSERT_GE(notice.size(), list.size());
  EXPECT_EQ(notice.substr(notice.size() - list.size()), list);

  const std::string ended = "5000004 15\n5000005 15\n";
  EXPECT_EQ(dir.Read("signals.log"), ended);
  // One shutdown, after the notice was written and the programs were told to end.
  EXPECT_EQ(dir.Read("shutdown.log"), "shutdown poweroff\n" + ended + "notice written\n");
}

TEST_F(Gwsd, ShutsDownEvenWithoutANoticeFolder) {
  fs::remove_all(dir.File("install/NETCHIME"));
  EXPECT_EQ(RunGwsd({"SHUTDOWN"}), 0);
  EXPECT_FALSE(fs::exists(dir.File("install/NETCHIME")));
  EXPECT_EQ(dir.Read("signals.log"), "5000004 15\n5000005 15\n");
  EXPECT_EQ(dir.Read("shutdown.log"), "shutdown poweroff\n5000004 15\n5000005 15\n");
}

// A shutdown command that refuses (a plain user's "systemctl poweroff": "Access denied") or
// cannot be run: every step before it still ran, and the exit code tells the server that the
// machine stays up.
TEST_F(Gwsd, ARefusedShutdownEndsWithTheFailureCode) {
  dir.Write("refuse.sh", "echo 'Access denied' >&2\nexit 1\n");
  for (const std::string& command : {"/bin/sh " + dir.File("refuse.sh"), dir.File("no-such-command")}) {
    SCOPED_TRACE(command);
    fs::remove(dir.File("signals.log"));
    ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "ShutdownCommand", command));
    EXPECT_EQ(RunGwsd({"SHUTDOWN"}), 2);
    EXPECT_EQ(dir.Read("signals.log"), "5000004 15\n5000005 15\n");
  }
}

// The system stops the server's service as the shutdown begins, and that stop reaches the
// shutdown program and its shutdown command too (the service manager ends every process of the
// service), possibly while the command is still running. Its exit code must still tell what the
// command answered: the server sends the UPS's shutdown only behind a shutdown the system took.
TEST_F(Gwsd, AStopWhileTheShutdownCommandRunsLeavesItsAnswer) {
  // The command says it has started, then waits for the test's word before it answers (a
  // minute at most, should the test be gone).
  dir.Write("answer-later.sh",
            "echo $$ > \"$1/started\"\n"
            "i=0; while [ ! -e \"$1/go\" ] && [ $i -lt 3000 ]; do /bin/sleep 0.02; i=$((i + 1)); done\n"
            "exit \"$2\"\n");
  const struct {
    int signal;
    int commandExit;
    int expected;
  } cases[] = {{SIGTERM, 0, 0}, {SIGHUP, 0, 0}, {SIGINT, 0, 0}, {SIGTERM, 1, 2},
               // The stop's last word after its time: the command never answered, and it was no
               // refusal; a stop comes only as the system goes down.
               {SIGKILL, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.signal) + ", the command answers " + std::to_string(c.commandExit));
    fs::remove(dir.File("started"));
    fs::remove(dir.File("go"));
    ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "ShutdownCommand", "/bin/sh " + dir.File("answer-later.sh") + " " +
                                                                            dir.Path() + " " + std::to_string(c.commandExit)));
    const pid_t pid = gw::SpawnProgram(GWSD_PATH, {"SHUTDOWN"});
    ASSERT_GT(pid, 0);
    // A hang guard only: the command starts once the notice is written and the programs ended.
    for (int waited = 0; waited < 3000 && dir.Read("started").empty(); ++waited) ::usleep(10000);
    const pid_t command = std::atoi(dir.Read("started").c_str());
    ASSERT_GT(command, 0);
    // Our own child and the command it started, as the service's stop reaches them both.
    if (c.signal != SIGKILL) {
      ASSERT_EQ(::kill(pid, c.signal), 0);
    }
    ASSERT_EQ(::kill(command, c.signal), 0);
    ::usleep(50000);  // the signals are delivered before the answer in most runs; either order holds
    dir.Write("go", "");
    EXPECT_EQ(gw::WaitForProgram(pid), c.expected);
  }
}

// A shutdown command that hangs (and ignores every stop) is waited for a bounded time, which the
// journal hears of when the wait begins and when it ends without an answer; the exit code tells
// the server that no answer came, and the command is not left behind.
TEST_F(Gwsd, AHangingShutdownCommandIsWaitedForABoundedTimeAndSaidSo) {
  dir.Write("hang.sh",
            "echo $$ > \"$1/started\"\n"
            "trap '' TERM HUP INT\n"
            "i=0; while [ $i -lt 1000 ]; do /bin/sleep 0.02; i=$((i + 1)); done\n"
            "exit 0\n");
  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "ShutdownCommand", "/bin/sh " + dir.File("hang.sh") + " " + dir.Path()));
  ScopedEnv answerWait("GWSD_TEST_ANSWER_WAIT_MS", "500");
  const pid_t pid = gw::SpawnProgram("/bin/sh", {"-c", std::string("exec '") + GWSD_PATH + "' SHUTDOWN 2>'" +
                                                           dir.File("journal.txt") + "'"});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(gw::WaitForProgram(pid), 3);
  const std::string journal = dir.Read("journal.txt");
  EXPECT_NE(journal.find("gwsd: the shutdown command /bin/sh " + dir.File("hang.sh") + " " + dir.Path() +
                         " runs; its answer is waited for up to 1 s\n"),
            std::string::npos)
      << journal;
  EXPECT_NE(journal.find("gwsd: the shutdown command gave no answer within 1 s; it was ended\n"), std::string::npos)
      << journal;
  const pid_t command = std::atoi(dir.Read("started").c_str());
  ASSERT_GT(command, 0);
  EXPECT_NE(::kill(command, 0), 0) << "the hanging command was left running";
}

// --help prints how the program is used, what it does and where its shutdown command comes from,
// and acts on nothing: not even beside the word SHUTDOWN.
TEST_F(Gwsd, HelpSaysHowItIsUsedAndDoesNothing) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--help"}, {"SHUTDOWN", "--help"}, {"--help", "SHUTDOWN"}}) {
    SCOPED_TRACE(args.front() + (args.size() > 1 ? " " + args.back() : std::string()));
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv{const_cast<char*>(GWSD_PATH)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, GWSD_PATH, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string said;
    char buffer[512];
    for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) != 0;) {
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) break;
      said.append(buffer, static_cast<std::size_t>(got));
    }
    close(out[0]);
    EXPECT_EQ(gw::WaitForProgram(pid), 0);
    EXPECT_EQ(said.rfind("usage: gwsd SHUTDOWN\n", 0), 0u) << said;
    EXPECT_NE(said.find("ShutdownCommand"), std::string::npos) << said;
    EXPECT_NE(said.find("\"systemctl poweroff\""), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(dir.File("signals.log")));
    EXPECT_FALSE(fs::exists(dir.File("shutdown.log")));
    EXPECT_FALSE(fs::exists(dir.File("install/NETCHIME/APPLOG.TXT")));
  }
}

}  // namespace
