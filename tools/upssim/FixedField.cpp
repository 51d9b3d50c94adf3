/*
 * Clamps a value into a zero-padded fixed-width field, then formats it.
 */
#include "FixedField.h"

#include <cmath>
#include <cstdio>

std::string FixedField(double value, int width, int decimals) {
  // E.g. (230.46, 5, 1): 3 whole digits, largest 999.9.
  const int wholeDigits = decimals > 0 ? width - decimals - 1 : width;
  const double step = std::pow(10.0, -decimals);
  const double largest = std::pow(10.0, wholeDigits) - step;
  if (!(value >= 0)) value = 0;  // negative or NaN
  if (value > largest) value = largest;
  char text[32];
  std::snprintf(text, sizeof text, "%0*.*f", width, decimals, value);
  return text;
}
