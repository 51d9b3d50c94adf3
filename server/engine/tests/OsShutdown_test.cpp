#include "server/engine/OsShutdown.h"

#include "platform/DirtyShutdownState.h"
#include "platform/Profile.h"
#include "TestSupport.h"

#include "server/engine/tests/RecordingLog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using gw::test::RecordingLog;

// Runs one operating-system shutdown to its end and gives what it ended in, in order: "up" for
// the machine staying up, "down" for it going down; `serverStops` has the server's stop begun first.
std::vector<std::string> RunShutdownOutcomes(RecordingLog& log, bool serverStops) {
  std::mutex mutex;
  std::vector<std::string> outcomes;
  COsShutdownSteps steps{nullptr, [](const char*) { return 0UL; }, nullptr, nullptr};
  steps.machineStaysUp = [&](const std::string&) {
    std::lock_guard lock(mutex);
    outcomes.push_back("up");
  };
  steps.machineGoingDown = [&] {
    std::lock_guard lock(mutex);
    outcomes.push_back("down");
  };
  {
    COsShutdown shutdown(std::move(steps), &log);
    if (serverStops) shutdown.ServerStops();
    shutdown.Start();
    shutdown.WaitFinished();
  }
  return outcomes;
}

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
// (having started the shutdown command) nothing more happens. Each run tells its outcome once:
// the system took the shutdown (the program ended well, or the command in its place did), or
// the machine stays up.
TEST(OsShutdown, AShutdownProgramThatEndsInFailureIsReplacedByTheShutdownCommand) {
  const struct {
    const char* script;
    int command;  // what the shutdown command run in the program's place answers
    int shutdowns;
    const char* logged;
    const char* outcome;
  } cases[] = {
      {"#!/bin/sh\nexit 0\n", 0, 0, nullptr, "down"},
      {"#!/bin/sh\nexit 127\n", 0, 1, "ended with status 127", "down"},
      {"#!/bin/sh\nexit 127\n", EPERM, 1, "ended with status 127", "up"},
      // Its shutdown command could not run or refused: running it again would meet the same.
      {"#!/bin/sh\nexit 2\n", 0, 0, "reports that the shutdown command could not be run or refused the shutdown", "up"},
      {"#!/bin/sh\nkill -KILL $$\n", 0, 1, "ended with status 137", "down"},
      {"#!/bin/sh\nkill -KILL $$\n", ENOENT, 1, "ended with status 137", "up"},
      {nullptr, 0, 1, "could not be started", "down"},
      {nullptr, EPERM, 1, "could not be started", "up"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.script ? c.script : "(none)") + ", command " + std::to_string(c.command));
    gw::test::TempDir dir;
    ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "InstallDirectory", dir.Path()));
    if (c.script) {
      const std::string program = dir.Write("SERVER/gwsd", c.script);
      ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    }
    gw::test::ClearRecordedActions();
    gw::test::SetShutdownResult(c.command);
    RecordingLog log;
    const std::vector<std::string> outcomes = RunShutdownOutcomes(log, false);
    EXPECT_EQ(gw::test::RecordedActions().shutdowns, c.shutdowns);
    EXPECT_EQ(outcomes, std::vector<std::string>{c.outcome});
    if (c.logged) {
      ASSERT_FALSE(log.Lines().empty());
      EXPECT_NE(log.Lines().front().find(c.logged), std::string::npos) << log.Lines().front();
    } else {
      EXPECT_TRUE(log.Lines().empty());
    }
    gw::test::ClearRecordedActions();  // later tests count from zero
  }
}

// A shutdown command that gives no answer in its time says nothing of the shutdown: the server's
// own stop decides. A system that goes down stops the server, and the UPS's shutdown must follow
// it; without a stop the machine runs on. The command is not run again in the program's place: it
// would hang as well.
TEST(OsShutdown, AnUnansweredShutdownIsTakenOnlyWhenTheServerStopsMeanwhile) {
  const struct {
    bool program;     // the shutdown program runs (it reports the silence); else the command does
    bool serverStops;
    const char* outcome;
    const char* logged;
  } cases[] = {
      {true, false, "up", "gave no answer, and the system has not stopped the server"},
      {true, true, "down", "gave no answer; the system stops the server meanwhile: the shutdown is taken."},
      {false, false, "up", "gave no answer, and the system has not stopped the server"},
      {false, true, "down", "gave no answer; the system stops the server meanwhile: the shutdown is taken."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program ? "the program" : "the command") + (c.serverStops ? ", stopped" : ""));
    gw::test::TempDir dir;
    ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "InstallDirectory", dir.Path()));
    if (c.program) {
      const std::string program = dir.Write("SERVER/gwsd", "#!/bin/sh\nexit 3\n");
      ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    }
    gw::test::ClearRecordedActions();
    gw::test::SetShutdownResult(ETIMEDOUT);
    RecordingLog log;
    const std::vector<std::string> outcomes = RunShutdownOutcomes(log, c.serverStops);
    EXPECT_EQ(gw::test::RecordedActions().shutdowns, c.program ? 0 : 1);
    EXPECT_EQ(outcomes, std::vector<std::string>{c.outcome});
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_NE(log.Lines().back().find(c.logged), std::string::npos) << log.Lines().back();
    gw::test::SetShutdownResult(0);
    gw::test::ClearRecordedActions();
  }
}

// One run per countdown: a second Start does nothing until the run has told its outcome and the
// next countdown rearms it; then the whole run comes again.
TEST(OsShutdown, ARunRearmedAfterItsOutcomeRunsAgain) {
  gw::test::TempDir dir;
  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "InstallDirectory", dir.Path()));
  std::mutex mutex;
  std::condition_variable changed;
  bool release = false;
  int started = 0;
  std::vector<std::string> outcomes;
  COsShutdownSteps steps{nullptr, nullptr,
                         [&](const std::string&, const std::string&) {
                           std::lock_guard lock(mutex);
                           ++started;
                           changed.notify_all();
                           return pid_t{4242};
                         },
                         [&](pid_t) {
                           std::unique_lock lock(mutex);
                           changed.wait(lock, [&] { return release; });
                           release = false;
                           return 2;  // refused
                         }};
  steps.machineStaysUp = [&](const std::string&) {
    std::lock_guard lock(mutex);
    outcomes.push_back("up");
  };
  RecordingLog log;
  COsShutdown shutdown(std::move(steps), &log);
  ASSERT_TRUE(shutdown.Start());
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return started == 1; }));
  }
  EXPECT_FALSE(shutdown.Rearm()) << "rearmed while the run has not told its outcome";
  EXPECT_TRUE(shutdown.Start());  // does nothing
  {
    std::lock_guard lock(mutex);
    release = true;
    changed.notify_all();
  }
  shutdown.WaitFinished();
  EXPECT_TRUE(shutdown.Start());  // not rearmed: still nothing
  shutdown.WaitFinished();
  EXPECT_EQ(started, 1);
  ASSERT_TRUE(shutdown.Rearm());
  EXPECT_FALSE(shutdown.Started());
  ASSERT_TRUE(shutdown.Start());
  {
    std::lock_guard lock(mutex);
    release = true;
    changed.notify_all();
  }
  shutdown.WaitFinished();
  EXPECT_EQ(started, 2);
  EXPECT_EQ(outcomes, (std::vector<std::string>{"up", "up"}));
}

// A question asked again forgets the answer before: a refusal the system gave an earlier
// countdown must not withhold this one's UPS shutdown while its own answer is still coming.
TEST(OsShutdown, AQuestionAskedAgainKnowsNothingUntilItsOwnAnswerComes) {
  std::mutex mutex;
  std::condition_variable changed;
  int asked = 0;
  bool release = false;
  COsShutdownSteps steps;
  steps.shutdownRefusal = [&] {
    std::unique_lock lock(mutex);
    if (++asked == 1) return std::string("the system refuses");
    changed.wait(lock, [&] { return release; });
    return std::string();
  };
  RecordingLog log;
  COsShutdown shutdown(std::move(steps), &log);
  shutdown.CheckAhead();
  shutdown.WaitChecked();
  EXPECT_EQ(shutdown.KnownRefusal(), std::optional<std::string>("the system refuses"));
  shutdown.CheckAhead();
  EXPECT_EQ(shutdown.KnownRefusal(), std::nullopt) << "the earlier countdown's refusal is still taken as known";
  {
    std::lock_guard lock(mutex);
    release = true;
    changed.notify_all();
  }
  shutdown.WaitChecked();
  EXPECT_EQ(shutdown.KnownRefusal(), std::optional<std::string>(""));
}

}  // namespace
