/*
 * Tests EndTextModePrograms against a fake /proc tree built by ProcFixture, checking which
 * processes receive SIGTERM, how many waits follow each signal and what the call returns.
 * RecordingActions stands in for the system actions: it records each signal and, unless a test
 * turns it off, removes the signalled process from the fixture so the next look finds it gone.
 * FakeSleep builds the EndWait, whose sleep records each interval instead of sleeping and can run
 * a hook at a chosen wait to change the tree mid-wait. Each test builds its own temporary
 * directory, so no state carries between tests.
 */
#include "procinfo/TextModePrograms.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "ProcFixture.h"
#include "TestSupport.h"

namespace {

using gw::test::FakeProcess;
using gw::test::ProcFixture;
using std::chrono::milliseconds;

constexpr long kPts1 = 34817;  // /dev/pts/1
constexpr long kTty2 = 1026;   // /dev/tty2
// Every fake process is named as an offset from this base, so the tests stay readable whatever the
// fixture's first pid is.
constexpr pid_t P = gw::test::kFirstFakePid;

// Records every signal and sends none. A fixture process "ends" when signalled if the test
// says so, the way a real one would leave /proc.
class RecordingActions : public gw::SystemActions {
 public:
  explicit RecordingActions(const ProcFixture& proc) : m_proc(proc) {}
  // The signal is recorded before the refusal check, so refused signals still show up in the
  // signals list.
  int SendSignal(pid_t pid, int signal) override {
    signals.emplace_back(pid, signal);
    if (refuse) return EPERM;
    // Removing the process makes the next /proc read find it gone, so each signalled process costs
    // exactly one wait.
    if (endsWhenSignalled) m_proc.Remove(pid);
    return 0;
  }
  int ShutdownSystem() override {
    ++shutdowns;
    return 0;
  }
  int ControlService(const std::vector<std::string>&) override { return -1; }
  std::vector<std::pair<pid_t, int>> signals;
  int shutdowns = 0;
  bool refuse = false;
  bool endsWhenSignalled = true;

 private:
  // Held by reference: the fixture must outlive these actions.
  const ProcFixture& m_proc;
};

// Counts the waits instead of sleeping; may run something at a given wait.
struct FakeSleep {
  std::vector<milliseconds> waits;
  std::map<std::size_t, std::function<void()>> at;
  // The sleep lambda captures this, so the FakeSleep must outlive every use of the returned
  // EndWait.
  gw::EndWait Wait(int attempts = 100, milliseconds interval = milliseconds(100)) {
    gw::EndWait wait;
    wait.attempts = attempts;
    wait.interval = interval;
    wait.sleep = [this](milliseconds d) {
      waits.push_back(d);
      // The key is the 1-based count of all waits so far, across every process, because the push
      // comes before the lookup.
      if (auto found = at.find(waits.size()); found != at.end()) found->second();
    };
    return wait;
  }
};

// init - login shell on tty2 - server - gwsd (the caller), all but init on a terminal, plus
// other programs with and without one.
void AddFamily(const ProcFixture& proc) {
  proc.Add(FakeProcess(P).Parent(0).Program("/usr/lib/systemd/systemd"));
  proc.Add(FakeProcess(P + 1).Parent(P).Program("/usr/bin/bash").Terminal(kTty2));
  proc.Add(FakeProcess(P + 2).Parent(P + 1).Program("/opt/gw/SERVER/gwserver").Threads(6).Terminal(kTty2));
  proc.Add(FakeProcess(P + 3).Parent(P + 2).Program("/opt/gw/SERVER/gwsd").Terminal(kTty2));
  proc.Add(FakeProcess(P + 10).Parent(P).Program("/usr/bin/vim").Terminal(kPts1));
  proc.Add(FakeProcess(P + 11).Parent(P).Program("/usr/sbin/cron"));
  proc.Add(FakeProcess(P + 12).Parent(P).Threads(1));  // kernel thread
  proc.Add(FakeProcess(P + 13).Parent(P + 10).Program("/usr/bin/less").Terminal(kPts1));
  // A zombie on a terminal: the expected signals in the first test leave it out.
  proc.Add(FakeProcess(P + 14).Parent(P + 10).Program("/usr/bin/defunct").Terminal(kPts1).State('Z'));
  proc.Add(FakeProcess(P + 15).Parent(P).Program("/usr/sbin/agetty").Terminal(kTty2));
}

TEST(EndTextModePrograms, EndsEveryTerminalProcessButTheCallerAndItsAncestors) {
  gw::test::TempDir dir;
  ProcFixture proc(dir.File("proc"));
  AddFamily(proc);
  RecordingActions actions(proc);
  FakeSleep sleep;

  // The caller is P+3, so its ancestors P+2 and P+1 on tty2 are spared, and P has no terminal.
  EXPECT_EQ(gw::EndTextModePrograms(proc.Root(), P + 3, actions, sleep.Wait(), nullptr), 0);
  // P+11 has no terminal, P+12 is a kernel thread and P+14 a zombie, so only these three remain,
  // in ascending pid order.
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
  // A caller with no entry in the fixture has no ancestors to find, so the whole tty2 family is
  // signalled as well.
  EXPECT_EQ(gw::EndTextModePrograms(proc.Root(), 4242, actions, sleep.Wait(), nullptr), 0);
  const std::vector<std::pair<pid_t, int>> expected = {{P + 1, SIGTERM},  {P + 2, SIGTERM},  {P + 3, SIGTERM},
                                                       {P + 10, SIGTERM}, {P + 13, SIGTERM}, {P + 15, SIGTERM}};
  EXPECT_EQ(actions.signals, expected);
}

TEST(EndTextModePrograms, AnUnreadableProcessIsSkippedAndTheWalkGoesOn) {
  gw::test::TempDir dir;
  ProcFixture proc(dir.File("proc"));
  proc.Add(FakeProcess(P + 1).Program("/usr/bin/top").Terminal(kPts1));
  // This stat text makes the read fail with errno 22, the failure the diagnostics check below
  // looks for.
  proc.Add(FakeProcess(P + 2).Program("/usr/bin/mystery").Stat("5000003 (mystery) S 1"));
  proc.Add(FakeProcess(P + 3).Program("/usr/bin/htop").Terminal(kPts1));
  RecordingActions actions(proc);
  FakeSleep sleep;
  char* text = nullptr;
  std::size_t size = 0;
  // open_memstream only fills text and size once the stream is closed, so fclose must come before
  // the string is built and free after it.
  std::FILE* diagnostics = open_memstream(&text, &size);
  ASSERT_NE(diagnostics, nullptr);

  EXPECT_EQ(gw::EndTextModePrograms(proc.Root(), 1, actions, sleep.Wait(), diagnostics), 0);
  std::fclose(diagnostics);
  const std::string printed(text, size);
  std::free(text);
  const std::vector<std::pair<pid_t, int>> expected = {{P + 1, SIGTERM}, {P + 3, SIGTERM}};
  EXPECT_EQ(actions.signals, expected);
  EXPECT_NE(printed.find("read of " + proc.Root() + "/" + std::to_string(P + 2) +
                         "/stat error: errno = 22 (Invalid argument)\n"),
            std::string::npos)
      << printed;
}

TEST(EndTextModePrograms, WaitsUpToTheLimitForEachProcess) {
  gw::test::TempDir dir;
  ProcFixture proc(dir.File("proc"));
  proc.Add(FakeProcess(P + 1).Program("/usr/bin/stubborn").Terminal(kPts1));
  proc.Add(FakeProcess(P + 2).Program("/usr/bin/slow").Terminal(kPts1));
  RecordingActions actions(proc);
  actions.endsWhenSignalled = false;
  FakeSleep sleep;
  // The first process uses up all 100 attempts, so the second one's waits are numbers 101 to 103,
  // and the removal in the 103rd ends it.
  sleep.at[103] = [&] { proc.Remove(P + 2); };  // the second one leaves during its third wait

  EXPECT_EQ(gw::EndTextModePrograms(proc.Root(), 1, actions, sleep.Wait(), nullptr), 0);
  EXPECT_EQ(actions.signals.size(), 2u);
  // 100 waits for the one that never ends, then 3 for the one that does.
  EXPECT_EQ(sleep.waits, std::vector<milliseconds>(103, milliseconds(100)));
}

TEST(EndTextModePrograms, AZombieCountsAsEnded) {
  gw::test::TempDir dir;
  ProcFixture proc(dir.File("proc"));
  proc.Add(FakeProcess(P + 1).Program("/usr/bin/make").Terminal(kPts1));
  RecordingActions actions(proc);
  actions.endsWhenSignalled = false;
  FakeSleep sleep;
  // It exits at the first wait, but its parent has not collected it yet.
  sleep.at[1] = [&] {
    // The process is put back with state Z and no program, so the check after the first wait sees
    // a zombie and stops waiting.
    proc.Remove(P + 1);
    proc.Add(FakeProcess(P + 1).Terminal(kPts1).State('Z'));
  };
  EXPECT_EQ(gw::EndTextModePrograms(proc.Root(), 1, actions, sleep.Wait(), nullptr), 0);
  EXPECT_EQ(sleep.waits.size(), 1u);
}

TEST(EndTextModePrograms, ARefusedSignalIsNotWaitedFor) {
  gw::test::TempDir dir;
  ProcFixture proc(dir.File("proc"));
  proc.Add(FakeProcess(P + 1).Program("/sbin/agetty").Terminal(kTty2));
  proc.Add(FakeProcess(P + 2).Program("/usr/bin/bash").Terminal(kPts1));
  RecordingActions actions(proc);
  // With refuse set, SendSignal returns EPERM, so both signals are recorded but neither is waited
  // for.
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
  // The listing of a missing root fails, its ENOENT is returned, and nothing is signalled.
  EXPECT_EQ(gw::EndTextModePrograms(dir.File("absent"), 1, actions, sleep.Wait(), nullptr), ENOENT);
  EXPECT_TRUE(actions.signals.empty());
}

TEST(EndTextModePrograms, ALoopInTheParentChainEnds) {
  gw::test::TempDir dir;
  ProcFixture proc(dir.File("proc"));
  // P+1 and P+2 are each other's parent, so the ancestor walk from P+1 must stop when it revisits
  // one of them. Both are spared, and only P+3 is signalled.
  proc.Add(FakeProcess(P + 1).Parent(P + 2).Program("/bin/a").Terminal(kPts1));
  proc.Add(FakeProcess(P + 2).Parent(P + 1).Program("/bin/b").Terminal(kPts1));
  proc.Add(FakeProcess(P + 3).Parent(P + 1).Program("/bin/c").Terminal(kPts1));
  RecordingActions actions(proc);
  FakeSleep sleep;
  EXPECT_EQ(gw::EndTextModePrograms(proc.Root(), P + 1, actions, sleep.Wait(), nullptr), 0);
  EXPECT_EQ(actions.signals, (std::vector<std::pair<pid_t, int>>{{P + 3, SIGTERM}}));
}

}  // namespace
