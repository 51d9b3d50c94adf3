/*
 * Builds the kept digits padded with zeros, then adds one at the last place when the first dropped
 * digit is 5 or more.
 */
#include "common/DecimalDigits.h"

std::string RoundedDecimalDigits(std::string_view whole, std::string_view fraction, std::size_t decimals) {
  std::string digits(whole);
  digits.append(fraction.substr(0, decimals));
  if (fraction.size() < decimals) digits.append(decimals - fraction.size(), '0');
  if (fraction.size() <= decimals || fraction[decimals] < '5') return digits;
  std::size_t at = digits.size();
  while (at > 0 && digits[at - 1] == '9') digits[--at] = '0';
  if (at == 0) {
    digits.insert(digits.begin(), '1');
  } else {
    ++digits[at - 1];
  }
  return digits;
}
