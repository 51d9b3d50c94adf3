#include "server/model/CommandSections.h"

#include <array>
#include <cstdint>
#include <type_traits>

#include "server/model/DriverTables.h"
#include "server/model/IniSectionReader.h"
#include "server/model/LineEscapes.h"
#include "server/model/ReferenceResolution.h"

namespace {

std::string Expanded(const std::string& text) {
  std::string expanded = text;
  ExpandLineEscapes(expanded);
  return expanded;
}

// Reads one command section into `table`. With `countPending`, `pendingCount` counts the
// records started (init and data commands); otherwise it stays 0.
template <typename Record, std::size_t Capacity>
int ReadCommandSection(const std::vector<std::string>& lines, const char* name,
                       std::array<Record, Capacity>& table, std::int32_t& count,
                       std::int32_t& pendingCount, bool countPending) {
  count = 0;
  pendingCount = 0;
  CIniSection section;
  if (!section.Load(lines, name)) return 0;

  Record* record = nullptr;
  for (const CIniEntry& entry : section.Entries()) {
    if (entry.Key == "COMMAND") {
      if (count >= static_cast<std::int32_t>(Capacity)) break;  // full: the rest is not read
      record = &table[count];
      if constexpr (std::is_same_v<Record, CControlCommand>) {
        record->SetStartValues(Expanded(entry.Value));
      } else {
        record->SetStartValues(Expanded(entry.Value), 1);
      }
      ++count;
      if (countPending) ++pendingCount;
      continue;
    }
    if (record == nullptr) continue;  // keys before the first command act on no record
    if (entry.Key == "RESPONSE") {
      record->Response = Expanded(entry.Value);
    } else if (entry.Key == "LENGTH") {
      record->Length = LenientInt(entry.Value);
    } else if (entry.Key == "MASK") {
      record->Mask = entry.Value;
    } else if constexpr (std::is_same_v<Record, CControlCommand>) {
      if (entry.Key == "FORMULA") {
        record->Formula = entry.Value;
        ResolveReferences(record->Formula);
      } else if (entry.Key == "ALSOACCEPT") {
        record->AlsoAccept.push_back(Expanded(entry.Value));
      }
    }
  }
  return 1;
}

}  // namespace

int ReadInitCommands(const std::vector<std::string>& lines) {
  return ReadCommandSection(lines, "InitCommands", DriverTables.InitCommands,
                            DriverTables.InitCommandCount, DriverTables.InitPendingCount, true);
}

int ReadControlCommands(const std::vector<std::string>& lines) {
  return ReadCommandSection(lines, "ControlCommands", DriverTables.ControlCommands,
                            DriverTables.ControlCommandCount, DriverTables.ControlPendingCount,
                            false);
}

int ReadConfigCommands(const std::vector<std::string>& lines) {
  return ReadCommandSection(lines, "ConfigCommands", DriverTables.ConfigCommands,
                            DriverTables.ConfigCommandCount, DriverTables.ConfigPendingCount,
                            false);
}

int ReadDataCommands(const std::vector<std::string>& lines) {
  return ReadCommandSection(lines, "DataCommands", DriverTables.DataCommands,
                            DriverTables.DataCommandCount, DriverTables.DataPendingCount, true);
}

// An unreadable file gives no lines, hence no section: the reader then resets its table
// and returns 0.
int ReadInitCommands(const std::string& path) {
  std::vector<std::string> lines;
  static_cast<void>(ReadIniLines(path, lines));  // unreadable: no lines, no section
  return ReadInitCommands(lines);
}

int ReadControlCommands(const std::string& path) {
  std::vector<std::string> lines;
  static_cast<void>(ReadIniLines(path, lines));  // unreadable: no lines, no section
  return ReadControlCommands(lines);
}

int ReadConfigCommands(const std::string& path) {
  std::vector<std::string> lines;
  static_cast<void>(ReadIniLines(path, lines));  // unreadable: no lines, no section
  return ReadConfigCommands(lines);
}

int ReadDataCommands(const std::string& path) {
  std::vector<std::string> lines;
  static_cast<void>(ReadIniLines(path, lines));  // unreadable: no lines, no section
  return ReadDataCommands(lines);
}
