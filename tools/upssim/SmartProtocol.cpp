/*
 * Frames and answers the single-character smart protocol. Frame() turns each byte into a request,
 * except that in smart mode '@' plus three digits forms one. Reply() answers nothing but Y until Y
 * enters smart mode, and R or LeaveProtocolMode() leaves it. Answer() adds CR LF unless the
 * shutdown answer is bare. Unsolicited() sends one event character, and does so only in smart
 * mode.
 */
#include "SmartProtocol.h"

#include "FixedField.h"

#include <cstdio>

namespace {

constexpr char kModelNameRequest = '\x01';

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

const char* TestResultText(TestResult result) {
  switch (result) {
    case TestResult::Passed: return "OK";
    case TestResult::BatteryBad: return "BT";
    case TestResult::Aborted: return "NG";
    case TestResult::None: break;
  }
  return "NO";
}

}  // namespace

// Example: on utility with the output on gives "08"; on battery, or in a test on battery, with a
// low battery gives "50".
std::string FormatSmartStatus(const UpsReadings& r) {
  unsigned flags = 0;
  const bool onBattery = !r.utilityPresent || r.testOnBattery;
  if (r.outputOn && !onBattery) flags |= 0x08;
  if (r.outputOn && onBattery) flags |= 0x10;
  if (r.overload) flags |= 0x20;
  if (r.batteryLow) flags |= 0x40;
  char text[8];
  std::snprintf(text, sizeof text, "%02X", flags);
  return text;
}

void SmartProtocol::Frame(char byte) {
  // Three digits after '@' dispatch "@nnn"; any other byte dispatches a bare "@" and is then
  // framed as usual.
  if (m_collectingAt) {
    if (IsDigit(byte)) {
      m_atDigits += byte;
      if (m_atDigits.size() == 3) {
        m_collectingAt = false;
        Dispatch("@" + m_atDigits);
      }
      return;
    }
    // "@" cut short: refused, and the byte is a request of its own.
    m_collectingAt = false;
    Dispatch("@");
  }
  if (byte == '\r' || byte == '\n') return;
  // A unit without the shutdown and return takes "@" and each digit after it as requests of
  // their own.
  if (byte == '@' && m_smartMode && m_variant.notAvailable.find('@') == std::string::npos) {
    m_collectingAt = true;
    m_atDigits.clear();
    return;
  }
  Dispatch(std::string_view(&byte, 1));
}

std::string SmartProtocol::Answer(std::string_view request) {
  // This is reset for each request, so only ShutdownAccepted() in its BareStar form drops the CR
  // LF.
  m_bareAnswer = false;
  const std::string reply = Reply(request);
  return reply.empty() || m_bareAnswer ? reply : reply + "\r\n";
}

std::string SmartProtocol::Reply(std::string_view request) {
  if (!m_smartMode && request != "Y") return {};
  const UpsReadings r = m_model.Readings();
  // Y is never blocked by the variant lists; NA takes priority over silence when a character is in
  // both.
  if (request.size() == 1 && request[0] != 'Y' && m_variant.notAvailable.find(request[0]) != std::string::npos) {
    return "NA";
  }
  if (request.size() == 1 && request[0] != 'Y' && m_variant.silentTo.find(request[0]) != std::string::npos) {
    return {};
  }
  if (request.size() > 1) {  // "@nnn" or "@" cut short
    if (request.size() != 4) return "NA";
    // Example: "@012" is 12 tenths of an hour, so 4320 s is passed as the time until the output
    // returns.
    const int tenthsOfHour = (request[1] - '0') * 100 + (request[2] - '0') * 10 + (request[3] - '0');
    m_model.ScheduleShutdown(kGraceSeconds, tenthsOfHour * 360.0);
    return ShutdownAccepted();
  }
  switch (request.empty() ? '\0' : request[0]) {
    case 'Y':
      m_smartMode = true;
      return "SM";
    case kModelNameRequest: return "UPSSIM 1500";
    case 'B': return Number(r.batteryVoltage, 5, 2);
    case 'C': return Number(r.temperature, 5, 1);
    case 'F':
      // With lineReadsOutput, while the battery feeds the output, F and L report the output side
      // instead of the line.
      if (m_variant.lineReadsOutput && r.outputOn && (!r.utilityPresent || r.testOnBattery)) {
        return Number(m_model.NominalFrequency(), 5, 2);
      }
      return Number(r.frequency, 5, 2);
    case 'G': return std::string(1, m_model.LastTransferCause());
    case 'L':
      if (m_variant.lineReadsOutput && r.outputOn && (!r.utilityPresent || r.testOnBattery)) {
        return Number(r.outputVoltage, 5, 1);
      }
      return Number(r.inputVoltage, 5, 1);
    case 'l': return FixedField(m_model.LowTransferVoltage(), 3, 0);
    case 'u': return FixedField(m_model.HighTransferVoltage(), 3, 0);
    case 'M': return Number(m_model.TakeHighestInput(), 5, 1);
    case 'N': return Number(m_model.TakeLowestInput(), 5, 1);
    case 'O': return Number(r.outputVoltage, 5, 1);
    case 'P': return Number(r.loadPercent, 5, 1);
    case 'Q': return FormatSmartStatus(r);
    case 'f': return Number(r.batteryCapacity, 5, 1);
    case 'j': return FixedField(r.runtimeMinutes, 4, 0) + ":";
    case 'X': return TestResultText(m_model.LastTestResult());
    case 'W':
      // The model decides whether a test can start; a refusal answers NA.
      return m_model.StartTest(m_variant.selfTestSeconds, m_variant.selfTestTransfer, m_variant.testCauseKept) ? "OK"
                                                                                                               : "NA";
    case 'A': return "OK";
    case 'S':
      // Only while the battery carries the load; the output returns with the utility.
      if (r.utilityPresent || !r.outputOn) return "NA";
      m_model.ScheduleShutdown(kGraceSeconds, std::nullopt);
      return ShutdownAccepted();
    case 'K': return ShutdownWithGrace();
    case 'U':
      // U only works on utility with the output on; its answer is left to the events the failure
      // raises.
      if (!r.utilityPresent || !r.outputOn) return "NA";
      m_model.SimulatePowerFailure(kSimulatedFailureSeconds);
      return {};  // the answer is the '!' (and later '$') the failure itself sends
    case 'R':
      // R also drops a half-done K confirmation.
      m_smartMode = false;
      m_shutdownArmed = false;
      return "BYE";
    case 'V': return "1.0";
    case 'b': return "1.0.S";
    case 'n': return "SIM0000001";
    case 'm': return "01/15/24";
    case 'x': return "01/15/24";
    default: return "NA";
  }
}

std::string SmartProtocol::Number(double value, int width, int decimals) const {
  // threeDecimals keeps the digits before the point and shows three after it: width 5 with 1
  // decimal becomes width 7 with 3.
  std::string field = m_variant.threeDecimals ? FixedField(value, width - decimals + 3, 3)
                                              : FixedField(value, width, decimals);
  if (m_variant.unpaddedNumbers) {
    // Leading zeros go; the one before the decimal point stays ("0.5").
    std::size_t zeros = 0;
    while (zeros + 1 < field.size() && field[zeros] == '0' && IsDigit(field[zeros + 1])) ++zeros;
    field.erase(0, zeros);
  }
  return field;
}

std::string SmartProtocol::ShutdownWithGrace() {
  // The first "K" only arms; one that comes too soon after it is line noise and ignored.
  if (!m_shutdownArmed) {
    m_shutdownArmed = true;
    m_shutdownArmedAt = m_model.Now();
    return {};
  }
  // A second K within kShutdownConfirmGap of the first stays armed without acting; a later one
  // schedules the shutdown and disarms.
  if (m_model.Now() - m_shutdownArmedAt <= kShutdownConfirmGap) return {};
  m_shutdownArmed = false;
  m_model.ScheduleShutdown(kGraceSeconds, std::nullopt);
  return ShutdownAccepted();
}

std::string SmartProtocol::ShutdownAccepted() {
  switch (m_variant.shutdownAnswer) {
    case ShutdownAnswer::Star: return "*";
    case ShutdownAnswer::BareStar:
      m_bareAnswer = true;
      return "*";
    case ShutdownAnswer::Unknown: return "ERR";
    case ShutdownAnswer::Ok: break;
  }
  return "OK";
}

bool SmartProtocol::LeaveProtocolMode() {
  m_smartMode = false;
  // Clearing the '@' collection as well means no digits from before the reset join a later
  // request.
  m_collectingAt = false;
  m_shutdownArmed = false;
  return true;
}

std::string SmartProtocol::Unsolicited(UpsEvent event) {
  if (!m_smartMode) return {};
  switch (event) {
    case UpsEvent::UtilityFailed: return "!";
    case UpsEvent::UtilityRestored: return "$";
    case UpsEvent::BatteryLow: return "%";
    case UpsEvent::BatteryLowCleared: return "+";
    case UpsEvent::OverloadStarted: return "?";
    case UpsEvent::OverloadEnded: return "=";
    case UpsEvent::TurningOff: return "*";
  }
  return {};
}

std::string SmartProtocol::SampleAnswer() const {
  // Shaped like an L answer: a five-wide voltage with CR LF, which is at least the three bytes
  // Garbage() needs.
  return FixedField(m_model.Readings().inputVoltage, 5, 1) + "\r\n";
}
