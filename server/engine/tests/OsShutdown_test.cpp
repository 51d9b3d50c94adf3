#include "server/engine/OsShutdown.h"

#include "platform/Profile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

class RecordingLog : public CLogWindow {
 public:
  std::int32_t AppendLogText(const std::string& text) override {
    std::lock_guard lock(mutex);
    lines.push_back(text);
    return 1;
  }
  std::mutex mutex;
  std::vector<std::string> lines;
};

// The steps in their order: RTS (the UPS's off signal) first, then the notice, the profile mark
// and the shutdown program, which finds the mark already written.
TEST(OsShutdown, StepsRunInOrderOnceOnTheirOwnThread) {
  gw::test::TempDir dir;
  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "InstallDirectory", dir.Path()));
  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "DirtyShutdown", "0"));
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
                                                 gw::ProfileReadString("Gridwarden", "DirtyShutdown").value_or(""));
                                          return pid_t{4242};
                                        }},
                       &log);
  EXPECT_FALSE(shutdown.Started());
  EXPECT_TRUE(shutdown.Start());
  EXPECT_TRUE(shutdown.Start());  // once only
  shutdown.WaitFinished();
  EXPECT_EQ(steps, (std::vector<std::string>{"rts", "notice APPLOG.TXT",
                                             "start " + dir.File("SERVER/gwsd") + " SHUTDOWN dirty=1"}));
  EXPECT_TRUE(log.lines.empty());
}

TEST(OsShutdown, TheShutdownProgramIsFoundInAnyLetterCase) {
  gw::test::TempDir dir;
  dir.Write("Server/gwsd", "");
  EXPECT_EQ(ShutdownProgramPath(dir.Path()), dir.File("Server/gwsd"));
  EXPECT_EQ(ShutdownProgramPath(dir.File("missing")), dir.File("missing/SERVER/gwsd"));
}

}  // namespace
