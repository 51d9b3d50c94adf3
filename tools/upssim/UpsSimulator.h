// A whole simulated UPS: the model and the protocol it speaks, driven from outside. The program
// feeds it the serial bytes, the passing time and the operator's commands, and sends whatever
// TakeOutput() returns down the serial line. No I/O of its own; single-threaded.
#pragma once

#include "ProtocolEngine.h"
#include "UpsModel.h"
#include "UpsVariant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

enum class UpsProtocol { Q1, Smart };

class UpsSimulator {
 public:
  UpsSimulator(UpsProtocol protocol, std::uint32_t seed, const UpsVariant& variant = {});
  UpsSimulator(const UpsSimulator&) = delete;
  UpsSimulator& operator=(const UpsSimulator&) = delete;

  UpsProtocol Protocol() const { return m_protocol; }
  const UpsVariant& Variant() const { return m_variant; }

  void Receive(std::string_view bytes) { m_engine->Receive(bytes); }
  void Advance(double seconds);

  void FailUtility();
  // The line sags to `volts`, below the unit's low transfer point: the unit goes to battery
  // while its input reads `volts`, until RestoreUtility. False for a reading of 0 or below, or
  // at or above the transfer point.
  bool Brownout(double volts);
  // The line rises to `volts`, above the unit's high transfer point: the unit goes to battery
  // while its input reads `volts`, until RestoreUtility. False at or below the transfer point.
  bool HighLine(double volts);
  // The line's frequency reads `hertz`, outside the unit's window: the unit goes to battery,
  // until RestoreUtility. False for a frequency inside the window or 0 and below.
  bool FrequencyFault(double hertz);
  // The line's frequency is held at `hertz`: inside the unit's window (its nominal frequency, 3 Hz
  // either side) the unit stays on the line; outside it the unit goes to battery as at a frequency
  // fault. False for 0 and below.
  bool SetLineFrequency(double hertz);
  // The line's voltage is held at `volts`, inside the unit's transfer points. False outside them
  // and for 0 and below.
  bool SetLineVoltage(double volts);
  // The unit's own line: its nominal voltage and frequency, transfer points and frequency window.
  const UpsModel& Model() const { return m_model; }
  // Ends a failure, brownout, high line or frequency fault.
  void RestoreUtility();
  // The next answer to `request` ("G", "L", "Q1") is left out, answered "NA", comes late or split
  // (once).
  void FaultNextAnswer(const std::string& request, AnswerFault fault) { m_engine->FaultNextAnswer(request, fault); }
  // The next answer to `request` is `text` instead (a wrong or impossible value), once.
  void ReplaceNextAnswer(const std::string& request, const std::string& text) {
    m_engine->ReplaceNextAnswer(request, text);
  }
  // The unit starts its own self-test (ten seconds, or the variant's length), as from its front
  // panel or its schedule
  // (a smart unit with the self-test-transfer variant goes to battery for it); false when it
  // cannot (on battery, output off).
  bool StartOwnSelfTest();
  void ForceBatteryLow(bool on);
  void ForceOverload(bool on);
  void SetAnswerMode(AnswerMode mode) { m_engine->SetAnswerMode(mode); }
  // Smart protocol: the unit leaves smart mode until it gets "Y" again; false for Q1.
  bool LeaveProtocolMode() { return m_engine->LeaveProtocolMode(); }
  AnswerMode Mode() const { return m_engine->Mode(); }

  UpsReadings Readings() const { return m_model.Readings(); }
  // What "G" would answer: the cause of the last transfer.
  char TransferCause() const { return m_model.LastTransferCause(); }
  double Now() const { return m_model.Now(); }

  // Bytes for the serial line since the last call.
  std::string TakeOutput() { return m_engine->TakeOutput(); }

 private:
  UpsProtocol m_protocol;
  UpsVariant m_variant;
  UpsModel m_model;
  std::unique_ptr<ProtocolEngine> m_engine;  // refers to m_model
};
