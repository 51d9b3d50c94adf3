/*
 * Fills the user-control table and the shutdown fields of DriverTables from the [UserControls]
 * section. Entries are applied in file order: each Name opens the next record, and later keys act
 * on the record opened most recently. Numbered keys go through ParseParameterKey to
 * ApplyParameterKey, which writes one slot of that record. The path overload only reads the lines.
 */
#include "server/model/UserControlsSection.h"

#include <string_view>

#include "server/model/DriverCodes.h"
#include "server/model/DriverTables.h"
#include "server/model/IniSectionReader.h"
#include "server/model/LineEscapes.h"

namespace {

enum class ParameterKey {
  CommandType,
  Command,
  Data,
  DataType,
  DataDesc,
  Minimum,
  Maximum,
  Interval,
  EnumValues,
};

struct ParameterKeyWord {
  std::string_view word;
  ParameterKey key;
};

// Words are compared whole after the final digit is cut off, so "COMMAND" and "COMMANDTYPE" cannot
// be confused even though one is a prefix of the other.
constexpr ParameterKeyWord kParameterKeys[] = {
    {"COMMANDTYPE", ParameterKey::CommandType}, {"COMMAND", ParameterKey::Command},
    {"DATA", ParameterKey::Data},               {"DATATYPE", ParameterKey::DataType},
    {"DATADESC", ParameterKey::DataDesc},       {"MINIMUM", ParameterKey::Minimum},
    {"MAXIMUM", ParameterKey::Maximum},         {"INTERVAL", ParameterKey::Interval},
    {"ENUMVALUES", ParameterKey::EnumValues},
};

// A parameter key is its word followed directly by one digit 1 to 5 ("COMMANDTYPE2");
// gives the key and the 0-based slot, or false for any other key.
bool ParseParameterKey(std::string_view key, ParameterKey& which, int& slot) {
  // A key needs at least one letter and a digit; this check also keeps key.back() off an empty
  // key.
  if (key.size() < 2) return false;
  const char digit = key.back();
  if (digit < '1' || digit > '0' + MAX_CONTROL_PARAMETERS) return false;
  const std::string_view word = key.substr(0, key.size() - 1);
  for (const ParameterKeyWord& candidate : kParameterKeys) {
    if (candidate.word == word) {
      which = candidate.key;
      // Digit '1' maps to slot 0, so "DATATYPE3" writes slot 2.
      slot = digit - '1';
      return true;
    }
  }
  return false;
}

void ApplyParameterKey(CUserControl& control, ParameterKey which, int slot,
                       const std::string& value) {
  switch (which) {
    case ParameterKey::CommandType:
      if (const int type = CommandTypeFromLetter(value, true); type != 0) {
        control.CommandType[slot] = static_cast<std::int16_t>(type);
        // A later IntervalN line still overrides this 1, because entries are applied in order.
        if (type == COMMAND_TYPE_INIT) control.Interval[slot] = 1;
      }
      break;
    case ParameterKey::Command:
      control.Command[slot] = value;
      ExpandLineEscapes(control.Command[slot]);
      // This is an assignment, not a maximum: Command3 alone sets the count to 3, and Command3
      // followed by Command2 leaves it at 2. Command1 leaves whatever count the record already
      // had.
      if (slot > 0) control.CommandCount = static_cast<std::int16_t>(slot + 1);
      break;
    case ParameterKey::Data:
      control.Data[slot] = value;
      break;
    case ParameterKey::DataType:
      // A negative result marks an unknown letter, and the slot keeps its earlier type.
      if (const int type = ValueTypeFromLetter(value); type >= 0) {
        control.DataType[slot] = type;
        if (type == VALUE_TYPE_INTEGER) control.Interval[slot] = 1;
      }
      break;
    case ParameterKey::DataDesc:
      control.DataDesc[slot] = value;
      break;
    case ParameterKey::Minimum:
      control.Minimum[slot] = LenientFloat(value);
      break;
    case ParameterKey::Maximum:
      control.Maximum[slot] = LenientFloat(value);
      break;
    case ParameterKey::Interval:
      control.Interval[slot] = LenientInt(value);
      break;
    case ParameterKey::EnumValues:
      control.EnumValues[slot] = value;
      break;
  }
}

}  // namespace

int ReadUserControls(const std::vector<std::string>& lines) {
  // The resets run before the section is searched for, so a missing section still leaves an empty
  // table with no shutdown control.
  DriverTables.UserControlCount = 0;
  DriverTables.WaitingUserControls = 0;
  for (auto& askers : DriverTables.UserControlAskers) askers.clear();
  DriverTables.ShutdownControl = -1;
  DriverTables.ShutdownDelayData = -1;
  DriverTables.ShutdownCancelControl = -1;
  DriverTables.OutputOffControls.fill(false);
  CIniSection section;
  if (!section.Load(lines, "UserControls")) return 0;

  CUserControl* control = nullptr;
  for (const CIniEntry& entry : section.Entries()) {
    if (entry.Key == "NAME") {
      // A full table ends the loop, so every later key is skipped, not only the keys of the extra
      // record.
      if (DriverTables.UserControlCount >= MAX_USER_CONTROLS) break;
      control = &DriverTables.UserControls[DriverTables.UserControlCount];
      control->SetStartValues(entry.Value);
      ++DriverTables.UserControlCount;
      continue;
    }
    if (entry.Key == "SHUTDOWNDELAYDATA") {
      // Not tied to a record: the last occurrence decides. Only a parameter number 1..5
      // names a slot; anything else means no parameter receives the delay.
      const std::int32_t parameter = LenientInt(entry.Value);
      DriverTables.ShutdownDelayData =
          (parameter >= 1 && parameter <= MAX_CONTROL_PARAMETERS) ? parameter - 1 : -1;
      continue;
    }
    if (control == nullptr) continue;  // keys before the first control act on no record
    ParameterKey which;
    int slot = 0;
    if (entry.Key == "SCHEDULE") {
      control->Schedule = LenientInt16(entry.Value);
    } else if (entry.Key == "SHUTDOWNCONTROL") {
      // UserControlCount - 1 is the record that control points at, because each Name takes its
      // slot and then increments the count. Any value other than 1 keeps an earlier choice.
      if (LenientInt(entry.Value) == 1) DriverTables.ShutdownControl = DriverTables.UserControlCount - 1;
    } else if (entry.Key == "SHUTDOWNCANCEL") {
      if (LenientInt(entry.Value) == 1) DriverTables.ShutdownCancelControl = DriverTables.UserControlCount - 1;
    } else if (entry.Key == "OUTPUTOFF") {
      // Unlike the two keys above, any value other than 1 clears this flag.
      DriverTables.OutputOffControls[static_cast<std::size_t>(DriverTables.UserControlCount - 1)] =
          LenientInt(entry.Value) == 1;
    } else if (ParseParameterKey(entry.Key, which, slot)) {
      ApplyParameterKey(*control, which, slot, entry.Value);
    }
  }
  return 1;
}

int ReadUserControls(const std::string& path) {
  std::vector<std::string> lines;
  static_cast<void>(ReadIniLines(path, lines));  // unreadable: no lines, no section
  return ReadUserControls(lines);
}
