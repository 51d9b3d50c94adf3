#include "server/service/handlers/UpsControlRequests.h"

#include "HandlerDoubles.h"
#include "server/service/tests/HandlerFixture.h"
#include "server/service/RefusalLog.h"
#include "server/service/tests/RefusalLines.h"
#include "server/model/DriverTables.h"
#include "server/model/UserControlsSection.h"
#include "common/ControlParameters.h"

namespace {

using gw::test::FakeAsker;
using gw::test::EngineParts;
using gw::test::LoopbackClient;

const std::vector<std::string> kUserControls = {
    "[UserControls]",
    "Name=Battery Test",  // 0
    "CommandType1=C", "Command1=T[X][CR]", "Data1=1", "DataType1=I", "Minimum1=1", "Maximum1=99",
    "Name=Shut Down UPS",  // 1
    "CommandType1=C", "Command1=K[X][CR]", "Data1=120", "DataType1=I", "Minimum1=60", "Maximum1=600",
    "CommandType2=P", "Command2=PAUSE", "Data2=2", "DataType2=I", "Minimum2=1", "Maximum2=10",
    "ShutdownControl=1",
    "Name=Runtime Calibration",  // 2: a ranged parameter and one without a range
    "CommandType1=C", "Command1=D[X][CR]", "DataType1=I", "Minimum1=0", "Maximum1=100",
    "CommandType2=C", "Command2=E[X][CR]", "DataType2=I",
    "Name=Alarm",  // 3
    "CommandType1=C", "Command1=A[X][CR]", "Data1=1", "DataType1=E", "EnumValues1=Off,On",
    "Name=Display Message",  // 4
    "CommandType1=C", "Command1=M[X][CR]", "DataType1=S",
    "Name=Output Level",  // 5
    "CommandType1=C", "Command1=L[X][CR]", "DataType1=F", "Minimum1=0.5", "Maximum1=2.5",
    "ShutdownDelayData=1",
};

class UpsControlTest : public gw::test::HandlerFixture {
 protected:
  void SetUp() override {
    ResetDriverTables();
    ASSERT_EQ(ReadUserControls(kUserControls), 1);
    ASSERT_EQ(DriverTables.UserControlCount, 6);
    HandlerFixture::SetUp();
    status.PowerSource = "0";
    status.Battery = "100";
    engine = std::make_unique<EngineParts>(dir.Path(), host.lock, status, *service, summary);
    family = std::make_unique<UpsControlRequests>(
        UpsControlRequests::Parts{host, *service, engine->countdown, engine->logs});
    chain.Add(*family);
    local.SetRequestHandler(&chain);
    Listen();
  }
  void TearDown() override {
    HandlerFixture::TearDown();
    family.reset();
    engine.reset();
    ResetDriverTables();
  }

  // The countdown's state, read under the server lock.
  struct CountdownState {
    bool running;
    std::int32_t requesters;
    std::int32_t secondsLeft;
    std::int32_t upsDelay;
  };
  CountdownState Countdown() {
    ServerLockGuard lock(host);
    const CShutdownCountdown& countdown = engine->countdown;
    return {countdown.CountdownRunning(), countdown.Requesters(), countdown.SecondsLeft(), countdown.UpsShutdownDelay()};
  }
  // Countdown timers asleep on the manual clock (each running one sleeps between its ticks).
  std::size_t CountdownTimers() {
    if (Countdown().running) {
      EXPECT_TRUE(engine->clock->WaitForSleepers(1));
    }
    return engine->clock->Sleepers();
  }
  // One tick of the countdown: moves the clock 5 seconds on and returns the notice 301 that
  // `watcher` receives from it; waits until the timer sleeps again when it goes on.
  std::string Tick(LoopbackClient& watcher) {
    EXPECT_TRUE(engine->clock->WaitForSleepers(1));
    engine->clock->Advance(std::chrono::milliseconds(5000));
    std::string notice = ReadMessage(watcher);
    if (Countdown().running) {
      EXPECT_TRUE(engine->clock->WaitForSleepers(1));
    }
    return notice;
  }
  // The texts of the event log's lines (its monthly file for April 1998).
  std::vector<std::string> EventLogLines() {
    std::vector<std::string> lines;
    const std::string text = dir.Read("Q1UPS/Event/19980401.EVT");
    for (std::size_t start = 0; start < text.size();) {
      const std::size_t end = text.find("\r\n", start);
      if (end == std::string::npos) break;
      lines.push_back(text.substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }

  CUserControl& Control(int index) { return DriverTables.UserControls[static_cast<std::size_t>(index)]; }
  std::unique_ptr<LoopbackClient> Operator(int clientClass = 1) {
    auto client = Connect(clientClass);
    LogIn(*client);
    return client;
  }
  // A request from the local client of the shared-memory link, logged in.
  std::string Local(const std::string& request) {
    localClient.attached = true;
    localClient.Session().loggedIn = 1;
    localClient.Session().userName = "console";
    const std::size_t before = localClient.wire.size();
    local.ProcessRequests(localClient, request.data(), request.size());
    return localClient.wire.substr(before);
  }

  // The kept shutdown type and delay, "-" for one not given.
  std::string ShutdownKept() const {
    const auto text = [](std::optional<int> value) { return value ? std::to_string(*value) : std::string("-"); };
    return text(family->ShutdownType()) + "," + text(family->ShutdownDelay());
  }

  CUpsStatus status;
  StatusSummary summary{status, nullptr};
  std::unique_ptr<EngineParts> engine;
  std::unique_ptr<UpsControlRequests> family;
  CRequestDispatcher local{host, {}};
  FakeAsker localClient{true};
};

TEST_F(UpsControlTest, BadIndexIsRefusedBeforeTheLoginAndChangesNothing) {
  auto reader = Connect();
  for (const char* request : {"600,99", "600,6", "600,-5", "600,99,0,10"}) {
    EXPECT_EQ(Ask(*reader, request), "902,Invalid command index") << request;
  }
  EXPECT_EQ(Ask(*reader, "600,2"), "904");
  EXPECT_EQ(Ask(*reader, "600,-1,0,0,1,1"), "904");
  EXPECT_EQ(Ask(*reader, "600,-2"), "904");

  EXPECT_EQ(DriverTables.WaitingUserControls, 0);
  EXPECT_EQ(Control(2).Requested, 0);
  EXPECT_TRUE(EventLogLines().empty());
  EXPECT_FALSE(Countdown().running);
  EXPECT_TRUE(host.LogContains("Client (not logged in) (127.0.0.1:"));
  EXPECT_TRUE(host.LogContains("command 99: refused, no such command"));
  EXPECT_TRUE(host.LogContains("command 2: refused, not logged in"));
}

TEST_F(UpsControlTest, AFloodOfRefusedRequestsWritesABoundedLog) {
  auto flooder = Connect();
  std::string flood;
  for (int i = 0; i < 5000; ++i) flood += "600,2,0,10||";
  const auto flooding = std::chrono::steady_clock::now();
  flooder->Send(flood);
  // Every refusal is still answered.
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(ReadMessage(*flooder), "904") << i;
  const std::size_t mostLines = gw::test::MostRefusalLinesWithin(std::chrono::steady_clock::now() - flooding);
  std::size_t refusals = 0;
  std::size_t bytes = 0;
  for (const std::string& line : host.Log()) {
    if (line.find("refused, not logged in") == std::string::npos) continue;
    ++refusals;
    bytes += line.size();
  }
  EXPECT_GE(refusals, 1u);
  EXPECT_LE(refusals, mostLines);
  EXPECT_LT(bytes, 4096u);
  // A second connection from the same address shares its budget; another address has its own.
  const std::size_t before = host.Log().size();
  auto sameAddress = Connect();
  EXPECT_EQ(Ask(*sameAddress, "600,3"), "904");
  EXPECT_FALSE(host.LogContains("command 3: refused, not logged in"));
  auto otherAddress = Connect(1, "TEST", "127.0.0.7");
  EXPECT_EQ(Ask(*otherAddress, "600,4"), "904");
  ASSERT_GT(host.Log().size(), before);
  EXPECT_NE(host.Log().back().find("command 4: refused, not logged in"), std::string::npos);
  EXPECT_NE(host.Log().back().find("(127.0.0.7:"), std::string::npos);
}

TEST_F(UpsControlTest, UserControlIsLoggedAndRequestedWithoutReply) {
  auto client = Operator();
  EXPECT_EQ(Ask(*client, "600,2"), "");
  EXPECT_EQ(EventLogLines(), std::vector<std::string>{"1998,04,08,14:03:09,0,1.0,5,Runtime Calibration executed"});
  EXPECT_EQ(Control(2).Requested, 1);
  EXPECT_EQ(Control(2).Step, 0);
  EXPECT_EQ(DriverTables.WaitingUserControls, 1);
  EXPECT_TRUE(host.LogContains("User \"operator\" (127.0.0.1:"));
  EXPECT_TRUE(host.LogContains("user control 2 \"Runtime Calibration\": requested"));

  // Asked again while it waits: logged again, but counted once.
  EXPECT_EQ(Ask(*client, "600,2"), "");
  EXPECT_EQ(EventLogLines().size(), 2u);
  EXPECT_EQ(DriverTables.WaitingUserControls, 1);
  EXPECT_TRUE(host.LogContains("user control 2 \"Runtime Calibration\": already waiting to run"));
}

// Each client that asks for a user control is kept with it (once), so that a refusal by the
// UPS, which comes later from the poll, reaches exactly those clients still connected.
TEST_F(UpsControlTest, AskersAreKeptWithTheControlAndCanEachBeToldAlone) {
  auto first = Operator();
  auto second = Operator();
  auto bystander = Operator();
  EXPECT_EQ(Ask(*first, "600,2"), "");
  EXPECT_EQ(Ask(*second, "600,2"), "");
  EXPECT_EQ(Ask(*first, "600,2"), "");
  const std::vector<std::uint64_t> askers = DriverTables.UserControlAskers[2];
  ASSERT_EQ(askers.size(), 2u);
  EXPECT_NE(askers[0], askers[1]);
  EXPECT_NE(askers[0], 0u);
  EXPECT_TRUE(DriverTables.UserControlAskers[1].empty());
  // A control that is refused at once (no such control) keeps nobody.
  EXPECT_EQ(Ask(*bystander, "600,9"), "902,Invalid command index");
  EXPECT_EQ(DriverTables.UserControlAskers[2], askers);

  const std::string refusal = "Runtime Calibration refused by the UPS: NA";
  // The next message a client receives is the answer to a keep-alive: nothing came before it.
  const auto toldNothing = [](LoopbackClient& client) {
    client.Send("190||");
    return ReadMessage(client) == "191";
  };
  {
    ServerLockGuard lock(host);
    service->NotifyAsker(askers[1], refusal, 902);
  }
  EXPECT_EQ(ReadMessage(*second), "902," + refusal);
  EXPECT_TRUE(toldNothing(*first));
  EXPECT_TRUE(toldNothing(*bystander));

  // A client that has gone is told nothing, and nobody else in its place.
  second.reset();
  ASSERT_TRUE(service->WaitForClientCount(2, std::chrono::seconds(5)));
  {
    ServerLockGuard lock(host);
    service->NotifyAsker(askers[1], refusal, 902);
  }
  EXPECT_TRUE(toldNothing(*first));
  EXPECT_TRUE(toldNothing(*bystander));

  // The local client's request is kept by its id too.
  Local("600,2||");
  EXPECT_EQ(DriverTables.UserControlAskers[2].back(), localClient.Id());
}

TEST_F(UpsControlTest, ValuesGoToTheirSlotsAndOtherSlotsKeepTheirs) {
  auto client = Operator();
  EXPECT_EQ(Ask(*client, "600,2,0,10,1,5"), "");
  EXPECT_EQ(Control(2).Data[0], "10");
  EXPECT_EQ(Control(2).Data[1], "5");
  EXPECT_EQ(Ask(*client, "600,2,7,9"), "");  // no slot 7: nothing stored, still requested
  EXPECT_EQ(Ask(*client, "600,2,1,-3"), "");
  EXPECT_EQ(Control(2).Data[0], "10");
  EXPECT_EQ(Control(2).Data[1], "-3");
  EXPECT_EQ(Control(2).Requested, 1);
  EXPECT_EQ(EventLogLines().size(), 3u);
}

TEST_F(UpsControlTest, ValueThatDoesNotFitItsParameterRefusesTheWholeRequest) {
  auto client = Operator();
  const struct {
    std::string request;
    int control;
  } refused[] = {
      {"600,0,0,0", 0},          // below the minimum 1
      {"600,0,0,100", 0},        // above the maximum 99
      {"600,0,0,5x", 0},         // not an integer
      {"600,0,0,", 0},           // empty
      {"600,0,0", 0},            // a slot without its value
      {"600,0,0,5\r", 0},        // a line end would reach the UPS
      {"600,0,0,5,1,xyz", 0},    // slot 1 is an integer too: the 5 of slot 0 is not stored either
      {"600,1,0,30", 1},         // the UPS shutdown's delay below its 60 seconds
      {"600,1,1,11", 1},         // its pause above 10 seconds
      {"600,3,0,2", 3},          // the alarm has two values, 0 and 1
      {"600,3,0,-1", 3},
      {"600,3,0,On", 3},
      {"600,4,0,Hello\x01", 4},  // a control character in a text
      {"600,5,0,0.4", 5},
      {"600,5,0,2.6", 5},
      {"600,5,0,1.5.0", 5},
  };
  for (const auto& c : refused) {
    const std::string before = Control(c.control).Data[0] + "|" + Control(c.control).Data[1];
    EXPECT_EQ(Ask(*client, c.request), "902,Invalid command index") << c.request;
    EXPECT_EQ(Control(c.control).Data[0] + "|" + Control(c.control).Data[1], before) << c.request;
  }
  EXPECT_EQ(DriverTables.WaitingUserControls, 0);
  EXPECT_TRUE(EventLogLines().empty());
  EXPECT_TRUE(host.LogContains("command 0: refused, parameter 0 \"0\" is outside"));
  EXPECT_TRUE(host.LogContains("command 0: refused, parameter 0 \"5x\" is not an integer"));
  EXPECT_TRUE(host.LogContains("command 0: refused, parameter 0 holds a character that cannot be sent"));

  for (const char* request : {"600,0,0,1", "600,0,0,99", "600,1,0,600,1,1", "600,3,0,1", "600,4,0,Hello world",
                              "600,5,0,0.5", "600,5,0,2.5e0", "600,2,1,-123456"}) {
    EXPECT_EQ(Ask(*client, request), "") << request;
  }
  EXPECT_EQ(Control(0).Data[0], "99");
  EXPECT_EQ(Control(4).Data[0], "Hello world");
  EXPECT_EQ(Control(5).Data[0], "2.5e0");
}

TEST_F(UpsControlTest, ShutdownRequestsCountRequestersAndStartOneCountdown) {
  auto client = Operator();
  EXPECT_EQ(Ask(*client, "600,-1,0,0,1,10"), "");
  CountdownState state = Countdown();
  EXPECT_TRUE(state.running);
  EXPECT_EQ(state.requesters, 1);
  EXPECT_EQ(state.secondsLeft, 600);
  EXPECT_TRUE(host.LogContains("system shutdown of type 0 in 10 minutes: countdown started, 600 seconds left"));

  EXPECT_EQ(Ask(*client, "600,-3,0,2,1,10"), "");  // -3 acts as -1
  EXPECT_EQ(Countdown().requesters, 2);
  EXPECT_EQ(CountdownTimers(), 1u);
  EXPECT_EQ(ShutdownKept(), "2,10");

  // A countdown more than an hour away is moved to the new delay; a nearer one is kept.
  {
    ServerLockGuard lock(host);
    status.ShutdownSecondsLeft = 3700;
  }
  EXPECT_EQ(Ask(*client, "600,-1,0,0,1,30"), "");
  EXPECT_EQ(Countdown().secondsLeft, 1800);
  EXPECT_EQ(Ask(*client, "600,-1,0,0,1,1"), "");
  state = Countdown();
  EXPECT_EQ(state.secondsLeft, 1800);
  EXPECT_EQ(state.requesters, 4);
  EXPECT_EQ(CountdownTimers(), 1u);
}

TEST_F(UpsControlTest, AfterACountdownHasEndedLaterRequestersStartNoSecondOne) {
  auto client = Operator();
  auto watcher = Connect(1, "WATCHER");
  EXPECT_EQ(Ask(*client, "600,-1,0,0,1,0"), "");  // no delay: the shutdown begins at the first tick
  EXPECT_EQ(Tick(*watcher), "301,0,0,100,00:00");
  EXPECT_EQ(ReadMessage(*client), "301,0,0,100,00:00");
  EXPECT_TRUE(engine->countdown.ShutdownBegun());
  engine->osShutdown.WaitFinished();
  ASSERT_EQ(engine->Started().size(), 1u);  // recorded, not started
  EXPECT_EQ(engine->Started()[0].substr(engine->Started()[0].size() - 9), " SHUTDOWN");

  EXPECT_EQ(Ask(*client, "600,-1,0,0,1,10"), "");
  CountdownState state = Countdown();
  EXPECT_FALSE(state.running);
  EXPECT_EQ(state.requesters, 2);
  EXPECT_EQ(state.secondsLeft, 0);
  EXPECT_TRUE(host.LogContains("requester added"));

  // Nothing is left to cancel, and nothing announces a cancel.
  EXPECT_EQ(AskAll(*client, "600,-2"), std::vector<std::string>{});
  EXPECT_EQ(Ask(*watcher, "190"), "");
  EXPECT_EQ(Countdown().requesters, 2);
  EXPECT_TRUE(host.LogContains("system shutdown cancel: refused, the operating-system shutdown has begun"));
}

TEST_F(UpsControlTest, ShutdownDelayOutsideAnHourBecomesFiveMinutes) {
  auto client = Operator();
  EXPECT_EQ(Ask(*client, "600,-1,0,0,1,90"), "");
  EXPECT_EQ(Countdown().secondsLeft, 300);
  EXPECT_EQ(ShutdownKept(), "0,5");
}

TEST_F(UpsControlTest, TypeOneStartsTheTimerOnlyAndOtherTypesNothing) {
  auto client = Operator();
  EXPECT_EQ(Ask(*client, "600,-1,0,7,1,1"), "");
  EXPECT_FALSE(Countdown().running);
  EXPECT_EQ(Ask(*client, "600,-1,0,1"), "");
  CountdownState state = Countdown();
  EXPECT_TRUE(state.running);
  EXPECT_EQ(state.requesters, 0);
  EXPECT_EQ(state.secondsLeft, -1);  // the shutdown starts at the timer's first tick
  EXPECT_EQ(Ask(*client, "600,-1,0,1"), "");
  EXPECT_EQ(Ask(*client, "600,-4,0,0"), "");
  EXPECT_EQ(CountdownTimers(), 1u);  // never a second timer
}

TEST_F(UpsControlTest, MalformedShutdownValuesAreRefusedBeforeAnythingStarts) {
  auto client = Operator();
  for (const char* request : {"600,-1,0,x,1,10", "600,-1,0,0,1,ten", "600,-1,0,0,1,", "600,-1,0,0,1", "600,-1,0",
                              "600,-1,0,0,1,5m"}) {
    EXPECT_EQ(Ask(*client, request), "902,Invalid command index") << request;
  }
  CountdownState state = Countdown();
  EXPECT_FALSE(state.running);
  EXPECT_EQ(state.requesters, 0);
  EXPECT_EQ(state.secondsLeft, -1);
  EXPECT_EQ(ShutdownKept(), "2,0");  // as before the first request
  EXPECT_EQ(Ask(*client, "600,-1,0,0,1,10,2,junk"), "");  // values after the delay are ignored
  EXPECT_EQ(Countdown().secondsLeft, 600);
}

TEST_F(UpsControlTest, CountdownShowsInTheStatusAndCancelStopsItAndTellsEveryClient) {
  auto client = Operator();
  auto shutdownClient = Connect(3, "REMOTE");
  auto silent = Connect(-1);
  EXPECT_EQ(Ask(*client, "600,-1,0,0,1,1"), "");
  // Every tick tells every client; at 30 seconds the LAN is warned.
  for (const char* left : {"00:55", "00:50", "00:45", "00:40", "00:35", "00:30"}) {
    EXPECT_EQ(Tick(*client), std::string("301,0,0,100,") + left);
    EXPECT_EQ(ReadMessage(*shutdownClient), std::string("301,0,0,100,") + left);
    EXPECT_EQ(ReadMessage(*silent), std::string("301,0,0,100,") + left);
  }
  EXPECT_EQ(engine->LanMessages(), std::vector<std::string>{"upsbox - System will begin shutdown in 30 seconds"});
  {
    ServerLockGuard lock(host);
    engine->upsShutdownDelay = 360;
  }

  EXPECT_EQ(AskAll(*client, "600,-2"), std::vector<std::string>{"301,0,0,100,NA"});
  EXPECT_EQ(ReadMessage(*shutdownClient), "301,0,0,100,NA");
  EXPECT_EQ(ReadMessage(*shutdownClient), "123,0");
  EXPECT_EQ(ReadMessage(*silent), "301,0,0,100,NA");
  EXPECT_EQ(Ask(*silent, "190"), "");  // and nothing else before it
  const CountdownState state = Countdown();
  EXPECT_FALSE(state.running);
  EXPECT_EQ(state.requesters, 0);
  EXPECT_EQ(state.secondsLeft, -1);
  EXPECT_EQ(state.upsDelay, -1);
  EXPECT_EQ(engine->LanMessages().back(), "upsbox - System shutdown cancelled");
  engine->clock->Advance(std::chrono::milliseconds(5000));  // no tick comes any more
  // One keep-alive, one answer: Ask would add a second "190", whose "191" the next question
  // would then take for its own.
  client->Send("190||");
  EXPECT_EQ(ReadMessage(*client), "191");
  EXPECT_TRUE(host.LogContains("system shutdown cancelled: countdown stopped"));

  // The kept request is type 2 without a delay now: a bare request counts down 5 minutes.
  EXPECT_EQ(ShutdownKept(), "2,-");
  EXPECT_EQ(Ask(*client, "600,-1"), "");
  EXPECT_EQ(Countdown().secondsLeft, 300);
  EXPECT_TRUE(Countdown().running);
}

TEST_F(UpsControlTest, CancelWithoutCountdownStillSendsTheNotices) {
  auto client = Operator();
  auto shutdownClient = Connect(3, "REMOTE");
  EXPECT_EQ(AskAll(*client, "600,-2"), std::vector<std::string>{"301,0,0,100,NA"});
  EXPECT_EQ(ReadMessage(*shutdownClient), "301,0,0,100,NA");
  EXPECT_EQ(ReadMessage(*shutdownClient), "123,0");
  EXPECT_TRUE(engine->LanMessages().empty());
  EXPECT_TRUE(host.LogContains("system shutdown cancelled: no countdown was running"));
}

TEST_F(UpsControlTest, LocalClientRunsControlsButCannotShutDown) {
  EXPECT_EQ(Local("600,-1,0,0,1,1||600,-2||"), "");
  const CountdownState state = Countdown();
  EXPECT_FALSE(state.running);
  EXPECT_EQ(state.requesters, 0);
  EXPECT_EQ(state.secondsLeft, -1);
  EXPECT_EQ(ShutdownKept(), "2,0");
  EXPECT_TRUE(host.LogContains("User \"console\" (local client), command -1: nothing done"));

  EXPECT_EQ(Local("600,0,0,42||"), "");
  EXPECT_EQ(Control(0).Data[0], "42");
  EXPECT_EQ(Control(0).Requested, 1);
  EXPECT_EQ(Local("600,0,0,420||600,99||"), "902,Invalid command index||902,Invalid command index||");
}

TEST(ControlParameterChecks, IntegersAndNumbers) {
  for (const char* text : {"0", "-5", "+7", " 12", "007"}) EXPECT_TRUE(IsDecimalInteger(text)) << text;
  for (const char* text : {"", "-", " ", "1.0", "1e3", "12 ", "0x1", "1,2"}) EXPECT_FALSE(IsDecimalInteger(text)) << text;
}

}  // namespace
