// The options of the unit's line: its nominal voltage and frequency; and the answers some firmware
// always gives to a request, whatever the unit's state (a transfer point or a frequency that cannot be true).
#pragma once

#include "UpsVariant.h"

#include <cstddef>
#include <string>
#include <vector>

extern const char* const kLineWindowUsage;

// An option's value: `inlineValue` when it was written "--name=value", else the next argument
// (moving `i` on to it). False, with `error`, when there is none.
bool TakeOptionValue(const std::vector<std::string>& args, std::size_t& i, const std::string& name,
                     const std::string& inlineValue, bool hasValue, std::string& value, std::string& error);

// Returns 1 when `name` is one of the options and was read, 0 when it is not one of them, -1 (with
// `error`) when its value is missing or bad. `inlineValue` is the value written "--name=value".
int ParseLineWindowOption(const std::vector<std::string>& args, std::size_t& i, const std::string& name,
                          const std::string& inlineValue, bool hasValue, UpsVariant& variant, std::string& error);
