// The per-user profile: applications are INI sections, keys are keys.
// File: $GRIDWARDEN_PROFILE, else $XDG_CONFIG_HOME/gridwarden/profile.ini, else
// ~/.config/gridwarden/profile.ini. Every write re-reads the file under an exclusive lock,
// changes one key and replaces the file atomically, so two processes writing at once lose
// nothing and a crash never leaves a half-written profile. No function throws.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gw {

std::string ProfilePath();

// The value, or nullopt when the application, the key or the file is missing.
std::optional<std::string> ProfileReadString(const std::string& app, const std::string& key);
// The key read as a decimal integer, or `defaultValue` when missing or not a number.
long ProfileReadInt(const std::string& app, const std::string& key, long defaultValue);
// Binary values are stored as hexadecimal text.
std::optional<std::vector<std::uint8_t>> ProfileReadBinary(const std::string& app, const std::string& key);

// Each returns true once the profile file holds the new value.
bool ProfileWriteString(const std::string& app, const std::string& key, const std::string& value);
bool ProfileWriteBinary(const std::string& app, const std::string& key, const std::vector<std::uint8_t>& value);
bool ProfileDeleteKey(const std::string& app, const std::string& key);

}  // namespace gw
