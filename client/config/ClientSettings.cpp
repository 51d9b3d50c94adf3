/*
 * Reads and writes the client's settings file through the INI helpers: start-up settings,
 * per-system meters and texts, the list of known systems, the summary layout and the language
 * list. Key lines of a section are walked by ForEachKeyOfSection, which sends each key and value
 * to a lambda. That lambda matches keys by SameKey and picks the numbered Meter and Text keys
 * apart with NumberedKey. Variables are stored by name, and their indexes are found again in the
 * caller's variable table on reading.
 */
#include "ClientSettings.h"

#include "common/AsciiText.h"

#include "ClientIni.h"
#include "IniFile.h"
#include "platform/TextFile.h"

#include <sstream>
#include <unordered_map>

namespace gw {
namespace {

constexpr const char* kApplication = "Application";
constexpr const char* kSystemList = "System List";
// Room for one name or value read back from the file.
constexpr std::size_t kValueSize = 4096;

// Calls `onKey(key, value)` for every key line of the first section whose header contains
// "[" + section + "]", up to the next line that begins with "[" (which, as the section's end,
// is still looked at for a key). False when the file cannot be read.
template <typename OnKey>
bool ForEachKeyOfSection(const std::string& fileName, const std::string& section, bool endLineCounts, OnKey onKey) {
  std::string content;
  if (!ReadTextFile(fileName, content)) return false;
  std::istringstream in(std::move(content));
  std::string line;
  // A missing section still counts as a read file: nothing is reported and the caller's presets
  // stand.
  if (!FindIniSection(in, section, nullptr, line)) return true;
  while (ReadLine(in, line)) {
    // With endLineCounts set, the next section's header line is still checked for an '=' before
    // the walk stops; without it the walk stops before that line.
    const bool end = !line.empty() && line.front() == '[';
    if (end && !endLineCounts) break;
    if (const std::size_t equals = line.find('='); equals != std::string::npos) {
      onKey(std::string_view(line).substr(0, equals), std::string_view(line).substr(equals + 1));
    }
    if (end) break;
  }
  return true;
}

std::string ReadValue(const std::string& section, const std::string& key, const std::string& fileName) {
  std::string value;
  ReadIniString(section, key, "", value, kValueSize, fileName);
  return value;
}

// Rejects -1, the "no variable" mark, as well as indexes past the table, before variableNames is
// indexed.
bool ValidIndex(std::int32_t index, std::span<const std::string> names) {
  return index >= 0 && static_cast<std::size_t>(index) < names.size();
}

// "Meter2Min" -> 2 for prefix "Meter" and suffix "Min"; 0 when the key is not of that form.
int NumberedKey(std::string_view key, std::string_view prefix, std::string_view suffix, int last) {
  // The length check leaves room for exactly one digit, so "Meter10" or "Meter" never match. The
  // digit must lie between 1 and last, so "Text8" with last 7 gives 0.
  if (key.size() != prefix.size() + 1 + suffix.size()) return 0;
  if (!SameKey(key.substr(0, prefix.size()), prefix) || !SameKey(key.substr(prefix.size() + 1), suffix)) return 0;
  const char digit = key[prefix.size()];
  return digit >= '1' && digit <= '0' + last ? digit - '0' : 0;
}

}  // namespace

int ReadApplicationSettings(const std::string& fileName, const std::string& computerName,
                            ApplicationSettings& settings) {
  // The presets come first, so a file that cannot be read still leaves usable values.
  settings.language = "EN";
  settings.systemName = computerName;
  settings.twentyFourHour = true;
  settings.popupSystemEvents = false;
  settings.popupThresholdEvents = false;
  settings.dateFormat = 0;

  const bool read = ForEachKeyOfSection(fileName, kApplication, true, [&](std::string_view key, std::string_view value) {
    if (SameKey(key, "Language")) {
      settings.language = value;
    } else if (SameKey(key, "Server Name")) {
      settings.systemName = value;
    } else if (SameKey(key, "24 Hr")) {
      settings.twentyFourHour = LeadingInteger(value) != 0;
    } else if (SameKey(key, "Date Format")) {
      settings.dateFormat = LeadingInteger(value);
    } else if (SameKey(key, "Popup System Events")) {
      settings.popupSystemEvents = LeadingInteger(value) != 0;
    } else if (SameKey(key, "Popup Threshold Events")) {
      settings.popupThresholdEvents = LeadingInteger(value) != 0;
    }
  });
  if (!read) return 0;
  // The installer writes 65535 here: anything outside the six layouts is layout 0.
  if (settings.dateFormat < 0 || settings.dateFormat > 5) settings.dateFormat = 0;
  // The port is read from the section of the system name, which may have just come from Server
  // Name in the file.
  settings.port = ReadConnectPort(fileName, settings.systemName);
  return 1;
}

std::int32_t ReadConnectPort(const std::string& fileName, const std::string& systemName) {
  return ReadIniInt(systemName, "Connect Port", kDefaultConnectPort, fileName);
}

bool IsUsablePort(std::int32_t port) { return port >= 1 && port <= 65535; }

int ReadSystemDisplaySettings(const std::string& fileName, const std::string& systemName,
                              MeterSettingsArray& meters, TextVariableArray& texts, bool reset,
                              std::span<const std::string> variableNames) {
  if (reset) {
    for (CMeterSettings& meter : meters) {
      meter.m_nVariable = -1;
      meter.m_bMinimumSet = false;
      meter.m_bMaximumSet = false;
    }
    texts.fill(-1);
  }
  // Called with endLineCounts false, so the header of the next system's section is never read as a
  // key.
  const bool read = ForEachKeyOfSection(fileName, systemName, false, [&](std::string_view key, std::string_view value) {
    // "Meter1Min" cannot match here, because the empty suffix demands a key of exactly six
    // characters. A name not in the table gives -1.
    if (const int n = NumberedKey(key, "Meter", "", 4)) {
      meters[n - 1].m_nVariable = FindVariableByName(variableNames, value);
    } else if (const int low = NumberedKey(key, "Meter", "Min", 4)) {
      // An empty limit leaves the meter without a limit of its own, which is how WriteMeterSetting
      // stores one that is not set.
      if (!value.empty()) {
        meters[low - 1].m_nMinimum = LeadingInteger(value);
        meters[low - 1].m_bMinimumSet = true;
      }
    } else if (const int high = NumberedKey(key, "Meter", "Max", 4)) {
      if (!value.empty()) {
        meters[high - 1].m_nMaximum = LeadingInteger(value);
        meters[high - 1].m_bMaximumSet = true;
      }
    } else if (const int t = NumberedKey(key, "Text", "", 7)) {
      texts[t - 1] = FindVariableByName(variableNames, value);
    }
  });
  return read ? 1 : 0;
}

int WriteMeterSetting(const std::string& fileName, const std::string& systemName, const CMeterSettings& meter,
                      int number, std::span<const std::string> variableNames) {
  if (number < 1 || number > 4 || !ValidIndex(meter.m_nVariable, variableNames)) return 0;
  const std::string key = "Meter" + std::to_string(number);
  int written = WriteIniString(systemName, key, variableNames[meter.m_nVariable], fileName);
  // All three writes are attempted even when an earlier one fails, and their results are combined
  // bitwise.
  written &= WriteIniString(systemName, key + "Min", meter.m_bMinimumSet ? std::to_string(meter.m_nMinimum) : "",
                            fileName);
  written &= WriteIniString(systemName, key + "Max", meter.m_bMaximumSet ? std::to_string(meter.m_nMaximum) : "",
                            fileName);
  return written;
}

int WriteTextSetting(const std::string& fileName, const std::string& systemName, std::int32_t variable,
                     int number, std::span<const std::string> variableNames) {
  if (number < 1 || number > 7 || !ValidIndex(variable, variableNames)) return 0;
  return WriteIniString(systemName, "Text" + std::to_string(number), variableNames[variable], fileName);
}

void WriteSystemDisplaySettings(const std::string& fileName, const std::string& systemName,
                                const MeterSettingsArray& meters, const TextVariableArray& texts,
                                std::span<const std::string> variableNames) {
  // A meter or text without a valid variable writes nothing, so any keys it had earlier stay in
  // the file.
  for (int n = 1; n <= 4; ++n) WriteMeterSetting(fileName, systemName, meters[n - 1], n, variableNames);
  for (int n = 1; n <= 7; ++n) WriteTextSetting(fileName, systemName, texts[n - 1], n, variableNames);
}

int WriteConnectionSettings(const std::string& fileName, const std::string& systemName, std::int32_t port) {
  const int name = WriteIniString(kApplication, "Server Name", systemName, fileName);
  // Both writes are attempted, and the port goes into the section of the new system name.
  return name & WriteIniString(systemName, "Connect Port", std::to_string(port), fileName);
}

std::vector<SystemListEntry> ReadSystemList(const std::string& fileName) {
  // The section is read once: a list of thousands of systems must not cost a file read per entry.
  std::unordered_map<std::string, std::string> byKey;
  for (auto& [key, value] : ReadIniSection(kSystemList, fileName)) {
    std::string upper = key;
    // Keys are upper-cased so that Server0 and SERVER0 are found alike.
    for (char& c : upper) c = UpperAscii(c);
    byKey.emplace(std::move(upper), std::move(value));  // the first line of a key wins
  }
  const auto value = [&](const std::string& key) {
    const auto it = byKey.find(key);
    return it == byKey.end() ? std::string() : it->second;
  };
  // Nothing is cut: the list is written back whole, so a long description must come back whole.
  std::vector<SystemListEntry> list;
  // The list ends at the first missing or empty ServerN, so with Server0, Server1 and Server3 only
  // two entries are read.
  for (std::size_t i = 0;; ++i) {
    const std::string number = std::to_string(i);
    std::string system = value("SERVER" + number);
    if (system.empty()) return list;
    list.push_back({std::move(system), value("DESC" + number)});
  }
}

int WriteSystemList(const std::string& fileName, const std::vector<SystemListEntry>& list) {
  IniEntries entries;
  entries.reserve(2 * list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    // Written as "Server" and "Desc", which ReadSystemList still finds because it upper-cases
    // keys.
    entries.emplace_back("Server" + std::to_string(i), list[i].system);
    entries.emplace_back("Desc" + std::to_string(i), list[i].description);
  }
  return ReplaceIniSection(kSystemList, entries, fileName);
}

int AddSystemToList(const std::string& fileName, const std::string& systemName, const std::string& description) {
  if (systemName.empty()) return 0;
  const std::vector<SystemListEntry> list = ReadSystemList(fileName);
  for (const SystemListEntry& entry : list) {
    // The comparison is exact and case-sensitive, so "ups1" and "UPS1" are listed separately.
    if (entry.system == systemName) return 1;
  }
  // ReadSystemList stops at the first gap, so its size is the first free number.
  const std::string number = std::to_string(list.size());
  // When the Server key cannot be written, the Desc key is not tried.
  if (!WriteIniString(kSystemList, "Server" + number, systemName, fileName)) return 0;
  return WriteIniString(kSystemList, "Desc" + number, description, fileName);
}

std::int32_t ReadSummaryMode(const std::string& section, const std::string& fileName) {
  const std::string file = fileName.empty() ? GetIniPath() : fileName;
  const std::int32_t layout = ReadIniInt(section, "Summary", 0, file);
  // Any value outside 1..3, including the missing-key default 0, resets the file to Summary=1.
  if (layout >= 1 && layout <= 3) return layout;
  WriteIniString(section, "Summary", "1", file);
  return 1;
}

int WriteSummaryMode(std::int32_t layout, const std::string& section, const std::string& fileName) {
  const std::string file = fileName.empty() ? GetIniPath() : fileName;
  return WriteIniString(section, "Summary", std::to_string(layout), file);
}

std::vector<LanguageEntry> ParseLanguageList(std::string_view list) {
  std::vector<LanguageEntry> entries;
  std::size_t start = 0;
  while (start < list.size()) {
    const std::size_t nameEnd = list.find(',', start);
    // From "English,EN,French" only English/EN is kept; French has no comma after it and ends the
    // loop.
    if (nameEnd == std::string_view::npos) break;  // a name without a code ends the list
    // The last code may end the text without a comma, so its end is then the text's size.
    const std::size_t codeEnd = std::min(list.find(',', nameEnd + 1), list.size());
    entries.push_back({std::string(list.substr(start, nameEnd - start)),
                       std::string(list.substr(nameEnd + 1, codeEnd - nameEnd - 1))});
    // Past the last code, start exceeds the size and the loop ends.
    start = codeEnd + 1;
  }
  return entries;
}

std::vector<LanguageEntry> ReadLanguageList(const std::string& fileName) {
  std::string list = ReadValue(kApplication, "Language List", fileName);
  if (list.empty()) {
    list = kDefaultLanguageList;
    // The default is written back, so the next read finds the list in the file.
    WriteIniString(kApplication, "Language List", list, fileName);
  }
  return ParseLanguageList(list);
}

std::int32_t FindVariableByName(std::span<const std::string> variableNames, std::string_view name) {
  for (std::size_t i = 0; i < variableNames.size(); ++i) {
    // The match is exact and case-sensitive, and the first of two equal names wins.
    if (variableNames[i] == name) return static_cast<std::int32_t>(i);
  }
  return -1;
}

}  // namespace gw
