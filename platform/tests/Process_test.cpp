#include "platform/Process.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <pthread.h>
#include <string>
#include <vector>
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

// The real shutdown command's answer is waited for: taken (0), refused (EPERM: it ended in
// failure, as "systemctl poweroff" does with "Access denied" for a user the system does not let
// shut the machine down) or not run at all. Harmless programs stand in for the command.
TEST(RealSystemActions, TheShutdownCommandsAnswerIsWaitedFor) {
  const struct {
    std::vector<std::string> command;
    int answer;
  } cases[] = {
      {{"/bin/true"}, 0},
      {{"/bin/sh", "-c", "echo 'Access denied' >&2; exit 1"}, EPERM},
      {{"/nonexistent/poweroff"}, ECHILD},
      {{}, EINVAL},
      // The stop the command itself brings reaches it (the service manager ends every process
      // of the caller's service): it answers all the same.
      {{"/bin/sh", "-c", "kill -TERM $$; kill -HUP $$; kill -INT $$; exit 0"}, 0},
      {{"/bin/sh", "-c", "kill -TERM $$; exit 1"}, EPERM},
      // Ended by a stop before its answer: no refusal came, and the system is going down.
      {{"/bin/sh", "-c", "kill -KILL $$"}, 0},
      // A crash is no answer either way: the command did not run.
      {{"/bin/sh", "-c", "kill -SEGV $$"}, ECHILD},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command.empty() ? "(none)" : c.command.back());
    EXPECT_EQ(gw::RealSystemActions(c.command).ShutdownSystem(), c.answer);
  }
}

// A command that hangs is waited for a bounded time, and the wait is said where the caller
// chose: before the answer and when none came. The command is ended then, not left behind.
TEST(RealSystemActions, AHangingShutdownCommandIsWaitedForABoundedTimeAndSaidSo) {
  gw::test::TempDir dir;
  const std::string pidFile = dir.File("pid");
  gw::RealSystemActions actions({"/bin/sh", "-c", "echo $$ > '" + pidFile + "'; trap '' TERM; while :; do sleep 1; done"});
  std::vector<std::string> notes;
  actions.SetShutdownAnswerWait(std::chrono::milliseconds(300), [&](const std::string& line) { notes.push_back(line); });
  EXPECT_EQ(actions.ShutdownSystem(), ETIMEDOUT);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_NE(notes[0].find("its answer is waited for up to 1 s"), std::string::npos) << notes[0];
  EXPECT_EQ(notes[1], "the shutdown command gave no answer within 1 s; it was ended");
  const pid_t command = std::atoi(dir.Read("pid").c_str());
  ASSERT_GT(command, 0);
  EXPECT_NE(::kill(command, 0), 0) << "the hanging command was left running";
}

// Asked ahead, without shutting anything down: a command that cannot be found is refused; any
// other one is taken to work (for root, and for a command the login manager is not asked about).
TEST(RealSystemActions, AShutdownCommandThatCannotBeFoundIsRefusedAhead) {
  EXPECT_EQ(gw::RealSystemActions({"/nonexistent/poweroff"}).ShutdownRefusal(),
            "the shutdown command /nonexistent/poweroff cannot be found");
  EXPECT_EQ(gw::RealSystemActions(std::vector<std::string>{}).ShutdownRefusal(), "no shutdown command is set");
  EXPECT_EQ(gw::RealSystemActions({"/bin/true", "poweroff"}).ShutdownRefusal(), "");
}

// The login manager's answers, as busctl prints them: only "yes" lets the shutdown hold; an
// answer that cannot be read tells nothing, and the shutdown is taken to hold.
TEST(LoginManagerRefusal, OnlyYesLetsTheShutdownHold) {
  const struct {
    const char* printed;
    bool refused;
  } cases[] = {
      {"s \"yes\"\n", false}, {"s \"challenge\"\n", true}, {"s \"no\"\n", true},
      {"s \"na\"\n", true},   {"", false},                   {"garbled", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.printed);
    const std::string refusal = gw::LoginManagerRefusal(c.printed, "CanPowerOff");
    EXPECT_EQ(!refusal.empty(), c.refused) << refusal;
    if (c.refused) {
      EXPECT_NE(refusal.find("(CanPowerOff: "), std::string::npos) << refusal;
    }
  }
}

TEST(ReadProgramOutput, WhatAProgramSaysWhenItEndsWellAndNothingOtherwise) {
  EXPECT_EQ(gw::ReadProgramOutput("/bin/echo", {"s", "\"yes\""}, 30000).value_or("-"), "s \"yes\"\n");
  EXPECT_FALSE(gw::ReadProgramOutput("/bin/false", {}, 30000).has_value());
  EXPECT_FALSE(gw::ReadProgramOutput("/nonexistent/busctl", {}, 30000).has_value());
  // Silence: a program that does not end in time is ended, and tells nothing.
  EXPECT_FALSE(gw::ReadProgramOutput("/bin/sleep", {"30"}, 100).has_value());
}

}  // namespace
