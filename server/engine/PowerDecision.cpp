#include "PowerDecision.h"

#include <algorithm>
#include <utility>

namespace {

// The doubt about a unit's test when its driver does not say how long it is.
constexpr std::int64_t kDefaultSelfTestLengthSeconds = 30;

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

CLineAnswers Answers(const CStayReading& reading) {
  return CLineAnswers{reading.line, reading.lowTransfer, reading.highTransfer, reading.frequency};
}

}  // namespace

std::int64_t CPowerDecision::SelfTestLengthMs() const {
  return (m_transfer.SelfTestLength > 0 ? m_transfer.SelfTestLength : kDefaultSelfTestLengthSeconds) * 1000;
}

std::int64_t CPowerDecision::LongestTestMs() const {
  // Never shorter than the doubt itself.
  return std::max<std::int64_t>(SelfTestLengthMs(), std::int64_t{m_transfer.LongestTest} * 1000);
}

CLineFitness CPowerDecision::Fitness(const CStayReading& reading) const {
  // The transfer points that stand, as the window keeps them (this reading's not yet among them).
  return m_window.Fitness(m_window.Plausible(Answers(reading)));
}

CStayVerdict CPowerDecision::OnBattery(const CStayReading& reading, bool eventSet) {
  const std::int64_t now = reading.at;
  m_holdStarted = false;
  if (!m_inStay) {
    if (std::exchange(m_forgetUnit, false)) m_window.Forget();
    m_inStay = true;
    m_staySince = now;
    m_cause.reset();
    m_frequency.reset();
    m_lineFitAt = now;
    m_lineUnfit = false;
  }
  const auto powerFailure = [this] {
    m_holding = false;
    return CStayVerdict::PowerFailure;
  };
  if (!JudgesStays()) return powerFailure();
  CLineAnswers answers = m_window.Plausible(Answers(reading));
  m_window.Remember(answers);
  // A frequency not read now leaves the stay's last one standing.
  if (answers.frequency) {
    m_frequency = answers.frequency;
  } else {
    answers.frequency = m_frequency;
  }
  const CLineFitness fitness = m_window.Fitness(answers);
  // A missing answer leaves the last one given standing.
  if (reading.cause) m_cause = Trimmed(*reading.cause);
  if (fitness == CLineFitness::Fit) {
    m_lineFitAt = now;
    m_lineUnfit = false;
  } else if (fitness == CLineFitness::Unfit) {
    m_lineUnfit = true;
  }

  if (reading.batteryLow || m_window.LineGone(answers)) return powerFailure();
  if (m_cause && *m_cause != m_transfer.SelfTestCause) return powerFailure();
  if (now >= m_staySince + LongestTestMs()) return powerFailure();
  if (now >= m_staySince + SelfTestLengthMs()) {
    // The doubt has had its time: only the test named (or the server's own) with the line inside the
    // window holds the stay.
    const bool onTest = m_cause || reading.ownTestUnderWay;
    if (!onTest || m_lineUnfit || now >= m_lineFitAt + SelfTestLengthMs()) return powerFailure();
  }
  if (!m_holding) {
    m_holding = true;
    m_holdTold = false;
  }
  // The hold is told once it rests on a test (not while only the cause is missing).
  if (!m_holdTold && (m_cause || reading.ownTestUnderWay)) {
    m_holdTold = true;
    m_holdStarted = true;
  }
  return eventSet ? CStayVerdict::HeldAndClear : CStayVerdict::Held;
}

void CPowerDecision::OnUtility() {
  m_holding = false;
  m_holdStarted = false;
  m_inStay = false;
}

CPowerDecision::Communications CPowerDecision::OnFailure() {
  ++m_failures;
  if (m_failures <= kFailuresTolerated) return Communications::Unchanged;
  m_failures = 0;
  m_lost = true;
  ForgetUnit();
  return Communications::Lost;
}

CPowerDecision::Communications CPowerDecision::OnFittingAnswer(bool statusReading) {
  if (!statusReading) {
    // An init request's answer shows the unit there, not its status: it restores nothing, and
    // while the unit is lost its run of failures goes on.
    if (!m_lost) m_failures = 0;
    return Communications::Unchanged;
  }
  m_failures = 0;
  if (!m_lost) return Communications::Unchanged;
  m_lost = false;
  return Communications::Restored;
}
