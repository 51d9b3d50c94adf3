// The line's window of a unit on battery, on its own and through the power decision: every part of
// the window for every unit (120 and 230 V, 50 and 60 Hz), whether the unit gives it or not, and
// each answer a unit can give to each request of the window. The expected verdict comes from the
// line as it is (the simulated unit's own window), never from what the unit answered.
#include "server/engine/LineWindow.h"
#include "server/engine/PowerDecision.h"
#include "SmartStayWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>
#include <string>

namespace {

// A unit as the simulated ones are built: transfer points 15 % below and 10 % above the nominal
// voltage, a frequency window 3 Hz either side of the nominal frequency.
struct Unit {
  double volts;
  double hertz;
  double Low() const { return std::round(volts * 0.85); }
  double High() const { return std::round(volts * 1.10); }
};

// The line as it is while the unit is on battery.
enum class Line { Fit, Low, High, FrequencyLow, FrequencyHigh, Gone };

const char* Name(Line line) {
  switch (line) {
    case Line::Fit: return "line fit";
    case Line::Low: return "line below the low transfer point";
    case Line::High: return "line above the high transfer point";
    case Line::FrequencyLow: return "frequency 6 Hz low";
    case Line::FrequencyHigh: return "frequency 6 Hz high";
    case Line::Gone: return "line gone";
  }
  return "?";
}

double TrueVolts(const Unit& unit, Line line) {
  switch (line) {
    case Line::Low: return unit.volts * 0.70;
    case Line::High: return unit.volts * 1.17;
    case Line::Gone: return 0;
    default: return unit.volts;
  }
}

double TrueHertz(const Unit& unit, Line line) {
  switch (line) {
    case Line::FrequencyLow: return unit.hertz - 6;
    case Line::FrequencyHigh: return unit.hertz + 6;
    case Line::Gone: return 0;
    default: return unit.hertz;
  }
}

// What the unit answered to one request of the window.
enum class Answer {
  Given,        // the true value
  Missing,      // "NA", silence, an answer outside its pattern
  Zero,         // "000", "00.00"
  OutOfRange,   // a transfer point no unit of this nominal line has
  BelowLow,     // a high transfer point below the low one
  NotRead,      // the driver has no such request
};

const char* Name(Answer answer) {
  switch (answer) {
    case Answer::Given: return "given";
    case Answer::Missing: return "missing";
    case Answer::Zero: return "zero";
    case Answer::OutOfRange: return "out of range";
    case Answer::BelowLow: return "below the low one";
    case Answer::NotRead: return "not read by the driver";
  }
  return "?";
}

struct Case {
  Unit unit;
  bool nominalKnown;
  Line line;
  Answer low;
  Answer high;
  Answer frequency;

  std::string Text() const {
    std::ostringstream text;
    text << unit.volts << " V " << unit.hertz << " Hz unit, nominal " << (nominalKnown ? "known" : "unknown") << ", "
         << Name(line) << "; l " << Name(low) << ", u " << Name(high) << ", F " << Name(frequency);
    return text.str();
  }
};

CSelfTestTransfer TransferFor(const Case& c) {
  CSelfTestTransfer transfer = SmartStayWindow();
  if (c.low == Answer::NotRead) transfer.LowTransferCommand.clear();
  if (c.high == Answer::NotRead) transfer.HighTransferCommand.clear();
  if (c.frequency == Answer::NotRead) transfer.FrequencyCommand.clear();
  return transfer;
}

CStayReading ReadingFor(const Case& c) {
  const Unit& u = c.unit;
  CStayReading reading;
  reading.cause = "S";  // the unit names its test whatever the line does
  reading.line = TrueVolts(u, c.line);
  auto transferPoint = [&u](Answer answer, double truth, double outOfRange, double belowLow) -> std::optional<double> {
    switch (answer) {
      case Answer::Given: return truth;
      case Answer::Zero: return 0.0;
      case Answer::OutOfRange: return outOfRange;
      case Answer::BelowLow: return belowLow;
      default: return std::nullopt;
    }
  };
  reading.lowTransfer = transferPoint(c.low, u.Low(), u.volts * 1.2, u.volts * 0.5);
  reading.highTransfer = transferPoint(c.high, u.High(), u.volts * 1.5, u.volts * 0.8);
  if (c.frequency == Answer::Given) reading.frequency = TrueHertz(u, c.line);
  if (c.frequency == Answer::Zero) reading.frequency = 0.0;
  if (c.frequency == Answer::OutOfRange) reading.frequency = TrueVolts(u, c.line);  // the line's field taken as F
  return reading;
}

// The verdict the line itself calls for: unfit when its voltage is outside the unit's window, or
// its frequency is and the unit's answer to F shows it. A frequency nothing reads cannot be judged.
CLineFitness Expected(const Case& c) {
  const double volts = TrueVolts(c.unit, c.line);
  const double hertz = TrueHertz(c.unit, c.line);
  const bool voltsUnfit = volts <= c.unit.Low() || volts >= c.unit.High();
  const bool hertzUnfit = std::fabs(hertz - c.unit.hertz) > 3;
  const bool hertzShown = c.frequency == Answer::Given || (c.frequency == Answer::Zero && c.line == Line::Gone);
  return voltsUnfit || (hertzUnfit && hertzShown) ? CLineFitness::Unfit : CLineFitness::Fit;
}

const char* Name(CLineFitness fitness) {
  switch (fitness) {
    case CLineFitness::Unfit: return "unfit";
    case CLineFitness::Fit: return "fit";
    case CLineFitness::Unknown: return "open";
  }
  return "?";
}

// The decision told the unit's nominal line as the poll cycle tells it: a status reading on the
// utility, the line and its frequency read, and the next status reading still on the utility.
void LearnNominal(CPowerDecision& decision, const Unit& unit) {
  decision.OnUtility();
  decision.OnUtilityLine(unit.volts + 3.4, std::nullopt);
  decision.OnUtilityLine(std::nullopt, unit.hertz - 0.2);
  decision.OnUtility();
}

TEST(LineWindow, EveryUnitIsJudgedByItsWholeWindowWhateverItAnswers) {
  const Unit units[] = {{120, 50}, {120, 60}, {230, 50}, {230, 60}};
  const Line lines[] = {Line::Fit, Line::Low, Line::High, Line::FrequencyLow, Line::FrequencyHigh, Line::Gone};
  const Answer transferAnswers[] = {Answer::Given, Answer::Missing, Answer::Zero, Answer::OutOfRange, Answer::BelowLow,
                                    Answer::NotRead};
  const Answer frequencyAnswers[] = {Answer::Given, Answer::Missing, Answer::Zero, Answer::OutOfRange, Answer::NotRead};
  int cases = 0;
  int failures = 0;
  for (const Unit& unit : units) {
    for (const bool nominalKnown : {true, false}) {
      for (const Line line : lines) {
        for (const Answer low : transferAnswers) {
          for (const Answer high : transferAnswers) {
            for (const Answer frequency : frequencyAnswers) {
              // A low transfer point below the low one is no case.
              if (low == Answer::BelowLow) continue;
              const Case c{unit, nominalKnown, line, low, high, frequency};
              ++cases;
              CPowerDecision decision(TransferFor(c));
              if (nominalKnown) LearnNominal(decision, unit);
              const CStayReading reading = ReadingFor(c);
              const CLineFitness fitness = decision.Fitness(reading);
              const CLineFitness expected = Expected(c);
              const CStayVerdict verdict = decision.OnBattery(reading, false);
              const bool verdictRight = (verdict == CStayVerdict::PowerFailure) == (expected == CLineFitness::Unfit);
              if (fitness != expected || !verdictRight) {
                if (++failures <= 20) {
                  ADD_FAILURE() << c.Text() << ": " << Name(fitness) << ", expected " << Name(expected);
                }
              }
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(failures, 0) << "of " << cases << " cases";
}

// The nominal line is learned only from a reading between two status readings on the utility: a
// line that sagged to another nominal's voltage just before the unit went to battery is not taken.
TEST(LineWindow, TheNominalLineComesOnlyFromALineReadOnTheUtility) {
  CSelfTestTransfer transfer = SmartStayWindow();
  transfer.LowTransferCommand.clear();
  transfer.HighTransferCommand.clear();
  CPowerDecision decision(transfer);
  // A reading before any status reading is not taken.
  decision.OnUtilityLine(121.0, 60.0);
  decision.OnUtility();
  EXPECT_FALSE(decision.Window().NominalVolts());
  decision.OnUtilityLine(231.0, 50.1);
  decision.OnUtility();
  EXPECT_EQ(decision.Window().NominalVolts(), 230.0);
  EXPECT_EQ(decision.Window().NominalHertz(), 50.0);

  // The line sags to 120 V, the unit goes to battery: 120 V is no line for a 230 V unit.
  decision.OnUtilityLine(120.0, 50.0);
  CStayReading reading;
  reading.cause = "S";
  reading.line = 120.0;
  reading.frequency = 50.0;
  EXPECT_EQ(decision.OnBattery(reading, false), CStayVerdict::PowerFailure);
  decision.OnUtility();
  EXPECT_EQ(decision.Window().NominalVolts(), 230.0) << "the sagged line read before the stay";

  // A reading far from every nominal line (a brownout on the utility) teaches nothing either.
  decision.OnUtilityLine(170.0, 55.0);
  decision.OnUtility();
  EXPECT_EQ(decision.Window().NominalVolts(), 230.0);
  EXPECT_EQ(decision.Window().NominalHertz(), 50.0);
  reading.line = 230.0;
  reading.frequency = 56.0;
  EXPECT_EQ(decision.Fitness(reading), CLineFitness::Unfit) << "56 Hz on a 50 Hz unit";
  reading.frequency = 52.0;
  EXPECT_EQ(decision.Fitness(reading), CLineFitness::Fit);

  // A 120 V unit whose line sags on the utility, still inside its window, stays a 120 V unit.
  CPowerDecision small(transfer);
  for (const double volts : {121.0, 108.0, 104.0}) {
    small.OnUtility();
    small.OnUtilityLine(volts, 60.0);
    small.OnUtility();
    EXPECT_EQ(small.Window().NominalVolts(), 120.0) << volts << " V";
  }
}

// A unit whose test began before its line was read on the utility: the line it reads during the
// test, held fit, tells its nominal line (a frequency fault into the other nominal's window is then
// one); a nominal line already known is not replaced by a reading on battery.
TEST(LineWindow, ATestHeldFitTellsANominalLineNotKnownYet) {
  CSelfTestTransfer transfer = SmartStayWindow();
  transfer.LowTransferCommand.clear();
  transfer.HighTransferCommand.clear();
  CStayReading reading;
  reading.cause = "S";
  reading.line = 121.0;
  reading.frequency = 59.9;
  CPowerDecision unknown(transfer);
  EXPECT_EQ(unknown.OnBattery(reading, false), CStayVerdict::Held);
  EXPECT_EQ(unknown.Window().NominalVolts(), 120.0);
  EXPECT_EQ(unknown.Window().NominalHertz(), 60.0);
  reading.frequency = 49.0;
  EXPECT_EQ(unknown.Fitness(reading), CLineFitness::Unfit) << "49 Hz on a 60 Hz unit";
  reading.frequency = 60.0;
  reading.line = 230.0;
  EXPECT_EQ(unknown.Fitness(reading), CLineFitness::Unfit) << "230 V on a 120 V unit";

  CPowerDecision known(transfer);
  known.OnUtility();
  known.OnUtilityLine(230.0, 50.0);
  known.OnUtility();
  reading.line = 230.0;
  reading.frequency = 50.0;
  EXPECT_EQ(known.OnBattery(reading, false), CStayVerdict::Held);
  EXPECT_EQ(known.Window().NominalVolts(), 230.0);
  EXPECT_EQ(known.Window().NominalHertz(), 50.0);
}

// Only a frequency above zero shows a unit that gives its frequency: one that read zero with its
// line gone and never a frequency since is judged by its line alone when the frequency is missing
// later; one that gave a real frequency once leaves the line open without it.
TEST(LineWindow, AZeroFrequencyWithTheLineGoneIsNoSignThatTheUnitGivesIt) {
  struct Case {
    const char* name;
    double frequencyAtFailure;
    CLineFitness laterWithoutFrequency;
  } cases[] = {
      {"zero with the line gone", 0.0, CLineFitness::Fit},
      {"a real frequency", 50.0, CLineFitness::Unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPowerDecision decision(SmartStayWindow());
    LearnNominal(decision, {230, 50});
    CStayReading failure;
    failure.cause = "L";
    failure.line = c.frequencyAtFailure == 0.0 ? 0.0 : 150.0;
    failure.frequency = c.frequencyAtFailure;
    ASSERT_EQ(decision.OnBattery(failure, false), CStayVerdict::PowerFailure);
    decision.OnUtility();
    CStayReading test;
    test.cause = "S";
    test.line = 230.0;
    test.lowTransfer = 196.0;
    test.highTransfer = 253.0;
    EXPECT_EQ(decision.Fitness(test), c.laterWithoutFrequency);
  }
}

// A line of twice the nominal voltage or more is no reading (twice the highest nominal voltage while
// that is unknown); a frequency of zero from a unit that read zero on the utility is none either,
// while from any other unit it still shows the line gone.
TEST(LineWindow, ALineThatCannotBeTrueAndAZeroFrequencyOnTheUtilityAreNoReading) {
  const CSelfTestTransfer transfer = SmartStayWindow();
  struct Case {
    const char* name;
    std::optional<double> nominal;  // the 60 Hz unit's voltage as learned on the utility
    double line;
    CLineFitness fitness;
  } cases[] = {
      {"999.9 V, nominal unknown", std::nullopt, 999.9, CLineFitness::Unknown},
      {"460 V, nominal unknown", std::nullopt, 460.0, CLineFitness::Unknown},
      {"300 V, nominal unknown", std::nullopt, 300.0, CLineFitness::Unfit},
      {"240 V on a 120 V unit", 120.0, 240.0, CLineFitness::Unknown},
      {"200 V on a 120 V unit", 120.0, 200.0, CLineFitness::Unfit},
      {"120 V on a 120 V unit", 120.0, 120.0, CLineFitness::Fit},
      {"999.9 V on a 230 V unit", 230.0, 999.9, CLineFitness::Unknown},
      {"-5 V", 230.0, -5.0, CLineFitness::Unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPowerDecision decision(transfer);
    if (c.nominal) {
      decision.OnUtility();
      decision.OnUtilityLine(*c.nominal, 60.0);
      decision.OnUtility();
      ASSERT_EQ(decision.Window().NominalVolts(), c.nominal);
    }
    CStayReading reading;
    reading.cause = "S";
    reading.line = c.line;
    reading.frequency = 60.0;
    EXPECT_EQ(decision.Fitness(reading), c.fitness);
    EXPECT_EQ(decision.OnBattery(reading, false) == CStayVerdict::PowerFailure, c.fitness == CLineFitness::Unfit);
  }

  // The line unread, the frequency zero: the line gone, unless the unit read zero on the utility.
  CStayReading zero;
  zero.cause = "S";
  zero.frequency = 0.0;
  CPowerDecision plain(transfer);
  plain.OnUtility();
  plain.OnUtilityLine(std::nullopt, 60.0);
  plain.OnUtility();
  EXPECT_EQ(plain.Fitness(zero), CLineFitness::Unfit);
  CPowerDecision zeroOnUtility(transfer);
  zeroOnUtility.OnUtility();
  zeroOnUtility.OnUtilityLine(std::nullopt, 0.0);
  EXPECT_EQ(zeroOnUtility.Fitness(zero), CLineFitness::Unfit) << "not before a status reading confirms the utility";
  zeroOnUtility.OnUtility();
  EXPECT_EQ(zeroOnUtility.Fitness(zero), CLineFitness::Unknown);
  // A zero read just before the unit went to battery is no evidence: the line may have gone then.
  CPowerDecision failedBetween(transfer);
  failedBetween.OnUtility();
  failedBetween.OnUtilityLine(std::nullopt, 0.0);
  EXPECT_EQ(failedBetween.OnBattery(zero, false), CStayVerdict::PowerFailure);
  failedBetween.OnUtility();
  EXPECT_EQ(failedBetween.Fitness(zero), CLineFitness::Unfit);
  // A unit whose test began before any reading on the utility, reading zero beside a line present:
  // its zero is no reading either.
  CPowerDecision zeroBesideLine(transfer);
  CStayReading test = zero;
  test.line = 230.0;
  EXPECT_EQ(zeroBesideLine.OnBattery(test, false), CStayVerdict::Held);
  EXPECT_EQ(zeroBesideLine.Fitness(zero), CLineFitness::Unknown);
}

// A transfer point the unit gave once stands for its setting: when it is missing later, a line
// outside it is still unfit, and one inside it is open (not fit), as before.
TEST(LineWindow, ATransferPointGivenOnceBoundsTheLineWhenItIsMissingLater) {
  CPowerDecision decision(SmartStayWindow());
  LearnNominal(decision, {230, 50});
  CStayReading reading;
  reading.cause = "S";
  reading.line = 230.0;
  reading.frequency = 50.0;
  reading.lowTransfer = 208.0;  // a unit set narrower than the nominal tolerance
  reading.highTransfer = 246.0;
  EXPECT_EQ(decision.OnBattery(reading, false), CStayVerdict::Held);
  reading.lowTransfer.reset();
  reading.highTransfer.reset();
  reading.line = 249.0;  // inside the nominal window, above the unit's own high point
  EXPECT_EQ(decision.Fitness(reading), CLineFitness::Unfit);
  reading.line = 204.0;
  EXPECT_EQ(decision.Fitness(reading), CLineFitness::Unfit);
  reading.line = 230.0;
  EXPECT_EQ(decision.Fitness(reading), CLineFitness::Unknown);
}

}  // namespace
