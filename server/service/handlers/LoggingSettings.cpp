/*
 * Converts the logging settings to and from the comma record that clients exchange, and keeps the
 * [Logging] section of the settings file matching them. SetLoggingSettings checks every field
 * before it stores any, so a refused record leaves the settings as they were. Once all fields
 * pass, it stores them, calls WriteLoggingSection and sets IntervalChanged. WriteLoggingSection
 * rebuilds the file through RewriteSettingsFile, either putting the new section in place of the
 * old one or appending it.
 */
#include "LoggingSettings.h"

#include "common/SharedRules.h"
#include "common/LenientNumbers.h"
#include "common/ProtocolFields.h"
#include "server/model/IniSectionReader.h"
#include "server/model/SettingsRewrite.h"

#include <cstdint>

namespace {

constexpr std::int32_t kFastestDataInterval = 15;
constexpr std::int32_t kSlowestDataInterval = 2147483;  // its milliseconds still fit in 32 bits

bool IsArchivePeriod(std::int32_t value) { return value >= 0 && value <= 2; }

}  // namespace

std::string BuildLoggingSettings(const CNetworkLogSettings& settings) {
  return std::to_string(settings.DataLogEnabled) + "," + std::to_string(settings.DataArchivePeriod) + "," +
         std::to_string(settings.DataInterval) + "," + std::to_string(settings.EventArchivePeriod) + "," +
         settings.NetworkServerName;
}

int SetLoggingSettings(std::string_view fields, CNetworkLogSettings& settings, const std::string& settingsFile,
                       int* rewritten) {
  if (fields.empty()) return 0;
  FieldReader reader(fields);
  std::string_view enabled, dataPeriod, interval, eventPeriod;
  if (!reader.Take(enabled) || (LenientInt(enabled) != 0 && LenientInt(enabled) != 1)) return 0;
  if (!reader.Take(dataPeriod) || !IsArchivePeriod(LenientInt(dataPeriod))) return 0;
  // Only the upper bound is checked here, so a negative or small interval is accepted and later
  // raised to the fastest rate.
  if (!reader.Take(interval) || LenientInt(interval) > kSlowestDataInterval) return 0;
  if (!reader.Take(eventPeriod) || !IsArchivePeriod(LenientInt(eventPeriod))) return 0;
  const std::string_view serverName = reader.Rest();
  if (!serverName.empty() && !IsPlainHostName(serverName)) return 0;

  settings.DataLogEnabled = LenientInt(enabled);
  settings.DataArchivePeriod = LenientInt(dataPeriod);
  // For example, an interval of "5" is stored as 15, and "60" is stored as 60.
  settings.DataInterval = std::max(kFastestDataInterval, LenientInt(interval));
  settings.EventArchivePeriod = LenientInt(eventPeriod);
  settings.NetworkServerName = std::string(serverName);
  const int written = WriteLoggingSection(settings, settingsFile);
  if (rewritten != nullptr) *rewritten = written;
  // This flag is set even when the file could not be rewritten, because the settings in memory
  // have already changed.
  settings.IntervalChanged = 1;
  return 1;
}

int WriteLoggingSection(const CNetworkLogSettings& settings, const std::string& settingsFile) {
  const std::vector<std::string> section = {
      "[Logging]",
      "DataLogEnabled=" + std::to_string(settings.DataLogEnabled),
      "DataInterval=" + std::to_string(settings.DataInterval),
      "DataArchivePeriod=" + std::to_string(settings.DataArchivePeriod),
      "EventArchivePeriod=" + std::to_string(settings.EventArchivePeriod),
      "NetworkServerName=" + settings.NetworkServerName,
      "",
  };
  // When the name fails this test, the file is left untouched and 0 is returned before any
  // rewrite.
  if (HoldsLineBreak(settings.NetworkServerName)) return 0;
  return RewriteSettingsFile(settingsFile, [&](const std::vector<std::string>& oldLines, std::vector<std::string>& newLines) {
    std::size_t line = 0;
    while (line < oldLines.size() && !IsIniSectionHeader(oldLines[line], "Logging")) {
      newLines.push_back(oldLines[line++]);
    }
    const bool found = line < oldLines.size();
    // The loop skips the old header and every line up to the next one that begins with '['. Empty
    // lines are dropped along with the section.
    if (found) {
      ++line;
      while (line < oldLines.size() && (oldLines[line].empty() || oldLines[line].front() != '[')) ++line;
    }
    // If no section was found, `line` equals the size, so the new section is appended and the next
    // insert adds nothing.
    newLines.insert(newLines.end(), section.begin(), section.end());
    newLines.insert(newLines.end(), oldLines.begin() + static_cast<std::ptrdiff_t>(line), oldLines.end());
    return true;
  });
}
