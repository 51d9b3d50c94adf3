#include "EventTestSupport.h"
#include "common/ProtocolCodes.h"
#include "server/engine/CommandSelection.h"

#include "platform/Process.h"
#include "platform/Profile.h"
#include "procinfo/gwprinfo.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace {

using eventtest::EngineFixture;

using gw::test::ScopedEnv;

class ShutdownCountdownTest : public EngineFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "InstallDirectory", dir.Path()));
    ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "DirtyShutdown", "0"));
  }

  void AddShutdownControl() {
    DriverTables.UserControlCount = 1;
    DriverTables.UserControls[0].SetStartValues("Shut down UPS");
    DriverTables.UserControls[0].CommandCount = 2;
    DriverTables.UserControls[0].Data[0] = "999";
    DriverTables.ShutdownControl = 0;
    DriverTables.ShutdownDelayData = 0;
  }

  void Request(std::int32_t seconds, std::int32_t upsDelay = -1) {
    std::lock_guard guard(*lock);
    countdown.AddRequester(seconds);
    if (upsDelay != -1) countdown.RequestUpsShutdown(upsDelay);
  }
  void Withdraw() {
    std::lock_guard guard(*lock);
    countdown.WithdrawRequester();
  }

  // One countdown tick; waits until it has run (every tick sends one notice 301) and the
  // timer sleeps again.
  void CountdownTick() {
    const std::size_t ticks = recorder.Notices(301).size();
    clock->Advance(std::chrono::milliseconds(5000));
    elapsed += 5;
    ASSERT_TRUE(lock->WaitFor([&] { return recorder.Notices(301).size() == ticks + 1; })) << "at " << elapsed << " s";
    bool running = false;
    {
      std::lock_guard guard(*lock);
      running = countdown.CountdownRunning();
    }
    if (running) {
      ASSERT_TRUE(clock->WaitForSleepers(1));
    }
  }

  // The tick that ends the countdown, when the shutdown thread may send a notice 301 of its own
  // (the machine stays up): waits until the shutdown has begun and its thread has finished. A
  // refusal may have put the countdown back at rest already, so the end of the countdown's timer,
  // which goes in the same step as the shutdown's start, is what is waited for.
  void LastCountdownTick() {
    clock->Advance(std::chrono::milliseconds(5000));
    elapsed += 5;
    ASSERT_TRUE(lock->WaitFor([&] { return countdown.ShutdownBegun() || !countdown.CountdownRunning(); }))
        << "at " << elapsed << " s";
    osShutdown.WaitFinished();
  }

  // The countdown's LAN messages, without the computer name.
  std::vector<std::string> Warnings() const {
    std::vector<std::string> texts;
    for (const std::string& message : recorder.Messages()) texts.push_back(message.substr(std::string("upsbox - ").size()));
    return texts;
  }
};

TEST_F(ShutdownCountdownTest, FiveMinutesWarnEveryMinuteArmTheUpsAndEndInTheShutdown) {
  AddShutdownControl();
  writeNotice = [](const char* file) { return PitLogProcessInfo(file); };
  fs::create_directories(dir.File("proc"));
  ScopedEnv procRoot("GRIDWARDEN_PROC_ROOT", dir.File("proc"));

  Request(300, 360);
  std::vector<std::string> statusTexts;
  for (int tick = 1; tick <= 59; ++tick) {
    CountdownTick();
    EXPECT_EQ(status.ShutdownSecondsLeft, 300 - 5 * tick);
    if (tick == 58) {
      EXPECT_EQ(countdown.UpsShutdownDelay(), 70);
      EXPECT_EQ(DriverTables.UserControls[0].Requested, 0);
    }
  }
  // The tick that left 5 seconds: the UPS delay had dropped to 65; the slot gets 65 + 5. The
  // control waits for the system to take the operating-system shutdown.
  EXPECT_EQ(countdown.UpsShutdownDelay(), 65);
  EXPECT_EQ(DriverTables.UserControls[0].Data[0], "70");
  EXPECT_EQ(DriverTables.UserControls[0].Requested, 0);
  EXPECT_EQ(DriverTables.WaitingUserControls, 0);
  EXPECT_FALSE(osShutdown.Started());

  CountdownTick();  // 300 s: the shutdown begins
  EXPECT_TRUE(countdown.ShutdownBegun());
  osShutdown.WaitFinished();
  // The shutdown program ended well: the system took the shutdown, and the UPS's goes out.
  {
    std::lock_guard guard(*lock);
    EXPECT_TRUE(countdown.ShutdownTaken());
    EXPECT_EQ(DriverTables.UserControls[0].Requested, 1);
    EXPECT_EQ(DriverTables.WaitingUserControls, 1);
    EXPECT_EQ(DriverTables.UserControls[0].Data[0], "70");
    EXPECT_TRUE(countdown.UpsShutdownOwed());
  }

  EXPECT_EQ(Warnings(), (std::vector<std::string>{
                            "System will begin shutdown in 4 minutes", "System will begin shutdown in 3 minutes",
                            "System will begin shutdown in 2 minutes", "System will begin shutdown in 1 minute",
                            "System will begin shutdown in 30 seconds", "System beginning shutdown"}));
  const auto notices = recorder.Notices(301);
  ASSERT_EQ(notices.size(), 60u);
  EXPECT_EQ(notices.front().text, "status 295");
  EXPECT_EQ(notices.back().text, "status 0");
  EXPECT_EQ(notices.back().key, CLIENT_CLASS_ALL);
  EXPECT_EQ(EventLogLines().back(), "1998,04,08,14:08:09,0,1.0,5,Operating system shutdown initiated");

  // The notice with the process list, the mark for the next start, and the shutdown program.
  const std::string notice = dir.Read("NETCHIME/APPLOG.TXT");
  EXPECT_FALSE(notice.empty());
  EXPECT_EQ(gw::ProfileReadString("Gridwarden", "DirtyShutdown").value_or(""), "1");
  const auto started = Started();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].program, dir.File("SERVER/gwsd"));
  EXPECT_EQ(started[0].parameters, "SHUTDOWN");
  EXPECT_EQ(gw::test::RecordedActions().shutdowns, 0);  // the shutdown program does that

  // After the end, later requests start no second countdown; once every requester has gone, the
  // countdown is at rest again, without a word of a cancel.
  Request(300);
  EXPECT_FALSE(countdown.CountdownRunning());
  Withdraw();
  EXPECT_TRUE(countdown.ShutdownBegun());
  Withdraw();
  EXPECT_EQ(Warnings().back(), "System beginning shutdown");  // nothing claims a cancel
  EXPECT_TRUE(countdown.AtRest());
  EXPECT_EQ(recorder.Notices(301).back().text, "status -1");
  EXPECT_EQ(DriverTables.UserControls[0].Requested, 1) << "the UPS's shutdown still goes out";
}

TEST_F(ShutdownCountdownTest, WithoutAPendingUpsShutdownTheSlotGetsFourAndTheControlIsNotAskedFor) {
  AddShutdownControl();
  Request(300);
  for (int tick = 1; tick <= 59; ++tick) CountdownTick();
  EXPECT_EQ(DriverTables.UserControls[0].Data[0], "4");
  EXPECT_EQ(DriverTables.UserControls[0].Requested, 0);
  CountdownTick();
  osShutdown.WaitFinished();
  EXPECT_EQ(Started().size(), 1u);
}

// A UPS delay that runs out before the countdown's last 5 seconds sends nothing, and says so.
TEST_F(ShutdownCountdownTest, AUpsDelayThatRanOutFirstIsLoggedAndNotSent) {
  const std::string line = "UPS shutdown not sent: its delay ran out before the operating system shutdown";
  const auto told = [&] {
    const auto texts = EventLogTexts();
    return std::count(texts.begin(), texts.end(), line);
  };
  struct Case {
    std::int32_t upsDelay;
    bool sent;
  } cases[] = {{10, false}, {15, false}, {13, false}, {0, false}, {16, true}, {60, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.upsDelay);
    const auto before = told();
    AddShutdownControl();
    Request(20, c.upsDelay);
    for (int tick = 1; tick <= 3; ++tick) CountdownTick();  // 5 seconds left
    EXPECT_EQ(told() - before, c.sent ? 0 : 1);
    EXPECT_EQ(DriverTables.UserControls[0].Requested, 0);
    EXPECT_EQ(countdown.UpsShutdownDelay(), c.sent ? c.upsDelay - 15 : 0);
    LastCountdownTick();  // the system takes the shutdown
    EXPECT_EQ(DriverTables.UserControls[0].Requested, c.sent ? 1 : 0);
    Withdraw();
    EndUserControl(0);
  }
  // No UPS shutdown asked for: nothing to tell.
  const auto before = told();
  Request(10);
  CountdownTick();
  EXPECT_EQ(told(), before);
  Withdraw();
}

TEST_F(ShutdownCountdownTest, WithoutAShutdownControlTheSystemStillGoesDown) {
  Request(10, 360);
  CountdownTick();
  CountdownTick();
  osShutdown.WaitFinished();
  EXPECT_EQ(Started().size(), 1u);
  EXPECT_EQ(DriverTables.WaitingUserControls, 0);
}

TEST_F(ShutdownCountdownTest, FortyFiveSecondsWarnOnceAtThirty) {
  Request(45);
  for (int tick = 1; tick <= 9; ++tick) CountdownTick();
  EXPECT_TRUE(countdown.ShutdownBegun());
  EXPECT_EQ(elapsed, 45);
  EXPECT_EQ(Warnings(), (std::vector<std::string>{"System will begin shutdown in 30 seconds", "System beginning shutdown"}));
}

// Seconds that are no multiple of five end on the first tick at or below 0, and the status
// never shows a negative time.
TEST_F(ShutdownCountdownTest, SecondsLeftNeverGoNegative) {
  AddShutdownControl();
  Request(43, 20);
  std::vector<std::string> texts;
  while (!countdown.ShutdownBegun()) CountdownTick();
  EXPECT_EQ(elapsed, 45);
  for (const auto& notice : recorder.Notices(301)) texts.push_back(notice.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"status 38", "status 33", "status 28", "status 23", "status 18",
                                             "status 13", "status 8", "status 3", "status 0"}));
  // The tick that left 3 seconds armed the UPS: its delay of 20 had run down to 0 by then, so
  // the slot reads 0 + 5 and the control is not asked for.
  EXPECT_EQ(DriverTables.UserControls[0].Data[0], "5");
  EXPECT_EQ(DriverTables.UserControls[0].Requested, 0);
}

TEST_F(ShutdownCountdownTest, ACountdownCancelledAfterAWarningSaysSo) {
  Request(120);
  for (int tick = 1; tick <= 14; ++tick) CountdownTick();  // 70 s; warned at 60 s left
  Withdraw();
  EXPECT_EQ(Warnings(), (std::vector<std::string>{"System will begin shutdown in 1 minute", "System shutdown cancelled"}));
  EXPECT_EQ(status.ShutdownSecondsLeft, -1);
  EXPECT_EQ(countdown.UpsShutdownDelay(), -1);
  EXPECT_FALSE(countdown.CountdownRunning());
  clock->Advance(std::chrono::milliseconds(600000));
  EXPECT_FALSE(osShutdown.Started());

  // A second countdown that is cancelled before any warning says nothing on the LAN.
  Request(120);
  CountdownTick();
  Withdraw();
  EXPECT_EQ(Warnings().size(), 2u);
}

TEST_F(ShutdownCountdownTest, InLocalModeTheTextsGoToTheLogWindow) {
  tcpMode = false;
  Request(65);
  CountdownTick();  // 60 left
  Withdraw();
  EXPECT_TRUE(recorder.Messages().empty());
  EXPECT_EQ(recorder.LogLines(),
            (std::vector<std::string>{"System will begin shutdown in 1 minute", "System shutdown cancelled"}));
}

TEST_F(ShutdownCountdownTest, TheSmallestRequestWinsAndOnlyOneTimerRuns) {
  Request(300);
  Request(120);
  Request(200);
  EXPECT_EQ(status.ShutdownSecondsLeft, 120);
  EXPECT_EQ(countdown.Requesters(), 3);
  CountdownTick();
  EXPECT_EQ(status.ShutdownSecondsLeft, 115);  // one timer: one tick of five seconds
  EXPECT_EQ(clock->Sleepers(), 1u);
}

TEST_F(ShutdownCountdownTest, WhenTheShutdownProgramCannotStartTheShutdownCommandRuns) {
  gw::test::ClearRecordedActions();
  startResult = 0;
  Request(5);
  CountdownTick();
  osShutdown.WaitFinished();
  EXPECT_EQ(Started().size(), 1u);
  EXPECT_EQ(gw::test::RecordedActions().shutdowns, 1);
  const auto log = recorder.LogLines();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                          [](const std::string& line) { return line.find("could not be started") != std::string::npos; }));
}

// A server the system does not let shut the machine down (a plain user's) is told so when its
// countdown starts: the UPS's shutdown is never asked for, nothing of the shutdown is done at the
// end, and the log, the LAN and the clients hear that the machine could not be shut down.
TEST_F(ShutdownCountdownTest, AServerThatCannotShutTheMachineDownNeverArmsTheUpsShutdown) {
  AddShutdownControl();
  gw::test::ClearRecordedActions();
  {
    std::lock_guard guard(startedMutex);
    shutdownRefusal = "the login manager does not let this user (uid 1501) shut the machine down (CanPowerOff: challenge)";
  }
  Request(10, 60);
  osShutdown.WaitChecked();
  CountdownTick();  // 5 seconds left: where the UPS's shutdown would be asked for
  EXPECT_EQ(DriverTables.UserControls[0].Requested, 0);
  EXPECT_EQ(DriverTables.WaitingUserControls, 0);
  LastCountdownTick();
  EXPECT_EQ(DriverTables.UserControls[0].Requested, 0);
  EXPECT_TRUE(Started().empty());
  EXPECT_TRUE(loggedNotices.empty());
  EXPECT_EQ(gw::ProfileReadString("Gridwarden", "DirtyShutdown").value_or(""), "0");
  EXPECT_EQ(gw::test::RecordedActions().shutdowns, 0);
  const auto texts = EventLogTexts();
  const std::string why = "the login manager does not let this user (uid 1501) shut the machine down (CanPowerOff: challenge)";
  EXPECT_NE(std::find(texts.begin(), texts.end(), "UPS shutdown not sent: this server cannot shut the machine down: " + why),
            texts.end());
  EXPECT_EQ(texts.back(), "System shutdown failed: the machine could not be shut down: " + why);
  // The answer ahead already said so: the LAN never hears of a beginning that cannot come.
  EXPECT_EQ(Warnings(), std::vector<std::string>{"System shutdown failed"});
  EXPECT_EQ(status.ShutdownSecondsLeft, -1);
  EXPECT_EQ(recorder.Notices(301).back().text, "status -1");
  EXPECT_TRUE(countdown.MachineStayedUp());
}

// The answer ahead has not come (or said yes) when the countdown ends: the beginning is
// announced, and the failure after it.
TEST_F(ShutdownCountdownTest, ABeginningIsAnnouncedUnlessTheAnswerAheadRefused) {
  waitResult = 2;
  Request(10);
  osShutdown.WaitChecked();
  CountdownTick();
  LastCountdownTick();
  EXPECT_EQ(Warnings(), (std::vector<std::string>{"System beginning shutdown", "System shutdown failed"}));
}

// The answer ahead said yes (or had not come); the shutdown program then reports that its
// shutdown command refused (a plain user's refused power-off, a container's failing one). The
// UPS's shutdown was never asked for, so nothing of it is to be taken back; the countdown is at
// rest again, and the next power failure runs the whole sequence once more: warnings, the event
// log's line, the shutdown program, and, taken this time, the UPS's shutdown behind it.
TEST_F(ShutdownCountdownTest, AShutdownRefusedAtTheEndLeavesTheUpsOnAndTheNextFailureRunsItAll) {
  AddShutdownControl();
  gw::test::ClearRecordedActions();
  waitResult = 2;
  Request(10, 60);
  osShutdown.WaitChecked();
  CountdownTick();
  EXPECT_EQ(DriverTables.UserControls[0].Requested, 0) << "asked for before the system took the shutdown";
  LastCountdownTick();
  EXPECT_EQ(Started().size(), 1u);
  EXPECT_EQ(gw::test::RecordedActions().shutdowns, 0);  // the same command is not run again
  {
    std::lock_guard guard(*lock);
    EXPECT_EQ(DriverTables.UserControls[0].Requested, 0);
    EXPECT_EQ(DriverTables.WaitingUserControls, 0);
    EXPECT_FALSE(countdown.ShutdownBegun());
    EXPECT_FALSE(countdown.CountdownRunning());
    EXPECT_EQ(countdown.UpsShutdownDelay(), -1);
  }
  const std::string failed = "System shutdown failed: the machine could not be shut down: the shutdown program " +
                             dir.File("SERVER/gwsd") +
                             " reports that the shutdown command could not be run or refused the shutdown";
  EXPECT_EQ(EventLogTexts().back(), failed);
  EXPECT_EQ(status.ShutdownSecondsLeft, -1);
  EXPECT_EQ(recorder.Notices(301).back().text, "status -1");

  // The power returns and fails again; the system takes the shutdown this time.
  Withdraw();
  waitResult = 0;
  const std::size_t notices = recorder.Notices(301).size();
  Request(10, 60);
  ASSERT_TRUE(countdown.CountdownRunning()) << "the second failure started no countdown";
  CountdownTick();
  EXPECT_EQ(recorder.Notices(301).size(), notices + 1);
  EXPECT_EQ(recorder.Notices(301).back().text, "status 5");
  EXPECT_EQ(DriverTables.UserControls[0].Requested, 0);
  LastCountdownTick();
  EXPECT_EQ(Started().size(), 2u);
  const auto texts = EventLogTexts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Operating system shutdown initiated"), 2);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), failed), 1);
  {
    std::lock_guard guard(*lock);
    EXPECT_TRUE(countdown.ShutdownTaken());
    EXPECT_EQ(DriverTables.UserControls[0].Requested, 1);
    EXPECT_EQ(DriverTables.UserControls[0].Data[0], "60");
  }
}

// Each failure ends in a refusal, and each one runs its whole sequence: nothing is kept of the
// one before.
TEST_F(ShutdownCountdownTest, EveryRefusedShutdownComesBackToRest) {
  waitResult = 2;
  for (int failure = 1; failure <= 3; ++failure) {
    SCOPED_TRACE(failure);
    Request(65);
    ASSERT_TRUE(countdown.CountdownRunning());
    for (int tick = 1; tick < 13; ++tick) CountdownTick();
    LastCountdownTick();
    EXPECT_EQ(Started().size(), static_cast<std::size_t>(failure));
    EXPECT_EQ(status.ShutdownSecondsLeft, -1);
    Withdraw();
  }
  EXPECT_EQ(Warnings(), (std::vector<std::string>{
                            "System will begin shutdown in 1 minute", "System will begin shutdown in 30 seconds",
                            "System beginning shutdown", "System shutdown failed",
                            "System will begin shutdown in 1 minute", "System will begin shutdown in 30 seconds",
                            "System beginning shutdown", "System shutdown failed",
                            "System will begin shutdown in 1 minute", "System will begin shutdown in 30 seconds",
                            "System beginning shutdown", "System shutdown failed"}));
}

// A failed shutdown is the last word of its countdown: a later countdown that warned no one is
// cancelled without a word to the LAN, and one that warned is cancelled aloud.
TEST_F(ShutdownCountdownTest, ACancelReachesTheLanOnlyAfterAWarningOfItsOwnCountdown) {
  waitResult = 2;
  Request(10);  // refused at its end
  CountdownTick();
  LastCountdownTick();
  Withdraw();
  Request(10);  // cancelled before any warning
  CountdownTick();
  Withdraw();
  Request(65);  // cancelled after its warning
  CountdownTick();
  Withdraw();
  EXPECT_EQ(Warnings(), (std::vector<std::string>{"System beginning shutdown", "System shutdown failed",
                                                  "System will begin shutdown in 1 minute",
                                                  "System shutdown cancelled"}));
}

TEST_F(ShutdownCountdownTest, AFailedProfileWriteIsShownAndTheShutdownGoesOn) {
  // A profile below a plain file cannot be written.
  dir.Write("not-a-folder", "");
  ScopedEnv profile("GRIDWARDEN_PROFILE", dir.File("not-a-folder/profile.ini"));
  Request(5);
  CountdownTick();
  osShutdown.WaitFinished();
  const auto log = recorder.LogLines();
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "Error Writing Profile Information to " + dir.File("not-a-folder/profile.ini") + "."),
            log.end());
  EXPECT_EQ(Started().size(), 1u);
}

TEST_F(ShutdownCountdownTest, TheUpsShutdownOfAnEventWithoutTheOperatingSystem) {
  AddShutdownControl();
  {
    std::lock_guard guard(*lock);
    countdown.ArmUpsShutdown();
    countdown.ArmUpsShutdown();  // already waiting: counted once
  }
  EXPECT_EQ(DriverTables.UserControls[0].Data[0], "0");
  EXPECT_EQ(DriverTables.UserControls[0].Requested, 1);
  EXPECT_EQ(DriverTables.WaitingUserControls, 1);

  // A shutdown control or delay slot out of range is left alone.
  DriverTables.UserControls[0] = CUserControl();
  DriverTables.WaitingUserControls = 0;
  DriverTables.ShutdownDelayData = 7;
  DriverTables.ShutdownControl = 0;
  {
    std::lock_guard guard(*lock);
    countdown.ArmUpsShutdown();
  }
  EXPECT_EQ(DriverTables.UserControls[0].Requested, 1);
  DriverTables.ShutdownControl = 5;
  DriverTables.WaitingUserControls = 0;
  {
    std::lock_guard guard(*lock);
    countdown.ArmUpsShutdown();
  }
  EXPECT_EQ(DriverTables.WaitingUserControls, 0);
}

// The client requests start and cancel the same countdown through ShutdownCountdownControl.
TEST_F(ShutdownCountdownTest, ClientRequestsWorkOnTheSameState) {
  ShutdownCountdownControl& control = countdown;
  {
    std::lock_guard guard(*lock);
    const ShutdownCountdownControl::ClientRequest added = control.AddClientRequester(65);
    ASSERT_TRUE(added.started);  // no timer ran before
    EXPECT_EQ(added.secondsLeft, 65);
    EXPECT_EQ(added.requesters, 1);
  }
  EXPECT_EQ(requesters, 1);
  EXPECT_EQ(countdownTimer.get() != nullptr, true);
  CountdownTick();  // 60 left: a warning
  Request(300);     // an event joins: the smaller time stays
  EXPECT_EQ(status.ShutdownSecondsLeft, 60);
  EXPECT_EQ(requesters, 2);
  {
    std::lock_guard guard(*lock);
    bool running = false;
    EXPECT_TRUE(control.CancelByClient(running));
    EXPECT_TRUE(running);
  }
  EXPECT_EQ(requesters, 0);
  EXPECT_EQ(status.ShutdownSecondsLeft, -1);
  EXPECT_EQ(upsShutdownDelay, -1);
  EXPECT_EQ(countdownTimer, nullptr);
  EXPECT_EQ(Warnings(), (std::vector<std::string>{"System will begin shutdown in 1 minute", "System shutdown cancelled"}));
  clock->Advance(std::chrono::milliseconds(100000));
  EXPECT_FALSE(osShutdown.Started());

  // An event's texts through the same call.
  DriverTables.EventCount = 1;
  DriverTables.Events[0].SetStartValues("On battery");
  DriverTables.Events[0].NameClear = "Utility restored";
  {
    std::lock_guard guard(*lock);
    countdown.BroadcastAlert(0, 1);
    countdown.BroadcastAlert(0, 0);
    countdown.BroadcastAlert(5, 1);  // no such event
  }
  EXPECT_EQ(Warnings().size(), 4u);
  EXPECT_EQ(Warnings()[3], "Utility restored");
}

// The end of the countdown starts the real shutdown program, as an installation has it, under
// the hooks its own tests use: an empty process table, signals written to a file, no wait, and a
// shutdown command that only records that it ran. PATH names a folder whose only "systemctl"
// records too, so not even a lost setting could reach the real power-off.
TEST_F(ShutdownCountdownTest, TheCountdownEndsInTheShutdownProgramAndItsShutdownCommand) {
  fs::create_directories(dir.File("SERVER"));
  fs::create_directories(dir.File("proc"));
  fs::create_directories(dir.File("bin"));
  fs::create_symlink(GWSD_PATH, dir.File("SERVER/gwsd"));
  const std::string recordFile = dir.File("shutdown-ran.txt");
  dir.Write("record-shutdown.sh", "#!/bin/sh\necho \"ran $*\" >> '" + recordFile + "'\n");
  dir.Write("bin/systemctl", "#!/bin/sh\necho \"systemctl $*\" >> '" + recordFile + "'\n");
  fs::permissions(dir.File("record-shutdown.sh"), fs::perms::owner_all);
  fs::permissions(dir.File("bin/systemctl"), fs::perms::owner_all);
  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "ShutdownCommand", dir.File("record-shutdown.sh") + " now"));
  ASSERT_EQ(gw::ProfileReadString("Gridwarden", "ShutdownCommand").value_or(""), dir.File("record-shutdown.sh") + " now");
  ScopedEnv procRoot("GRIDWARDEN_PROC_ROOT", dir.File("proc"));
  ScopedEnv signalLog("GWSD_TEST_SIGNAL_LOG", dir.File("signals.txt"));
  ScopedEnv wait("GWSD_TEST_WAIT_MS", "0");
  ScopedEnv path("PATH", dir.File("bin"));
  gw::test::ClearRecordedActions();

  // The real steps: the shutdown notice through the library, the program through StartProgram.
  COsShutdown realShutdown(COsShutdownSteps{nullptr, [](const char* file) { return PitLogProcessInfo(file); }, nullptr},
                           &recorder);
  std::int32_t realRequesters = 0;
  std::int32_t realUpsDelay = -1;
  std::unique_ptr<CThreadTimer> realTimer;
  CShutdownCountdown realCountdown(CShutdownCountdownParts{
      timers, CShutdownState{realRequesters, status.ShutdownSecondsLeft, realUpsDelay, realTimer}, recorder,
      [] { return std::string("status"); }, broadcaster, logs, realShutdown});

  // Every program started from here on holds the pipe's write end; the read end sees its end
  // when the shutdown program and the command it ran have all finished.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  {
    std::lock_guard guard(*lock);
    realCountdown.AddRequester(5);
  }
  clock->Advance(std::chrono::milliseconds(5000));
  ASSERT_TRUE(lock->WaitFor([&] { return realCountdown.ShutdownBegun(); }));
  realShutdown.WaitFinished();
  ::close(fds[1]);
  pollfd readEnd{fds[0], POLLIN, 0};
  for (;;) {
    ASSERT_GT(::poll(&readEnd, 1, 30000), 0) << "the shutdown program did not finish";
    char byte;
    const ssize_t got = ::read(fds[0], &byte, 1);
    if (got == 0 || (got < 0 && errno != EINTR)) break;
  }
  ::close(fds[0]);

  EXPECT_EQ(dir.Read("shutdown-ran.txt"), "ran now\n");
  EXPECT_EQ(gw::ProfileReadString("Gridwarden", "DirtyShutdown").value_or(""), "1");
  EXPECT_FALSE(dir.Read("NETCHIME/APPLOG.TXT").empty());
  EXPECT_EQ(dir.Read("signals.txt"), "");
  EXPECT_EQ(gw::test::RecordedActions().shutdowns, 0);
}


// The UPS's shutdown goes out only behind an operating-system shutdown the system has taken:
// whatever happens before that answer, the UPS has heard nothing, and there is nothing to take
// back. A driver with a control to cancel the UPS's shutdown and one without are alike here.
class UpsShutdownOrderTest : public ShutdownCountdownTest {
 protected:
  static constexpr int kShutdown = 0;
  static constexpr int kCancel = 1;

  void SetUp() override {
    ShutdownCountdownTest::SetUp();
    AddShutdownControl();
    DriverTables.UserControls[0].CommandCount = 1;
    DriverTables.UserControlCount = 2;
    DriverTables.UserControls[1].SetStartValues("Cancel UPS shutdown");
    DriverTables.UserControls[1].CommandCount = 1;
    DriverTables.ShutdownCancelControl = kCancel;
    programEnd = [this] { return gate.Wait(); };
  }
  // No shutdown thread is left waiting for the gate, which goes before the fixture.
  void TearDown() override {
    gate.Open(2);
    osShutdown.WaitFinished();
  }

  // A countdown of 10 seconds, run to its end: the shutdown program waits for its answer.
  void CountdownToTheEnd() {
    Request(10, 60);
    CountdownTick();
    clock->Advance(std::chrono::milliseconds(5000));
    elapsed += 5;
    ASSERT_TRUE(gate.WaitForProgram());
    ASSERT_TRUE(countdown.ShutdownBegun());
  }
  // The shutdown program ends with `status`, and the shutdown thread has told its outcome.
  void ProgramEnds(int status) {
    gate.Release(status);
    osShutdown.WaitFinished();
  }
  bool Asked(int control) {
    std::lock_guard guard(*lock);
    return DriverTables.UserControls[static_cast<std::size_t>(control)].Requested != 0;
  }
  bool Logged(const std::string& text) const {
    const auto texts = EventLogTexts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  eventtest::ProgramGate gate;
};

// The power returns (or a client cancels) with 5 seconds left: the UPS was never asked.
TEST_F(UpsShutdownOrderTest, ACancelBeforeTheEndFindsNothingSentToTheUps) {
  for (const bool byClient : {false, true}) {
    SCOPED_TRACE(byClient ? "a client's cancel" : "the power's return");
    Request(10, 60);
    CountdownTick();
    EXPECT_FALSE(Asked(kShutdown));
    if (byClient) {
      std::lock_guard guard(*lock);
      bool running = false;
      ASSERT_TRUE(countdown.CancelByClient(running));
      EXPECT_TRUE(running);
    } else {
      Withdraw();
    }
    EXPECT_TRUE(countdown.AtRest());
    EXPECT_FALSE(Asked(kShutdown));
    EXPECT_FALSE(Asked(kCancel));
    EXPECT_FALSE(Logged("Cancelling the UPS shutdown"));
    clock->Advance(std::chrono::milliseconds(60000));
    EXPECT_FALSE(osShutdown.Started());
  }
}

// The system's answer decides, with a cancel control or without one, and whatever the
// requesters did while it was asked.
struct OrderCase {
  const char* name;
  bool cancelControl;
  bool powerBackFirst;  // the power returns while the system is asked
  int programEnd;       // 0: the system took the shutdown; 2: refused; 127: the program failed
  int fallback;         // what the shutdown command run in the program's place answers
  bool taken;
};

void PrintTo(const OrderCase& c, std::ostream* out) { *out << c.name; }

class UpsShutdownOrder : public UpsShutdownOrderTest, public testing::WithParamInterface<OrderCase> {};

TEST_P(UpsShutdownOrder, TheUpsShutdownGoesOutOnlyOnceTheSystemTookTheShutdown) {
  const OrderCase& c = GetParam();
  if (!c.cancelControl) DriverTables.ShutdownCancelControl = -1;
  gw::test::ClearRecordedActions();
  gw::test::SetShutdownResult(c.fallback);
  ASSERT_NO_FATAL_FAILURE(CountdownToTheEnd());
  EXPECT_FALSE(Asked(kShutdown));
  if (c.powerBackFirst) {
    Withdraw();
    EXPECT_TRUE(countdown.ShutdownBegun()) << "a shutdown under way is not cancelled";
  }
  // The clock goes on while the system is asked: nothing reaches the UPS meanwhile.
  for (int tick = 0; tick < 4; ++tick) clock->Advance(std::chrono::milliseconds(5000));
  EXPECT_FALSE(Asked(kShutdown));
  ProgramEnds(c.programEnd);
  gw::test::SetShutdownResult(0);
  std::lock_guard guard(*lock);
  EXPECT_EQ(DriverTables.UserControls[kShutdown].Requested != 0, c.taken);
  EXPECT_EQ(countdown.UpsShutdownOwed(), c.taken);
  EXPECT_EQ(DriverTables.UserControls[kCancel].Requested, 0);
  EXPECT_FALSE(Logged("Cancelling the UPS shutdown"));
  EXPECT_EQ(countdown.MachineStayedUp(), !c.taken);
  // At rest again unless the failure goes on behind a shutdown the system took.
  EXPECT_EQ(countdown.AtRest(), !c.taken || c.powerBackFirst);
  EXPECT_EQ(countdown.ShutdownTaken(), c.taken && !c.powerBackFirst);
  if (!c.taken) {
    EXPECT_EQ(EventLogTexts().back().rfind("System shutdown failed: the machine could not be shut down: ", 0), 0u)
        << EventLogTexts().back();
  }
  // Once the control has gone out, nothing more is owed.
  if (c.taken) {
    countdown.OnControlSending(kShutdown);
    AdvanceUserControlStep(kShutdown);
    countdown.OnControlDone(kShutdown, false);
    EXPECT_FALSE(countdown.UpsShutdownOwed());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, UpsShutdownOrder,
    testing::Values(OrderCase{"taken", true, false, 0, 0, true},
                    OrderCase{"taken_no_cancel_control", false, false, 0, 0, true},
                    OrderCase{"taken_after_the_power_came_back", true, true, 0, 0, true},
                    OrderCase{"refused", true, false, 2, 0, false},
                    OrderCase{"refused_no_cancel_control", false, false, 2, 0, false},
                    OrderCase{"refused_after_the_power_came_back", false, true, 2, 0, false},
                    OrderCase{"program_failed_command_taken", false, false, 127, 0, true},
                    OrderCase{"program_failed_command_refused", false, false, 127, EPERM, false},
                    OrderCase{"program_killed_command_cannot_run", true, false, 137, ENOENT, false}),
    [](const testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

// A failure that comes while a refused shutdown is still being asked gets its countdown once the
// refusal is in; the one that came before it, and went, does not.
TEST_F(UpsShutdownOrderTest, AFailureDuringARefusedShutdownGetsItsOwnCountdown) {
  ASSERT_NO_FATAL_FAILURE(CountdownToTheEnd());
  Withdraw();  // the power returns
  Request(20, 60);  // and fails again while the system is asked
  EXPECT_FALSE(countdown.CountdownRunning());
  ProgramEnds(2);
  {
    std::lock_guard guard(*lock);
    EXPECT_TRUE(countdown.CountdownRunning());
    EXPECT_EQ(countdown.SecondsLeft(), 20);
    EXPECT_EQ(countdown.UpsShutdownDelay(), 60);
  }
  ASSERT_TRUE(clock->WaitForSleepers(1));
  for (int tick = 0; tick < 3; ++tick) CountdownTick();
  EXPECT_EQ(DriverTables.UserControls[kShutdown].Data[0], "50");
  EXPECT_FALSE(Asked(kShutdown));
  clock->Advance(std::chrono::milliseconds(5000));
  ASSERT_TRUE(gate.WaitForProgram());
  EXPECT_EQ(Started().size(), 2u);
  ProgramEnds(0);
  EXPECT_TRUE(Asked(kShutdown));

  // Power that returned and stayed back while the system refused leaves the countdown at rest.
  Withdraw();
  ASSERT_TRUE(countdown.AtRest());
  Request(10, 60);
  CountdownTick();
  clock->Advance(std::chrono::milliseconds(5000));
  ASSERT_TRUE(gate.WaitForProgram());
  Withdraw();
  ProgramEnds(2);
  EXPECT_TRUE(countdown.AtRest());
  EXPECT_FALSE(countdown.CountdownRunning());
}

}  // namespace
