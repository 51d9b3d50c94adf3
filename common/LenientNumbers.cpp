#include "common/LenientNumbers.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

bool IsLenientBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Skips blanks and takes the sign; returns the position of the first digit candidate.
std::size_t SkipBlanksAndSign(std::string_view text, bool& negative) {
  std::size_t i = 0;
  while (i < text.size() && IsLenientBlank(text[i])) ++i;
  negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  return i;
}

// Rough decimal order of magnitude of an unsigned decimal number text ("123.4e5" -> 8,
// "0.001" -> -2): positive means too large when from_chars reports it out of range.
long DecimalMagnitude(std::string_view number) {
  std::size_t i = 0;
  long magnitude = 0;
  while (i < number.size() && number[i] == '0') ++i;
  long integerDigits = 0;
  while (i < number.size() && IsDigit(number[i])) ++i, ++integerDigits;
  if (integerDigits > 0) {
    magnitude = integerDigits;
    while (i < number.size() && number[i] != 'e' && number[i] != 'E') ++i;
  } else {
    if (i < number.size() && number[i] == '.') ++i;
    long zeros = 0;
    while (i < number.size() && number[i] == '0') ++i, ++zeros;
    magnitude = -zeros;
    while (i < number.size() && number[i] != 'e' && number[i] != 'E') ++i;
  }
  if (i < number.size()) {  // exponent, clamped so that it cannot overflow
    bool negative = false;
    ++i;
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) negative = number[i++] == '-';
    long exponent = 0;
    for (; i < number.size() && IsDigit(number[i]); ++i) {
      if (exponent < 1000000) exponent = exponent * 10 + (number[i] - '0');
    }
    magnitude += negative ? -exponent : exponent;
  }
  return magnitude;
}

}  // namespace

std::int32_t LenientInt(std::string_view text) {
  bool negative = false;
  std::size_t i = SkipBlanksAndSign(text, negative);
  // Accumulate the magnitude, stopping once it is past any 32-bit value (the rest of the
  // digits can only make it larger).
  constexpr std::int64_t limit = std::int64_t{1} << 31;
  std::int64_t magnitude = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    if (magnitude <= limit) magnitude = magnitude * 10 + (text[i] - '0');
  }
  if (negative) {
    return magnitude >= limit ? std::numeric_limits<std::int32_t>::min()
                              : static_cast<std::int32_t>(-magnitude);
  }
  return magnitude >= limit ? std::numeric_limits<std::int32_t>::max()
                            : static_cast<std::int32_t>(magnitude);
}

std::int32_t LenientIntLow32(std::string_view text) {
  bool negative = false;
  std::size_t i = SkipBlanksAndSign(text, negative);
  std::uint32_t value = 0;  // unsigned arithmetic wraps modulo 2^32
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');
  }
  if (negative) value = 0u - value;
  return static_cast<std::int32_t>(value);  // modulo 2^32 since C++20
}

std::int16_t LenientInt16(std::string_view text) {
  return static_cast<std::int16_t>(LenientInt(text));  // low 16 bits
}

double LenientDouble(std::string_view text) {
  bool negative = false;
  const std::size_t start = SkipBlanksAndSign(text, negative);
  // The decimal prefix: digits, an optional "." and digits, then an exponent only when it
  // has digits of its own.
  std::size_t i = start;
  std::size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return 0.0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t e = i + 1;
    if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
    if (e < text.size() && IsDigit(text[e])) {
      while (e < text.size() && IsDigit(text[e])) ++e;
      i = e;
    }
  }
  // from_chars takes no leading "+", which the sign step already removed.
  double value = 0.0;
  const char* first = text.data() + start;
  const char* last = text.data() + i;
  const auto result = std::from_chars(first, last, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    value = DecimalMagnitude(std::string_view(first, last - first)) > 0
                ? std::numeric_limits<double>::max()
                : 0.0;
  } else if (result.ec != std::errc{}) {
    value = 0.0;
  }
  return negative ? -value : value;
}

float LenientFloat(std::string_view text) {
  const double value = LenientDouble(text);
  constexpr double maxFloat = std::numeric_limits<float>::max();
  if (value > maxFloat) return std::numeric_limits<float>::max();
  if (value < -maxFloat) return -std::numeric_limits<float>::max();
  return static_cast<float>(value);
}
