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


namespace {

// The length of the well-formed UTF-8 sequence at the start of `text` and its code point, or 0
// when it does not start with one (a stray byte, an overlong form, a surrogate, a cut sequence).
std::size_t Utf8Sequence(std::string_view text, char32_t& codePoint) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  char32_t least = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    codePoint = lead & 0x1f;
    least = 0x80;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    codePoint = lead & 0x0f;
    least = 0x800;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    codePoint = lead & 0x07;
    least = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xc0) != 0x80) return 0;
    codePoint = (codePoint << 6) | (next & 0x3f);
  }
  if (codePoint < least || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff)) return 0;
  return length;
}

// Characters a terminal or an editor acts on instead of showing: the C1 controls (CSI and OSC
// among them), the marks that turn the direction of the text after them, which can make a
// line read as something else than it holds, and the line and paragraph separators, which an
// editor shows as a line end.
bool IsHiddenCodePoint(char32_t c) {
  return (c >= 0x80 && c <= 0x9f) || c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) ||
         (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029;
}

}  // namespace

std::string LogQuote(std::string_view text, std::size_t limit) {
  std::string quoted;
  quoted.reserve(std::min(text.size(), limit) + 3);
  std::size_t at = 0;
  while (at < text.size()) {
    char32_t codePoint = 0;
    const std::size_t sequence = Utf8Sequence(text.substr(at), codePoint);
    const std::size_t length = sequence == 0 ? 1 : sequence;
    if (at + length > limit) break;  // a character is never cut in two
    // A byte outside any well-formed sequence is no character: what a reader makes of it (a
    // control to an 8-bit terminal, the start of a character swallowing the quote's end) is
    // not known, so above ASCII it is shown as "?" like a control.
    const auto byte = static_cast<unsigned char>(text[at]);
    const bool hidden = sequence == 0 ? IsControl(text[at]) || byte >= 0x80 : IsHiddenCodePoint(codePoint);
    if (hidden) {
      quoted += '?';
    } else {
      quoted.append(text, at, length);
    }
    at += length;
  }
  if (at < text.size()) quoted += "...";
  return quoted;
}
