#include "server/engine/OsShutdown.h"

#include "platform/DirtyShutdownState.h"
#include "platform/Profile.h"
#include "TestSupport.h"

#include "server/engine/tests/RecordingLog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

using gw::test::RecordingLog;

// The steps in their order: RTS (the UPS's off signal) first, then the notice, the profile mark
// and the state file's, and the shutdown program, which finds both marks already written.
TEST(OsShutdown, StepsRunInOrderOnceOnTheirOwnThread) {
  gw::test::TempDir dir;
  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "InstallDirectory", dir.Path()));
  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "DirtyShutdown", "0"));
  ASSERT_TRUE(gw::WriteDirtyShutdownState(false));
  std::mutex mutex;
  std::vector<std::string> steps;
  const auto record = [&](const std::string& step) {
    std::lock_guard lock(mutex);
    steps.push_back(step);
  };
  RecordingLog log;
  COsShutdown shutdown(COsShutdownSteps{[&] { record("rts"); },
                                        [&](const char* file) {
                                          record(std::string("notice ") + file);
                                          return 0UL;
                                        },
                                        [&](const std::string& program, const std::string& parameters) {
                                          record("start " + program + " " + parameters + " dirty=" +
                                                 gw::ProfileReadString("Gridwarden", "DirtyShutdown").value_or("") +
                                                 " state=" + (gw::DirtyShutdownStateSet() ? "1" : "0"));
                                          return pid_t{4242};
                                        }},
                       &log);
  EXPECT_FALSE(shutdown.Started());
  EXPECT_TRUE(shutdown.Start());
  EXPECT_TRUE(shutdown.Start());  // once only
  shutdown.WaitFinished();
  EXPECT_EQ(steps, (std::vector<std::string>{"rts", "notice APPLOG.TXT",
                                             "start " + dir.File("SERVER/gwsd") + " SHUTDOWN dirty=1 state=1"}));
  EXPECT_TRUE(log.Lines().empty());
}

// A server run by a user cannot write the state folder: it says so in the log and still
// starts the shutdown program; the profile's mark is written all the same.
TEST(OsShutdown, AStateFolderThatCannotBeWrittenIsLoggedAndTheShutdownGoesOn) {
  gw::test::TempDir dir;
  gw::test::ScopedEnv state("GRIDWARDEN_STATE_DIR", dir.File("no-such-folder"));
  gw::ResetDirtyShutdownStateReport();
  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "InstallDirectory", dir.Path()));
  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "DirtyShutdown", "0"));
  int started = 0;
  RecordingLog log;
  COsShutdown shutdown(COsShutdownSteps{nullptr, nullptr,
                                        [&](const std::string&, const std::string&) {
                                          ++started;
                                          return pid_t{4242};
                                        }},
                       &log);
  shutdown.Start();
  shutdown.WaitFinished();
  EXPECT_EQ(started, 1);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_NE(log.Lines()[0].find("The shutdown state file " + dir.File("no-such-folder/DirtyShutdown") +
                                " cannot be written"),
            std::string::npos)
      << log.Lines()[0];
  EXPECT_EQ(gw::ProfileReadString("Gridwarden", "DirtyShutdown").value_or(""), "1");
  gw::ResetDirtyShutdownStateReport();
}

TEST(OsShutdown, TheShutdownProgramIsFoundInAnyLetterCase) {
  gw::test::TempDir dir;
  dir.Write("Server/gwsd", "");
  EXPECT_EQ(ShutdownProgramPath(dir.Path()), dir.File("Server/gwsd"));
  EXPECT_EQ(ShutdownProgramPath(dir.File("missing")), dir.File("missing/SERVER/gwsd"));
}

// The shutdown program as the server starts it by default, here a script standing in for it:
// when it ends in failure the server runs the shutdown command itself; when it ends well
// (having started the shutdown command) nothing more happens.
TEST(OsShutdown, AShutdownProgramThatEndsInFailureIsReplacedByTheShutdownCommand) {
  const struct {
    const char* script;
    int shutdowns;
    const char* logged;
  } cases[] = {
      {"#!/bin/sh\nexit 0\n", 0, nullptr},
      {"#!/bin/sh\nexit 127\n", 1, "ended with status 127"},
      // Its shutdown command could not run or refused: running it again would meet the same.
      {"#!/bin/sh\nexit 2\n", 0, "reports that the shutdown command could not be run or refused the shutdown"},
      {"#!/bin/sh\nkill -KILL $$\n", 1, "ended with status 137"},
      {nullptr, 1, "could not be started"},
  };
  for (const auto& c : cases) {
    gw::test::TempDir dir;
    ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "InstallDirectory", dir.Path()));
    if (c.script) {
      const std::string program = dir.Write("SERVER/gwsd", c.script);
      ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    }
    gw::test::ClearRecordedActions();
    RecordingLog log;
    {
      COsShutdown shutdown(COsShutdownSteps{nullptr, [](const char*) { return 0UL; }, nullptr, nullptr}, &log);
      shutdown.Start();
      shutdown.WaitFinished();
    }
    EXPECT_EQ(gw::test::RecordedActions().shutdowns, c.shutdowns) << (c.script ? c.script : "(none)");
    if (c.logged) {
      ASSERT_FALSE(log.Lines().empty());
      EXPECT_NE(log.Lines().front().find(c.logged), std::string::npos) << log.Lines().front();
    } else {
      EXPECT_TRUE(log.Lines().empty());
    }
    gw::test::ClearRecordedActions();  // later tests count from zero
  }
}

}  // namespace
