// Rounding a number on its decimal digits, so that no binary fraction tips the last digit kept
// (27.875 to two decimals is 27.88, 12.25 to one is 12.3). Pure function: any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The digits of the number whose digits are `whole` before the point and `fraction` after it,
// rounded half up to `decimals` digits after the point: the whole digits, then exactly
// `decimals` fraction digits (the fraction padded with zeros). A carry through every digit
// gives one digit more in front ("99.96" to one decimal gives "1000"). Both runs must hold
// digits only; either may be empty.
std::string RoundedDecimalDigits(std::string_view whole, std::string_view fraction, std::size_t decimals);
