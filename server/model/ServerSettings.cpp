/*
 * Each reader assigns its defaults, loads one named section through LoadSection, and then
 * overwrites an output only for a key that section holds, using the Take helpers, so a missing key
 * leaves either the default or whatever the caller passed in. ReadDisplaySettings also turns
 * variable names into positions in the DriverTables variable table through VariableIndexByName. No
 * reader keeps anything between calls.
 */
#include "server/model/ServerSettings.h"

#include <algorithm>

#include "platform/Paths.h"
#include "server/model/DriverTables.h"
#include "server/model/IniSectionReader.h"
#include "common/TranslateText.h"

namespace {

// Loads `name` from `file`, found without regard to letter case.
int LoadSection(const std::string& file, const char* name, CIniSection& section) {
  return ReadIniSection(gw::ResolvePath(file), name, section);
}

// When the key is absent, `out` is not touched, so the caller's earlier value or the reader's
// default stays in place.
void TakeText(const CIniSection& section, const char* key, std::string& out) {
  if (const std::string* value = section.Value(key)) out = *value;
}

// Same rule as TakeText; the value is converted with LenientInt.
void TakeInt(const CIniSection& section, const char* key, std::int32_t& out) {
  if (const std::string* value = section.Value(key)) out = LenientInt(*value);
}

// Differs from TakeInt only in its conversion, LenientIntLow32, which the modem's DataBits and
// StopBits use.
void TakeIntLow32(const CIniSection& section, const char* key, std::int32_t& out) {
  if (const std::string* value = section.Value(key)) out = LenientIntLow32(*value);
}

// Position of the first variable named exactly `name`, -1 when none is.
std::int32_t VariableIndexByName(const std::string& name) {
  // The count is clamped into [0, size] so a bad VariableCount never indexes past the vector: a
  // count of 5 with 3 entries scans 3, and -1 scans none.
  const std::int32_t count =
      std::clamp<std::int32_t>(DriverTables.VariableCount, 0,
                               static_cast<std::int32_t>(DriverTables.Variables.size()));
  for (std::int32_t i = 0; i < count; ++i) {
    // The comparison is exact and case-sensitive, and the first hit returns, so duplicate names
    // resolve to the lowest position.
    if (DriverTables.Variables[static_cast<std::size_t>(i)].Name == name) return i;
  }
  return -1;
}

}  // namespace

int ReadDriverSettings(const std::string& file, std::string& driverFile) {
  CIniSection section;
  if (!LoadSection(file, "Driver", section)) return 0;
  TakeText(section, "DriverFile", driverFile);
  return 1;
}

int ReadApplicationSettings(const std::string& file, std::int32_t& listeningPort,
                            std::int16_t& systemId) {
  // The language is set before the file is loaded, so a missing file or section still leaves "EN"
  // in effect. This changes process-wide state, not just the outputs.
  SetCurrentLanguage("EN");
  listeningPort = 63333;
  systemId = 0;
  CIniSection section;
  if (!LoadSection(file, "Application", section)) return 0;
  if (const std::string* language = section.Value("Language")) SetCurrentLanguage(*language);
  TakeInt(section, "ListeningPort", listeningPort);
  // SystemID goes through LenientInt16 rather than TakeInt because its output is 16 bits wide.
  if (const std::string* id = section.Value("SystemID")) systemId = LenientInt16(*id);
  return 1;
}

int ReadCommunicationsSettings(const std::string& file, std::string& port, std::int32_t& baudRate,
                               std::int32_t& pollInterval, std::int32_t& delay) {
  // Defaults are assigned before loading so that the early return of 0 leaves every output at a
  // known value.
  port = "COM1";
  baudRate = 2400;
  pollInterval = 1000;
  delay = 0;
  CIniSection section;
  if (!LoadSection(file, "Communications", section)) return 0;
  TakeText(section, "Port", port);
  TakeInt(section, "BaudRate", baudRate);
  TakeInt(section, "PollInterval", pollInterval);
  TakeInt(section, "Delay", delay);
  return 1;
}

int ReadLoggingSettings(const std::string& file, std::string& networkServerName,
                        std::int32_t& dataLogEnabled, std::int32_t& dataInterval,
                        std::int32_t& dataArchivePeriod, std::int32_t& eventArchivePeriod) {
  // networkServerName has no default here; it keeps the caller's value unless the key is present.
  dataLogEnabled = 1;
  dataInterval = 120;
  dataArchivePeriod = 0;
  eventArchivePeriod = 2;
  CIniSection section;
  if (!LoadSection(file, "Logging", section)) return 0;
  TakeText(section, "NetworkServerName", networkServerName);
  TakeInt(section, "DataLogEnabled", dataLogEnabled);
  TakeInt(section, "DataInterval", dataInterval);
  TakeInt(section, "DataArchivePeriod", dataArchivePeriod);
  TakeInt(section, "EventArchivePeriod", eventArchivePeriod);
  return 1;
}

int ReadModemSettings(const std::string& file, std::string& port, std::string& baud,
                      std::string& parity, std::int32_t& dataBits, std::int32_t& stopBits,
                      std::string& initString, std::string& dialPrefix) {
  baud = "2400";
  parity.assign(1, 'N');  // not = "N": GCC 12 warns falsely (-Wrestrict) on that form at -O2
  dataBits = 8;
  stopBits = 1;
  initString = "ATE0Q0V0X4S7=10";
  dialPrefix = "ATDT";
  CIniSection section;
  if (!LoadSection(file, "Modem", section)) return 0;
  TakeText(section, "Port", port);
  TakeText(section, "Baud", baud);
  TakeText(section, "Parity", parity);
  TakeIntLow32(section, "DataBits", dataBits);
  TakeIntLow32(section, "StopBits", stopBits);
  TakeText(section, "InitString", initString);
  TakeText(section, "DialPrefix", dialPrefix);
  return 1;
}

int ReadDisplaySettings(const std::string& file, std::array<std::int32_t, 4>& meters,
                        std::array<std::int32_t, 7>& texts) {
  // -1 marks a slot with no key or with a name that no variable carries.
  meters.fill(-1);
  texts.fill(-1);
  CIniSection section;
  if (!LoadSection(file, "Display", section)) return 0;
  for (const CIniEntry& entry : section.Entries()) {
    const std::string& key = entry.Key;  // upper-cased
    std::int32_t* slot = nullptr;
    // Keys arrive upper-cased, so "meter2" gives slot '2' - '1' = 1 and "TEXT7" gives slot 6.
    // "METER5", "METER10" or "TEXT0" match neither branch and are ignored.
    if (key.size() == 6 && key.starts_with("METER") && key[5] >= '1' && key[5] <= '4') {
      slot = &meters[static_cast<std::size_t>(key[5] - '1')];
    } else if (key.size() == 5 && key.starts_with("TEXT") && key[4] >= '1' && key[4] <= '7') {
      slot = &texts[static_cast<std::size_t>(key[4] - '1')];
    }
    // An unknown name writes -1 over the slot, and a key that appears twice keeps the later value.
    if (slot) *slot = VariableIndexByName(entry.Value);
  }
  return 1;
}
