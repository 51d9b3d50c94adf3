// The window a unit's line is judged by once its test has had SelfTestLength: every common nominal
// line (100 to 240 V, 50 and 60 Hz), each answer a unit can give to each request of the window. The
// expected fitness comes from the line as it is (the unit's own window) and from what the unit's
// answers show of it, never from a nominal learned for the unit.
#include "server/engine/LineWindow.h"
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
    case Line::Low: return "line 30 % low";
    case Line::High: return "line 17 % high";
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
enum class Answer { Given, Missing, Zero, OutOfRange };

const char* Name(Answer answer) {
  switch (answer) {
    case Answer::Given: return "given";
    case Answer::Missing: return "missing";
    case Answer::Zero: return "zero";
    case Answer::OutOfRange: return "out of range";
  }
  return "?";
}

const char* Name(CLineFitness fitness) {
  switch (fitness) {
    case CLineFitness::Unfit: return "unfit";
    case CLineFitness::Fit: return "fit";
    case CLineFitness::Unknown: return "open";
  }
  return "?";
}

// Every nominal line's window, as a driver lists them: 100-127 V and 200-240 V, 15 % below and 10 %
// above; 50 and 60 Hz, 3 Hz either side.
bool InsideEveryNominalVoltage(double volts) {
  return (volts > 85.0 && volts < 127 * 1.1) || (volts > 170.0 && volts < 264.0);
}
bool InsideEveryNominalFrequency(double hertz) { return std::fabs(hertz - 50) <= 3 || std::fabs(hertz - 60) <= 3; }

TEST(LineWindow, EveryUnitIsJudgedByItsOwnPointsOrEveryNominalLinesWindow) {
  const Unit units[] = {{100, 50}, {100, 60}, {110, 60}, {115, 60}, {120, 60}, {127, 60}, {200, 50},
                        {208, 60}, {220, 50}, {230, 50}, {240, 50}, {120, 50}, {230, 60}};
  const Line lines[] = {Line::Fit, Line::Low, Line::High, Line::FrequencyLow, Line::FrequencyHigh, Line::Gone};
  const Answer answers[] = {Answer::Given, Answer::Missing, Answer::Zero, Answer::OutOfRange};
  int failures = 0;
  for (const Unit& unit : units) {
    for (const Line line : lines) {
      for (const Answer low : answers) {
        for (const Answer high : answers) {
          for (const Answer frequency : answers) {
            CLineWindow window(SmartStayWindow());
            const auto point = [](Answer answer, double truth) -> std::optional<double> {
              switch (answer) {
                case Answer::Given: return truth;
                case Answer::Zero: return 0.0;
                case Answer::OutOfRange: return 999.0;
                default: return std::nullopt;
              }
            };
            const double volts = TrueVolts(unit, line);
            const double hertz = TrueHertz(unit, line);
            CLineAnswers a;
            a.line = volts;
            a.lowTransfer = point(low, unit.Low());
            a.highTransfer = point(high, unit.High());
            if (frequency == Answer::Given) a.frequency = hertz;
            if (frequency == Answer::Zero) a.frequency = 0.0;
            if (frequency == Answer::OutOfRange) a.frequency = 99.99;
            // The unit answers so at two readings in a row.
            window.Remember(window.Plausible(a));
            window.Remember(window.Plausible(a));
            const CLineFitness fitness = window.Fitness(window.Plausible(a));
            // What the answers show: the line gone; outside a point the unit gave; with a point
            // missing, outside every nominal line's window; a frequency read outside every one.
            bool shown = volts <= 80;
            if (low == Answer::Given && volts <= unit.Low()) shown = true;
            if (high == Answer::Given && volts >= unit.High()) shown = true;
            if ((low != Answer::Given || high != Answer::Given) && !InsideEveryNominalVoltage(volts)) shown = true;
            if (frequency == Answer::Given && !InsideEveryNominalFrequency(hertz)) shown = true;
            const CLineFitness expected = shown ? CLineFitness::Unfit : CLineFitness::Fit;
            // A fit line is never unfit, whatever the unit answers.
            if (fitness != expected || (line == Line::Fit && fitness == CLineFitness::Unfit)) {
              if (++failures <= 20) {
                ADD_FAILURE() << unit.volts << " V " << unit.hertz << " Hz unit, " << Name(line) << "; l " << Name(low)
                              << ", u " << Name(high) << ", F " << Name(frequency) << ": " << Name(fitness)
                              << ", expected " << Name(expected);
              }
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

// A line that cannot be true (twice the highest nominal voltage or more, below zero) is no reading;
// a frequency outside FrequencyRange neither (the zero of a line gone included: the line's own
// reading tells that). Nothing read of the line leaves it open.
TEST(LineWindow, AValueThatCannotBeTrueIsNoReading) {
  struct Case {
    const char* name;
    std::optional<double> line;
    std::optional<double> frequency;
    CLineFitness fitness;
  } cases[] = {
      {"999.9 V", 999.9, 50.0, CLineFitness::Unknown},
      {"480 V", 480.0, 50.0, CLineFitness::Unknown},
      {"300 V", 300.0, 50.0, CLineFitness::Unfit},
      {"-5 V", -5.0, 50.0, CLineFitness::Unknown},
      {"230 V, 00.00 Hz", 230.0, 0.0, CLineFitness::Fit},
      {"230 V, 99.99 Hz", 230.0, 99.99, CLineFitness::Fit},
      {"no line, 00.00 Hz", std::nullopt, 0.0, CLineFitness::Unknown},
      {"no line, 40 Hz", std::nullopt, 40.0, CLineFitness::Unfit},
      {"0 V, 00.00 Hz", 0.0, 0.0, CLineFitness::Unfit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CLineWindow window(SmartStayWindow());
    EXPECT_EQ(window.Fitness(window.Plausible({c.line, std::nullopt, std::nullopt, c.frequency})), c.fitness);
  }
}

// A transfer point the unit gave at two readings in a row stands for its setting while it is missing
// later, until the unit may have changed; one answer alone (perhaps another request's) does not.
TEST(LineWindow, ATransferPointGivenBoundsTheLineUntilItIsForgotten) {
  CLineWindow window(SmartStayWindow());
  window.Remember(window.Plausible({230.0, 208.0, 246.0, 50.0}));
  EXPECT_EQ(window.Fitness(window.Plausible({249.0, std::nullopt, std::nullopt, 50.0})), CLineFitness::Fit);
  window.Remember(window.Plausible({230.0, 208.0, 246.0, 50.0}));
  const auto fitness = [&window](double volts) {
    return window.Fitness(window.Plausible({volts, std::nullopt, std::nullopt, 50.0}));
  };
  EXPECT_EQ(fitness(249.0), CLineFitness::Unfit) << "inside every nominal window, above the unit's own point";
  EXPECT_EQ(fitness(204.0), CLineFitness::Unfit);
  EXPECT_EQ(fitness(230.0), CLineFitness::Fit);
  window.Forget();
  EXPECT_EQ(fitness(249.0), CLineFitness::Fit);
  EXPECT_EQ(fitness(120.0), CLineFitness::Fit) << "another unit, of 120 V";

  // A misplaced answer (the low point's value given for the high one) bounds nothing, also when the
  // same one comes again after readings without the point.
  window.Forget();
  window.Remember(window.Plausible({127.0, std::nullopt, 108.0, 60.0}));
  window.Remember(window.Plausible({127.0, std::nullopt, std::nullopt, 60.0}));
  window.Remember(window.Plausible({127.0, std::nullopt, 108.0, 60.0}));
  EXPECT_EQ(fitness(127.0), CLineFitness::Fit);
  for (int reading = 0; reading < 3; ++reading) window.Remember(window.Plausible({127.0, 108.0, 140.0, 60.0}));
  window.Remember(window.Plausible({127.0, 108.0, 108.0, 60.0}));
  EXPECT_EQ(fitness(127.0), CLineFitness::Fit);
  window.Remember(window.Plausible({127.0, 108.0, 140.0, 60.0}));
  EXPECT_EQ(fitness(127.0), CLineFitness::Fit);
  EXPECT_EQ(fitness(141.0), CLineFitness::Unfit);
}

}  // namespace
