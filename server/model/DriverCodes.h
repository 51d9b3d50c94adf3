// The letter codes and masks of the driver configuration, as its readers take them.
// Pure functions: any thread.
#pragma once

#include <string>
#include <string_view>

// Command type of the first character of `value`: "I" 1, "C" 2, "F" 3, "D" 4, and with
// `allowPause` "P" 5 (upper case only). 0 when the value begins with none of them, in which
// case the reader leaves the field as it was.
int CommandTypeFromLetter(std::string_view value, bool allowPause);

// Value type of the first character of `value`: "I" 0, "F" 1, "E" 2, "S" 3, "D" 4
// (upper case only); -1 when the value begins with none of them.
int ValueTypeFromLetter(std::string_view value);

// A display or action mask as stored: the value, extended with "0" characters to eight when
// shorter; a longer value is kept whole.
std::string ExtendMask(std::string_view value);

// Appends `index` to a command's list of fed variables or events: "2", then "2,4".
void AppendIndexToList(std::string& list, int index);
// Whether such a list holds `index` (as one of its decimal items).
bool IndexListHolds(std::string_view list, int index);
