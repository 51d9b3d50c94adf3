#include "platform/Process.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <pthread.h>
#include <string>
#include <unistd.h>

namespace {

TEST(SpawnProgram, RunsWithArgumentVectorAndWorkingDirectory) {
  gw::test::TempDir dir;
  // The argument holds shell metacharacters: with an argument vector they stay plain text.
  const pid_t pid = gw::SpawnProgram("/bin/sh", {"-c", "printf '%s' \"$0\" > out.txt", "a;b $(x)"}, dir.Path());
  ASSERT_GT(pid, 0);
  EXPECT_EQ(gw::WaitForProgram(pid), 0);
  EXPECT_EQ(dir.Read("out.txt"), "a;b $(x)");
}

TEST(SpawnProgram, ReportsExitStatusAndMissingProgram) {
  const pid_t pid = gw::SpawnProgram("/bin/sh", {"-c", "exit 7"});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(gw::WaitForProgram(pid), 7);
  const pid_t missing = gw::SpawnProgram("/nonexistent/program", {});
  if (missing > 0) {
    EXPECT_EQ(gw::WaitForProgram(missing), 127);  // some C libraries report exec failure this way
  } else {
    EXPECT_EQ(missing, -1);
  }
}

// A server ignores SIGPIPE and its threads may block signals; what it starts must not inherit
// either, or a started script would never end on SIGTERM.
TEST(SpawnProgram, ChildStartsWithDefaultSignalsAndNoneBlocked) {
  gw::test::TempDir dir;
  struct sigaction ignore {}, previousPipe {}, previousTerm {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ASSERT_EQ(sigaction(SIGPIPE, &ignore, &previousPipe), 0);
  ASSERT_EQ(sigaction(SIGTERM, &ignore, &previousTerm), 0);
  sigset_t block, previousMask;
  sigemptyset(&block);
  sigaddset(&block, SIGUSR1);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &block, &previousMask), 0);

  // What the program sees: the ignored and blocked signals it was started with (an exec keeps
  // both, so grep reports what the shell was given).
  const pid_t pid = gw::SpawnProgram("/bin/sh", {"-c", "exec grep -E '^Sig(Ign|Blk):' /proc/self/status > out.txt"},
                                     dir.Path());
  pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
  sigaction(SIGPIPE, &previousPipe, nullptr);
  sigaction(SIGTERM, &previousTerm, nullptr);
  ASSERT_GT(pid, 0);
  ASSERT_EQ(gw::WaitForProgram(pid), 0);

  const std::string status = dir.Read("out.txt");
  auto mask = [&](const std::string& key) {
    const auto at = status.find(key + ":");
    return at == std::string::npos ? ~0ULL : std::stoull(status.substr(at + key.size() + 1), nullptr, 16);
  };
  const auto bit = [](int signal) { return 1ULL << (signal - 1); };
  EXPECT_EQ(mask("SigIgn") & (bit(SIGPIPE) | bit(SIGTERM)), 0u) << status;
  EXPECT_EQ(mask("SigBlk") & bit(SIGUSR1), 0u) << status;
}

TEST(SplitCommandWords, BlanksSeparateAndNothingElseIsSpecial) {
  EXPECT_EQ(gw::SplitCommandWords("systemctl poweroff"), (std::vector<std::string>{"systemctl", "poweroff"}));
  EXPECT_EQ(gw::SplitCommandWords("  /sbin/shutdown\t-h   now  "), (std::vector<std::string>{"/sbin/shutdown", "-h", "now"}));
  EXPECT_EQ(gw::SplitCommandWords("sh -c 'rm x';reboot"), (std::vector<std::string>{"sh", "-c", "'rm", "x';reboot"}));
  EXPECT_EQ(gw::SplitCommandWords(""), std::vector<std::string>{});
  EXPECT_EQ(gw::SplitCommandWords(" \t "), std::vector<std::string>{});
}

TEST(TestSystemActions, SignalOnlyOwnChildrenAndNeverShutDown) {
  gw::test::ClearRecordedActions();
  auto& actions = gw::CurrentSystemActions();
  // The parent of the test process is not its child: refused, but recorded.
  EXPECT_NE(actions.SendSignal(getppid(), 0), 0);
  EXPECT_NE(actions.SendSignal(-1, SIGTERM), 0);

  const pid_t child = gw::SpawnProgram("/bin/sleep", {"30"});
  ASSERT_GT(child, 0);
  EXPECT_EQ(actions.SendSignal(child, SIGTERM), 0);
  EXPECT_EQ(gw::WaitForProgram(child), 128 + SIGTERM);

  EXPECT_EQ(actions.ShutdownSystem(), 0);
  const auto record = gw::test::RecordedActions();
  EXPECT_EQ(record.shutdowns, 1);
  ASSERT_EQ(record.sentSignals.size(), 3u);
  EXPECT_EQ(record.sentSignals[2].first, child);
}

}  // namespace
