#include "LoggingSettings.h"

#include "server/engine/NetworkCopy.h"
#include "server/model/IniSectionReader.h"
#include "server/model/SettingsRewrite.h"

#include <cstdint>
#include <optional>

namespace {

constexpr std::int32_t kFastestDataInterval = 15;
constexpr std::int32_t kSlowestDataInterval = 2147483;  // its milliseconds still fit in 32 bits

// The next field of `rest`: the text before the next ",", which must be there.
std::optional<std::string_view> TakeField(std::string_view& rest) {
  const std::size_t comma = rest.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const std::string_view field = rest.substr(0, comma);
  rest.remove_prefix(comma + 1);
  return field;
}

bool IsArchivePeriod(std::int32_t value) { return value >= 0 && value <= 2; }

}  // namespace

std::string BuildLoggingSettings(const CNetworkLogSettings& settings) {
  return std::to_string(settings.DataLogEnabled) + "," + std::to_string(settings.DataArchivePeriod) + "," +
         std::to_string(settings.DataInterval) + "," + std::to_string(settings.EventArchivePeriod) + "," +
         settings.NetworkServerName;
}

int SetLoggingSettings(std::string_view fields, CNetworkLogSettings& settings, const std::string& settingsFile) {
  if (fields.empty()) return 0;
  std::string_view rest = fields;
  const auto enabled = TakeField(rest);
  if (!enabled || (LenientInt(*enabled) != 0 && LenientInt(*enabled) != 1)) return 0;
  const auto dataPeriod = TakeField(rest);
  if (!dataPeriod || !IsArchivePeriod(LenientInt(*dataPeriod))) return 0;
  const auto interval = TakeField(rest);
  if (!interval || LenientInt(*interval) > kSlowestDataInterval) return 0;
  const auto eventPeriod = TakeField(rest);
  if (!eventPeriod || !IsArchivePeriod(LenientInt(*eventPeriod))) return 0;
  const std::string_view serverName = rest;
  if (!serverName.empty() && !IsPlainHostName(serverName)) return 0;

  settings.DataLogEnabled = LenientInt(*enabled);
  settings.DataArchivePeriod = LenientInt(*dataPeriod);
  settings.DataInterval = std::max(kFastestDataInterval, LenientInt(*interval));
  settings.EventArchivePeriod = LenientInt(*eventPeriod);
  settings.NetworkServerName = std::string(serverName);
  WriteLoggingSection(settings, settingsFile);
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
  if (HoldsLineBreak(settings.NetworkServerName)) return 0;
  return RewriteSettingsFile(settingsFile, [&](const std::vector<std::string>& oldLines, std::vector<std::string>& newLines) {
    std::size_t line = 0;
    while (line < oldLines.size() && !IsIniSectionHeader(oldLines[line], "Logging")) {
      newLines.push_back(oldLines[line++]);
    }
    const bool found = line < oldLines.size();
    if (found) {
      ++line;
      while (line < oldLines.size() && (oldLines[line].empty() || oldLines[line].front() != '[')) ++line;
    }
    newLines.insert(newLines.end(), section.begin(), section.end());
    newLines.insert(newLines.end(), oldLines.begin() + static_cast<std::ptrdiff_t>(line), oldLines.end());
    return true;
  });
}
