// The power decision on its own: readings in, verdicts out, times given by the test.
#include "server/engine/PowerDecision.h"
#include "SmartStayWindow.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

CStayReading Reading(std::int64_t seconds, std::optional<std::string> cause, std::optional<double> line,
                     std::optional<double> frequency = 50.0) {
  CStayReading reading;
  reading.at = seconds * 1000;
  reading.cause = std::move(cause);
  reading.line = line;
  reading.lowTransfer = 196;
  reading.highTransfer = 253;
  reading.frequency = frequency;
  return reading;
}

const char* Name(CStayVerdict verdict) {
  switch (verdict) {
    case CStayVerdict::PowerFailure: return "power failure";
    case CStayVerdict::Held: return "held";
    case CStayVerdict::HeldAndClear: return "held, set cleared";
  }
  return "?";
}

// The line's window: inside it the test's cause holds the stay, outside it nothing does.
TEST(PowerDecision, TheLineOutsideTheUnitsWindowIsAPowerFailureWhateverTheCause) {
  struct Case {
    const char* name;
    std::optional<double> line;
    std::optional<double> low;
    std::optional<double> high;
    std::optional<double> frequency;
    CLineFitness fitness;
  } cases[] = {
      {"nominal", 230, 196, 253, 50, CLineFitness::Fit},
      {"gone", 0, 196, 253, 0, CLineFitness::Unfit},
      {"at the minimum", 80, std::nullopt, std::nullopt, 50, CLineFitness::Unfit},
      {"below the low transfer point", 170, 196, 253, 50, CLineFitness::Unfit},
      {"at the low transfer point", 196, 196, 253, 50, CLineFitness::Unfit},
      {"above the high transfer point", 269, 196, 253, 50, CLineFitness::Unfit},
      {"at the high transfer point", 253, 196, 253, 50, CLineFitness::Unfit},
      {"just below the high transfer point", 252, 196, 253, 50, CLineFitness::Fit},
      {"frequency too low", 230, 196, 253, 40, CLineFitness::Unfit},
      {"frequency too high", 230, 196, 253, 70, CLineFitness::Unfit},
      {"frequency not read", 230, 196, 253, std::nullopt, CLineFitness::Fit},
      {"line not read", std::nullopt, 196, 253, 50, CLineFitness::Unknown},
      {"line not read, frequency out", std::nullopt, 196, 253, 70, CLineFitness::Unfit},
      {"transfer points not read", 230, std::nullopt, std::nullopt, 50, CLineFitness::Fit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPowerDecision decision(SmartStayWindow());
    CStayReading reading = Reading(0, std::string("S"), c.line, c.frequency);
    reading.lowTransfer = c.low;
    reading.highTransfer = c.high;
    EXPECT_EQ(decision.Fitness(reading), c.fitness);
    const CStayVerdict verdict = decision.OnBattery(reading, false);
    EXPECT_EQ(verdict == CStayVerdict::PowerFailure, c.fitness == CLineFitness::Unfit) << Name(verdict);
  }

  // A LineMaximum bounds the line where the driver reads no high transfer point.
  CSelfTestTransfer transfer = SmartStayWindow();
  transfer.HighTransferCommand.clear();
  transfer.LineMaximum = 260;
  CPowerDecision decision(transfer);
  CStayReading reading = Reading(0, std::string("S"), 265.0);
  reading.highTransfer.reset();
  EXPECT_EQ(decision.Fitness(reading), CLineFitness::Unfit);
  reading.line = 255;
  EXPECT_EQ(decision.Fitness(reading), CLineFitness::Fit);
}

// A run of readings of one stay: what each shows, and the verdict it must get.
struct Sequence {
  const char* name;
  struct Step {
    std::int64_t second;
    std::optional<std::string> cause;
    std::optional<double> line;
    bool eventSet;
    CStayVerdict verdict;
    bool ownTest = false;
    const char* missing = "";  // the parts of the window not read: "l", "u", "F"
  };
  std::vector<Step> steps;
};

TEST(PowerDecision, MissingAnswersAreNoEvidenceEitherWay) {
  using V = CStayVerdict;
  const std::optional<std::string> S("S"), L("L"), none;
  const std::optional<double> fit(230.0), gone(0.0), unread;
  const Sequence sequences[] = {
      {"the test named with the line fit is held however long", {{0, S, fit, false, V::Held}, {600, S, fit, false, V::Held}}},
      {"another cause is a power failure", {{0, L, fit, false, V::PowerFailure}}},
      {"the line unread holds the test for the longest test",
       {{0, S, unread, false, V::Held}, {29, S, unread, false, V::Held}, {30, S, unread, false, V::PowerFailure}}},
      {"the bound runs from the last reading that found the line fit",
       {{0, S, fit, false, V::Held}, {300, S, fit, false, V::Held}, {301, S, unread, false, V::Held},
        {329, none, unread, false, V::Held}, {330, S, unread, false, V::PowerFailure}}},
      {"the cause missing during a hold keeps it", {{0, S, fit, false, V::Held}, {1, none, fit, false, V::Held},
                                                   {2, none, unread, false, V::Held}, {3, S, fit, false, V::Held}}},
      {"no cause and no hold: the status stands", {{0, none, fit, false, V::PowerFailure}}},
      {"the server's own test without a cause is held for the longest test",
       {{0, none, fit, false, V::Held, true}, {29, none, fit, false, V::Held, true}, {30, none, fit, false, V::PowerFailure, true}}},
      {"the line gone during a hold is a power failure at once", {{0, S, fit, false, V::Held}, {1, S, gone, false, V::PowerFailure}}},
      {"a set power failure ends when the test is named with the line fit",
       {{0, S, gone, false, V::PowerFailure}, {1, S, gone, true, V::PowerFailure}, {2, S, fit, true, V::HeldAndClear},
        {3, S, fit, false, V::Held}}},
      {"a set power failure stays without the test named and the line fit",
       {{0, L, gone, false, V::PowerFailure}, {1, none, fit, true, V::PowerFailure}, {2, S, unread, true, V::PowerFailure},
        {3, S, fit, true, V::HeldAndClear}}},
      {"a part of the window missing after the unit gave it leaves the fitness open",
       {{0, L, gone, false, V::PowerFailure}, {1, S, fit, true, V::HeldAndClear}, {2, L, gone, false, V::PowerFailure},
        {3, S, fit, true, V::PowerFailure, false, "F"}, {4, S, fit, true, V::PowerFailure, false, "u"},
        {5, S, fit, true, V::PowerFailure, false, "l"}, {6, S, fit, true, V::HeldAndClear}}},
      {"a stay failed only for want of its cause is taken back by the test named with the line unread, "
       "bounded from the stay's start",
       {{0, none, unread, false, V::PowerFailure}, {1, S, unread, true, V::HeldAndClear}, {29, S, unread, false, V::Held},
        {30, S, unread, false, V::PowerFailure}, {31, S, unread, true, V::PowerFailure}, {32, S, fit, true, V::HeldAndClear}}},
      {"a stay the unit showed failed after a missing cause is not taken back by an unread line",
       {{0, none, unread, false, V::PowerFailure}, {1, S, gone, true, V::PowerFailure}, {2, S, unread, true, V::PowerFailure},
        {3, none, unread, true, V::PowerFailure}, {4, S, unread, true, V::PowerFailure}}},
      {"a stay past its bound is not held again unless the line reads fit",
       {{0, S, unread, false, V::Held}, {31, S, unread, false, V::PowerFailure}, {32, S, unread, false, V::PowerFailure},
        {33, S, fit, false, V::Held}}},
  };
  for (const Sequence& sequence : sequences) {
    SCOPED_TRACE(sequence.name);
    CPowerDecision decision(SmartStayWindow());
    for (const Sequence::Step& step : sequence.steps) {
      CStayReading reading = Reading(step.second, step.cause, step.line);
      reading.ownTestUnderWay = step.ownTest;
      const std::string missing = step.missing;
      if (missing == "l") reading.lowTransfer.reset();
      if (missing == "u") reading.highTransfer.reset();
      if (missing == "F") reading.frequency.reset();
      const CStayVerdict verdict = decision.OnBattery(reading, step.eventSet);
      EXPECT_EQ(verdict, step.verdict) << "at " << step.second << " s: " << Name(verdict);
    }
  }
}

// Where the driver reads no line, nothing vouches for a stay past the longest test from its start.
TEST(PowerDecision, WithoutALineTheLongestTestBoundsTheHold) {
  CSelfTestTransfer transfer = SmartStayWindow();
  transfer.LineCommand.clear();
  CPowerDecision decision(transfer);
  EXPECT_EQ(decision.OnBattery(Reading(0, std::string("S"), std::nullopt), false), CStayVerdict::Held);
  EXPECT_TRUE(decision.HoldStarted());
  EXPECT_EQ(decision.OnBattery(Reading(29, std::string("S"), std::nullopt), false), CStayVerdict::Held);
  EXPECT_FALSE(decision.HoldStarted());
  EXPECT_EQ(decision.OnBattery(Reading(30, std::string("S"), std::nullopt), false), CStayVerdict::PowerFailure);
  decision.OnUtility();
  EXPECT_EQ(decision.OnBattery(Reading(100, std::string("S"), std::nullopt), false), CStayVerdict::Held);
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
