/*
 * Runs the answer path every protocol shares. Receive() hands each byte to the subclass's Frame(),
 * which calls Dispatch() once per complete request. Dispatch() picks by mode, asks Answer(), swaps
 * in a queued or fixed replacement, applies at most one queued fault, holds or releases late text,
 * and then turns model events into output through Pump(). Everything sent collects in one buffer
 * that TakeOutput() empties.
 */
#include "ProtocolEngine.h"

ProtocolEngine::ProtocolEngine(UpsModel& model, std::uint32_t seed)
    : m_model(model), m_noise(seed ^ 0x9e3779b9u) {}

void ProtocolEngine::Receive(std::string_view bytes) {
  for (const char byte : bytes) Frame(byte);
}

void ProtocolEngine::Dispatch(std::string_view request) {
  switch (m_mode) {
    case AnswerMode::Silent:
      return;
    case AnswerMode::Garbage:
      m_output += Garbage();
      return;
    case AnswerMode::Normal: {
      // An answer held back goes out now, ahead of this one's.
      m_output += m_held;
      m_held.clear();
      std::string answer = ReplacedAnswer(request, Answer(request));
      AnswerFault fault = AnswerFault::Silent;
      // A fault is taken only for an answer that has text, so a request the unit stays silent to
      // leaves its queued fault for a later answer.
      if (!answer.empty() && TakeFault(request, fault)) {
        switch (fault) {
          case AnswerFault::Silent: answer.clear(); break;
          case AnswerFault::Na: answer = "NA" + std::string(Terminator()); break;
          case AnswerFault::Late: m_held = std::move(answer); break;
          case AnswerFault::Split:
            // Example: a 47-byte status line sends its first 23 bytes now and holds the last 24,
            // terminator included.
            m_held = answer.substr(answer.size() / 2);
            answer.resize(answer.size() / 2);
            break;
        }
      }
      // In one-late mode even this answer waits: request A outputs nothing and holds A's answer,
      // then request B outputs A's answer and holds B's.
      if (m_oneLate) {
        m_held += answer;
      } else {
        m_output += answer;
      }
      Pump();  // what the request changed follows its answer
      return;
    }
  }
}

void ProtocolEngine::ReplaceNextAnswer(const std::string& request, const std::string& text) {
  m_replacements.emplace_back(request, text);
}

void ProtocolEngine::SetFixedAnswer(const std::string& request, const std::string& text) {
  // Removing any earlier entry first keeps at most one fixed answer per request.
  std::erase_if(m_fixed, [&request](const auto& fixed) { return fixed.first == request; });
  if (!text.empty()) m_fixed.emplace_back(request, text);
}

std::string ProtocolEngine::ReplacedAnswer(std::string_view request, std::string answer) {
  // A unit that says nothing to the request says nothing in place of it either.
  if (answer.empty()) return answer;
  // The first queued replacement for this request wins and is used up; a fixed answer applies only
  // when none is queued.
  for (auto it = m_replacements.begin(); it != m_replacements.end(); ++it) {
    if (it->first != request) continue;
    answer = it->second + std::string(Terminator());
    m_replacements.erase(it);
    return answer;
  }
  for (const auto& [fixedRequest, text] : m_fixed) {
    if (fixedRequest == request) return text + std::string(Terminator());
  }
  return answer;
}

void ProtocolEngine::FaultNextAnswer(const std::string& request, AnswerFault fault) {
  m_faults.emplace_back(request, fault);
}

bool ProtocolEngine::TakeFault(std::string_view request, AnswerFault& fault) {
  for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
    if (it->first != request) continue;
    fault = it->second;
    m_faults.erase(it);
    return true;
  }
  return false;
}

void ProtocolEngine::Pump() {
  for (const UpsEvent event : m_model.TakeEvents()) {
    if (m_mode == AnswerMode::Normal) m_output += Unsolicited(event);
  }
}

std::string ProtocolEngine::TakeOutput() {
  std::string output;
  output.swap(m_output);
  return output;
}

std::string ProtocolEngine::Garbage() {
  // Each kind is something a host must reject: never a well-formed answer.
  const std::string sample = SampleAnswer();
  const std::string_view terminator = Terminator();
  const std::string body = sample.substr(0, sample.size() - terminator.size());
  std::string garbage;
  switch (m_noise.Below(4)) {
    case 0: {  // binary bytes, terminator or not by chance
      const std::uint32_t count = 1 + m_noise.Below(40);
      for (std::uint32_t i = 0; i < count; ++i) garbage += static_cast<char>(m_noise.Below(256));
      break;
    }
    case 1:  // half a line, the rest lost
      // The cut keeps 1 to size-2 bytes, so the terminator never arrives; the three-byte minimum
      // of SampleAnswer() keeps the bound above zero.
      garbage = sample.substr(0, 1 + m_noise.Below(static_cast<std::uint32_t>(sample.size() - 2)));
      break;
    case 2: {  // an overlong line
      const std::uint32_t length = 200 + m_noise.Below(400);
      while (garbage.size() < length) garbage += body;
      garbage += terminator;
      break;
    }
    default: {  // a line of printable noise whose length is not the answer's
      std::uint32_t length = 1 + m_noise.Below(80);
      // The bump keeps a random line from matching the answer's width; its characters run from '!'
      // to '~'.
      if (length == body.size()) ++length;
      for (std::uint32_t i = 0; i < length; ++i) garbage += static_cast<char>('!' + m_noise.Below(94));
      garbage += terminator;
      break;
    }
  }
  return garbage;
}
