// The smart-signalling protocol of rack and tower UPS models: one character per request, every
// answer ends in CR LF, "NA" for what the unit does not support or cannot do in its present
// state. Until a "Y" puts it in smart mode (and again after "R") it answers nothing. In smart
// mode it also sends single characters unasked: '!' line failed, '$' line restored, '%' battery
// low, '+' battery low cleared, '?' / '=' an overload began / ended, '*' about to turn off.
//
// "@nnn" is the one request longer than a character; CR and LF between requests are ignored.
//
// The variant (UpsVariant.h) may print numbers with three decimals ("120.000"), without leading
// zeros ("30.000"), answer "NA" to chosen requests, as a model without them does, answer the
// shutdown requests with "*" (with or without a line end) or an unknown text, go to battery
// for its self-test, test for longer than usual, and leave chosen requests without any answer.
#pragma once

#include "ProtocolEngine.h"
#include "UpsVariant.h"

#include <string>

// The status flags as two hexadecimal digits: bit 3 on line, bit 4 on battery, bit 5 overload,
// bit 6 battery low.
std::string FormatSmartStatus(const UpsReadings& readings);

class SmartProtocol : public ProtocolEngine {
 public:
  // Grace period between a shutdown request and the output going off.
  static constexpr double kGraceSeconds = 20.0;
  // A self-test's length unless the variant gives another.
  static constexpr double kSelfTestSeconds = 10.0;
  static constexpr double kSimulatedFailureSeconds = 2.0;
  // The two "K" of a shutdown must be more than this apart.
  static constexpr double kShutdownConfirmGap = 1.5;

  SmartProtocol(UpsModel& model, std::uint32_t seed, const UpsVariant& variant = {})
      : ProtocolEngine(model, seed), m_variant(variant) {}

  // The unit drops out of smart mode (its own power cycle, a swapped cable): it answers nothing
  // until it gets "Y" again.
  bool LeaveProtocolMode() override;

 protected:
  void Frame(char byte) override;
  std::string Answer(std::string_view request) override;
  std::string Unsolicited(UpsEvent event) override;
  std::string SampleAnswer() const override;
  std::string_view Terminator() const override { return "\r\n"; }

 private:
  // The answer text without its terminator; "" for none.
  std::string Reply(std::string_view request);
  std::string ShutdownWithGrace();
  // The answer to a shutdown request carried out, as the variant gives it.
  std::string ShutdownAccepted();
  // A number field: `width` characters with `decimals`, or three decimals in the variant;
  // without leading zeros in the variant.
  std::string Number(double value, int width, int decimals) const;

  UpsVariant m_variant;

  bool m_smartMode = false;
  bool m_bareAnswer = false;  // the answer being built goes out without its line end
  bool m_collectingAt = false;  // inside "@nnn"
  std::string m_atDigits;
  bool m_shutdownArmed = false;  // the first "K" came
  double m_shutdownArmedAt = 0;
};
