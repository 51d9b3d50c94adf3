#include "EventTestSupport.h"

#include "server/model/DriverTables.h"

#include <filesystem>
#include <sys/stat.h>

namespace {

using eventtest::EngineFixture;

class EventActionsTest : public EngineFixture {
 protected:
  // An event at the next index with the given texts and action mask; every delay 0.
  int AddEvent(const std::string& nameSet, const std::string& nameClear, const std::string& mask) {
    const int index = DriverTables.EventCount++;
    CUpsEvent& event = DriverTables.Events[static_cast<std::size_t>(index)];
    event.SetStartValues(nameSet);
    event.NameClear = nameClear;
    event.ActionMask = mask;
    event.Formula = "[X]";
    event.Category = 1;
    event.ColorSet = 2;
    event.ColorClear = 3;
    event.BroadcastDelay = event.BroadcastInt = event.PageDelay = event.CommandDelay = 0;
    event.OSDelay = event.UPSDelay = event.RSCDelay = 0;
    return index;
  }
  CUpsEvent& Event(int index) { return DriverTables.Events[static_cast<std::size_t>(index)]; }

  // Sets the event's state as the poll cycle does, under the server lock.
  void SetState(int index, std::int32_t state) {
    std::lock_guard guard(*lock);
    const std::int32_t previous = Event(index).State;
    Event(index).State = state;
    events.SetEventState(index, previous);
  }

  // A user control that switches the UPS off, its delay in parameter slot 0.
  void AddShutdownControl() {
    DriverTables.UserControlCount = 1;
    DriverTables.UserControls[0].SetStartValues("Shut down UPS");
    DriverTables.UserControls[0].CommandCount = 1;
    DriverTables.ShutdownControl = 0;
    DriverTables.ShutdownDelayData = 0;
  }

  // A command file that appends `word` to ran.txt.
  void WriteCommandFile(const std::string& name, const std::string& word) {
    const std::string path = dir.Write("Commands/" + name, "#!/bin/sh\necho " + word + " >> '" + dir.File("ran.txt") + "'\n");
    ::chmod(path.c_str(), 0700);
  }
  std::string Ran() {
    commandFiles.WaitIdle();
    return dir.Read("ran.txt");
  }

  std::size_t MessageCount() const { return recorder.Messages().size(); }

  // "On battery" with all six actions on, each at its own delay (broadcast 30 s repeated every
  // 60 s, page 40 s, shutdown client 50 s, command files "onbatt"/"online" 60 s, the countdown
  // 300 s with a UPS delay of 360 s), and a shutdown control for the countdown to arm.
  int AddEventWithEveryAction() {
    AddShutdownControl();
    const int index = AddEvent("On battery", "Utility restored", "11111100");
    CUpsEvent& event = Event(index);
    event.BroadcastDelay = 30;
    event.BroadcastInt = 60;
    event.PageDelay = 40;
    event.RSCDelay = 50;
    event.CommandDelay = 60;
    event.CommandFileSet = "onbatt";
    event.CommandFileClear = "online";
    event.OSDelay = 300;
    event.UPSDelay = 360;
    WriteCommandFile("onbatt", "set");
    WriteCommandFile("online", "clear");
    return index;
  }
};

// An event with every action on: each runs at its own delay; the clear cancels the countdown,
// sends the clear broadcast and runs the clear file, and nothing cancelled ever runs.
TEST_F(EventActionsTest, AllSixActionsRunAtTheirDelaysAndTheClearCancelsTheRest) {
  const int index = AddEventWithEveryAction();
  CUpsEvent& event = Event(index);

  SetState(index, 1);
  EXPECT_EQ(countdown.Requesters(), 1);
  EXPECT_EQ(status.ShutdownSecondsLeft, 300);
  EXPECT_EQ(countdown.UpsShutdownDelay(), 360);
  ASSERT_EQ(recorder.Notices(402).size(), 1u);
  EXPECT_EQ(recorder.Notices(402)[0].text, "0,1");
  EXPECT_EQ(recorder.Notices(402)[0].key, CLIENT_CLASS_MONITOR);
  EXPECT_EQ(EventLogLines(), std::vector<std::string>{"1998,04,08,14:03:09,1,1.0,2,On battery"});

  // Broadcast, page, command file, client notice and countdown timers sleep.
  RunTo(29, 5);
  EXPECT_EQ(MessageCount(), 0u);

  Tick(1, 5);  // 30 s: the broadcast, which repeats
  WaitFor([&] { return event.BroadcastSent == 1; });
  EXPECT_EQ(recorder.Messages(), std::vector<std::string>{"upsbox - On battery"});
  EXPECT_EQ(recorder.Recipients(), std::vector<std::string>{"UPSNET*"});

  RunTo(39, 5);
  EXPECT_NE(event.PageTimer, nullptr);
  Tick(1, 4);  // 40 s: the page timer ends, placing no call
  WaitFor([&] { return event.PageTimer == nullptr; });

  RunTo(49, 4);
  EXPECT_TRUE(recorder.Notices(122).empty());
  Tick(1, 3);  // 50 s: notice 122 to the shutdown clients
  WaitFor([&] { return !recorder.Notices(122).empty(); });
  EXPECT_EQ(recorder.Notices(122)[0].text, "0");
  EXPECT_EQ(recorder.Notices(122)[0].key, CLIENT_CLASS_SHUTDOWN);

  RunTo(59, 3);
  EXPECT_EQ(Ran(), "");
  Tick(1, 2);  // 60 s: the set file; and the countdown's first warning, 240 s left
  WaitFor([&] { return event.CommandFileTimer == nullptr; });
  EXPECT_EQ(Ran(), "set\n");
  EXPECT_EQ(event.SetFileRun, 1);
  EXPECT_EQ(recorder.Messages().back(), "upsbox - System will begin shutdown in 4 minutes");

  RunTo(90, 2);  // the broadcast again
  WaitFor([&] {
    const auto messages = recorder.Messages();
    return std::count(messages.begin(), messages.end(), "upsbox - On battery") == 2;
  });

  RunTo(100, 2);
  EXPECT_EQ(status.ShutdownSecondsLeft, 200);
  SetState(index, 0);
  const auto messages = recorder.Messages();
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages[messages.size() - 2], "upsbox - Utility restored");
  EXPECT_EQ(messages.back(), "upsbox - System shutdown cancelled");
  EXPECT_EQ(event.BroadcastSent, 0);
  EXPECT_EQ(event.SetFileRun, 0);
  EXPECT_EQ(countdown.Requesters(), 0);
  EXPECT_FALSE(countdown.CountdownRunning());
  EXPECT_EQ(status.ShutdownSecondsLeft, -1);
  EXPECT_EQ(countdown.UpsShutdownDelay(), -1);
  EXPECT_EQ(recorder.Notices(301).back().text, "status -1");
  EXPECT_EQ(recorder.Notices(301).back().key, CLIENT_CLASS_ALL);
  EXPECT_EQ(recorder.Notices(402).back().text, "0,0");
  EXPECT_EQ(EventLogLines().back(), "1998,04,08,14:04:49,1,0.0,3,Utility restored");

  Tick(1, 0);  // 101 s: the clear file, one second after the clear
  WaitFor([&] { return event.CommandFileTimer == nullptr; });
  EXPECT_EQ(Ran(), "set\nclear\n");

  const std::size_t messagesAfterClear = MessageCount();
  RunTo(700, 0);
  EXPECT_EQ(MessageCount(), messagesAfterClear);
  EXPECT_EQ(recorder.Notices(122).size(), 1u);
  EXPECT_FALSE(osShutdown.Started());
  EXPECT_EQ(DriverTables.UserControls[0].Requested, 0);
  EXPECT_EQ(DriverTables.WaitingUserControls, 0);
  EXPECT_EQ(Ran(), "set\nclear\n");
}

TEST_F(EventActionsTest, ClearedBeforeAnyDelayNothingRuns) {
  const int index = AddEventWithEveryAction();
  CUpsEvent& event = Event(index);

  SetState(index, 1);
  RunTo(20, 5);
  SetState(index, 0);
  EXPECT_EQ(event.BroadcastTimer, nullptr);
  EXPECT_EQ(event.PageTimer, nullptr);
  EXPECT_EQ(event.CommandFileTimer, nullptr);
  EXPECT_EQ(event.ClientShutdownTimer, nullptr);
  EXPECT_FALSE(countdown.CountdownRunning());
  EXPECT_EQ(recorder.Notices(301).back().text, "status -1");  // the cancel tells the clients

  RunTo(1000, 0);
  // Neither text went to the LAN: no broadcast had gone out, and no countdown warning either.
  EXPECT_TRUE(recorder.Messages().empty());
  EXPECT_TRUE(recorder.Notices(122).empty());
  EXPECT_EQ(Ran(), "");
  EXPECT_FALSE(osShutdown.Started());
  EXPECT_EQ(DriverTables.UserControls[0].Requested, 0);
}

TEST_F(EventActionsTest, BroadcastRepeatsAtItsIntervalUntilTheEventClears) {
  const int index = AddEvent("On battery", "Utility restored", "10000000");
  Event(index).BroadcastDelay = 30;
  Event(index).BroadcastInt = 60;
  SetState(index, 1);
  RunTo(29, 1);
  EXPECT_EQ(MessageCount(), 0u);
  Tick(1, 1);
  WaitFor([&] { return Event(index).BroadcastSent == 1; });
  EXPECT_EQ(MessageCount(), 1u);
  RunTo(89, 1);
  EXPECT_EQ(MessageCount(), 1u);
  Tick(1, 1);
  WaitFor([&] { return recorder.Messages().size() == 2; });
  RunTo(100, 1);
  SetState(index, 0);
  EXPECT_EQ(recorder.Messages(),
            (std::vector<std::string>{"upsbox - On battery", "upsbox - On battery", "upsbox - Utility restored"}));
  RunTo(300, 0);
  EXPECT_EQ(MessageCount(), 3u);
}

TEST_F(EventActionsTest, ABroadcastWithoutIntervalIsSentOnce) {
  const int index = AddEvent("Overload", "Load normal", "10000000");
  Event(index).BroadcastDelay = 5;
  Event(index).BroadcastInt = -60;  // no pause between repeats would flood the LAN: none at all
  SetState(index, 1);
  Tick(5, 0);
  WaitFor([&] { return Event(index).BroadcastTimer == nullptr; });
  RunTo(200, 0);
  EXPECT_EQ(recorder.Messages(), std::vector<std::string>{"upsbox - Overload"});
}

TEST_F(EventActionsTest, BroadcastsWithoutTheLanNamesAreDroppedAndLocalModeShowsThemInTheLog) {
  const int index = AddEvent("On battery", "Utility restored", "10000000");
  Event(index).BroadcastDelay = 1;
  domain.clear();
  SetState(index, 1);
  Tick(1, 0);
  WaitFor([&] { return Event(index).BroadcastTimer == nullptr; });
  EXPECT_TRUE(recorder.Messages().empty());
  EXPECT_EQ(Event(index).BroadcastSent, 1);

  tcpMode = false;
  SetState(index, 0);
  const auto log = recorder.LogLines();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "Utility restored");
}

TEST_F(EventActionsTest, LongBroadcastsAreCutToTheMessageBuffer) {
  const std::string text(200, 'x');
  EXPECT_EQ(broadcaster.BroadcastAlert(0, BROADCAST_SET, text), 1);
  ASSERT_EQ(recorder.Messages().size(), 1u);
  EXPECT_EQ(recorder.Messages()[0], "upsbox - " + std::string(127 - 9, 'x'));
  EXPECT_EQ(recorder.Lengths()[0], 128u);
  domain.clear();
  EXPECT_EQ(broadcaster.BroadcastAlert(0, BROADCAST_SET, "x"), 0);
}

TEST_F(EventActionsTest, UpsShutdownWithoutTheOperatingSystemHasItsOwnTimer) {
  AddShutdownControl();
  DriverTables.UserControls[0].Data[0] = "120";
  const int index = AddEvent("Battery low", "Battery normal", "00001000");
  Event(index).UPSDelay = 360;
  SetState(index, 1);
  EXPECT_FALSE(countdown.CountdownRunning());
  RunTo(359, 1);
  EXPECT_EQ(DriverTables.UserControls[0].Requested, 0);
  Tick(1, 0);
  WaitFor([] { return DriverTables.UserControls[0].Requested == 1; });
  EXPECT_EQ(DriverTables.UserControls[0].Data[0], "0");
  EXPECT_EQ(DriverTables.WaitingUserControls, 1);

  // Cleared before its time, it never asks for the control.
  DriverTables.UserControls[0].Requested = 0;
  DriverTables.WaitingUserControls = 0;
  SetState(index, 0);
  SetState(index, 1);
  Tick(100, 1);
  SetState(index, 0);
  RunTo(1000, 0);
  EXPECT_EQ(DriverTables.UserControls[0].Requested, 0);
}

TEST_F(EventActionsTest, ClientNoticeIsCancelledWithTheEvent) {
  const int index = AddEvent("On battery", "Utility restored", "00000100");
  Event(index).RSCDelay = 60;
  SetState(index, 1);
  RunTo(59, 1);
  SetState(index, 0);
  RunTo(200, 0);
  EXPECT_TRUE(recorder.Notices(122).empty());
}

TEST_F(EventActionsTest, CommandFilesRunAfterTheDelayAndTheClearFileOnlyAfterTheSetFile) {
  const int index = AddEvent("On battery", "Utility restored", "00100000");
  CUpsEvent& event = Event(index);
  event.CommandDelay = 60;
  event.CommandFileSet = "onbatt";
  event.CommandFileClear = "online";
  WriteCommandFile("onbatt", "set");
  WriteCommandFile("online", "clear");

  // Set for 30 seconds: neither file runs.
  SetState(index, 1);
  RunTo(30, 1);
  SetState(index, 0);
  RunTo(200, 0);
  EXPECT_EQ(Ran(), "");

  // Set for 90 seconds: the set file at 60, the clear file one second after the clear.
  SetState(index, 1);
  RunTo(259, 1);
  EXPECT_EQ(Ran(), "");
  Tick(1, 0);
  WaitFor([&] { return event.SetFileRun == 1; });
  EXPECT_EQ(Ran(), "set\n");
  RunTo(290, 0);
  SetState(index, 0);
  Tick(1, 0);
  WaitFor([&] { return event.CommandFileTimer == nullptr; });
  EXPECT_EQ(Ran(), "set\nclear\n");

  // The clear file's run does not count as the set file's: set for 30 seconds again, nothing.
  EXPECT_EQ(event.SetFileRun, 0);
  SetState(index, 1);
  RunTo(321, 1);
  SetState(index, 0);
  RunTo(500, 0);
  EXPECT_EQ(Ran(), "set\nclear\n");
}

TEST_F(EventActionsTest, ACommandFileNameThatIsNoPlainFileNameIsRefused) {
  const std::string marker = dir.File("marker");
  const int index = AddEvent("On battery", "Utility restored", "00100000");
  Event(index).CommandDelay = 1;
  Event(index).CommandFileSet = "x;rm -rf ~";
  SetState(index, 1);
  Tick(1, 0);
  WaitFor([&] { return Event(index).SetFileRun == 1; });
  commandFiles.WaitIdle();
  const auto log = recorder.LogLines();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("refused"), std::string::npos);
  EXPECT_NE(log[0].find("x;rm -rf ~"), std::string::npos);
}

TEST(CommandFiles, OnlyPlainFileNamesAreAccepted) {
  for (const char* good : {"onbatt", "ONBATT.CMD", "shutdown-now.sh", "a_b-c", "x.1"}) {
    EXPECT_TRUE(IsRunnableCommandFileName(good)) << good;
  }
  for (const char* bad : {"", ".", "..", "../x", "a/b", "/bin/sh", "x;rm -rf ~", "a b", "$(id)", "`id`", "a|b", "a&b",
                          "a>b", "a<b", "~", "*", "a?", "'a'", "\"a\"", "a\nb", "a\\b", "..x", "x..", "ä", ".hidden",
                          "-rf", "a+b"}) {
    EXPECT_FALSE(IsRunnableCommandFileName(bad)) << bad;
  }
  EXPECT_FALSE(IsRunnableCommandFileName(std::string(256, 'a')));
}

TEST(CommandFiles, TheRunnerStartsOnlyFilesOfItsFolderWithoutAShell) {
  gw::test::TempDir dir;
  eventtest::Recorder log;
  const std::string out = dir.File("out.txt");
  // The script prints its arguments: it gets none, whatever the name looked like.
  dir.Write("Commands/show", "#!/bin/sh\necho \"$0 [$*]\" >> '" + out + "'\n");
  ::chmod(dir.File("Commands/show").c_str(), 0700);
  dir.Write("show", "#!/bin/sh\necho outside >> '" + out + "'\n");
  ::chmod(dir.File("show").c_str(), 0700);
  CCommandFileRunner runner(dir.File("Commands"), &log);
  EXPECT_EQ(runner.Run("show"), 1);
  EXPECT_EQ(runner.Run("../show"), 0);
  EXPECT_EQ(runner.Run("show;echo injected"), 0);
  EXPECT_EQ(runner.Run("missing"), 1);  // accepted; it cannot start, which is not reported
  runner.WaitIdle();
  EXPECT_EQ(dir.Read("out.txt"), dir.File("Commands/show") + " []\n");
  EXPECT_EQ(log.LogLines().size(), 2u);
}

TEST_F(EventActionsTest, ConditionResultsAndEmptyAnswers) {
  const int index = AddEvent("On battery", "Utility restored", "00000000");
  DriverTables.DataCommandCount = 1;
  DriverTables.DataCommands[0].EventList = "0";
  struct Step {
    const char* response;
    std::int32_t state;
    std::size_t notices;
  } steps[] = {
      {"2", 1, 1},   // above 1 is stored as 1
      {"1", 1, 1},   // unchanged
      {"0", 0, 2},   // clears
      {"-1", -1, 2}, // clear before and after: only the stored state changes
      {"1", 1, 3},
      {"", 0, 4},    // an empty answer clears
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.response);
    {
      std::lock_guard guard(*lock);
      events.EvaluateEvents(step.response, 0, COMMAND_TYPE_DATA);
    }
    EXPECT_EQ(Event(index).State, step.state);
    EXPECT_EQ(recorder.Notices(402).size(), step.notices);
  }
  EXPECT_EQ(EventLogTexts(), (std::vector<std::string>{"On battery", "Utility restored", "On battery", "Utility restored"}));
}

TEST_F(EventActionsTest, EventListsByCommandType) {
  AddEvent("E0", "C0", "00000000");
  AddEvent("E1", "C1", "00000000");
  AddEvent("E2", "C2", "00000000");
  DriverTables.InitCommandCount = 1;
  DriverTables.InitCommands[0].EventList = "2,0,9,-1,x";  // 9, -1 and x name no event
  const auto evaluate = [&](int type, int record) {
    std::lock_guard guard(*lock);
    events.EvaluateEvents("1", record, type);
  };
  evaluate(COMMAND_TYPE_INIT, 0);
  EXPECT_EQ(Event(0).State, 1);
  EXPECT_EQ(Event(1).State, 0);
  EXPECT_EQ(Event(2).State, 1);
  ASSERT_EQ(recorder.Notices(402).size(), 2u);
  EXPECT_EQ(recorder.Notices(402)[0].text, "2,1");  // list order
  EXPECT_EQ(recorder.Notices(402)[1].text, "0,1");

  evaluate(7, 5);  // contact closure: event 1
  EXPECT_EQ(Event(1).State, 1);
  evaluate(6, 5);  // contact closure: event 0, already set
  evaluate(5, 0);  // a pause step feeds no event
  evaluate(COMMAND_TYPE_DATA, 3);  // no such data command
  EXPECT_EQ(recorder.Notices(402).size(), 3u);
}

TEST_F(EventActionsTest, TheSelfTestEventLogsEveryResultButAnnouncesOnlyChanges) {
  const int index = AddEvent("Self-test failed", "Self-test passed", "10000000");
  Event(index).BroadcastDelay = 10;
  DriverTables.SelfTestEvent = index;
  DriverTables.DataCommandCount = 1;
  DriverTables.DataCommands[0].EventList = "0";
  for (int i = 0; i < 3; ++i) {
    std::lock_guard guard(*lock);
    events.EvaluateEvents("1", 0, COMMAND_TYPE_DATA);
  }
  EXPECT_EQ(EventLogTexts(), (std::vector<std::string>{"Self-test failed", "Self-test failed", "Self-test failed"}));
  EXPECT_EQ(recorder.Notices(402).size(), 1u);
  RunTo(10, 0);
  WaitFor([&] { return Event(index).BroadcastTimer == nullptr; });
  EXPECT_EQ(recorder.Messages().size(), 1u);  // one set, one set of actions
}

// A self-test answer that is no result (none since the start, or one the driver does not list)
// gives a condition below 0: the self-test event logs nothing, announces nothing and keeps its
// state, so "passed" is never claimed. Another event takes such a value as the Part has it.
TEST_F(EventActionsTest, SelfTestAnswerThatIsNoResultLeavesTheEventAlone) {
  const int selfTest = AddEvent("Self-Test Failed", "Self-Test Passed", "00000000");
  const int other = AddEvent("Other set", "Other cleared", "00000000");
  DriverTables.SelfTestEvent = selfTest;
  DriverTables.ControlCommandCount = 1;
  DriverTables.ControlCommands[0].EventList = "0,1";
  Event(selfTest).Formula = "Table3([X],3,OK,BT,NG,0,1,1,-1)";
  Event(other).Formula = "Table3([X],3,OK,BT,NG,0,1,1,-1)";
  SetState(other, 1);
  const struct {
    const char* answer;
    std::int32_t state;
    std::vector<std::string> lines;  // the self-test event's lines
  } cases[] = {
      {"NO", 0, {}},
      {"NA", 0, {}},
      {"BT", 1, {"Self-Test Failed"}},
      {"NO", 1, {}},
      {"OK", 0, {"Self-Test Passed"}},
      {"ZZ", 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    const std::size_t logged = EventLogTexts().size();
    const std::size_t announced = recorder.Notices(402).size();
    {
      std::lock_guard guard(*lock);
      events.EvaluateEvents(c.answer, 0, COMMAND_TYPE_CONTROL);
    }
    EXPECT_EQ(Event(selfTest).State, c.state);
    std::vector<std::string> lines;
    for (std::size_t i = logged; i < EventLogTexts().size(); ++i) {
      if (EventLogTexts()[i].rfind("Self-Test", 0) == 0) lines.push_back(EventLogTexts()[i]);
    }
    EXPECT_EQ(lines, c.lines);
    // Only a change of state is announced: here each line the self-test event wrote.
    std::size_t selfTestNotices = 0;
    for (std::size_t i = announced; i < recorder.Notices(402).size(); ++i) {
      if (recorder.Notices(402)[i].text.rfind(std::to_string(selfTest) + ",", 0) == 0) ++selfTestNotices;
    }
    EXPECT_EQ(selfTestNotices, c.lines.size());
  }
  // The other event was cleared by the first answer outside its list (state -1 is not set).
  EXPECT_NE(Event(other).State, 1);
}

TEST_F(EventActionsTest, EventLinesGoToTheNetworkCopyToo) {
  settings.NetworkServerName = "gatherer";
  std::filesystem::create_directories(dir.File("net/gatherer/GWARDNC"));
  const int index = AddEvent("On battery", "Utility restored", "00000000");
  SetState(index, 1);
  networkCopy.WaitIdle();
  EXPECT_EQ(dir.Read("net/gatherer/GWARDNC/19980401.EVT"), "1998,04,08,14:03:09,upsbox,1,1.0,2,On battery\r\n");
}

TEST_F(EventActionsTest, TwoShutdownEventsShareOneCountdown) {
  const int first = AddEvent("On battery", "Utility restored", "00010000");
  const int second = AddEvent("Battery low", "Battery normal", "00010000");
  Event(first).OSDelay = 300;
  Event(second).OSDelay = 120;
  SetState(first, 1);
  RunTo(10, 1);
  EXPECT_EQ(status.ShutdownSecondsLeft, 290);
  SetState(second, 1);
  EXPECT_EQ(status.ShutdownSecondsLeft, 120);  // the smaller request
  EXPECT_EQ(countdown.Requesters(), 2);
  RunTo(20, 1);
  SetState(first, 0);  // one requester is left: the countdown goes on
  EXPECT_TRUE(countdown.CountdownRunning());
  EXPECT_EQ(countdown.Requesters(), 1);
  RunTo(50, 1);
  const std::size_t noticesBefore = recorder.Notices(301).size();
  SetState(second, 0);
  EXPECT_FALSE(countdown.CountdownRunning());
  EXPECT_EQ(status.ShutdownSecondsLeft, -1);
  EXPECT_EQ(recorder.Notices(301).size(), noticesBefore + 1);
  EXPECT_TRUE(recorder.Messages().empty());  // no warning went out, so no cancel either
  RunTo(400, 0);
  EXPECT_FALSE(osShutdown.Started());
}

// The action mask may change while the event is set; its clear withdraws what its set asked.
TEST_F(EventActionsTest, AClearWithdrawsTheRequestItsSetMadeWhateverTheMaskSaysNow) {
  const int shutdown = AddEvent("On battery", "Utility restored", "00010000");
  const int other = AddEvent("Overload", "Load normal", "00000000");
  Event(shutdown).OSDelay = 300;
  SetState(shutdown, 1);
  SetState(other, 1);
  Event(shutdown).ActionMask = "00000000";
  Event(other).ActionMask = "00010000";
  SetState(other, 0);  // asked for nothing, withdraws nothing
  EXPECT_EQ(countdown.Requesters(), 1);
  EXPECT_TRUE(countdown.CountdownRunning());
  SetState(shutdown, 0);  // withdraws its request
  EXPECT_EQ(countdown.Requesters(), 0);
  EXPECT_FALSE(countdown.CountdownRunning());
}

TEST_F(EventActionsTest, HugeDelaysDoNotOverflow) {
  const int index = AddEvent("On battery", "Utility restored", "10000000");
  Event(index).BroadcastDelay = 2000000000;
  SetState(index, 1);
  ASSERT_NE(Event(index).BroadcastTimer, nullptr);
  EXPECT_EQ(Event(index).BroadcastTimer->Interval(), INT32_MAX);
  EXPECT_EQ(Event(index).BroadcastTimer->EventIndex(), index);
  SetState(index, 0);
}

}  // namespace
