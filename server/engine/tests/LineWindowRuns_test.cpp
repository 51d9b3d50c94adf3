// The line's window through the whole power path (poll cycle, events, shutdown countdown with
// OSDelay 10, the recording stand-in for the operating-system shutdown), against simulated units
// of every common nominal line: a unit that does not give a part of its window is judged by every
// nominal line's window in its place, and a value that cannot be true of a unit is no reading.
// What is expected comes from the simulated line: unfit where the unit's readings show it, an
// operating-system shutdown within SelfTestLength and OSDelay of the test's start; fit, none.
#include "PowerRunSupport.h"

#include <algorithm>
#include <cctype>
#include <ostream>
#include <utility>

namespace {

using namespace powerrun;

// A unit whose self-test moves it to battery for 20 s and whose cause request keeps answering
// "S" once a test named it (firmware whose cause is stuck).
UpsVariant StuckTestUnit(int volts, int hertz) {
  UpsVariant variant = TestingUnit(volts, hertz, 20);
  variant.testCauseKept = true;
  variant.causeStuck = true;
  return variant;
}

struct FaultCase {
  const char* name;
  int volts;
  int hertz;
  const char* notAvailable;  // requests answered "NA"
  const char* silentTo;      // requests left without an answer
  const char* highAnswer;    // what u answers in place of the transfer point
  char fault;                // 'H' high line, 'B' brownout, 'F' a frequency outside the window
  double value;
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& info) {
  std::string name = info.param.name;
  std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return name;
}

// A panel test, the line leaves the unit's window 10 s into it while the unit keeps naming its
// test, and the unit does not give the part of the window the fault crosses, the fault outside
// every nominal line's window: a power failure all the same once SelfTestLength has passed.
class PartOfTheWindowNotGiven : public PowerRun, public testing::WithParamInterface<FaultCase> {};

TEST_P(PartOfTheWindowNotGiven, TheWholeWindowJudgesTheLine) {
  const FaultCase& c = GetParam();
  UpsVariant variant = StuckTestUnit(c.volts, c.hertz);
  variant.notAvailable = c.notAvailable;
  variant.silentTo = c.silentTo;
  if (*c.highAnswer != '\0') variant.fixedAnswers.emplace_back("u", c.highAnswer);
  ASSERT_NO_FATAL_FAILURE(Start(variant));
  Run(5);
  const double testAt = Now();
  ASSERT_TRUE(simulator->StartOwnSelfTest());
  Run(10);
  ASSERT_EQ(State("On Battery"), 0) << "held for the test";
  const double faultAt = Now();
  const bool started = c.fault == 'H'   ? simulator->HighLine(c.value)
                       : c.fault == 'B' ? simulator->Brownout(c.value)
                                        : simulator->FrequencyFault(c.value);
  ASSERT_TRUE(started) << "the fault lies inside the unit's window";
  Run(kSelfTestLength + kOsDelay);
  // The simulated line is unfit, and the unit names its test all the same.
  ASSERT_FALSE(simulator->Readings().utilityPresent);
  ASSERT_EQ(simulator->TransferCause(), 'S');
  ExpectShutdownWithinTheTestsBound(testAt, faultAt);
}

INSTANTIATE_TEST_SUITE_P(
    Units, PartOfTheWindowNotGiven,
    testing::Values(FaultCase{"u NA, 230 V, high line 269", 230, 50, "u", "", "", 'H', 269},
                    FaultCase{"u silent, 120 V 60 Hz, high line 140", 120, 60, "", "u", "", 'H', 140},
                    FaultCase{"50 Hz unit at 56 Hz", 230, 50, "", "", "", 'F', 56},
                    FaultCase{"60 Hz unit at 54 Hz", 120, 60, "", "", "", 'F', 54},
                    FaultCase{"l never answered, 230 V, brownout 150", 230, 50, "", "l", "", 'B', 150},
                    FaultCase{"l NA, 120 V, brownout 84", 120, 60, "l", "", "", 'B', 84},
                    FaultCase{"l and u NA, 208 V, brownout 160", 208, 60, "lu", "", "", 'B', 160},
                    FaultCase{"l and u silent, 100 V, high line 141", 100, 50, "", "lu", "", 'H', 141},
                    FaultCase{"u out of range 999, 230 V, high line 290", 230, 50, "", "", "999", 'H', 290},
                    FaultCase{"u and l NA, 120 V 50 Hz, high line 141", 120, 50, "lu", "", "", 'H', 141}),
    CaseName<FaultCase>);

struct ImpossibleCase {
  const char* name;
  int volts;
  int hertz;
  const char* lowAnswer;
  const char* highAnswer;
  const char* frequencyAnswer;
};

void PrintTo(const ImpossibleCase& c, std::ostream* out) { *out << c.name; }

// A unit that answers a value that cannot be true of it (a frequency of zero with the line
// present, or the highest its mask can carry; a transfer point of zero, one below the low one, one outside every unit's range) while
// the line is fit: a 20 s panel test raises nothing; a real failure afterwards is still one.
class ImpossibleAnswer : public PowerRun, public testing::WithParamInterface<ImpossibleCase> {};

TEST_P(ImpossibleAnswer, IsNoReading) {
  const ImpossibleCase& c = GetParam();
  UpsVariant variant;
  variant.selfTestTransfer = true;
  variant.selfTestSeconds = 20;
  variant.nominalVolts = c.volts;
  variant.nominalHertz = c.hertz;
  for (const auto& [request, text] : {std::pair<const char*, const char*>{"l", c.lowAnswer}, {"u", c.highAnswer},
                                      {"F", c.frequencyAnswer}}) {
    if (*text != '\0') variant.fixedAnswers.emplace_back(request, text);
  }
  ASSERT_NO_FATAL_FAILURE(Start(variant));
  Run(5);
  for (int test = 0; test < 2; ++test) {
    ASSERT_TRUE(simulator->StartOwnSelfTest());
    Run(2);
    ASSERT_TRUE(simulator->Readings().testOnBattery);
    ASSERT_TRUE(simulator->Readings().utilityPresent) << "the line stays fit";
    Run(28);
    EXPECT_FALSE(simulator->Readings().testOnBattery) << "the test has ended";
  }
  EXPECT_EQ(Logged("On Battery"), 0u);
  EXPECT_FALSE(shutdownAt) << "an operating-system shutdown at " << shutdownAt.value_or(0) << " s";

  const double failedAt = Now();
  simulator->FailUtility();
  Run(15);
  ASSERT_TRUE(shutdownAt) << "a real failure went unnoticed";
  EXPECT_GE(*shutdownAt - failedAt, kOsDelay);
  EXPECT_LE(*shutdownAt - failedAt, kOsDelay + 2.0);
  EXPECT_TRUE(OsShutdownStarted());
}

INSTANTIATE_TEST_SUITE_P(Answers, ImpossibleAnswer,
                         testing::Values(ImpossibleCase{"F 00_00, 230 V 50 Hz", 230, 50, "", "", "00.00"},
                                         ImpossibleCase{"F 00_00, 120 V 60 Hz", 120, 60, "", "", "00.00"},
                                         ImpossibleCase{"F 99_99, 230 V 50 Hz", 230, 50, "", "", "99.99"},
                                         ImpossibleCase{"F 99_99, 120 V 60 Hz", 120, 60, "", "", "99.99"},
                                         ImpossibleCase{"u 000, 230 V", 230, 50, "", "000", ""},
                                         ImpossibleCase{"u 000, 120 V", 120, 60, "", "000", ""},
                                         ImpossibleCase{"u below the low one, 230 V", 230, 50, "", "180", ""},
                                         ImpossibleCase{"l above its range, 230 V", 230, 50, "240", "", ""},
                                         ImpossibleCase{"l above its range, 120 V", 120, 60, "125", "", ""},
                                         ImpossibleCase{"l and u 000, F 00_00, 120 V", 120, 50, "000", "000", "00.00"}),
                         CaseName<ImpossibleCase>);

}  // namespace
