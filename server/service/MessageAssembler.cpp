#include "MessageAssembler.h"

#include <string_view>

CMessageAssembler::Result CMessageAssembler::Append(const char* data, std::size_t size, std::string& complete) {
  // What is kept holds no "||", so only the new bytes and the one before them can end a message.
  const std::size_t searchFrom = m_pending.empty() ? 0 : m_pending.size() - 1;
  m_pending.append(data, size);
  const std::size_t last = std::string_view(m_pending).substr(searchFrom).rfind("||");
  if (last == std::string_view::npos) {
    return m_pending.size() >= kMaxUnterminated ? Result::Overflow : Result::Waiting;
  }
  const std::size_t end = searchFrom + last + 2;
  complete.assign(m_pending, 0, end);
  m_pending.erase(0, end);
  return m_pending.size() >= kMaxUnterminated ? Result::Overflow : Result::Ready;
}
