// The Q1 protocol of line-interactive UPS models: requests are short texts ending in CR, the
// status answer is one fixed-width line. The simulated unit is a standby model with a 24 V
// battery, so the battery voltage is the whole battery's (SS.S) and status bit 3 is set; the
// variant (UpsVariant.h) may make it a 12, 36 or 48 V unit, or an on-line unit that gives the
// voltage per cell (S.SS, bit 3 clear), fill the fields it cannot measure with "@", put commas
// in its identity, and answer controls with "(ACK" or "OK", or refuse them with "(NAK" or "NA";
// it may also end its answers in CR LF, pad the status answer with a blank, and echo F or leave
// it unanswered.
//
// Requests: Q1 (status), I (identity), F (ratings), T / TL / T<nn> / CT (battery tests),
// Q (beeper), S<n> / S<n>R<mmmm> / C (output shutdown). Controls answer nothing (or as the
// variant says); an unknown request is echoed back; a bare CR is ignored, and so is LF.
#pragma once

#include "ProtocolEngine.h"
#include "UpsVariant.h"

#include <string>

// "(MMM.M NNN.N PPP.P QQQ RR.R SS.S TT.T b7..b0" CR, 47 bytes. The readings' battery voltage is
// a 24 V battery's; the variant scales it to its own battery or a cell.
std::string FormatQ1Status(const UpsReadings& readings, double faultVoltage, const UpsVariant& variant = {});
// "#MMM.M QQQ SS.SS RR.R" CR: rated voltage, current, battery voltage, frequency.
std::string FormatQ1Ratings(const UpsVariant& variant = {});
// "#" company(15) blank model(10) blank version(10) CR.
std::string FormatQ1Identity(const UpsVariant& variant = {});

class Q1Protocol : public ProtocolEngine {
 public:
  // Longest request kept; the rest of a longer line is dropped up to its CR, unanswered.
  static constexpr std::size_t kMaxRequest = 64;

  Q1Protocol(UpsModel& model, std::uint32_t seed, const UpsVariant& variant = {})
      : ProtocolEngine(model, seed), m_variant(variant) {}

 protected:
  void Frame(char byte) override;
  std::string Answer(std::string_view request) override;
  std::string Unsolicited(UpsEvent) override { return {}; }
  std::string SampleAnswer() const override;
  std::string_view Terminator() const override { return "\r"; }

 private:
  // Whether `request` is a control this unit knows, carried out unless the variant refuses.
  bool Control(std::string_view request);
  // The answer to a control the unit knows.
  std::string ControlAnswerText(std::string_view request) const;

  // The answer of the plain protocol, before the variant's line form is applied.
  std::string ProtocolAnswer(std::string_view request);
  // The answer to F, as the variant gives it.
  std::string RatingsAnswerText() const;

  UpsVariant m_variant;

  std::string m_line;
  bool m_discarding = false;
};
