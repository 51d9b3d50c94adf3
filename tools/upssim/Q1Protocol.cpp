/*
 * Formats the Q1 status, ratings and identity lines, and frames, parses and carries out Q1
 * requests for one variant. Frame() builds CR-ended lines and hands them to Dispatch(). Answer()
 * takes the F answer from the variant or asks ProtocolAnswer(), which formats from the model's
 * readings or runs a control through Control(). The variant then may pad the status line and
 * append LF.
 */
#include "Q1Protocol.h"

#include "FixedField.h"

#include <optional>
#include <utility>

namespace {

constexpr int kRatedCurrent = 4;
constexpr double kRatedBatteryVoltage = 24.0;

// Cuts the text to `width` or pads it with blanks, so each identity field has a fixed size.
std::string Padded(std::string_view text, std::size_t width) {
  std::string field(text.substr(0, width));
  field.resize(width, ' ');
  return field;
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Digits as a number; nullopt when the text is not exactly `count` digits.
std::optional<int> Digits(std::string_view text, std::size_t count) {
  if (text.size() != count || !AllDigits(text)) return std::nullopt;
  int value = 0;
  for (const char c : text) value = value * 10 + (c - '0');
  return value;
}

// The delay of S<n> in seconds: ".2" to ".9" (tenths of a minute), "01" to "10" (minutes).
std::optional<int> ShutdownDelaySeconds(std::string_view text) {
  if (text.size() != 2) return std::nullopt;
  if (text[0] == '.') {
    if (text[1] < '2' || text[1] > '9') return std::nullopt;
    // Example: ".5" gives 30 seconds and "03" gives 180; ".1", "00" and "11" are refused.
    return (text[1] - '0') * 6;
  }
  const auto minutes = Digits(text, 2);
  if (!minutes || *minutes < 1 || *minutes > 10) return std::nullopt;
  return *minutes * 60;
}

// S<n> or S<n>R<mmmm>: the delay in seconds and the time until the output returns, if given;
// nullopt when the text is not one of them.
std::optional<std::pair<int, std::optional<double>>> ParseShutdown(std::string_view request) {
  if (request.size() < 3 || request[0] != 'S') return std::nullopt;
  const auto delay = ShutdownDelaySeconds(request.substr(1, 2));
  if (!delay) return std::nullopt;
  std::optional<double> restoreAfter;
  if (request.size() > 3) {
    if (request[3] != 'R') return std::nullopt;
    const auto minutes = Digits(request.substr(4), 4);
    // Example: "S.3R0002" gives 18 s and 120 s; "S05" gives 300 s with no return; "S05R0000" and
    // "S05R" are refused.
    if (!minutes || *minutes < 1) return std::nullopt;
    restoreAfter = *minutes * 60.0;
  }
  return std::make_pair(*delay, restoreAfter);
}

}  // namespace

std::string FormatQ1Status(const UpsReadings& r, double faultVoltage, const UpsVariant& variant) {
  // A variant with no battery voltage of its own reports per cell. Example: readings of 27.0 V
  // give "2.25"; with batteryVolts 48 they give 54.0, shown with one decimal.
  const bool perCell = variant.batteryVolts <= 0;
  std::string bits;
  // Bits are appended from b7 down to b0: utility failed, battery low, bypass, failed, standby,
  // test, shutdown, beeper.
  bits += r.utilityPresent ? '0' : '1';
  bits += r.batteryLow ? '1' : '0';
  bits += '0';  // bypass, boost or buck: this model never needs them
  bits += '0';  // UPS failed
  bits += perCell ? '0' : '1';  // a standby model, unless it is an on-line one
  bits += r.testRunning ? '1' : '0';
  bits += r.shutdownActive ? '1' : '0';
  bits += r.beeperOn ? '1' : '0';
  // The readings' battery is a 24 V one, of twelve cells.
  const std::string battery = perCell ? FixedField(r.batteryVoltage / 12.0, 4, 2)
                                      : FixedField(r.batteryVoltage * variant.batteryVolts / 24.0, 4, 1);
  const bool unmeasured = variant.unmeasuredFields;
  const std::string gap = variant.statusCommas ? "," : " ";
  return "(" + FixedField(r.inputVoltage, 5, 1) + gap +
         (unmeasured ? std::string("@@@.@") : FixedField(faultVoltage, 5, 1)) + gap +
         FixedField(r.outputVoltage, 5, 1) + gap + FixedField(r.loadPercent, 3, 0) + gap +
         FixedField(r.frequency, 4, 1) + gap + battery + gap +
         (unmeasured ? std::string("@@.@") : FixedField(r.temperature, 4, 1)) + gap + bits + "\r";
}

std::string FormatQ1Ratings(const UpsVariant& variant) {
  // A variant without its own battery voltage is rated at 24 V.
  const double battery = variant.batteryVolts > 0 ? variant.batteryVolts : kRatedBatteryVoltage;
  // The unit's ratings are its nominal line.
  return "#" + FixedField(variant.nominalVolts, 5, 1) + " " +
         (variant.unmeasuredFields ? std::string("@@@") : FixedField(kRatedCurrent, 3, 0)) + " " +
         FixedField(battery, 5, 2) + " " + FixedField(variant.nominalHertz, 4, 1) + "\r";
}

std::string FormatQ1Identity(const UpsVariant& variant) {
  if (variant.identityCommas) {
    return "#" + Padded("UPSSIM, INC.", 15) + " " + Padded("LI,1000", 10) + " " + Padded("1.0", 10) + "\r";
  }
  return "#" + Padded("UPSSIM", 15) + " " + Padded("LI-1000", 10) + " " + Padded("1.0", 10) + "\r";
}

void Q1Protocol::Frame(char byte) {
  if (byte == '\n') return;
  if (byte == '\r') {
    // A bare CR, or the CR ending a discarded line, dispatches nothing and ends discarding.
    if (!m_discarding && !m_line.empty()) Dispatch(m_line);
    m_line.clear();
    m_discarding = false;
    return;
  }
  if (m_discarding) return;
  // The 65th byte of a line clears it and drops everything up to the next CR.
  if (m_line.size() >= kMaxRequest) {
    m_line.clear();
    m_discarding = true;
    return;
  }
  m_line += byte;
}

std::string Q1Protocol::Answer(std::string_view request) {
  std::string answer = request == "F" ? RatingsAnswerText() : ProtocolAnswer(request);
  if (answer.empty()) return answer;
  // The blank goes before the final CR, so the line still ends with it.
  if (m_variant.paddedStatus && request == "Q1") answer.insert(answer.size() - 1, 1, ' ');
  // Every non-empty answer already ends in CR, so the LF follows it.
  if (m_variant.crlf) answer += '\n';
  return answer;
}

std::string Q1Protocol::RatingsAnswerText() const {
  switch (m_variant.ratings) {
    case RatingsAnswer::Echo: return "F\r";
    case RatingsAnswer::Silent: return {};
    case RatingsAnswer::Given: break;
  }
  return FormatQ1Ratings(m_variant);
}

std::string Q1Protocol::ProtocolAnswer(std::string_view request) {
  // The fault field is the model's lowest input, taken on each status request.
  if (request == "Q1") return FormatQ1Status(m_model.Readings(), m_model.TakeLowestInput(), m_variant);
  if (request == "I") return FormatQ1Identity(m_variant);
  if (request == "F") return FormatQ1Ratings(m_variant);
  if (Control(request)) return ControlAnswerText(request);
  return std::string(request) + "\r";  // unknown: echoed
}

std::string Q1Protocol::ControlAnswerText(std::string_view request) const {
  switch (m_variant.controls) {
    case ControlAnswer::Echo: return std::string(request) + "\r";
    case ControlAnswer::Ack: return "(ACK\r";
    case ControlAnswer::Nak: return "(NAK\r";
    case ControlAnswer::Ok: return "OK\r";
    case ControlAnswer::Na: return "NA\r";
    case ControlAnswer::Silent: break;
  }
  return {};
}

bool Q1Protocol::Control(std::string_view request) {
  // Under the refusing variants (NAK, NA, echo) a known control is answered but not carried out;
  // silent, ACK and OK carry it out.
  const bool carryOut = m_variant.controls != ControlAnswer::Nak && m_variant.controls != ControlAnswer::Na &&
                        m_variant.controls != ControlAnswer::Echo;
  if (request == "T") {
    if (carryOut) m_model.StartTest(10);
    return true;
  }
  if (request == "TL") {
    if (carryOut) m_model.StartTestUntilLow();
    return true;
  }
  // T01 to T99 start a test of that many minutes: "T05" runs 300 s. "T00" is not a control and is
  // echoed.
  if (request.size() == 3 && request[0] == 'T') {
    const auto minutes = Digits(request.substr(1), 2);
    if (minutes && *minutes >= 1) {
      if (carryOut) m_model.StartTest(*minutes * 60.0);
      return true;
    }
  }
  if (request == "CT") {
    if (carryOut) m_model.CancelTest();
    return true;
  }
  if (request == "Q") {
    if (carryOut) m_model.ToggleBeeper();
    return true;
  }
  if (request == "C") {
    if (carryOut) m_model.CancelShutdown();
    return true;
  }
  // Anything that is not a valid S form is not a control either, so ProtocolAnswer() echoes it.
  const auto shutdown = ParseShutdown(request);
  if (!shutdown) return false;
  if (carryOut) m_model.ScheduleShutdown(shutdown->first, shutdown->second);
  return true;
}

std::string Q1Protocol::SampleAnswer() const {
  const UpsReadings readings = m_model.Readings();
  // The fault field repeats the input voltage, so a sample makes no TakeLowestInput() call.
  return FormatQ1Status(readings, readings.inputVoltage, m_variant);
}
