// Letter case the way settings files and command lines compare keys: ASCII letters only, so the
// result never depends on the user's locale. Pure functions: any thread.
#pragma once

#include <string_view>

namespace gw {

constexpr char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether `a` and `b` are the same text but for the letter case of ASCII letters.
constexpr bool SameKey(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

}  // namespace gw
