// The per-user profile: applications are INI sections, keys are keys.
// File: $GRIDWARDEN_PROFILE, else $XDG_CONFIG_HOME/gridwarden/profile.ini, else
// ~/.config/gridwarden/profile.ini. Every write re-reads the file under an exclusive lock,
// changes one key and replaces the file atomically, so two processes writing at once lose
// nothing and a crash never leaves a half-written profile. The lock is an flock on
// "<profile>.lock" beside the file. Reads take no lock: they see the old or the new file, whole.
//
// File lines: "[App]", then "Key=Value" (the key ends at the first "=", nothing is trimmed,
// names and values compare exactly). Blank lines and lines starting with ";" or "#" are kept.
// Names and values that a line could not hold are refused (writes return false, reads find
// nothing): an empty app or key, CR or LF anywhere, "]" in an app, "=" in a key, and a key
// starting with "[", ";" or "#". A profile that exists but cannot be read is never replaced.
// No function throws; any thread, any number of processes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gw {

// Empty when neither variable is set and the home directory is unknown.
std::string ProfilePath();

// The file `fileName` in the user's own settings folder: "$XDG_CONFIG_HOME/gridwarden/<fileName>"
// (an absolute XDG_CONFIG_HOME), else "~/.config/gridwarden/<fileName>"; empty without a home.
std::string UserConfigFile(const std::string& fileName);

// The value, or nullopt when the application, the key or the file is missing.
std::optional<std::string> ProfileReadString(const std::string& app, const std::string& key);
// The same from the profile file `profile` (not the user's).
std::optional<std::string> ProfileReadStringAt(const std::string& profile, const std::string& app, const std::string& key);
// The key read as a decimal integer (the whole value, optional "-"), or `defaultValue` when
// missing, not a number or out of range.
long ProfileReadInt(const std::string& app, const std::string& key, long defaultValue);
// Binary values are stored as hexadecimal text (two digits a byte); nullopt when not such text.
std::optional<std::vector<std::uint8_t>> ProfileReadBinary(const std::string& app, const std::string& key);

// Each returns true once the profile file holds the new value (for a delete: no longer holds
// the key, which includes "never did"); false when refused or the file could not be written.
[[nodiscard]] bool ProfileWriteString(const std::string& app, const std::string& key, const std::string& value);
// Writes a key of the profile file `profile` (not the user's): the profile an installation for
// every user keeps in its own folder. `mode` (less the umask) applies when the file is created.
[[nodiscard]] bool ProfileWriteStringAt(const std::string& profile, const std::string& app, const std::string& key,
                                        const std::string& value, unsigned mode = 0600);
bool ProfileWriteBinary(const std::string& app, const std::string& key, const std::vector<std::uint8_t>& value);
bool ProfileDeleteKey(const std::string& app, const std::string& key);

}  // namespace gw
