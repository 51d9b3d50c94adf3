#include "client/framework/MonthCalendarPattern.h"

namespace {

// The length of the UTF-8 character that starts at `pos` (1 for a stray byte), so that "?"
// never splits a character.
size_t CharLength(std::string_view text, size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  size_t length = 1;
  if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  else if (lead >= 0xE0) length = lead <= 0xEF ? 3 : 1;
  else if (lead >= 0xC2) length = 2;
  if (pos + length > text.size()) return 1;
  for (size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[pos + i]) & 0xC0) != 0x80) return 1;
  }
  return length;
}

}  // namespace

bool MatchStylePattern(std::string_view pattern, std::string_view key) {
  constexpr size_t kNone = std::string_view::npos;
  size_t p = 0;
  size_t k = 0;
  // Where the last "*" stood, and where in the key its run would end next if the rest fails.
  size_t starP = kNone;
  size_t starK = 0;
  while (k < key.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starK = k;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      k += CharLength(key, k);
    } else if (p < pattern.size() && pattern[p] == key[k]) {
      ++p;
      ++k;
    } else if (starP != kNone) {
      // Let the last "*" take one more character of the key and try the rest again.
      starK += CharLength(key, starK);
      k = starK;
      p = starP + 1;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}
