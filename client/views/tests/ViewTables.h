// Client tables as the reply parsers leave them, built by hand for the views' tests.
#pragma once

#include "client/app/ClientTables.h"
#include "common/UpsRecords.h"

#include <string>

namespace gw::test {

// Appends a variable; a display mask that begins with "0" leaves it unlisted.
inline CVariable& AddVariable(ClientTables& tables, const std::string& name, std::int32_t type,
                              const std::string& units, const std::string& valueText,
                              const std::string& displayText, const std::string& mask = "111",
                              std::int32_t state = 0) {
  VariableTable& table = tables.variables;
  CVariable& v = table.Variables[static_cast<std::size_t>(table.Count++)];
  v = CVariable();
  v.Name = name;
  v.TranslatedName = name;
  v.Type = type;
  v.Units = units;
  v.ValueText = valueText;
  v.DisplayText = displayText;
  v.DisplayMask = mask;
  v.ZoneState = state;
  v.DisplayPosition = (mask.empty() || mask[0] != '0') ? ++table.ListedCount : -1;
  return v;
}

inline CEventRecord& AddEvent(ClientTables& tables, const std::string& setName, const std::string& clearName,
                              std::int16_t category, std::int32_t setColour, std::int32_t clearColour,
                              std::int32_t state) {
  EventTable& table = tables.events;
  CEventRecord& e = table.Events[static_cast<std::size_t>(table.Count++)];
  e = CEventRecord();
  e.SetName = setName;
  e.ClearName = clearName;
  e.Category = category;
  e.SetColour = setColour;
  e.ClearColour = clearColour;
  e.State = state;
  return e;
}

// Six variables of a line-interactive UPS: 0 Input Voltage, 1 Temperature (F), 2 Power Source
// (enumerated), 3 Last Test (a date), 4 a hidden one, 5 Battery Capacity (readings only).
inline void AddUpsVariables(ClientTables& tables) {
  AddVariable(tables, "Input Voltage", VALUE_TYPE_FLOAT, "V", "230.5", "230.5", "111", 0);
  AddVariable(tables, "Temperature (F)", VALUE_TYPE_INTEGER, "F", "77", "77", "111", 2);
  AddVariable(tables, "Power Source", VALUE_TYPE_ENUM, "Utility,Battery", "1", "Battery", "110", 1);
  AddVariable(tables, "Last Test", VALUE_TYPE_DATE, "", "20240131", "01/31/2024", "110", 0);
  AddVariable(tables, "Hidden", VALUE_TYPE_INTEGER, "", "5", "5", "011", 0);
  AddVariable(tables, "Battery Capacity", VALUE_TYPE_INTEGER, "%", "100", "100", "100", 0);
}

}  // namespace gw::test
