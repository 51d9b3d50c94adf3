/*
 * Shows a message box as a single log line answered at once with its default answer.
 */
#include "MessageDisplay.h"

std::int32_t DefaultMessageAnswer(std::int32_t style) {
  return style == MESSAGE_STYLE_QUESTION ? MESSAGE_ANSWER_YES : MESSAGE_ANSWER_OK;
}

std::int32_t CLoggedMessageDisplay::DisplayMessage(const std::string& text, std::int32_t style) {
  std::string line;
  bool blank = false;
  for (const char c : text) {
    // A run of line breaks becomes one blank, and only between text: "A\r\nB" gives "A B".
    if (c == '\n' || c == '\r') {
      blank = !line.empty();
      continue;
    }
    if (blank) line += ' ';
    blank = false;
    line += c;
  }
  m_log.AppendLogText(line);
  return DefaultMessageAnswer(style);
}
