/*
 * Reads settings files as lines and takes one bracketed section's entries from them. ReadIniLines
 * fills the lines through the size-capped text reader. CIniSection::Load scans for the header and
 * collects key=value lines until the next line that starts with "[", and Value looks up keys
 * upper-cased; ReadIniSection chains the two for one section.
 */
#include "server/model/IniSectionReader.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/TextFile.h"

#include <sys/stat.h>

bool ReadIniLines(const std::string& path, std::vector<std::string>& lines) {
  lines.clear();
  std::vector<std::string> read;
  // Reading into a separate vector means a failed read leaves `lines` empty rather than partly
  // filled.
  if (!gw::ReadTextLines(path, read, kMaxSettingsFileBytes)) return false;
  lines = std::move(read);
  return true;
}

std::string SettingsFileSizeRefusal(const std::string& path) {
  struct stat info;
  // A file that cannot be stat'ed (missing) or is within the limit gives empty text. The limit is
  // printed in MiB by shifting 20 bits, so 8 MiB prints "8".
  if (::stat(path.c_str(), &info) != 0 || static_cast<std::uintmax_t>(info.st_size) <= kMaxSettingsFileBytes) return {};
  return path + " holds " + std::to_string(info.st_size) + " bytes, more than the " +
         std::to_string(kMaxSettingsFileBytes >> 20) + " MiB any settings or driver file needs: it is not read.";
}

std::string IniUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

bool SplitIniLine(std::string_view line, CIniEntry& entry) {
  const auto equals = line.find('=');
  if (equals == std::string_view::npos) return false;
  entry.Key = IniUpper(line.substr(0, equals));
  entry.Value.assign(line.substr(equals + 1));
  return true;
}

bool IsIniSectionHeader(std::string_view line, std::string_view name) {
  return line.size() >= name.size() + 2 && line.front() == '[' && line.substr(1, name.size()) == name &&
         line[name.size() + 1] == ']';
}

bool CIniSection::Load(const std::vector<std::string>& lines, std::string_view name) {
  m_found = false;
  m_entries.clear();
  std::size_t i = 0;
  while (i < lines.size() && !IsIniSectionHeader(lines[i], name)) ++i;
  if (i == lines.size()) return false;
  m_found = true;
  for (++i; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (!line.empty() && line[0] == '[') break;
    CIniEntry entry;
    if (SplitIniLine(line, entry)) m_entries.push_back(std::move(entry));
  }
  return true;
}

const std::string* CIniSection::Value(std::string_view keyWord) const {
  const std::string key = IniUpper(keyWord);
  const std::string* value = nullptr;
  for (const CIniEntry& entry : m_entries) {
    // There is no early exit, so a later entry with the same key replaces an earlier one.
    if (entry.Key == key) value = &entry.Value;
  }
  return value;
}

int ReadIniSection(const std::string& path, std::string_view name, CIniSection& section) {
  std::vector<std::string> lines;
  if (!ReadIniLines(path, lines)) {
    // Loading no lines still clears the section, so after a failed read it is empty and Found() is
    // false.
    section.Load({}, name);
    return 0;
  }
  return section.Load(lines, name) ? 1 : 0;
}
