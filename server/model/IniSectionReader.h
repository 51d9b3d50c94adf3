// How the server reads its settings files (Server.ini, the driver files and the driver
// configuration); the numbers in them are read with the lenient readers of
// common/LenientNumbers.h.
//
// A section is found by its header line: the first line that begins with its bracketed name,
// with exactly that case ("[Logging]", perhaps followed by blanks or a remark). A line that
// only holds the bracketed name somewhere after its start (a value, a remark) is no header,
// so a stored value can never hide or move a section. A section ends at the next line whose first character is "[" (or at the
// end of the file). In the section, a line holding "=" is an entry: the key is everything before
// the first "=", compared upper-cased as a whole word (blanks are part of the key), and the value
// is everything after it, unchanged. Lines without "=" are no entries.
//
// Read a file's lines once (ReadIniLines), then load as many sections from them as needed.
// Everything here is a pure function of its arguments (or of the file it reads): any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The lenient numbers the readers use.
#include "common/LenientNumbers.h"

// The most a settings file (Server.ini), a driver file or a driver configuration may hold.
// The shipped driver files hold under 10 KB and Server.ini a few; the tables' fixed capacities
// keep any real configuration below 1 MiB. A file beyond 8 MiB is refused unread, so a damaged
// or planted one costs neither minutes nor memory.
inline constexpr std::size_t kMaxSettingsFileBytes = 8 * 1024 * 1024;

// Reads every line of `path` (LF or CR LF line ends, any length, any bytes). Returns false and
// leaves `lines` empty when the file cannot be read or holds more than kMaxSettingsFileBytes.
[[nodiscard]] bool ReadIniLines(const std::string& path, std::vector<std::string>& lines);

// The log line for a settings or driver file at `path` that is too large to be read, or "" when
// it is not (missing or of a size that is read).
std::string SettingsFileSizeRefusal(const std::string& path);

// ASCII upper case; other bytes unchanged (so the result never depends on the locale).
std::string IniUpper(std::string_view text);

// One entry of a section.
struct CIniEntry {
  std::string Key;    // upper-cased
  std::string Value;  // unchanged
};

// The entries of one section, in file order.
class CIniSection {
 public:
  // Finds the section `name` (without brackets: "Driver" looks for "[Driver]") in `lines` and
  // takes its entries. Returns true when the section was found; otherwise the section is empty.
  bool Load(const std::vector<std::string>& lines, std::string_view name);

  bool Found() const { return m_found; }
  const std::vector<CIniEntry>& Entries() const { return m_entries; }

  // The value of the last entry whose key equals `keyWord` (compared upper-cased), or null
  // when there is none: a key met twice keeps the value of its later line.
  const std::string* Value(std::string_view keyWord) const;

 private:
  bool m_found = false;
  std::vector<CIniEntry> m_entries;
};

// Whether `line` is the header line of section `name` (without brackets): it begins with
// "[" + name + "]", with exactly that case.
bool IsIniSectionHeader(std::string_view line, std::string_view name);

// Splits one line at its first "=" into an upper-cased key and the value. False without "=".
[[nodiscard]] bool SplitIniLine(std::string_view line, CIniEntry& entry);

// Reads the file and loads section `name`. Returns 1 when the section was found, 0 when the
// file cannot be read or holds no such section (the section is then empty).
[[nodiscard]] int ReadIniSection(const std::string& path, std::string_view name, CIniSection& section);
