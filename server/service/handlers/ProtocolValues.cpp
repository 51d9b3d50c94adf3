#include "ProtocolValues.h"

#include <algorithm>

std::string_view FieldReader::Next(bool& commaFollows) {
  const std::size_t comma = m_rest.find(',');
  commaFollows = comma != std::string_view::npos;
  const std::string_view field = m_rest.substr(0, comma);
  m_rest = commaFollows ? m_rest.substr(comma + 1) : std::string_view();
  return field;
}

namespace {

bool IsControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7f;
}

}  // namespace

bool HoldsForbiddenCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return IsControl(c) || c == '|'; });
}

bool IsActionMaskText(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == '0' || c == '1'; });
}

bool IsPlainCommandFileName(std::string_view text) {
  if (text.empty()) return true;
  if (text.size() > 255 || text.front() == '.' || text.front() == '-') return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
  });
}

std::string LogQuote(std::string_view text, std::size_t limit) {
  std::string quoted(text.substr(0, limit));
  std::replace_if(quoted.begin(), quoted.end(), IsControl, '?');
  if (text.size() > limit) quoted += "...";
  return quoted;
}
