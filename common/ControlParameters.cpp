/*
 * Decides whether a user control's parameter value may be stored. A value must name a slot in
 * range and be printable ASCII. Numbers and enumerated positions must also pass a strict text
 * check before they are parsed leniently and compared with their range or item count. The strict
 * check runs first, so a text the lenient parsers would half-read ("12abc") never reaches them.
 */
#include "common/ControlParameters.h"

#include "common/LenientNumbers.h"

#include <algorithm>
#include <cstddef>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Only spaces are skipped. A sign with nothing after it leaves an empty text, which fails later.
std::string_view SkipBlanksAndSign(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  return text;
}

std::size_t SkipDigits(std::string_view text, std::size_t at) {
  while (at < text.size() && IsDigit(text[at])) ++at;
  return at;
}

// Digits with an optional fraction and exponent: "12", "1.5", ".5", "2.", "1e-3".
bool IsDecimalNumber(std::string_view text) {
  text = SkipBlanksAndSign(text);
  std::size_t at = SkipDigits(text, 0);
  std::size_t digits = at;
  if (at < text.size() && text[at] == '.') {
    const std::size_t fraction = SkipDigits(text, at + 1);
    // Digits on both sides of the point are counted together: ".5" and "2." pass, while "." alone
    // has none and fails.
    digits += fraction - at - 1;
    at = fraction;
  }
  if (digits == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    std::size_t exponent = at + 1;
    if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
    const std::size_t end = SkipDigits(text, exponent);
    // An exponent needs digits of its own: "1e" and "1e+" fail.
    if (end == exponent) return false;
    at = end;
  }
  // Any trailing character, a blank included, makes the text fail.
  return at == text.size();
}

bool IsPrintableAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Accepts 0x20..0x7e only: tab, newline, DEL and every byte above 0x7f are refused.
    return byte >= 0x20 && byte < 0x7f;
  });
}

}  // namespace

bool IsDecimalInteger(std::string_view text) {
  text = SkipBlanksAndSign(text);
  return !text.empty() && SkipDigits(text, 0) == text.size();
}

bool ParameterValueFits(const CUserControl& control, int slot, std::string_view value, std::string& why) {
  if (slot < 0 || slot >= MAX_CONTROL_PARAMETERS) {
    why = "no parameter slot " + std::to_string(slot);
    return false;
  }
  const auto index = static_cast<std::size_t>(slot);
  if (!IsPrintableAscii(value)) {
    why = "parameter " + std::to_string(slot) + " holds a character that cannot be sent";
    return false;
  }
  const float minimum = control.Minimum[index];
  const float maximum = control.Maximum[index];
  switch (control.DataType[index]) {
    case VALUE_TYPE_INTEGER:
    case VALUE_TYPE_FLOAT: {
      const bool integer = control.DataType[index] == VALUE_TYPE_INTEGER;
      if (integer ? !IsDecimalInteger(value) : !IsDecimalNumber(value)) {
        why = "parameter " + std::to_string(slot) + " \"" + std::string(value) + "\" is not " +
              (integer ? "an integer" : "a number");
        return false;
      }
      const float number = LenientFloat(value);
      // Both bounds equal, such as 0 and 0, means no range. The integer case is compared as a
      // float too.
      if (maximum > minimum && (number < minimum || number > maximum)) {
        why = "parameter " + std::to_string(slot) + " \"" + std::string(value) + "\" is outside " +
              std::to_string(minimum) + " to " + std::to_string(maximum);
        return false;
      }
      return true;
    }
    case VALUE_TYPE_ENUM: {
      // The item count is the comma count plus one: "Utility,Battery" gives 2, so only "0" and "1"
      // pass. An empty list still counts one item.
      const auto items = std::count(control.EnumValues[index].begin(), control.EnumValues[index].end(), ',') + 1;
      // LenientInt clamps overlong numbers, so "99999999999" fails as being too large rather than
      // wrapping.
      if (!IsDecimalInteger(value) || LenientInt(value) < 0 || LenientInt(value) >= items) {
        why = "parameter " + std::to_string(slot) + " \"" + std::string(value) + "\" names none of its " +
              std::to_string(items) + " values";
        return false;
      }
      return true;
    }
    default:
      return true;  // text and dates: any printable text
  }
}
