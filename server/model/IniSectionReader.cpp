#include "server/model/IniSectionReader.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/TextFile.h"

bool ReadIniLines(const std::string& path, std::vector<std::string>& lines) {
  lines.clear();
  std::vector<std::string> read;
  if (!gw::ReadTextLines(path, read)) return false;
  lines = std::move(read);
  return true;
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

bool CIniSection::Load(const std::vector<std::string>& lines, std::string_view name) {
  m_found = false;
  m_entries.clear();
  std::string header;
  header.reserve(name.size() + 2);
  header.append("[").append(name).append("]");

  std::size_t i = 0;
  while (i < lines.size() && lines[i].find(header) == std::string::npos) ++i;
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
    if (entry.Key == key) value = &entry.Value;
  }
  return value;
}

int ReadIniSection(const std::string& path, std::string_view name, CIniSection& section) {
  std::vector<std::string> lines;
  if (!ReadIniLines(path, lines)) {
    section.Load({}, name);
    return 0;
  }
  return section.Load(lines, name) ? 1 : 0;
}
