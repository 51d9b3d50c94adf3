// client.ini: the client's own settings, read and written through the INI engine (IniFile.h).
//
//   [Display]        Summary                      summary page layout 1..3
//   [Application]    Language, Language List, Server Name, 24 Hr, Date Format,
//                    Popup System Events, Popup Threshold Events
//   [System List]    Server0, Desc0, Server1, Desc1, ...   (ends at the first empty ServerN)
//   [<system name>]  Connect Port, Meter1..Meter4, Meter1Min..Meter4Min, Meter1Max..Meter4Max,
//                    Text1..Text7
//
// Section names match as written, keys regardless of letter case. Variables are stored by
// name; in memory they are indexes into the connected server's variable table, whose names
// the callers pass in table order. Writes go only into an existing file (ClientIni.h makes
// the first one). User-interface thread.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gw {

inline constexpr std::int32_t kDefaultConnectPort = 63333;
inline constexpr const char* kDefaultLanguageList = "English,EN,French,FR,German,GE,Spanish,SP";

// One summary meter's settings.
class CMeterSettings {
 public:
  virtual ~CMeterSettings() = default;

  std::int32_t m_nVariable = -1;  // index into the variable table, -1 = the meter shows nothing
  bool m_bMinimumSet = false;     // m_nMinimum holds the meter's own lower limit
  bool m_bMaximumSet = false;     // m_nMaximum holds the meter's own upper limit
  std::int32_t m_nMinimum = 0;
  std::int32_t m_nMaximum = 0;
  std::array<float, 6> m_fZones{};  // three zones, each a low and a high bound
};

using MeterSettingsArray = std::array<CMeterSettings, 4>;
using TextVariableArray = std::array<std::int32_t, 7>;

// What [Application] and the system's Connect Port give at start.
struct ApplicationSettings {
  std::string language = "EN";
  std::string systemName;
  std::int32_t port = kDefaultConnectPort;
  bool twentyFourHour = true;
  bool popupSystemEvents = false;
  bool popupThresholdEvents = false;
  std::int32_t dateFormat = 0;  // 0..5
};

// Presets the language "EN", the system name `computerName`, 24 Hr on, no pop-ups and date
// format 0, then reads [Application] and the system's Connect Port. 0 when the file cannot be
// opened (the presets stand and `settings.port` is left as it was), else 1. A Date Format
// outside 0..5 is used as 0.
int ReadApplicationSettings(const std::string& fileName, const std::string& computerName,
                            ApplicationSettings& settings);

// The Connect Port of [<systemName>], 63333 when missing. The value is returned as read:
// one outside 1..65535 is not a port (IsUsablePort) and must not be wrapped into one.
std::int32_t ReadConnectPort(const std::string& fileName, const std::string& systemName);
bool IsUsablePort(std::int32_t port);

// Reads the Meter and Text keys of [<systemName>] into the settings; with `reset` first gives
// every meter and text no variable and no own limits. 0 when the file cannot be opened.
int ReadSystemDisplaySettings(const std::string& fileName, const std::string& systemName,
                              MeterSettingsArray& meters, TextVariableArray& texts, bool reset,
                              std::span<const std::string> variableNames);

// Meter<n>, Meter<n>Min and Meter<n>Max (n 1..4), only for a meter with a variable of the
// table; the limits are empty when the meter has none of its own. 1 when written.
int WriteMeterSetting(const std::string& fileName, const std::string& systemName, const CMeterSettings& meter,
                      int number, std::span<const std::string> variableNames);
// Text<n> (n 1..7), only for a variable of the table. 1 when written.
int WriteTextSetting(const std::string& fileName, const std::string& systemName, std::int32_t variable,
                     int number, std::span<const std::string> variableNames);
// Every meter, then every text.
void WriteSystemDisplaySettings(const std::string& fileName, const std::string& systemName,
                                const MeterSettingsArray& meters, const TextVariableArray& texts,
                                std::span<const std::string> variableNames);

// [Application] Server Name, then Connect Port in [<systemName>].
int WriteConnectionSettings(const std::string& fileName, const std::string& systemName, std::int32_t port);

// One entry of [System List].
struct SystemListEntry {
  std::string system;       // Server<n>
  std::string description;  // Desc<n>
  bool operator==(const SystemListEntry&) const = default;
};
// [System List] from Server0 up to the first missing or empty Server<n>, each with its Desc<n>;
// the section is read in one pass.
std::vector<SystemListEntry> ReadSystemList(const std::string& fileName);
// Rewrites [System List] in one replacement of the file: Server<n> and Desc<n> from 0 without
// gaps, in list order, and nothing else. 1 when written; 0 (the file unchanged) when it cannot
// be, or an entry holds a line break.
int WriteSystemList(const std::string& fileName, const std::vector<SystemListEntry>& list);

// Lists the system in [System List] at the first free number unless a ServerN holds exactly
// that name. 0 for an empty name or a name the file cannot hold; else 1.
int AddSystemToList(const std::string& fileName, const std::string& systemName, const std::string& description);

// The summary layout of `section` ("Display"); a Summary missing or outside 1..3 is used as 1
// and Summary=1 is written back. An empty file name means the client's settings file.
std::int32_t ReadSummaryMode(const std::string& section, const std::string& fileName);
int WriteSummaryMode(std::int32_t layout, const std::string& section, const std::string& fileName);

// The Language List as pairs of a name and a code. A name without a following code ends it.
struct LanguageEntry {
  std::string name;
  std::string code;
  bool operator==(const LanguageEntry&) const = default;
};
std::vector<LanguageEntry> ParseLanguageList(std::string_view list);
// [Application] Language List; missing or empty: the default list, which is then written back.
std::vector<LanguageEntry> ReadLanguageList(const std::string& fileName);

// The index of the first variable whose name equals `name` exactly, or -1.
std::int32_t FindVariableByName(std::span<const std::string> variableNames, std::string_view name);

}  // namespace gw
