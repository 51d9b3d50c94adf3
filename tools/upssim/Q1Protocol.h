// The Q1 protocol of line-interactive UPS models: requests are short texts ending in CR, the
// status answer is one fixed-width line. The simulated unit is a standby model with a 24 V
// battery, so the battery voltage is the whole battery's (SS.S) and status bit 3 is set.
//
// Requests: Q1 (status), I (identity), F (ratings), T / TL / T<nn> / CT (battery tests),
// Q (beeper), S<n> / S<n>R<mmmm> / C (output shutdown). Controls answer nothing; an unknown
// request is echoed back; a bare CR is ignored, and so is LF.
#pragma once

#include "ProtocolEngine.h"

#include <string>

// "(MMM.M NNN.N PPP.P QQQ RR.R SS.S TT.T b7..b0" CR, 47 bytes.
std::string FormatQ1Status(const UpsReadings& readings, double faultVoltage);
// "#MMM.M QQQ SS.SS RR.R" CR: rated voltage, current, battery voltage, frequency.
std::string FormatQ1Ratings();
// "#" company(15) blank model(10) blank version(10) CR.
std::string FormatQ1Identity();

class Q1Protocol : public ProtocolEngine {
 public:
  // Longest request kept; the rest of a longer line is dropped up to its CR, unanswered.
  static constexpr std::size_t kMaxRequest = 64;

  Q1Protocol(UpsModel& model, std::uint32_t seed) : ProtocolEngine(model, seed) {}

 protected:
  void Frame(char byte) override;
  std::string Answer(std::string_view request) override;
  std::string Unsolicited(UpsEvent) override { return {}; }
  std::string SampleAnswer() const override;
  std::string_view Terminator() const override { return "\r"; }

 private:
  // Carries out S<n> or S<n>R<mmmm>; false when the text is not one of them.
  bool Shutdown(std::string_view request);

  std::string m_line;
  bool m_discarding = false;
};
