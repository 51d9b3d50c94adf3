// The power decision on its own: readings in, verdicts out, times given by the test.
#include "server/engine/PowerDecision.h"
#include "SmartStayWindow.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Number = std::optional<double>;
using Text = std::optional<std::string>;
const Text S("S"), L("L"), noCause;
const Number none;

const char* Name(CStayVerdict verdict) {
  switch (verdict) {
    case CStayVerdict::PowerFailure: return "power failure";
    case CStayVerdict::Held: return "held";
    case CStayVerdict::HeldAndClear: return "held, set cleared";
  }
  return "?";
}

// Readings once a second from `from` to `to` (seconds into the stay, both read), each the same.
struct Stretch {
  int from;
  int to;
  Text cause;
  Number line;
  Number low;
  Number high;
  Number frequency;
  bool batteryLow = false;
  bool ownTest = false;
};

struct StayCase {
  const char* name;
  std::vector<Stretch> stretches;
  std::optional<int> failsAt;  // the second of the first power failure; none: held throughout
};

// Runs the readings of one stay, the event set as the verdicts set it; the second of the first
// power failure.
std::optional<int> FirstFailure(CPowerDecision& decision, const std::vector<Stretch>& stretches, int offset = 0) {
  std::optional<int> first;
  bool set = false;
  for (const Stretch& s : stretches) {
    for (int second = s.from; second <= s.to; ++second) {
      CStayReading reading;
      reading.at = std::int64_t{offset + second} * 1000;
      reading.cause = s.cause;
      reading.line = s.line;
      reading.lowTransfer = s.low;
      reading.highTransfer = s.high;
      reading.frequency = s.frequency;
      reading.batteryLow = s.batteryLow;
      reading.ownTestUnderWay = s.ownTest;
      const CStayVerdict verdict = decision.OnBattery(reading, set);
      if (verdict == CStayVerdict::PowerFailure && !first) first = second;
      set = verdict == CStayVerdict::PowerFailure || (set && verdict == CStayVerdict::Held);
    }
  }
  return first;
}

// While the unit names its test, nothing it reads short of the line gone, the battery low or another
// cause turns the stay into a power failure for SelfTestLength (30 s); past it the line must read
// inside the unit's own transfer points or, where it gives none, inside the window of every nominal
// line (85-140 V, 170-264 V; 47-53, 57-63 Hz); never past the longest test (120 s).
TEST(PowerDecision, TheDoubtAboutATestIsBoundedInTimeNotJudgedByALearnedWindow) {
  const StayCase cases[] = {
      // Units of every nominal line, whatever they give of their window.
      {"a 100 V unit without l and u, a 20 s test", {{0, 20, S, 100, none, none, 50}}, {}},
      {"a 100 V unit with l 080 and u 110, a 20 s test", {{0, 20, S, 100, 80, 110, 60}}, {}},
      {"a 100 V unit with l 080 and u 110, a 100 s test", {{0, 100, S, 99, 80, 110, 60}}, {}},
      {"a 127 V unit without l and u at 134 V, a 100 s test", {{0, 100, S, 134, none, none, 60}}, {}},
      {"a 208 V unit without l and u at 194 V, a 100 s test", {{0, 100, S, 194, none, none, 60}}, {}},
      {"a 100 V unit with l 080 only, at 84 V", {{0, 100, S, 84, 80, none, 50}}, {}},
      {"a 240 V unit with u 264 only, at 258 V", {{0, 100, S, 258, none, 264, 50}}, {}},
      // Nothing learned from the line: the line the test began on tells no nominal.
      {"a 50 Hz unit's test begun on a 59 Hz line that returns to 50 Hz",
       {{0, 10, S, 230, none, none, 59}, {11, 100, S, 230, none, none, 50}}, {}},
      {"a 60 Hz unit's test begun at 60 Hz, the line then at 49 Hz inside the unit's own window",
       {{0, 10, S, 120, none, none, 60}, {11, 25, S, 120, none, none, 49}, {26, 100, S, 120, none, none, 60}}, {}},
      // A line the unit itself accepts, outside every nominal window: held for SelfTestLength.
      {"46.5 Hz on a 50 Hz unit, a 20 s test", {{0, 20, S, 230, 196, 253, 46.5}}, {}},
      {"56.5 Hz on a 60 Hz unit, a 20 s test", {{0, 20, S, 120, 102, 132, 56.5}}, {}},
      {"46.5 Hz past SelfTestLength", {{0, 40, S, 230, 196, 253, 46.5}}, 30},
      // Firmware whose L and F read the output: the longest test bounds the stay.
      {"L and F reading the output through a line lost in the test", {{0, 200, S, 230, 196, 253, 50}}, 120},
      // What ends the stay at once.
      {"the line gone", {{0, 4, S, 230, 196, 253, 50}, {5, 10, S, 0, 196, 253, 0}}, 5},
      {"the line at LineMinimum", {{0, 4, S, 230, none, none, 50}, {5, 10, S, 80, none, none, 50}}, 5},
      {"another cause named", {{0, 2, S, 230, 196, 253, 50}, {3, 5, L, 230, 196, 253, 50}}, 3},
      {"the battery reported low", {{0, 9, S, 230, 196, 253, 50}, {10, 12, S, 230, 196, 253, 50, true}}, 10},
      // Faults the readings show, past SelfTestLength.
      {"a brownout below the low transfer point",
       {{0, 4, S, 230, 196, 253, 50}, {5, 40, S, 170, 196, 253, 50}}, 30},
      {"a high line above the high transfer point",
       {{0, 4, S, 230, 196, 253, 50}, {5, 40, S, 260, 196, 253, 50}}, 30},
      {"a high line without u, beyond every nominal window", {{0, 40, S, 270, 196, none, 50}}, 30},
      {"a line in the gap between the families, no transfer points", {{0, 40, S, 150, none, none, 50}}, 30},
      {"65 Hz", {{0, 40, S, 120, none, none, 65}}, 30},
      {"a brownout that ends within SelfTestLength", {{0, 4, S, 230, 196, 253, 50}, {5, 20, S, 170, 196, 253, 50},
                                                      {21, 100, S, 230, 196, 253, 50}}, {}},
      {"the transfer points last given bound the line while they are missing",
       {{0, 40, S, 230, 196, 253, 50}, {41, 80, S, 190, none, none, 50}}, 41},
      // Missing answers are no evidence within the bound.
      {"the line never read", {{0, 40, S, none, none, none, 50}}, 30},
      {"the line read fit, then not read", {{0, 50, S, 230, 196, 253, 50}, {51, 100, S, none, none, none, none}}, 80},
      {"the line unfit, then not read", {{0, 35, S, 170, 196, 253, 50}, {36, 40, S, none, none, none, none}}, 30},
      {"the cause missing at the first readings of a test", {{0, 1, noCause, 230, none, none, 50},
                                                              {2, 60, S, 230, none, none, 50}}, {}},
      {"the cause missing now and then", {{0, 10, S, 230, 196, 253, 50}, {11, 11, noCause, 230, 196, 253, 50},
                                          {12, 60, S, 230, 196, 253, 50}, {61, 100, noCause, 230, 196, 253, 50}}, {}},
      {"no cause ever named", {{0, 40, noCause, 230, 196, 253, 50}}, 30},
      {"the server's own test, no cause", {{0, 100, noCause, 230, 196, 253, 50, false, true}}, {}},
      {"the server's own test past the longest test", {{0, 130, noCause, 230, 196, 253, 50, false, true}}, 120},
      // Values that cannot be true are no readings.
      {"transfer points 000 and 999, frequency 99.99", {{0, 60, S, 230, 0, 999, 99.99}}, {}},
      {"a high point below the low one", {{0, 60, S, 120, 196, 132, 60}}, {}},
      {"transfer points 000 and 999 with the line in the gap", {{0, 60, S, 150, 0, 999, 50}}, 30},
      {"a line of 999.9 V, a frequency of 00.00", {{0, 60, S, 999.9, 196, 253, 0}}, 30},
  };
  for (const StayCase& c : cases) {
    SCOPED_TRACE(c.name);
    CPowerDecision decision(SmartStayWindow());
    EXPECT_EQ(FirstFailure(decision, c.stretches), c.failsAt);
  }
}

// A unit replaced on the port (the communications lost, or the unit out of its protocol mode): the
// first one's transfer points are forgotten, and the second one's test is judged by its own.
TEST(PowerDecision, AUnitsTransferPointsAreForgottenWhenItMayHaveChanged) {
  const std::vector<Stretch> first = {{0, 40, S, 230, 208, 253, 50}};
  const std::vector<Stretch> second = {{0, 100, S, 120, none, none, 60}};
  for (const bool lost : {true, false}) {
    SCOPED_TRACE(lost ? "communications lost" : "out of its protocol mode");
    CPowerDecision decision(SmartStayWindow());
    ASSERT_FALSE(FirstFailure(decision, first));
    decision.OnUtility();
    if (lost) {
      for (int i = 0; i <= CPowerDecision::kFailuresTolerated; ++i) decision.OnFailure();
      ASSERT_TRUE(decision.Lost());
      decision.OnFittingAnswer(true);
    } else {
      decision.ForgetUnit();
    }
    EXPECT_FALSE(FirstFailure(decision, second, 1000)) << "the 120 V unit judged by the 230 V unit's points";
  }
  // Kept while the unit stays: the points it gave bound its next test's line.
  CPowerDecision decision(SmartStayWindow());
  ASSERT_FALSE(FirstFailure(decision, first));
  decision.OnUtility();
  EXPECT_EQ(FirstFailure(decision, {{0, 40, S, 200, none, none, 50}}, 1000), 30);
}

// Each reading is judged afresh: a power failure is taken back by a reading that holds the stay
// (the set event then ends as at a return of power), and a new stay starts its own bound.
TEST(PowerDecision, APowerFailureIsTakenBackByAReadingThatHoldsTheStay) {
  CPowerDecision decision(SmartStayWindow());
  const auto read = [&decision](int second, Text cause, Number line, bool set) {
    CStayReading reading;
    reading.at = second * 1000;
    reading.cause = cause;
    reading.line = line;
    reading.frequency = 50;
    return decision.OnBattery(reading, set);
  };
  EXPECT_EQ(read(0, S, 0.0, false), CStayVerdict::PowerFailure);
  const CStayVerdict back = read(1, S, 230.0, true);
  EXPECT_EQ(back, CStayVerdict::HeldAndClear) << Name(back);
  EXPECT_TRUE(decision.HoldStarted());
  EXPECT_EQ(read(2, S, 230.0, false), CStayVerdict::Held);
  EXPECT_FALSE(decision.HoldStarted());
  EXPECT_EQ(read(40, S, 150.0, false), CStayVerdict::PowerFailure);
  EXPECT_EQ(read(41, S, 230.0, true), CStayVerdict::HeldAndClear);
  decision.OnUtility();
  EXPECT_FALSE(decision.Holding());
  EXPECT_EQ(read(500, S, 150.0, false), CStayVerdict::Held) << "a new stay has its own SelfTestLength";
  EXPECT_EQ(read(530, S, 150.0, false), CStayVerdict::PowerFailure);

  // A missing answer takes nothing back: the frequency last read in the stay stands.
  CPowerDecision frequency(SmartStayWindow());
  ASSERT_EQ(FirstFailure(frequency, {{0, 35, S, 120, none, 132, 54}}), 30);
  CStayReading missing;
  missing.at = 36000;
  missing.cause = S;
  missing.line = 120;
  missing.highTransfer = 132;
  EXPECT_EQ(frequency.OnBattery(missing, true), CStayVerdict::PowerFailure);
}

// Where the driver reads no line, the stay is held for SelfTestLength from its start; a driver that
// names no cause request judges no stay.
TEST(PowerDecision, WithoutALineSelfTestLengthBoundsTheHold) {
  CSelfTestTransfer transfer = SmartStayWindow();
  transfer.LineCommand.clear();
  CPowerDecision decision(transfer);
  EXPECT_EQ(FirstFailure(decision, {{0, 40, S, none, none, none, 50}}), 30);
  transfer = SmartStayWindow();
  transfer.CauseCommand.clear();
  CPowerDecision noCauseRequest(transfer);
  EXPECT_EQ(FirstFailure(noCauseRequest, {{0, 5, S, 230, 196, 253, 50}}), 0);
}

// Lost after the run of failures, again after each further run; back only by a status reading.
TEST(PowerDecision, CommunicationsAreBackOnlyByAFittingStatusReading) {
  using C = CPowerDecision::Communications;
  CPowerDecision decision(SmartStayWindow());
  for (int i = 0; i < CPowerDecision::kFailuresTolerated; ++i) ASSERT_EQ(decision.OnFailure(), C::Unchanged);
  EXPECT_EQ(decision.OnFittingAnswer(false), C::Unchanged);
  EXPECT_EQ(decision.FailureCount(), 0) << "an answer of the unit ends the run while it is not lost";
  for (int i = 0; i < CPowerDecision::kFailuresTolerated; ++i) ASSERT_EQ(decision.OnFailure(), C::Unchanged);
  EXPECT_EQ(decision.OnFailure(), C::Lost);
  EXPECT_TRUE(decision.Lost());
  // An init answer while lost: nothing restored, the run goes on.
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(decision.OnFittingAnswer(false), C::Unchanged);
    for (int i = 0; i < CPowerDecision::kFailuresTolerated; ++i) ASSERT_EQ(decision.OnFailure(), C::Unchanged);
    EXPECT_EQ(decision.OnFailure(), C::Lost) << "round " << round;
  }
  EXPECT_EQ(decision.OnFittingAnswer(true), C::Restored);
  EXPECT_FALSE(decision.Lost());
  EXPECT_EQ(decision.OnFittingAnswer(true), C::Unchanged);
}

}  // namespace
