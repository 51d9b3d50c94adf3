// Request 221: new thresholds and band colours for one variable, taken into the variables table
// and written into the variable's entry in the [Variables] section of the driver configuration.
//
// Change DriverTables and the driver configuration: call under the server lock.
#pragma once

#include <string>
#include <string_view>

// Takes the threshold record of request 221: the variable index, the band count n (0 to 5),
// then band by band its colour (one decimal digit) and, for bands 0 to 3, the threshold that
// ends it, each followed by ",". A stored threshold is a decimal number with an optional
// fraction ("90", "-12.5", "110.000000") within single precision; "1e39", "0x5A" or an empty
// field refuse the record. n 0 changes nothing, n 1 removes the thresholds, 2 to 5 store
// n - 1 thresholds and n colours. Returns 1 when the record was valid and taken (the driver
// configuration is then rewritten, and `rewritten` tells whether that worked), 0 when it was
// refused and nothing changed.
[[nodiscard]] int SetVariableThresholds(std::string_view fields, const std::string& configurationPath, int* rewritten = nullptr);

// Rewrites the entry of variable `index` (found by its Name) in the [Variables] section: drops its
// "Thresholds" and "MeterColors" lines and writes the current ones at the end of the entry.
// Returns 1 when the file was rewritten, 0 when it was left as it was (no such file, section or
// entry, or the new file could not be written).
[[nodiscard]] int WriteVariableThresholds(const std::string& configurationPath, int index);

// A threshold as the driver configuration holds it: one decimal (90.0), or as many as it takes
// to read back the same single-precision value.
std::string ThresholdFileText(float value);
