// Lenient decimal numbers, as the system reads every number of its settings files and of the
// client protocol. Pure functions of their argument: any thread.
#pragma once

#include <cstdint>
#include <string_view>

// Lenient decimal numbers, as the server reads every number of its files and requests:
// leading blanks (space, tab, CR, LF, VT, FF) are skipped, one "+" or "-" is taken, digits are read
// up to the first other character; text without digits there gives 0.
//
// LenientInt: a value beyond the 32-bit range gives the nearest 32-bit limit.
std::int32_t LenientInt(std::string_view text);
// LenientIntLow32: the low 32 bits of the number as written (two's complement), for the
// settings that are kept that way.
std::int32_t LenientIntLow32(std::string_view text);
// LenientInt16: the low 16 bits of LenientInt, for fields kept in 16 bits ("70000" gives 4464).
std::int16_t LenientInt16(std::string_view text);

// A decimal number with an optional fraction and exponent ("-1.5e3"), read the same lenient way;
// no digits give 0. Only decimal forms are taken ("inf", "nan" and hex give 0). A value beyond
// the range gives the nearest finite limit of the type; one too small gives 0 (or the nearest
// subnormal), so the result is always finite.
double LenientDouble(std::string_view text);
float LenientFloat(std::string_view text);
