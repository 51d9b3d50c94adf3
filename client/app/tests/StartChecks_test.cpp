// The checks before the client shows anything, each in a child process that runs them as the
// client program does (gward_startcheck: exit code 0 or 1 as the checks say, 3 to go on).
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "client/app/StartChecks.h"
#include "platform/DirtyShutdownState.h"
#include "platform/Process.h"
#include "platform/Profile.h"

namespace {

constexpr int kWouldStart = 3;

int RunClientStart() { return gw::WaitForProgram(gw::SpawnProgram(GW_STARTCHECK_PATH, {})); }

class StartChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gw::ProfileDeleteKey("Gridwarden", "DirtyShutdown"));
    ASSERT_TRUE(gw::WriteDirtyShutdownState(false));
  }
  void TearDown() override {
    gw::ProfileDeleteKey("Gridwarden", "DirtyShutdown");
    gw::WriteDirtyShutdownState(false);
  }
};

TEST_F(StartChecks, AClientAloneAfterAnOrdinaryStopGoesOn) {
  EXPECT_EQ(RunClientStart(), kWouldStart);
  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "DirtyShutdown", "0"));
  EXPECT_EQ(RunClientStart(), kWouldStart);
  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "DirtyShutdown", "2"));
  EXPECT_EQ(RunClientStart(), kWouldStart);
}

// Starting the client while another copy runs: the second copy ends at once with 0.
TEST_F(StartChecks, ASecondCopyEndsSilentlyWithZero) {
  gw::SingleInstanceLock first;
  ASSERT_TRUE(first.Acquire(gw::kClientLockName));
  EXPECT_EQ(RunClientStart(), 0);
  // Even after a power shutdown: the running copy is what counts first.
  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "DirtyShutdown", "1"));
  EXPECT_EQ(RunClientStart(), 0);
  first.Release();
  gw::ProfileDeleteKey("Gridwarden", "DirtyShutdown");
  EXPECT_EQ(RunClientStart(), kWouldStart);
}

// Starting after the server program marked a power shutdown ("DirtyShutdown" = 1): the client
// ends with exit code 1 before any window is shown.
TEST_F(StartChecks, TheMarkInTheUsersProfileEndsTheStartWithOne) {
  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "DirtyShutdown", "1"));
  EXPECT_EQ(RunClientStart(), 1);
  // The refused start holds no lock: a later start after the server cleared the mark goes on.
  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "DirtyShutdown", "0"));
  EXPECT_EQ(RunClientStart(), kWouldStart);
}

// The server of another user (root, with a profile no one else reads) leaves its mark in the
// state file only.
TEST_F(StartChecks, TheMarkInTheStateFileEndsTheStartWithOne) {
  ASSERT_TRUE(gw::WriteDirtyShutdownState(true));
  EXPECT_EQ(RunClientStart(), 1);
  ASSERT_TRUE(gw::WriteDirtyShutdownState(false));
  EXPECT_EQ(RunClientStart(), kWouldStart);
}

TEST_F(StartChecks, InProcessTheLockIsKeptOnlyWhenTheClientGoesOn) {
  gw::SingleInstanceLock lock;
  EXPECT_EQ(gw::RunStartChecks(lock), std::nullopt);
  EXPECT_TRUE(lock.Held());
  lock.Release();
  ASSERT_TRUE(gw::WriteDirtyShutdownState(true));
  EXPECT_EQ(gw::RunStartChecks(lock), 1);
  EXPECT_FALSE(lock.Held());
}

}  // namespace
