#include "client/app/MessageStream.h"

#include "common/LenientNumbers.h"

namespace gw {

void MessageStream::Append(std::string_view text) {
  // Drop what was handled once it is the larger part, so a long run of messages stays linear.
  if (m_start > 0 && m_start >= m_text.size() / 2) {
    m_text.erase(0, m_start);
    m_searchFrom -= m_start;
    m_start = 0;
  }
  m_text.append(text);
}

void MessageStream::Replace(std::string_view text) {
  m_text.assign(text);
  m_start = 0;
  m_searchFrom = 0;
}

void MessageStream::Clear() { Replace({}); }

bool MessageStream::Next(std::string& message) {
  const std::size_t at = m_text.find("||", m_searchFrom);
  if (at == std::string::npos) {
    // A "|" at the end may be the first half of a terminator that the next receive completes.
    m_searchFrom = m_text.size() > m_start ? m_text.size() - 1 : m_start;
    return false;
  }
  message.assign(m_text, m_start, at - m_start);
  m_start = at + 2;
  m_searchFrom = m_start;
  if (m_start == m_text.size()) {
    m_text.clear();
    m_start = 0;
    m_searchFrom = 0;
  }
  return true;
}

bool MessageStream::Overflowing() const {
  return Size() > kMaxUnterminated && Text().find("||") == std::string_view::npos;
}

MessageParts SplitMessage(std::string_view message) {
  const std::size_t comma = message.find(',');
  MessageParts parts;
  parts.code = LenientInt(message.substr(0, comma));
  if (comma != std::string_view::npos) parts.body = message.substr(comma + 1);
  return parts;
}

}  // namespace gw
