// Fixed-width numeric fields as serial UPS protocols send them: zero-padded, a set count of
// decimals, and never wider than the field (a value beyond it is clamped to the largest one the
// field can show, a negative value to zero).
#pragma once

#include <string>

// `width` counts every character, the decimal point included; e.g. (230.46, 5, 1) -> "230.5",
// (7, 3, 0) -> "007", (1234, 3, 0) -> "999".
std::string FixedField(double value, int width, int decimals);
