// A smart unit's stays on battery through the whole power path (poll cycle, events, shutdown
// countdown with OSDelay 10, the recording stand-in for the operating-system shutdown): a
// self-test is never a power failure for want of an answer, a unit that keeps naming its test
// while its line is unfit is a power failure, and a power failure ends when the unit names its
// test with the line fit.
#include "PowerRunSupport.h"

#include <algorithm>

namespace {

using namespace powerrun;

UpsVariant TransferringUnit(int testSeconds) {
  UpsVariant variant;
  variant.selfTestTransfer = true;
  variant.selfTestSeconds = testSeconds;
  return variant;
}

using SelfTestStay = PowerRun;

// The line request or the cause request left without a usable answer ("NA", or silence) for the
// whole of a 20-second test: no answer is evidence of a power failure. The stay is held for the
// longest test (30 s) from its start where the line cannot be read, whether the server started
// the test or the unit's panel did.
TEST_F(SelfTestStay, AMissingLineOrCauseAnswerNeverTurnsASelfTestIntoAPowerFailure) {
  struct Case {
    const char* name;
    const char* notAvailable;
    const char* silentTo;
    bool fromPanel;
  } cases[] = {
      {"L answered NA, server's test", "L", "", false},
      {"L silent, server's test", "", "L", false},
      {"L silent, panel test", "", "L", true},
      {"G answered NA, server's test", "G", "", false},
      {"G silent, server's test", "", "G", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetDriverTables();
    UpsVariant variant = TransferringUnit(20);
    variant.notAvailable = c.notAvailable;
    variant.silentTo = c.silentTo;
    ASSERT_NO_FATAL_FAILURE(Start(variant));
    Run(10);
    if (c.fromPanel) {
      ASSERT_TRUE(simulator->StartOwnSelfTest());
    } else {
      Request("Self Test");
    }
    Run(5);
    ASSERT_TRUE(simulator->Readings().testOnBattery);
    Run(40);
    EXPECT_FALSE(simulator->Readings().testOnBattery) << "the test has ended";
    EXPECT_EQ(Logged("On Battery"), 0u);
    EXPECT_FALSE(shutdownAt) << "an operating-system shutdown at " << shutdownAt.value_or(0) << " s";
  }
  EXPECT_FALSE(OsShutdownStarted());
}

// One answer lost on the line leaves the request known to the unit: the cause lost during a 3 s
// outage, the line lost during a panel test; every later test, the panel's and the server's, is
// held, and a real failure is still one.
class OneDroppedAnswer : public PowerRun, public testing::WithParamInterface<const char*> {};

TEST_P(OneDroppedAnswer, LeavesTheRequestKnownForEveryLaterTest) {
  const std::string request = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start(TransferringUnit(20)));
  Run(5);
  int drops = 1;
  // The answer to the cause request itself, or to the line request that follows it.
  line->dropAnswer = [&drops, request](const std::string& sent, const std::string& before) {
    const bool followUp = request == "G" || before == "G";
    if (sent != request || !followUp || drops == 0) return false;
    --drops;
    return true;
  };
  if (request == "G") {
    simulator->FailUtility();
    Run(3);
    simulator->RestoreUtility();
  } else {
    ASSERT_TRUE(simulator->StartOwnSelfTest());
  }
  Run(30);
  ASSERT_EQ(drops, 0) << "the answer was lost";
  ASSERT_EQ(State("On Battery"), 0);
  const std::size_t setsBefore = Logged("On Battery");

  // Later tests, 300 s on: the panel's, then the server's.
  Run(300);
  ASSERT_TRUE(simulator->StartOwnSelfTest());
  Run(30);
  Request("Self Test");
  Run(30);
  EXPECT_EQ(Logged("On Battery"), setsBefore) << "a later test set On Battery";
  EXPECT_FALSE(shutdownAt) << "an operating-system shutdown at " << shutdownAt.value_or(0) << " s";

  // A real failure afterwards is one: the operating-system shutdown follows OSDelay after it.
  const double failedAt = Now();
  simulator->FailUtility();
  Run(15);
  ASSERT_TRUE(shutdownAt);
  EXPECT_GE(*shutdownAt - failedAt, kOsDelay);
  EXPECT_LE(*shutdownAt - failedAt, kOsDelay + 2.0);
  EXPECT_TRUE(OsShutdownStarted());
}

INSTANTIATE_TEST_SUITE_P(Request, OneDroppedAnswer, testing::Values("G", "L"));

// A unit that keeps naming its test while its line leaves the window (above the high transfer
// point, a frequency outside every nominal line's window, below the low transfer point): a power
// failure once SelfTestLength has passed since the test began, and the operating-system shutdown
// OSDelay after it. Also on a unit whose every answer comes one request late and that never
// answers l or u (the frequency is still asked at every reading: 65 Hz and 56 Hz are acted on),
// and on a unit whose test began before the server started.
struct StuckCauseCase {
  const char* name;
  char fault;    // 'H' a high line, 'f' / 'F' a frequency too low / too high, 'B' a brownout
  double value;  // volts or hertz
  bool oneLate;
  const char* silentTo;
  int hertz;
  bool testAtStart;
};

void PrintTo(const StuckCauseCase& c, std::ostream* out) { *out << c.name; }

class StuckCause : public PowerRun, public testing::WithParamInterface<StuckCauseCase> {};

TEST_P(StuckCause, AUnitNamingItsTestWithTheLineUnfitIsAPowerFailure) {
  const StuckCauseCase& c = GetParam();
  UpsVariant variant = TransferringUnit(120);
  variant.testCauseKept = true;
  variant.causeStuck = true;
  variant.answersOneLate = c.oneLate;
  variant.silentTo = c.silentTo;
  variant.nominalHertz = c.hertz;
  ASSERT_NO_FATAL_FAILURE(Start(variant));
  if (!c.testAtStart) Run(5);
  const double testAt = Now();
  ASSERT_TRUE(simulator->StartOwnSelfTest());
  Run(10);
  ASSERT_EQ(State("On Battery"), 0) << "held for the test";
  const double faultAt = Now();
  const bool started = c.fault == 'H'                     ? simulator->HighLine(c.value)
                       : (c.fault == 'f' || c.fault == 'F') ? simulator->FrequencyFault(c.value)
                                                            : simulator->Brownout(c.value);
  ASSERT_TRUE(started) << c.fault << " " << c.value;
  Run(kSelfTestLength + kOsDelay);
  ASSERT_EQ(simulator->TransferCause(), 'S') << "the unit still names its test";
  ASSERT_FALSE(simulator->Readings().utilityPresent);
  ExpectShutdownWithinTheTestsBound(testAt, faultAt);
}

INSTANTIATE_TEST_SUITE_P(
    LineFault, StuckCause,
    testing::Values(StuckCauseCase{"high_line", 'H', 269, false, "", 50, false},
                    StuckCauseCase{"frequency", 'f', 40, false, "", 50, false},
                    StuckCauseCase{"brownout", 'B', 170, false, "", 50, false},
                    StuckCauseCase{"late_unit_without_u_at_43_Hz", 'f', 43, true, "u", 50, false},
                    StuckCauseCase{"late_unit_without_u_brownout", 'B', 170, true, "u", 50, false},
                    StuckCauseCase{"late_unit_without_l_and_u_at_65_Hz", 'F', 65, true, "lu", 60, false},
                    StuckCauseCase{"late_unit_without_l_and_u_at_56_Hz", 'f', 56, true, "lu", 60, false},
                    StuckCauseCase{"test_from_start_50_Hz_unit_at_56_Hz", 'F', 56, false, "", 50, true},
                    StuckCauseCase{"test_from_start_60_Hz_unit_at_54_Hz", 'f', 54, false, "", 60, true}),
    [](const testing::TestParamInfo<StuckCauseCase>& info) { return std::string(info.param.name); });

// A unit whose every answer comes one request late runs a 20-second test with the line present,
// from its panel or started here: each request of the stay (the cause, the line, the transfer
// points, the frequency) and each step of a control takes only an answer that fits it, never the
// one owed to the request before ("10" of the status for the cause, "230.0" for the frequency).
// No On Battery, no operating-system shutdown, no control taken on another request's answer;
// and a real failure afterwards is still one.
class OneLateUnit : public PowerRun, public testing::WithParamInterface<bool> {};

TEST_P(OneLateUnit, TakesNoOtherRequestsAnswerDuringASelfTest) {
  const bool fromPanel = GetParam();
  UpsVariant variant = TransferringUnit(20);
  variant.answersOneLate = true;
  ASSERT_NO_FATAL_FAILURE(Start(variant));
  Run(10);
  ASSERT_EQ(State("Communications Lost"), 0);
  if (fromPanel) {
    ASSERT_TRUE(simulator->StartOwnSelfTest());
  } else {
    Request("Self Test");
  }
  Run(3);
  ASSERT_TRUE(simulator->Readings().testOnBattery) << "the test runs";
  Run(40);
  EXPECT_FALSE(simulator->Readings().testOnBattery) << "the test has ended";
  EXPECT_EQ(Logged("On Battery"), 0u);
  EXPECT_FALSE(shutdownAt) << "an operating-system shutdown at " << shutdownAt.value_or(0) << " s";
  const bool heldForTest =
      std::any_of(variableLog.lines.begin(), variableLog.lines.end(), [](const polltest::EventLine& logged) {
        return logged.text.find("on battery for its self-test") != std::string::npos;
      });
  EXPECT_TRUE(heldForTest) << "the stay was never read as the unit's test";
  EXPECT_NE(Variable("Input Frequency").Value, "230.0");

  const double failedAt = Now();
  simulator->FailUtility();
  Run(20);
  EXPECT_GE(Logged("On Battery"), 1u) << "the power failure was never reported";
  ASSERT_TRUE(shutdownAt) << "no operating-system shutdown after the real failure";
  EXPECT_GE(*shutdownAt - failedAt, kOsDelay);
  EXPECT_LE(*shutdownAt - failedAt, kOsDelay + 4.0);
  EXPECT_TRUE(OsShutdownStarted());
  // No control was taken on the answer owed to the request before it.
  for (const polltest::EventLine& logged : variableLog.lines) {
    EXPECT_EQ(logged.text.find("unknown answer"), std::string::npos) << logged.text;
  }
}

INSTANTIATE_TEST_SUITE_P(Start, OneLateUnit, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
  return std::string(info.param ? "panel_test" : "server_test");
});

// Once a unit is known to answer one request late, its readings wait out no read time-out (a
// second each on a real line): the answer owed comes with the next request at once, and nothing
// else is on its way. Not on the utility, not in a test's stay (six requests each step), not when
// its line leaves the window during the test while it keeps naming it: the high line is acted on
// once SelfTestLength has passed since the test began, and the shutdown follows OSDelay after.
TEST_F(SelfTestStay, AUnitOneRequestLateIsReadWithoutWaitingOutATimeOut) {
  UpsVariant variant = TransferringUnit(120);
  variant.answersOneLate = true;
  variant.testCauseKept = true;
  variant.causeStuck = true;
  ASSERT_NO_FATAL_FAILURE(Start(variant));
  Run(10);
  int before = line->waits;
  Run(10);
  EXPECT_EQ(line->waits - before, 0) << "read time-outs waited out on the utility";
  const double testAt = Now();
  ASSERT_TRUE(simulator->StartOwnSelfTest());
  Run(2);
  ASSERT_TRUE(simulator->Readings().testOnBattery);
  before = line->waits;
  Run(10);
  EXPECT_EQ(line->waits - before, 0) << "read time-outs waited out in the test's stay";
  ASSERT_EQ(State("On Battery"), 0) << "held for the test";
  const double faultAt = Now();
  ASSERT_TRUE(simulator->HighLine(269));
  before = line->waits;
  Run(testAt + kSelfTestLength + 1.5 - Now());
  EXPECT_EQ(State("On Battery"), 1) << "the high line was not acted on past SelfTestLength";
  Run(kOsDelay + 1);
  EXPECT_EQ(line->waits - before, 0) << "read time-outs waited out with the line unfit";
  ASSERT_EQ(simulator->TransferCause(), 'S') << "the unit still names its test";
  ExpectShutdownWithinTheTestsBound(testAt, faultAt);
}

// On Battery set while the line dipped during a long test (or a failure the unit's own test
// follows as the line returns) ends when the unit names its test with the line back: the
// countdown is withdrawn, no operating-system shutdown.
class PowerBackDuringTest : public PowerRun, public testing::WithParamInterface<bool> {};

TEST_P(PowerBackDuringTest, APowerFailureEndsWhenTheUnitNamesItsTestWithTheLineFit) {
  const bool testFirst = GetParam();
  UpsVariant variant = TransferringUnit(120);
  variant.testCauseKept = true;
  variant.testOutlastsLineFaults = true;
  ASSERT_NO_FATAL_FAILURE(Start(variant));
  Run(5);
  if (testFirst) {
    ASSERT_TRUE(simulator->StartOwnSelfTest());
    Run(20);
    simulator->FailUtility();  // a dip 20 s into the test
    Run(2);
    ASSERT_EQ(State("On Battery"), 1) << "the dip is a power failure";
    simulator->RestoreUtility();
  } else {
    simulator->FailUtility();
    Run(3);
    ASSERT_EQ(State("On Battery"), 1);
    simulator->RestoreUtility();
    ASSERT_TRUE(simulator->StartOwnSelfTest()) << "the unit starts its test as the line returns";
  }
  Run(2);
  ASSERT_TRUE(simulator->Readings().testOnBattery) << "the test goes on";
  EXPECT_EQ(State("On Battery"), 0) << "ended with the line back";
  {
    std::lock_guard guard(*lock);
    EXPECT_FALSE(countdown.CountdownRunning());
  }
  Run(30);
  EXPECT_EQ(State("On Battery"), 0);
  EXPECT_EQ(Logged("On Battery"), 1u);
  EXPECT_FALSE(shutdownAt) << "an operating-system shutdown at " << shutdownAt.value_or(0) << " s";
  EXPECT_FALSE(OsShutdownStarted());
}

INSTANTIATE_TEST_SUITE_P(Order, PowerBackDuringTest, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
  return std::string(info.param ? "dip_during_test" : "test_as_line_returns");
});

}  // namespace
