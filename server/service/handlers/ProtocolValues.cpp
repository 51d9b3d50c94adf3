#include "ProtocolValues.h"

#include <algorithm>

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


std::string LogQuote(std::string_view text, std::size_t limit) {
  std::string quoted(text.substr(0, limit));
  std::replace_if(quoted.begin(), quoted.end(), IsControl, '?');
  if (text.size() > limit) quoted += "...";
  return quoted;
}
