// The window a stay on battery is judged by once the unit's own test has had its SelfTestLength:
// whether the line the unit reads would carry the load. No I/O, no clock, and nothing learned of
// the line: the server cannot know a unit's window better than the unit.
//
// - The voltage: inside the unit's own transfer points where it gives them (its low point, its
//   high point); a point it does not give comes from the window of every nominal line the driver
//   names (each nominal voltage less LineTolerance below it to plus the tolerance above it, the
//   100-127 V and the 200-240 V families with the gap between them), and where the driver reads
//   no high point LineMaximum bounds it too. A line at or below LineMinimum is gone.
// - The frequency: inside FrequencyTolerance of one of the nominal frequencies the driver names
//   (47-53 or 57-63 Hz), and inside FrequencyMinimum .. FrequencyMaximum where given.
// - A value that cannot be true of any unit is no reading, as a missing answer is: a transfer point
//   outside LowTransferRange / HighTransferRange (percent of every nominal voltage), a pair of
//   points whose high one is not above the low one (neither of them), a line of twice the highest nominal voltage or more, a frequency outside
//   FrequencyRange (the zero of a line gone included: the line's own reading tells that).
// A transfer point stands once the unit gave the same value at two readings in a row (a single
// answer may be another request's, misplaced), and goes on standing while later readings leave it
// out, until the server forgets it (the communications lost, the unit out of its protocol mode: it
// may be another unit now).
#pragma once

#include "server/model/DriverTables.h"

#include <optional>
#include <vector>

// How the line looked at a reading: unfit, fit (read inside the window), or not read.
enum class CLineFitness { Unfit, Fit, Unknown };

// What the unit answered at one reading on battery; a value left out is nullopt.
struct CLineAnswers {
  std::optional<double> line;
  std::optional<double> lowTransfer;
  std::optional<double> highTransfer;
  std::optional<double> frequency;
};

class CLineWindow {
 public:
  explicit CLineWindow(const CSelfTestTransfer& transfer) : m_transfer(transfer) {}

  void SetTransfer(const CSelfTestTransfer& transfer) { m_transfer = transfer; }

  // The answers with every value that cannot be true of a unit left out.
  CLineAnswers Plausible(const CLineAnswers& answers) const;
  // Whether the line reads at or below LineMinimum (plausible answers).
  bool LineGone(const CLineAnswers& plausible) const;
  // How the line looks at a reading (plausible answers), by the transfer points that stand (call
  // Remember with the reading first).
  CLineFitness Fitness(const CLineAnswers& plausible) const;
  // Keeps the transfer points the unit gave at a reading (plausible answers).
  void Remember(const CLineAnswers& plausible);
  // The unit may have changed: its transfer points are forgotten.
  void Forget();

 private:
  struct Band {
    double from;
    double to;
  };
  std::vector<Band> VoltageBands() const;
  bool InsideVoltageWindow(double volts, std::optional<double> low, std::optional<double> high) const;
  bool InsideNominalFrequencies(double hertz) const;

  // A transfer point of the unit: the last value it gave, and whether the one given at the reading
  // before agreed. Only a value given at two readings in a row stands (one answer may be another request's, misplaced); it
  // stands while later readings leave the point out.
  struct Point {
    std::optional<double> last;
    bool agreed = false;
    void Given(double value);
    // A reading without it: a value not yet given twice in a row is dropped.
    void Missed();
    std::optional<double> Standing() const;
  };

  CSelfTestTransfer m_transfer;
  Point m_low;
  Point m_high;

  static constexpr double kImpossibleLineFactor = 2.0;
};
