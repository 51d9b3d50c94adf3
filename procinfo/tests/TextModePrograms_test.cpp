#include "procinfo/TextModePrograms.h"

#include "ProcFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace {

using gw::test::FakeProcess;
using gw::test::ProcFixture;
using std::chrono::milliseconds;

constexpr long kPts1 = 34817;  // /dev/pts/1
constexpr long kTty2 = 1026;   // /dev/tty2
constexpr pid_t P = gw::test::kFirstFakePid;

// Records every signal and sends none. A fixture process "ends" when signalled if the test
// says so, the way a real one would leave /proc.
class RecordingActions : public gw::SystemActions {
 public:
  explicit RecordingActions(const ProcFixture& proc) : m_proc(proc) {}
  int SendSignal(pid_t pid, int signal) override {
    signals.emplace_back(pid, signal);
    if (refuse) return EPERM;
    if (endsWhenSignalled) m_proc.Remove(pid);
    return 0;
  }
  int ShutdownSystem() override {
    ++shutdowns;
    return 0;
  }
  std::vector<std::pair<pid_t, int>> signals;
  int shutdowns = 0;
  bool refuse = false;
  bool endsWhenSignalled = true;

 private:
  const ProcFixture& m_proc;
};

// Counts the waits instead of sleeping; may run something at a given wait.
struct FakeSleep {
  std::vector<milliseconds> waits;
  std::map<std::size_t, std::function<void()>> at;
  gw::EndWait Wait(int attempts = 100, milliseconds interval = milliseconds(100)) {
    gw::EndWait wait;
    wait.attempts = attempts;
    wait.interval = interval;
    wait.sleep = [this](milliseconds d) {
      waits.push_back(d);
      if (auto found = at.find(waits.size()); found != at.end()) found->second();
    };
    return wait;
  }
};

// init - login shell on tty2 - server - gwsd (the caller), all but init on a terminal, plus
// other programs with and without one.
void AddFamily(const ProcFixture& proc) {
  proc.Add({.pid = P, .parent = 0, .program = "/usr/lib/systemd/systemd"});
  proc.Add({.pid = P + 1, .parent = P, .program = "/usr/bin/bash", .terminal = kTty2});
  proc.Add({.pid = P + 2, .parent = P + 1, .program = "/opt/gw/SERVER/gwserver", .threads = 6, .terminal = kTty2});
  proc.Add({.pid = P + 3, .parent = P + 2, .program = "/opt/gw/SERVER/gwsd", .terminal = kTty2});
  proc.Add({.pid = P + 10, .parent = P, .program = "/usr/bin/vim", .terminal = kPts1});
  proc.Add({.pid = P + 11, .parent = P, .program = "/usr/sbin/cron"});
  proc.Add({.pid = P + 12, .parent = P, .program = "", .threads = 1});  // kernel thread
  proc.Add({.pid = P + 13, .parent = P + 10, .program = "/usr/bin/less", .terminal = kPts1});
  proc.Add({.pid = P + 14, .parent = P + 10, .program = "/usr/bin/defunct", .terminal = kPts1, .state = 'Z'});
  proc.Add({.pid = P + 15, .parent = P, .program = "/usr/sbin/agetty", .terminal = kTty2});
}

TEST(EndTextModePrograms, EndsEveryTerminalProcessButTheCallerAndItsAncestors) {
  gw::test::TempDir dir;
  ProcFixture proc(dir.File("proc"));
  AddFamily(proc);
  RecordingActions actions(proc);
  FakeSleep sleep;

  EXPECT_EQ(gw::EndTextModePrograms(proc.Root(), P + 3, actions, sleep.Wait(), nullptr), 0);
  const std::vector<std::pair<pid_t, int>> expected = {{P + 10, SIGTERM}, {P + 13, SIGTERM}, {P + 15, SIGTERM}};
  EXPECT_EQ(actions.signals, expected);
  EXPECT_EQ(actions.shutdowns, 0);
  // Each one left at once: one wait of 100 ms each.
  EXPECT_EQ(sleep.waits, std::vector<milliseconds>(3, milliseconds(100)));
}

TEST(EndTextModePrograms, CallerOutsideTheTableSparesNobodyElse) {
  gw::test::TempDir dir;
  ProcFixture proc(dir.File("proc"));
  AddFamily(proc);
  RecordingActions actions(proc);
  FakeSleep sleep;
  EXPECT_EQ(gw::EndTextModePrograms(proc.Root(), 4242, actions, sleep.Wait(), nullptr), 0);
  const std::vector<std::pair<pid_t, int>> expected = {{P + 1, SIGTERM},  {P + 2, SIGTERM},  {P + 3, SIGTERM},
                                                       {P + 10, SIGTERM}, {P + 13, SIGTERM}, {P + 15, SIGTERM}};
  EXPECT_EQ(actions.signals, expected);
}

TEST(EndTextModePrograms, AnUnreadableProcessIsSkippedAndTheWalkGoesOn) {
  gw::test::TempDir dir;
  ProcFixture proc(dir.File("proc"));
  proc.Add({.pid = P + 1, .program = "/usr/bin/top", .terminal = kPts1});
  proc.Add({.pid = P + 2, .program = "/usr/bin/mystery", .statOverride = "5000003 (mystery) S 1"});
  proc.Add({.pid = P + 3, .program = "/usr/bin/htop", .terminal = kPts1});
  RecordingActions actions(proc);
  FakeSleep sleep;
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* diagnostics = open_memstream(&text, &size);
  ASSERT_NE(diagnostics, nullptr);

  EXPECT_EQ(gw::EndTextModePrograms(proc.Root(), 1, actions, sleep.Wait(), diagnostics), 0);
  std::fclose(diagnostics);
  const std::string printed(text, size);
  std::free(text);
  const std::vector<std::pair<pid_t, int>> expected = {{P + 1, SIGTERM}, {P + 3, SIGTERM}};
  EXPECT_EQ(actions.signals, expected);
  EXPECT_NE(printed.find("DosQueryAppType error: return code = 22\n"), std::string::npos) << printed;
}

TEST(EndTextModePrograms, WaitsUpToTheLimitForEachProcess) {
  gw::test::TempDir dir;
  ProcFixture proc(dir.File("proc"));
  proc.Add({.pid = P + 1, .program = "/usr/bin/stubborn", .terminal = kPts1});
  proc.Add({.pid = P + 2, .program = "/usr/bin/slow", .terminal = kPts1});
  RecordingActions actions(proc);
  actions.endsWhenSignalled = false;
  FakeSleep sleep;
  sleep.at[103] = [&] { proc.Remove(P + 2); };  // the second one leaves during its third wait

  EXPECT_EQ(gw::EndTextModePrograms(proc.Root(), 1, actions, sleep.Wait(), nullptr), 0);
  EXPECT_EQ(actions.signals.size(), 2u);
  // 100 waits for the one that never ends, then 3 for the one that does.
  EXPECT_EQ(sleep.waits, std::vector<milliseconds>(103, milliseconds(100)));
}

TEST(EndTextModePrograms, AZombieCountsAsEnded) {
  gw::test::TempDir dir;
  ProcFixture proc(dir.File("proc"));
  proc.Add({.pid = P + 1, .program = "/usr/bin/make", .terminal = kPts1});
  RecordingActions actions(proc);
  actions.endsWhenSignalled = false;
  FakeSleep sleep;
  // It exits at the first wait, but its parent has not collected it yet.
  sleep.at[1] = [&] {
    proc.Remove(P + 1);
    proc.Add({.pid = P + 1, .program = "", .terminal = kPts1, .state = 'Z'});
  };
  EXPECT_EQ(gw::EndTextModePrograms(proc.Root(), 1, actions, sleep.Wait(), nullptr), 0);
  EXPECT_EQ(sleep.waits.size(), 1u);
}

TEST(EndTextModePrograms, ARefusedSignalIsNotWaitedFor) {
  gw::test::TempDir dir;
  ProcFixture proc(dir.File("proc"));
  proc.Add({.pid = P + 1, .program = "/sbin/agetty", .terminal = kTty2});
  proc.Add({.pid = P + 2, .program = "/usr/bin/bash", .terminal = kPts1});
  RecordingActions actions(proc);
  actions.refuse = true;
  FakeSleep sleep;
  EXPECT_EQ(gw::EndTextModePrograms(proc.Root(), 1, actions, sleep.Wait(), nullptr), 0);
  EXPECT_EQ(actions.signals.size(), 2u);
  EXPECT_TRUE(sleep.waits.empty());
}

TEST(EndTextModePrograms, FailedListingSignalsNothing) {
  gw::test::TempDir dir;
  ProcFixture proc(dir.File("proc"));
  RecordingActions actions(proc);
  FakeSleep sleep;
  EXPECT_EQ(gw::EndTextModePrograms(dir.File("absent"), 1, actions, sleep.Wait(), nullptr), ENOENT);
  EXPECT_TRUE(actions.signals.empty());
}

TEST(EndTextModePrograms, ALoopInTheParentChainEnds) {
  gw::test::TempDir dir;
  ProcFixture proc(dir.File("proc"));
  proc.Add({.pid = P + 1, .parent = P + 2, .program = "/bin/a", .terminal = kPts1});
  proc.Add({.pid = P + 2, .parent = P + 1, .program = "/bin/b", .terminal = kPts1});
  proc.Add({.pid = P + 3, .parent = P + 1, .program = "/bin/c", .terminal = kPts1});
  RecordingActions actions(proc);
  FakeSleep sleep;
  EXPECT_EQ(gw::EndTextModePrograms(proc.Root(), P + 1, actions, sleep.Wait(), nullptr), 0);
  EXPECT_EQ(actions.signals, (std::vector<std::pair<pid_t, int>>{{P + 3, SIGTERM}}));
}

}  // namespace
