/*
 * Scans the arguments from index 1 for words beginning with '/' or '-'. A word sets the demo flag
 * or stores a SYSTEM or PORT value, and PortFromText turns the stored port text into a number that
 * saturates.
 */
#include "CommandLine.h"

#include "common/AsciiText.h"

#include <algorithm>
#include <limits>

using gw::SameKey;

void CCommandLine::Parse() {
  for (int i = 1; i < m_argc; ++i) {
    if (!m_argv || !m_argv[i]) continue;
    std::string_view word = m_argv[i];
    if (word.empty() || (word.front() != '/' && word.front() != '-')) continue;
    word.remove_prefix(1);
    // The search starts at 1, so a key has at least one character; "/=x" is tested only as DEMO.
    const std::size_t equals = word.find('=', 1);
    if (equals == std::string_view::npos || word.empty()) {
      if (SameKey(word, "DEMO")) m_bDemo = true;
      continue;
    }
    const std::string_view key = word.substr(0, equals);
    const std::string_view value = word.substr(equals + 1);
    if (SameKey(key, "SYSTEM")) {
      m_bSystem = true;
      m_strSystem = value;
    } else if (SameKey(key, "PORT")) {
      m_bPort = true;
      m_strPort = value;
    }
  }
}

std::int32_t PortFromText(std::string_view text) {
  constexpr std::int64_t kLimit = std::numeric_limits<std::int32_t>::max();
  std::int64_t value = 0;
  for (std::size_t i = 0; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // The value saturates at the 32-bit limit: "99999999999" gives 2147483647 rather than a
    // wrapped number.
    value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), kLimit);
  }
  return static_cast<std::int32_t>(value);
}
