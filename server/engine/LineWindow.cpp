/*
 * Judges one reading taken on battery: Plausible drops impossible answers, Remember feeds the
 * transfer points into the two Point histories, and Fitness weighs the line and the frequency
 * against the points that stand, falling back to bands built from the nominal voltages. Fitness
 * reads only what Remember stored, so the order per reading is Plausible, Remember, then Fitness.
 * Forget clears both histories, and SetTransfer replaces the driver's figures that every step
 * reads.
 */
#include "LineWindow.h"

#include <algorithm>
#include <cmath>

namespace {

// Whether `value` lies between `fromPercent` and `toPercent` of one of `nominals`.
bool WithinPercent(double value, const std::vector<double>& nominals, double fromPercent, double toPercent) {
  // Both ends are inclusive: with nominal 230 and a range of 80 to 95 percent, 184 through 218.5
  // pass. With no nominal voltages nothing passes, so every transfer point is dropped.
  return std::any_of(nominals.begin(), nominals.end(), [&](double nominal) {
    return value >= nominal * fromPercent / 100.0 && value <= nominal * toPercent / 100.0;
  });
}

// NaN or infinity counts as a missing answer, so no later comparison sees a NaN, which would fail
// every test and slip past checks such as a negative line.
void KeepFinite(std::optional<double>& value) {
  if (value && !std::isfinite(*value)) value.reset();
}

}  // namespace

std::vector<CLineWindow::Band> CLineWindow::VoltageBands() const {
  // Each nominal voltage's window, those that overlap merged: the families of nominal lines.
  std::vector<Band> bands;
  for (const double nominal : m_transfer.NominalVoltages) {
    // For example, nominal 120 with 10 percent below and above gives the band 108 to 132.
    bands.push_back({nominal * (1.0 - m_transfer.LineToleranceBelow / 100.0),
                     nominal * (1.0 + m_transfer.LineToleranceAbove / 100.0)});
  }
  // Sorting by lower end lets one pass merge overlapping or touching bands: 90..110 and 108..132
  // become 90..132. No nominal voltages give no bands.
  std::sort(bands.begin(), bands.end(), [](const Band& a, const Band& b) { return a.from < b.from; });
  std::vector<Band> merged;
  for (const Band& band : bands) {
    if (!merged.empty() && band.from <= merged.back().to) {
      merged.back().to = std::max(merged.back().to, band.to);
    } else {
      merged.push_back(band);
    }
  }
  return merged;
}

bool CLineWindow::InsideVoltageWindow(double volts, std::optional<double> low, std::optional<double> high) const {
  const std::vector<Band> bands = VoltageBands();
  // A bound the unit does not give comes from the family of nominal lines its other bound lies in
  // (or the first one above a low point, the last one below a high point); without either, the
  // line lies inside one of the families.
  if (low && high) return volts > *low && volts < *high;
  if (low) {
    // The first band ending above the low point gives the top. With bands 90..132 and 207..253, a
    // low point of 200 gives 200..253, and a low point above 253 finds no band, so the line is
    // outside.
    const auto band = std::find_if(bands.begin(), bands.end(), [&](const Band& b) { return b.to > *low; });
    return volts > *low && band != bands.end() && volts < band->to;
  }
  if (high) {
    // Searching backwards, the last band starting below the high point gives the bottom: a high
    // point of 140 gives 90..140.
    const auto band = std::find_if(bands.rbegin(), bands.rend(), [&](const Band& b) { return b.from < *high; });
    return volts < *high && band != bands.rend() && volts > band->from;
  }
  // Without points the gap between families is outside, as is any line when no bands exist.
  return std::any_of(bands.begin(), bands.end(), [&](const Band& b) { return volts > b.from && volts < b.to; });
}

bool CLineWindow::InsideNominalFrequencies(double hertz) const {
  const std::vector<double>& nominals = m_transfer.NominalFrequencies;
  // The tolerance is inclusive: nominal 50 with tolerance 3 accepts 47 through 53.
  return std::any_of(nominals.begin(), nominals.end(),
                     [&](double nominal) { return std::fabs(hertz - nominal) <= m_transfer.FrequencyTolerance; });
}

CLineAnswers CLineWindow::Plausible(const CLineAnswers& answers) const {
  CLineAnswers a = answers;
  KeepFinite(a.line);
  KeepFinite(a.lowTransfer);
  KeepFinite(a.highTransfer);
  KeepFinite(a.frequency);
  const std::vector<double>& nominals = m_transfer.NominalVoltages;
  // With no nominal voltages the highest is 0, which turns off the upper check below; only a
  // negative line is dropped then. A highest nominal of 240 drops a line of 480 or more.
  const double highestNominal = nominals.empty() ? 0.0 : *std::max_element(nominals.begin(), nominals.end());
  if (a.line && (*a.line < 0 || (highestNominal > 0 && *a.line >= highestNominal * kImpossibleLineFactor))) {
    a.line.reset();
  }
  if (a.lowTransfer &&
      !WithinPercent(*a.lowTransfer, nominals, m_transfer.LowTransferRangeFrom, m_transfer.LowTransferRangeTo)) {
    a.lowTransfer.reset();
  }
  if (a.highTransfer &&
      !WithinPercent(*a.highTransfer, nominals, m_transfer.HighTransferRangeFrom, m_transfer.HighTransferRangeTo)) {
    a.highTransfer.reset();
  }
  // Points that cannot stand together: which one is wrong is not known, so neither is a reading.
  if (a.lowTransfer && a.highTransfer && *a.highTransfer <= *a.lowTransfer) {
    a.lowTransfer.reset();
    a.highTransfer.reset();
  }
  // Inclusive range, so a frequency exactly at FrequencyRangeFrom or FrequencyRangeTo is kept.
  if (a.frequency && (*a.frequency < m_transfer.FrequencyRangeFrom || *a.frequency > m_transfer.FrequencyRangeTo)) {
    a.frequency.reset();
  }
  return a;
}

bool CLineWindow::LineGone(const CLineAnswers& plausible) const {
  // Without a line command no line counts as gone; a line exactly at LineMinimum is gone.
  return !m_transfer.LineCommand.empty() && plausible.line && *plausible.line <= m_transfer.LineMinimum;
}

CLineFitness CLineWindow::Fitness(const CLineAnswers& plausible) const {
  const CLineAnswers& a = plausible;
  const std::optional<double> low = m_low.Standing();
  const std::optional<double> high = m_high.Standing();
  // Points given at different readings that cannot stand together: neither bounds the line.
  const bool pointsAgree = !low || !high || *high > *low;
  bool unfit = false;
  const bool lineRead = !m_transfer.LineCommand.empty() && a.line;
  if (lineRead) {
    const double volts = *a.line;
    unfit = LineGone(a) || !(pointsAgree ? InsideVoltageWindow(volts, low, high)
                                         : InsideVoltageWindow(volts, std::nullopt, std::nullopt));
    // LineMaximum only stands in for a high point the driver cannot read; a maximum of 0 turns it
    // off.
    if (!high && m_transfer.HighTransferCommand.empty() && m_transfer.LineMaximum > 0 && volts >= m_transfer.LineMaximum) {
      unfit = true;
    }
  }
  if (a.frequency && !m_transfer.FrequencyCommand.empty()) {
    const double hertz = *a.frequency;
    bool inside = InsideNominalFrequencies(hertz);
    // A FrequencyMinimum or FrequencyMaximum of 0 turns that bound off.
    if (m_transfer.FrequencyMinimum > 0 && hertz < m_transfer.FrequencyMinimum) inside = false;
    if (m_transfer.FrequencyMaximum > 0 && hertz > m_transfer.FrequencyMaximum) inside = false;
    unfit = unfit || !inside;
  }
  // An unfit frequency makes the reading Unfit even when no line was read; a fit frequency alone
  // still gives Unknown.
  if (unfit) return CLineFitness::Unfit;
  return lineRead ? CLineFitness::Fit : CLineFitness::Unknown;
}

void CLineWindow::Point::Given(double value) {
  // Exact equality of doubles: 196 then 196 stands; a later 198 makes the point stop standing
  // until 198 is given again.
  agreed = last == value;
  last = value;
}

std::optional<double> CLineWindow::Point::Standing() const {
  return agreed ? last : std::nullopt;
}

void CLineWindow::Point::Missed() {
  // A standing value survives a reading that leaves it out; an unconfirmed one is dropped, so a
  // value, a gap, then the same value is not two readings in a row.
  if (!agreed) last.reset();
}

void CLineWindow::Remember(const CLineAnswers& plausible) {
  if (plausible.lowTransfer) {
    m_low.Given(*plausible.lowTransfer);
  } else {
    m_low.Missed();
  }
  if (plausible.highTransfer) {
    m_high.Given(*plausible.highTransfer);
  } else {
    m_high.Missed();
  }
}

void CLineWindow::Forget() {
  // Both histories restart empty, so each point needs two agreeing readings again before it
  // stands.
  m_low = Point{};
  m_high = Point{};
}
