/*
 * Builds the model from the variant, picks the protocol engine, and lets the engine act on each
 * change made to the model. m_model is declared before m_engine, so the model exists before the
 * engine that refers to it is built. Every operator command changes the model first and then calls
 * Pump.
 */
#include "UpsSimulator.h"

#include "Q1Protocol.h"
#include "SmartProtocol.h"

UpsSimulator::UpsSimulator(UpsProtocol protocol, std::uint32_t seed, const UpsVariant& variant)
    : m_protocol(protocol), m_variant(variant), m_model(seed) {
  // The variant's line and behaviour settings are applied before the engine is built.
  m_model.SetNominalLine(variant.nominalVolts, variant.nominalHertz);
  m_model.HoldShutdowns(variant.holdShutdown);
  m_model.SetCauseStuck(variant.causeStuck);
  m_model.SetTestOutlastsLineFaults(variant.testOutlastsLineFaults);
  if (protocol == UpsProtocol::Smart) {
    m_engine = std::make_unique<SmartProtocol>(m_model, seed, variant);
  } else {
    m_engine = std::make_unique<Q1Protocol>(m_model, seed, variant);
  }
  m_engine->SetAnswersOneLate(variant.answersOneLate);
  for (const auto& [request, text] : variant.fixedAnswers) m_engine->SetFixedAnswer(request, text);
}

void UpsSimulator::Advance(double seconds) {
  m_model.Advance(seconds);
  m_engine->Pump();
}

bool UpsSimulator::StartOwnSelfTest() {
  if (m_protocol == UpsProtocol::Smart) {
    return m_model.StartTest(m_variant.selfTestSeconds, m_variant.selfTestTransfer, m_variant.testCauseKept);
  }
  // A Q1 unit always tests for ten seconds without going to battery, whatever the variant says.
  return m_model.StartTest(10);
}

void UpsSimulator::FailUtility() {
  m_model.SetUtilityConnected(false);
  m_engine->Pump();
}

bool UpsSimulator::Brownout(double volts) {
  // Zero is rejected here because in the model it means ending the fault. Pump runs only when the
  // model accepted the value.
  if (volts <= 0 || !m_model.SetBrownout(volts)) return false;
  m_engine->Pump();
  return true;
}

bool UpsSimulator::HighLine(double volts) {
  if (volts <= 0 || !m_model.SetHighLine(volts)) return false;
  m_engine->Pump();
  return true;
}

bool UpsSimulator::FrequencyFault(double hertz) {
  if (hertz <= 0 || !m_model.SetFrequencyFault(hertz)) return false;
  m_engine->Pump();
  return true;
}

bool UpsSimulator::SetLineFrequency(double hertz) {
  if (hertz <= 0 || !m_model.SetLineFrequency(hertz)) return false;
  m_engine->Pump();
  return true;
}

bool UpsSimulator::SetLineVoltage(double volts) {
  if (volts <= 0 || !m_model.SetLineVoltage(volts)) return false;
  m_engine->Pump();
  return true;
}

void UpsSimulator::RestoreUtility() {
  // Every fault is cleared before reconnecting; passing 0 is always accepted. A running simulated
  // failure is not ended here.
  m_model.SetBrownout(0);
  m_model.SetHighLine(0);
  m_model.SetFrequencyFault(0);
  m_model.SetUtilityConnected(true);
  m_engine->Pump();
}

void UpsSimulator::ForceBatteryLow(bool on) {
  m_model.ForceBatteryLow(on);
  m_engine->Pump();
}

void UpsSimulator::ForceOverload(bool on) {
  m_model.ForceOverload(on);
  m_engine->Pump();
}
