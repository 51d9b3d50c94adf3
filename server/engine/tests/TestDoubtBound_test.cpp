// Smart units of every common nominal line through the whole power path (poll cycle, events,
// shutdown countdown with OSDelay 10, the recording stand-in for the operating-system shutdown):
// the doubt about a unit's own test is bounded in time, never judged by a window the server learned
// or assumed. Units the driver's old pair of nominal lines did not list, a unit replaced on the
// port, answers of a stay lost, firmware whose L and F read its output.
#include "PowerRunSupport.h"

namespace {

using namespace powerrun;

struct NominalCase {
  const char* name;
  int volts;
  int hertz;
  const char* notAvailable;
  const char* silentTo;
  const char* lowAnswer;   // what l answers throughout, or "" for the unit's own point
  const char* highAnswer;  // the same of u
  double lineVolts;        // the line held there, or 0 to let it wander around the nominal voltage
  int testSeconds;
};

void PrintTo(const NominalCase& c, std::ostream* out) { *out << c.name; }

// A unit's tests with the line fit, from its panel, from the server and past SelfTestLength: no On
// Battery, no operating-system shutdown; a real failure afterwards is one, OSDelay after it.
class EveryNominalLine : public PowerRun, public testing::WithParamInterface<NominalCase> {};

TEST_P(EveryNominalLine, ATestWithTheLineFitIsNoPowerFailure) {
  const NominalCase& c = GetParam();
  UpsVariant variant = TestingUnit(c.volts, c.hertz, c.testSeconds);
  variant.notAvailable = c.notAvailable;
  variant.silentTo = c.silentTo;
  if (*c.lowAnswer != '\0') variant.fixedAnswers.emplace_back("l", c.lowAnswer);
  if (*c.highAnswer != '\0') variant.fixedAnswers.emplace_back("u", c.highAnswer);
  ASSERT_NO_FATAL_FAILURE(Start(variant));
  if (c.lineVolts > 0) {
    ASSERT_TRUE(simulator->SetLineVoltage(c.lineVolts));
  }
  Run(5);
  for (const bool fromPanel : {true, false}) {
    if (fromPanel) {
      ASSERT_TRUE(simulator->StartOwnSelfTest());
    } else {
      Request("Self Test");
    }
    Run(2);
    ASSERT_TRUE(simulator->Readings().testOnBattery);
    ASSERT_TRUE(simulator->Readings().utilityPresent) << "the line stays fit";
    Run(c.testSeconds + 10);
    EXPECT_FALSE(simulator->Readings().testOnBattery) << "the test has ended";
  }
  EXPECT_EQ(Logged("On Battery"), 0u);
  EXPECT_FALSE(shutdownAt) << "an operating-system shutdown at " << shutdownAt.value_or(0) << " s";

  ExpectARealFailureIsOne();
}

INSTANTIATE_TEST_SUITE_P(
    Units, EveryNominalLine,
    testing::Values(NominalCase{"100_V_50_Hz_l_silent_u_NA", 100, 50, "u", "l", "", "", 0, 20},
                    NominalCase{"100_V_60_Hz_l_080_u_110", 100, 60, "", "", "080", "110", 0, 20},
                    NominalCase{"100_V_60_Hz_l_080_u_110_long_test", 100, 60, "", "", "080", "110", 0, 90},
                    NominalCase{"127_V_without_l_and_u_at_134_V", 127, 60, "lu", "", "", "", 134, 20},
                    NominalCase{"127_V_without_l_and_u_at_134_V_long_test", 127, 60, "lu", "", "", "", 134, 90},
                    NominalCase{"208_V_without_l_and_u_at_194_V", 208, 60, "", "lu", "", "", 194, 20},
                    NominalCase{"208_V_without_l_and_u_at_194_V_long_test", 208, 60, "", "lu", "", "", 194, 90},
                    NominalCase{"110_V_50_Hz", 110, 50, "", "", "", "", 0, 90},
                    NominalCase{"115_V_60_Hz", 115, 60, "", "", "", "", 0, 90},
                    NominalCase{"200_V_50_Hz", 200, 50, "", "", "", "", 0, 90},
                    NominalCase{"220_V_60_Hz", 220, 60, "", "", "", "", 0, 90},
                    NominalCase{"240_V_50_Hz", 240, 50, "", "", "", "", 0, 90}),
    [](const testing::TestParamInfo<NominalCase>& info) { return std::string(info.param.name); });

// A unit replaced by another on the same port (the first unplugged long enough to be lost, or only
// for two requests: the second is out of smart mode and is put back by "Y"): nothing of the first
// one's window judges the second one's test, which outlasts SelfTestLength with its line fit.
class UnitReplaced : public PowerRun, public testing::WithParamInterface<bool> {};

TEST_P(UnitReplaced, TheFirstUnitsTransferPointsAreForgotten) {
  const bool lost = GetParam();
  UpsVariant first = TestingUnit(230, 50, 20);
  first.fixedAnswers.emplace_back("l", "208");
  // The communications event asks for no shutdown here: the promise concerns the line.
  ASSERT_NO_FATAL_FAILURE(Start(first, 3, "smartsig", UpsProtocol::Smart, false));
  Run(5);
  ASSERT_TRUE(simulator->StartOwnSelfTest());
  Run(30);
  ASSERT_EQ(Logged("On Battery"), 0u);
  UpsVariant second = TestingUnit(120, 60, 90);
  second.silentTo = "l";
  ReplaceUnit(second, 11);
  if (lost) {
    simulator->SetAnswerMode(AnswerMode::Silent);
    Run(15);
    ASSERT_EQ(State("Communications Lost"), 1);
    simulator->SetAnswerMode(AnswerMode::Normal);
  }
  Run(15);
  ASSERT_EQ(State("Communications Lost"), 0);
  ASSERT_TRUE(simulator->StartOwnSelfTest());
  Run(95);
  EXPECT_EQ(Logged("On Battery"), 0u);
  EXPECT_FALSE(shutdownAt) << "an operating-system shutdown at " << shutdownAt.value_or(0) << " s";
}

INSTANTIATE_TEST_SUITE_P(Swap, UnitReplaced, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
  return std::string(info.param ? "unplugged_until_lost" : "swapped_at_once");
});

using StayRequests = PowerRun;

// The cause's answer lost twice at the first test since the server started (and once at a later
// one): the cause is still asked at every reading of every stay, no On Battery and no countdown
// reach the clients in any test, and a real failure is still one.
TEST_F(StayRequests, ACauseLostAtTheFirstTestIsAskedAgainAtEveryReading) {
  UpsVariant variant = TestingUnit(230, 50, 20);
  ASSERT_NO_FATAL_FAILURE(Start(variant));
  Run(5);
  int drops = 2;
  line->dropAnswer = [&drops](const std::string& sent, const std::string&) {
    if (sent != "G" || drops == 0) return false;
    --drops;
    return true;
  };
  for (int test = 0; test < 3; ++test) {
    if (test == 2) drops = 1;
    const std::size_t askedBefore = std::count(line->written.begin(), line->written.end(), "G");
    ASSERT_TRUE(simulator->StartOwnSelfTest());
    Run(2);
    ASSERT_TRUE(simulator->Readings().testOnBattery);
    Run(28);
    EXPECT_EQ(drops, 0) << "test " << test << ": the answers were lost";
    const std::size_t asked = std::count(line->written.begin(), line->written.end(), "G") - askedBefore;
    EXPECT_GE(asked, 15u) << "test " << test << ": the cause was not asked at every reading";
    Run(60);
  }
  EXPECT_EQ(Logged("On Battery"), 0u);
  EXPECT_FALSE(shutdownAt) << "an operating-system shutdown at " << shutdownAt.value_or(0) << " s";
  ExpectARealFailureIsOne();
}

// Firmware whose L and F read its output while on battery, and that names its test through a line
// lost during it: nothing the unit reads shows the failure, so the longest test the driver allows
// bounds the stay (120 s here); the operating-system shutdown follows it by OSDelay.
TEST_F(StayRequests, ALineThatReadsFitForEverIsHeldNoLongerThanTheLongestTest) {
  UpsVariant variant = TestingUnit(230, 50, 600);
  variant.lineReadsOutput = true;
  variant.testCauseKept = true;
  variant.testOutlastsLineFaults = true;
  ASSERT_NO_FATAL_FAILURE(Start(variant));
  {
    std::lock_guard guard(*lock);
    DriverTables.SelfTestTransfer.LongestTest = 120;
  }
  Run(5);
  const double testAt = Now();
  ASSERT_TRUE(simulator->StartOwnSelfTest());
  Run(40);
  ASSERT_EQ(State("On Battery"), 0) << "held for the test";
  const double failedAt = Now();
  simulator->FailUtility();
  Run(60);
  ASSERT_EQ(simulator->TransferCause(), 'S') << "the unit still names its test";
  EXPECT_FALSE(shutdownAt) << "the unit's readings show no failure: nothing before the longest test";
  Run(testAt + 120 + kOsDelay + 2.0 - Now());
  ASSERT_TRUE(shutdownAt) << "held past the longest test";
  EXPECT_GE(*shutdownAt - testAt, 120 + kOsDelay);
  EXPECT_LE(*shutdownAt - testAt, 120 + kOsDelay + 2 * kStep + 1.0);
  EXPECT_GT(*shutdownAt - failedAt, kOsDelay);
  EXPECT_TRUE(OsShutdownStarted());
}

}  // namespace
