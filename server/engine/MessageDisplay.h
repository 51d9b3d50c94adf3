// How the server shows the operator a message box. With a display it is a real message box
// captioned with the program's title; without one the text becomes a log line and the box
// takes its default answer at once. The program installs one; the engine's parts that must
// ask or warn the operator (the fall-back to the shared-memory link) go through it.
// Implementations may be called from any thread.
#pragma once

#include "LogWindow.h"

#include <cstdint>
#include <string>

// Style codes: the buttons, icon and modality of a box.
inline constexpr std::int32_t MESSAGE_STYLE_ERROR = 48;        // OK, error icon, system modal
inline constexpr std::int32_t MESSAGE_STYLE_INFORMATION = 64;  // OK, information icon
inline constexpr std::int32_t MESSAGE_STYLE_QUESTION = 80;     // Yes and No, question icon
inline constexpr std::int32_t MESSAGE_STYLE_WARNING = 96;      // OK, warning icon

// Answers.
inline constexpr std::int32_t MESSAGE_ANSWER_OK = 1;
inline constexpr std::int32_t MESSAGE_ANSWER_YES = 6;
inline constexpr std::int32_t MESSAGE_ANSWER_NO = 7;

class CMessageDisplay {
 public:
  CMessageDisplay() = default;
  virtual ~CMessageDisplay() = default;
  CMessageDisplay(const CMessageDisplay&) = delete;
  CMessageDisplay& operator=(const CMessageDisplay&) = delete;

  // Shows `text` with `style` and returns the answer once the operator has given it.
  virtual std::int32_t DisplayMessage(const std::string& text, std::int32_t style) = 0;
};

// The box's default answer: Yes for a question, else OK.
std::int32_t DefaultMessageAnswer(std::int32_t style);

// Message boxes without a display: each becomes one log line (its line breaks turned into
// blanks) and is answered with its default answer.
class CLoggedMessageDisplay : public CMessageDisplay {
 public:
  explicit CLoggedMessageDisplay(CLogWindow& log) : m_log(log) {}
  std::int32_t DisplayMessage(const std::string& text, std::int32_t style) override;

 private:
  CLogWindow& m_log;
};
