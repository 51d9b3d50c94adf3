// The checks before the client shows anything, each in a child process that runs them as the
// client program does (gward_startcheck: exit code 0 or 1 as the checks say, 3 to go on).
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "client/app/StartChecks.h"
#include "platform/DirtyShutdownState.h"
#include "platform/Process.h"
#include "platform/Profile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <vector>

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
  std::string failure = "stale";
  EXPECT_EQ(gw::RunStartChecks(lock, failure), std::nullopt);
  EXPECT_TRUE(lock.Held());
  EXPECT_EQ(failure, "");
  lock.Release();
  ASSERT_TRUE(gw::WriteDirtyShutdownState(true));
  EXPECT_EQ(gw::RunStartChecks(lock, failure), 1);
  EXPECT_FALSE(lock.Held());
  EXPECT_EQ(failure, "") << "a power shutdown ends the start silently";
}

// A lock that cannot be taken at all is no second copy: the start ends with 1 and says what
// failed and where. Each case breaks the runtime folder of the lock in its own way.
TEST_F(StartChecks, ALockThatCannotBeTakenEndsWithOneAndSaysWhatFailedWhere) {
  struct Case {
    const char* what;
    std::function<std::string(const gw::test::TempDir&)> prepare;  // the XDG_RUNTIME_DIR to use
    std::string (*expected)(const gw::test::TempDir&);              // what the failure must say
  };
  std::vector<Case> cases = {
      {"no runtime folder (a session without XDG_RUNTIME_DIR's folder)",
       [](const gw::test::TempDir& dir) { return dir.File("missing"); },
       [](const gw::test::TempDir& dir) { return "cannot make the folder " + dir.File("missing/gridwarden") + " (mkdir: "; }},
      {"the program's folder there is a file",
       [](const gw::test::TempDir& dir) {
         dir.Write("gridwarden", "");
         return dir.Path();
       },
       [](const gw::test::TempDir& dir) { return dir.File("gridwarden") + " is not a folder"; }},
      {"the lock file is a link",
       [](const gw::test::TempDir& dir) {
         std::filesystem::create_directories(dir.File("gridwarden"));
         ::chmod(dir.File("gridwarden").c_str(), 0700);
         std::filesystem::create_symlink(dir.File("elsewhere"), dir.File("gridwarden/GwardClient.lock"));
         return dir.Path();
       },
       [](const gw::test::TempDir& dir) { return "the lock file " + dir.File("gridwarden/GwardClient.lock") + " (open: "; }},
  };
  // Only root can give a folder away.
  if (::geteuid() == 0) {
    cases.push_back({"the folder is another user's (after su)",
                     [](const gw::test::TempDir& dir) {
                       std::filesystem::create_directories(dir.File("gridwarden"));
                       ::chmod(dir.File("gridwarden").c_str(), 0700);
                       return ::chown(dir.File("gridwarden").c_str(), 65534, 65534) == 0 ? dir.Path() : std::string();
                     },
                     [](const gw::test::TempDir& dir) { return "the folder " + dir.File("gridwarden") + " belongs to another user"; }});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gw::test::TempDir dir;
    const std::string runtime = c.prepare(dir);
    ASSERT_FALSE(runtime.empty());
    gw::test::ScopedEnv env("XDG_RUNTIME_DIR", runtime);
    gw::SingleInstanceLock lock;
    std::string failure;
    EXPECT_EQ(gw::RunStartChecks(lock, failure), 1);
    EXPECT_FALSE(lock.Held());
    EXPECT_EQ(failure.rfind(std::string(gw::kClientLockFailureText) + ": ", 0), 0u) << failure;
    EXPECT_NE(failure.find(c.expected(dir)), std::string::npos) << failure;
    // As a child, the program's own way: exit code 1, not the silent 0 of a second copy.
    EXPECT_EQ(RunClientStart(), 1);
  }
}

}  // namespace
