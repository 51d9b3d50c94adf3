/*
 * Tests the handler for request 600, which runs the user controls read from an [UserControls]
 * section (index 0 and up) and the system shutdown requests (negative indexes). Each test builds
 * the driver tables from kUserControls, then the handler with a fake countdown, a recording event
 * log and a status summary. The handler is added to the fixture's chain and reached by loopback
 * clients through Connect and Ask, or by the shared-memory client through a separate dispatcher.
 * Assertions look at the replies, the tables, the countdown's counters and the host's log text.
 */
#include "server/service/handlers/UpsControlRequests.h"

#include "HandlerDoubles.h"
#include "HandlerFixture.h"
#include "server/model/DriverTables.h"
#include "server/model/UserControlsSection.h"
#include "server/service/handlers/ControlParameters.h"

namespace {

using gw::test::FakeAsker;
using gw::test::FakeCountdown;
using gw::test::LoopbackClient;
using gw::test::RecordingEventLog;

// Six controls, numbered by the order of their Name= lines as the comments mark. A control's
// numbered keys are its parameters, and key 1 is slot 0 of a request: "600,2,0,10,1,5" puts 10 in
// Data[0] and 5 in Data[1]. Minimum and Maximum bound a parameter, and DataType picks how its
// value is checked.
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
  // The tables are reset and read before the base SetUp. The handler takes host and *service from
  // the base fixture, so it is made only after that. Listen() comes last, once the chain holds the
  // handler.
  void SetUp() override {
    ResetDriverTables();
    // ReadUserControls gives 1 for the one section read, and all six Name= entries must have
    // become controls.
    ASSERT_EQ(ReadUserControls(kUserControls), 1);
    ASSERT_EQ(DriverTables.UserControlCount, 6);
    HandlerFixture::SetUp();
    // These feed the summary, and from it the "301,0,0,100,NA" status line that the cancel tests
    // expect.
    status.PowerSource = "0";
    status.Battery = "100";
    family = std::make_unique<UpsControlRequests>(
        UpsControlRequests::Parts{host, *service, countdown, eventLog, summary});
    chain.Add(*family);
    local.SetRequestHandler(&chain);
    Listen();
  }
  void TearDown() override {
    // The tables are cleared again after the base teardown, so the next test's SetUp starts from
    // empty tables.
    HandlerFixture::TearDown();
    ResetDriverTables();
  }

  CUserControl& Control(int index) { return DriverTables.UserControls[static_cast<std::size_t>(index)]; }
  // Connects with the given client class and logs in; the host log then shows the user as
  // "operator".
  std::unique_ptr<LoopbackClient> Operator(int clientClass = 1) {
    auto client = Connect(clientClass);
    LogIn(*client);
    return client;
  }
  // A request from the local client of the shared-memory link, logged in.
  std::string Local(const std::string& request) {
    // Every call marks the local client attached and logged in, since the dispatcher handles it
    // without a login request.
    localClient.attached = true;
    localClient.Session().loggedIn = 1;
    localClient.Session().userName = "console";
    // The wire keeps everything sent so far; only what this call added is returned. Requests and
    // replies are separated by "||".
    const std::size_t before = localClient.wire.size();
    local.ProcessRequests(localClient, request.data(), request.size());
    return localClient.wire.substr(before);
  }

  // The kept shutdown type and delay, "-" for one not given.
  std::string ShutdownKept() const {
    // Turns each optional into its number, or "-" when empty. Before any request the kept value
    // reads "2,0".
    const auto text = [](std::optional<int> value) { return value ? std::to_string(*value) : std::string("-"); };
    return text(family->ShutdownType()) + "," + text(family->ShutdownDelay());
  }

  CUpsStatus status;
  StatusSummary summary{status, nullptr};
  FakeCountdown countdown{status};
  RecordingEventLog eventLog;
  std::unique_ptr<UpsControlRequests> family;
  CRequestDispatcher local{host, {}};
  // This dispatcher has no handler but the chain given in SetUp, and it answers only localClient.
  FakeAsker localClient{true};
};

TEST_F(UpsControlTest, BadIndexIsRefusedBeforeTheLoginAndChangesNothing) {
  auto reader = Connect();
  // Six controls means 0 to 5 are valid, so 6, 99 and -5 are refused as indexes. They get 902 even
  // without a login, while a valid index gets 904.
  for (const char* request : {"600,99", "600,6", "600,-5", "600,99,0,10"}) {
    EXPECT_EQ(Ask(*reader, request), "902,Invalid command index") << request;
  }
  EXPECT_EQ(Ask(*reader, "600,2"), "904");
  EXPECT_EQ(Ask(*reader, "600,-1,0,0,1,1"), "904");
  EXPECT_EQ(Ask(*reader, "600,-2"), "904");

  EXPECT_EQ(DriverTables.WaitingUserControls, 0);
  EXPECT_EQ(Control(2).Requested, 0);
  EXPECT_TRUE(eventLog.lines.empty());
  EXPECT_EQ(countdown.starts + countdown.cancels, 0);
  EXPECT_TRUE(host.LogContains("Client (not logged in) (127.0.0.1:"));
  EXPECT_TRUE(host.LogContains("command 99: refused, no such command"));
  EXPECT_TRUE(host.LogContains("command 2: refused, not logged in"));
}

TEST_F(UpsControlTest, UserControlIsLoggedAndRequestedWithoutReply) {
  auto client = Operator();
  // A control without values stores nothing, sets Requested to 1 and Step to 0, and adds one to
  // the waiting count.
  EXPECT_EQ(Ask(*client, "600,2"), "");
  EXPECT_EQ(eventLog.lines, std::vector<std::string>{"Runtime Calibration executed|0|1.000000|5"});
  EXPECT_EQ(Control(2).Requested, 1);
  EXPECT_EQ(Control(2).Step, 0);
  EXPECT_EQ(DriverTables.WaitingUserControls, 1);
  EXPECT_TRUE(host.LogContains("User \"operator\" (127.0.0.1:"));
  EXPECT_TRUE(host.LogContains("user control 2 \"Runtime Calibration\": requested"));

  // Asked again while it waits: logged again, but counted once.
  EXPECT_EQ(Ask(*client, "600,2"), "");
  EXPECT_EQ(eventLog.lines.size(), 2u);
  EXPECT_EQ(DriverTables.WaitingUserControls, 1);
  EXPECT_TRUE(host.LogContains("user control 2 \"Runtime Calibration\": already waiting to run"));
}

TEST_F(UpsControlTest, ValuesGoToTheirSlotsAndOtherSlotsKeepTheirs) {
  auto client = Operator();
  EXPECT_EQ(Ask(*client, "600,2,0,10,1,5"), "");
  EXPECT_EQ(Control(2).Data[0], "10");
  EXPECT_EQ(Control(2).Data[1], "5");
  // Slot 7 does not exist, so its value is dropped while the control is still requested and
  // logged.
  EXPECT_EQ(Ask(*client, "600,2,7,9"), "");  // no slot 7: nothing stored, still requested
  EXPECT_EQ(Ask(*client, "600,2,1,-3"), "");
  EXPECT_EQ(Control(2).Data[0], "10");
  EXPECT_EQ(Control(2).Data[1], "-3");
  EXPECT_EQ(Control(2).Requested, 1);
  EXPECT_EQ(eventLog.lines.size(), 3u);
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
    // Both slots are saved first, because a refused request must leave every slot as it was,
    // including slots it would have set.
    const std::string before = Control(c.control).Data[0] + "|" + Control(c.control).Data[1];
    EXPECT_EQ(Ask(*client, c.request), "902,Invalid command index") << c.request;
    EXPECT_EQ(Control(c.control).Data[0] + "|" + Control(c.control).Data[1], before) << c.request;
  }
  EXPECT_EQ(DriverTables.WaitingUserControls, 0);
  EXPECT_TRUE(eventLog.lines.empty());
  EXPECT_TRUE(host.LogContains("command 0: refused, parameter 0 \"0\" is outside"));

  for (const char* request : {"600,0,0,1", "600,0,0,99", "600,1,0,600,1,1", "600,3,0,1", "600,4,0,Hello world",
                              "600,5,0,0.5", "600,5,0,2.5e0", "600,2,1,-123456"}) {
    EXPECT_EQ(Ask(*client, request), "") << request;
  }
  // 99, the last accepted value, replaced the 1 stored before it.
  EXPECT_EQ(Control(0).Data[0], "99");
  EXPECT_EQ(Control(4).Data[0], "Hello world");
  // Accepted values are stored as written: "2.5e0" is not rewritten as a number.
  EXPECT_EQ(Control(5).Data[0], "2.5e0");
}

TEST_F(UpsControlTest, ShutdownRequestsCountRequestersAndStartOneCountdown) {
  auto client = Operator();
  // Slot 0 is the shutdown type and slot 1 the delay in minutes. Ten minutes gives 600 seconds,
  // with one requester and one timer.
  EXPECT_EQ(Ask(*client, "600,-1,0,0,1,10"), "");
  EXPECT_EQ(countdown.requesters, 1);
  EXPECT_EQ(status.ShutdownSecondsLeft, 600);
  EXPECT_EQ(countdown.starts, 1);
  EXPECT_TRUE(host.LogContains("system shutdown of type 0 in 10 minutes: countdown started, 600 seconds left"));

  // A second request only adds a requester. The kept type and delay still change to the newest
  // ones, 2 and 10.
  EXPECT_EQ(Ask(*client, "600,-3,0,2,1,10"), "");  // -3 acts as -1
  EXPECT_EQ(countdown.requesters, 2);
  EXPECT_EQ(countdown.starts, 1);
  EXPECT_EQ(ShutdownKept(), "2,10");

  // A countdown more than an hour away is moved to the new delay; a nearer one is kept.
  status.ShutdownSecondsLeft = 3700;
  EXPECT_EQ(Ask(*client, "600,-1,0,0,1,30"), "");
  EXPECT_EQ(status.ShutdownSecondsLeft, 1800);
  EXPECT_EQ(Ask(*client, "600,-1,0,0,1,1"), "");
  EXPECT_EQ(status.ShutdownSecondsLeft, 1800);
  EXPECT_EQ(countdown.requesters, 4);
  EXPECT_EQ(countdown.starts, 1);
}

TEST_F(UpsControlTest, AfterACountdownHasEndedLaterRequestersStartNoSecondOne) {
  // The countdown ran out: its timer is gone, the requesters and seconds keep their last values.
  countdown.requesters = 1;
  status.ShutdownSecondsLeft = 0;
  auto client = Operator();
  EXPECT_EQ(Ask(*client, "600,-1,0,0,1,10"), "");
  EXPECT_EQ(countdown.requesters, 2);
  EXPECT_EQ(status.ShutdownSecondsLeft, 0);
  EXPECT_EQ(countdown.starts, 0);
  EXPECT_TRUE(host.LogContains("requester added"));
}

TEST_F(UpsControlTest, ShutdownDelayOutsideAnHourBecomesFiveMinutes) {
  auto client = Operator();
  // 90 minutes is over an hour, so the delay becomes 5 minutes: 300 seconds, and the kept delay is
  // 5.
  EXPECT_EQ(Ask(*client, "600,-1,0,0,1,90"), "");
  EXPECT_EQ(status.ShutdownSecondsLeft, 300);
  EXPECT_EQ(ShutdownKept(), "0,5");
}

TEST_F(UpsControlTest, TypeOneStartsTheTimerOnlyAndOtherTypesNothing) {
  auto client = Operator();
  // Type 7 starts no timer. Type 1 starts one without counting a requester, and the seconds stay
  // at -1.
  EXPECT_EQ(Ask(*client, "600,-1,0,7,1,1"), "");
  EXPECT_EQ(countdown.starts, 0);
  EXPECT_EQ(Ask(*client, "600,-1,0,1"), "");
  EXPECT_EQ(countdown.starts, 1);
  EXPECT_EQ(countdown.requesters, 0);
  EXPECT_EQ(status.ShutdownSecondsLeft, -1);  // the shutdown starts at the timer's first tick
  EXPECT_EQ(Ask(*client, "600,-1,0,1"), "");
  EXPECT_EQ(countdown.starts, 1);  // never a second timer
  EXPECT_EQ(Ask(*client, "600,-4,0,0"), "");
  EXPECT_EQ(countdown.starts, 1);
}

TEST_F(UpsControlTest, MalformedShutdownValuesAreRefusedBeforeAnythingStarts) {
  auto client = Operator();
  // Each request lacks the type or delay, or has one that is not an integer. Each is refused with
  // 902 before any counter, second or kept value changes.
  for (const char* request : {"600,-1,0,x,1,10", "600,-1,0,0,1,ten", "600,-1,0,0,1,", "600,-1,0,0,1", "600,-1,0",
                              "600,-1,0,0,1,5m"}) {
    EXPECT_EQ(Ask(*client, request), "902,Invalid command index") << request;
  }
  EXPECT_EQ(countdown.starts, 0);
  EXPECT_EQ(countdown.requesters, 0);
  EXPECT_EQ(status.ShutdownSecondsLeft, -1);
  EXPECT_EQ(ShutdownKept(), "2,0");  // as before the first request
  EXPECT_EQ(Ask(*client, "600,-1,0,0,1,10,2,junk"), "");  // values after the delay are ignored
  EXPECT_EQ(status.ShutdownSecondsLeft, 600);
}

TEST_F(UpsControlTest, CancelStopsTheCountdownAndTellsEveryClient) {
  auto client = Operator();
  // Three listeners: the operator who cancels, a class 3 client that also gets the "123,0" notice,
  // and a class -1 client that gets only the status line.
  auto shutdownClient = Connect(3, "REMOTE");
  auto silent = Connect(-1);
  EXPECT_EQ(Ask(*client, "600,-1,0,0,1,10"), "");
  // Set so the test can check that cancelling puts the UPS delay back to -1.
  countdown.upsDelay = 360;

  // The canceller itself gets only the status line, while the fake countdown records one "-1,0"
  // broadcast.
  EXPECT_EQ(AskAll(*client, "600,-2"), std::vector<std::string>{"301,0,0,100,NA"});
  EXPECT_EQ(ReadMessage(*shutdownClient), "301,0,0,100,NA");
  EXPECT_EQ(ReadMessage(*shutdownClient), "123,0");
  EXPECT_EQ(ReadMessage(*silent), "301,0,0,100,NA");
  EXPECT_EQ(Ask(*silent, "190"), "");  // and nothing else before it
  EXPECT_EQ(countdown.cancels, 1);
  EXPECT_FALSE(countdown.timer);
  EXPECT_EQ(countdown.broadcasts, std::vector<std::string>{"-1,0"});
  EXPECT_EQ(countdown.requesters, 0);
  EXPECT_EQ(status.ShutdownSecondsLeft, -1);
  EXPECT_EQ(countdown.upsDelay, -1);
  EXPECT_TRUE(host.LogContains("system shutdown cancelled: countdown stopped"));

  // The kept request is type 2 without a delay now: a bare request counts down 5 minutes.
  EXPECT_EQ(ShutdownKept(), "2,-");
  EXPECT_EQ(Ask(*client, "600,-1"), "");
  EXPECT_EQ(status.ShutdownSecondsLeft, 300);
  EXPECT_EQ(countdown.starts, 2);
}

TEST_F(UpsControlTest, CancelWithoutCountdownStillSendsTheNotices) {
  auto client = Operator();
  auto shutdownClient = Connect(3, "REMOTE");
  // With no countdown running, the status line and the "123,0" notice still go out, but the
  // countdown broadcasts nothing.
  EXPECT_EQ(AskAll(*client, "600,-2"), std::vector<std::string>{"301,0,0,100,NA"});
  EXPECT_EQ(ReadMessage(*shutdownClient), "301,0,0,100,NA");
  EXPECT_EQ(ReadMessage(*shutdownClient), "123,0");
  EXPECT_TRUE(countdown.broadcasts.empty());
  EXPECT_TRUE(host.LogContains("system shutdown cancelled: no countdown was running"));
}

TEST_F(UpsControlTest, LocalClientRunsControlsButCannotShutDown) {
  // Both the shutdown and the cancel from the local client are logged as "nothing done" and change
  // no counter or kept value.
  EXPECT_EQ(Local("600,-1,0,0,1,1||600,-2||"), "");
  EXPECT_EQ(countdown.starts + countdown.cancels, 0);
  EXPECT_EQ(countdown.requesters, 0);
  EXPECT_EQ(status.ShutdownSecondsLeft, -1);
  EXPECT_EQ(ShutdownKept(), "2,0");
  EXPECT_TRUE(host.LogContains("User \"console\" (local client), command -1: nothing done"));

  EXPECT_EQ(Local("600,0,0,42||"), "");
  EXPECT_EQ(Control(0).Data[0], "42");
  EXPECT_EQ(Control(0).Requested, 1);
  // 420 is above control 0's maximum of 99, so it is refused like the missing index 99. Each reply
  // is followed by "||".
  EXPECT_EQ(Local("600,0,0,420||600,99||"), "902,Invalid command index||902,Invalid command index||");
}

TEST(ControlParameterChecks, IntegersAndNumbers) {
  // A sign, leading spaces and leading zeros are allowed. Trailing spaces, a bare sign, a decimal
  // point, an exponent, a hex prefix or a comma make the text fail.
  for (const char* text : {"0", "-5", "+7", " 12", "007"}) EXPECT_TRUE(IsDecimalInteger(text)) << text;
  for (const char* text : {"", "-", " ", "1.0", "1e3", "12 ", "0x1", "1,2"}) EXPECT_FALSE(IsDecimalInteger(text)) << text;
}

}  // namespace
