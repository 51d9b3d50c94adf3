// The serial side of the simulated UPS: what one protocol answers to the bytes a host sends, and
// which characters it sends unasked when the state changes. A subclass frames requests and
// formats answers; this base decides whether an answer goes out as it is, as garbage, or not at
// all (a UPS that stops answering or whose line is noisy).
//
// No I/O: bytes go in through Receive(), everything the UPS sends collects until TakeOutput().
// The model is the caller's and must outlive the engine. Single-threaded.
#pragma once

#include "SimRandom.h"
#include "UpsModel.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What becomes of the next answer to one request, once (a line glitch, a busy unit).
enum class AnswerFault {
  Silent,  // no answer at all
  Na,      // "NA" instead of the answer (its terminator kept)
  Late,    // the answer comes only after the next request has arrived, ahead of that one's
  Split,   // the answer's first half now, the rest only with the next request's answer
};

enum class AnswerMode {
  Normal,
  Silent,   // requests are ignored and nothing is sent
  Garbage,  // every request gets malformed bytes and is not carried out
};

class ProtocolEngine {
 public:
  ProtocolEngine(UpsModel& model, std::uint32_t seed);
  virtual ~ProtocolEngine() = default;
  ProtocolEngine(const ProtocolEngine&) = delete;
  ProtocolEngine& operator=(const ProtocolEngine&) = delete;

  // Bytes arriving on the serial line, in any slices.
  void Receive(std::string_view bytes);
  // Turns the events the model raised into unsolicited output (only while answering normally;
  // otherwise they are dropped, as a UPS that is not heard from cannot tell anything).
  void Pump();

  void SetAnswerMode(AnswerMode mode) { m_mode = mode; }
  // The unit leaves the mode its protocol must be put in before it answers; false when the
  // protocol has none.
  virtual bool LeaveProtocolMode() { return false; }
  AnswerMode Mode() const { return m_mode; }
  // The next answer to `request` (as framed: "G", "Q1") meets `fault`; faults queued for the
  // same request apply one answer each, in order.
  void FaultNextAnswer(const std::string& request, AnswerFault fault);
  // Every answer comes one request late: it goes out when the next request arrives, ahead of
  // that one's (which waits in turn). Off: a held answer goes out at the next request.
  void SetAnswersOneLate(bool late) { m_oneLate = late; }
  // The next answer to `request` is `text` instead (the terminator added), once; queued like the
  // faults, and a fault queued for the same answer still applies to it.
  void ReplaceNextAnswer(const std::string& request, const std::string& text);
  // Every answer to `request` is `text` (the terminator added); an empty text ends that.
  void SetFixedAnswer(const std::string& request, const std::string& text);

  // Everything sent since the last call.
  std::string TakeOutput();

 protected:
  // Takes one received byte; calls Dispatch() for each complete request.
  virtual void Frame(char byte) = 0;
  // The answer to one request, terminator included; "" when the UPS says nothing.
  virtual std::string Answer(std::string_view request) = 0;
  // What the UPS sends unasked about `event`; "" for nothing.
  virtual std::string Unsolicited(UpsEvent event) = 0;
  // A well-formed answer that changes nothing (terminator included, at least three bytes):
  // garbage is cut from it or built to its shape.
  virtual std::string SampleAnswer() const = 0;
  virtual std::string_view Terminator() const = 0;

  void Dispatch(std::string_view request);

  UpsModel& m_model;

 private:
  std::string Garbage();

  // The answer held back for the next request ("" for none) and whether one is.
  bool TakeFault(std::string_view request, AnswerFault& fault);

  SimRandom m_noise;
  std::vector<std::pair<std::string, AnswerFault>> m_faults;
  // The answer `request` gets in place of its own: its replacements once, then its fixed one.
  std::string ReplacedAnswer(std::string_view request, std::string answer);
  std::vector<std::pair<std::string, std::string>> m_replacements;
  std::vector<std::pair<std::string, std::string>> m_fixed;
  std::string m_held;
  bool m_oneLate = false;
  AnswerMode m_mode = AnswerMode::Normal;
  std::string m_output;
};
