// The options of the unit's line: its nominal voltage and frequency, and the values that cannot be
// true which some firmware gives for its transfer points and the line's frequency.
#pragma once

#include "UpsVariant.h"

#include <cstddef>
#include <string>
#include <vector>

extern const char* const kLineWindowUsage;

// Returns 1 when `name` is one of the options and was read, 0 when it is not one of them, -1 (with
// `error`) when its value is missing or bad. `inlineValue` is the value written "--name=value".
int ParseLineWindowOption(const std::vector<std::string>& args, std::size_t& i, const std::string& name,
                          const std::string& inlineValue, bool hasValue, UpsVariant& variant, std::string& error);
