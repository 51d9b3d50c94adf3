// One section of a settings or driver file, read the way the server reads it
// (server/model/IniSectionReader.h) from a file read within the bounds of SettingsLines.h.
// Any thread.
#pragma once

#include "server/model/IniSectionReader.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace gw::setup {

// Loads section `name` of `path` (resolved without regard to letter case). 1 when found; 0 when
// the file cannot be read or lacks the section (`section` is then empty).
int LoadSection(const std::string& path, std::string_view name, CIniSection& section);

// The value of `key` (its later line when it occurs twice) into `out`; `out` keeps what it held
// when the key is missing.
void TakeText(const CIniSection& section, std::string_view key, std::string& out);
void TakeInt(const CIniSection& section, std::string_view key, std::int32_t& out);

}  // namespace gw::setup
