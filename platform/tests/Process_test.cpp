#include "platform/Process.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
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
