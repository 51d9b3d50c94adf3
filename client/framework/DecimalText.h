// Figures as the program's language writes them. The C library writes a decimal point whatever
// the language; every figure a window shows with decimals passes through here instead, so that
// a French, German or Spanish user reads a comma. Any thread.
#pragma once

#include <string>

namespace gw {

// The mark between a number's whole part and its decimals in the program's current language
// ('.' in English, ',' in French, German and Spanish).
char CurrentDecimalMark();

// `value` written by the printf `format` (one floating-point conversion, "%.2f", "%.3g"), its
// decimal point replaced by `decimalMark`.
std::string DecimalText(const char* format, double value, char decimalMark);
// The same in the current language's mark.
std::string DecimalText(const char* format, double value);

}  // namespace gw
