#include "server/model/VariablesSection.h"

#include <string_view>

#include "platform/Profile.h"
#include "server/model/CFormula.h"
#include "server/model/DriverCodes.h"
#include "server/model/DriverTables.h"
#include "server/model/IniSectionReader.h"
#include "server/model/LineEscapes.h"
#include "server/model/ReferenceResolution.h"
#include "common/TranslateText.h"

namespace {

// One scale or threshold item: its names resolved, evaluated with "0" as the response.
std::string EvaluateItem(std::string_view item, int mode) {
  std::string formula(item);
  ResolveReferences(formula);
  return CFormula().Evaluate(formula, "0", mode);
}

void ApplyDisplayMask(CUpsVariable& variable, const std::string& value) {
  variable.DisplayMask = ExtendMask(value);
  // The listing follows the variable's latest mask, so ListedVariableCount stays the number of
  // listed variables however many masks a record carries. A variable is always the last one
  // read when its mask is, so it takes (or gives back) the highest number.
  const bool listed = value.empty() || value[0] != '0';
  if (!listed && variable.ListIndex != -1) {
    variable.ListIndex = -1;
    --DriverTables.ListedVariableCount;
  } else if (listed && variable.ListIndex == -1) {
    variable.ListIndex = ++DriverTables.ListedVariableCount;
  }
}

void ApplyType(CUpsVariable& variable, const std::string& value) {
  const int type = ValueTypeFromLetter(value);
  if (type < 0) return;
  variable.Type = type;
  if (type == VALUE_TYPE_FLOAT && value.size() > 1) {
    const std::int32_t digits = LenientInt(std::string_view(value).substr(1));
    variable.Digits = digits < 0 ? 0 : (digits > MAX_VARIABLE_DIGITS ? MAX_VARIABLE_DIGITS : digits);
  }
}

void ApplyScale(CUpsVariable& variable, const std::string& value) {
  const auto comma = value.find(',');
  if (comma == std::string::npos) return;
  const std::string_view text(value);
  variable.ScaleMin = LenientInt(EvaluateItem(text.substr(0, comma), 0));
  variable.ScaleMax = LenientInt(EvaluateItem(text.substr(comma + 1), 0));
}

void ApplyThresholds(CUpsVariable& variable, const std::string& value) {
  const std::string_view text(value);
  std::size_t begin = 0;
  for (int i = 0; i < MAX_THRESHOLDS; ++i) {
    const auto comma = text.find(',', begin);
    const std::string_view item =
        text.substr(begin, comma == std::string_view::npos ? std::string_view::npos : comma - begin);
    variable.Thresholds[i] = LenientFloat(EvaluateItem(item, 1));
    if (comma == std::string_view::npos) break;
    begin = comma + 1;
  }
}

std::string InstallDateText() {
  // The installer writes eight digits; the entry is read with room for eight characters.
  const auto date = gw::ProfileReadString("Gridwarden", "InstallDate");
  if (!date) return "None";
  return date->substr(0, 8);
}

void ApplyDefault(int index, CUpsVariable& variable, const std::string& value,
                  const VariableUpdateFunction& update) {
  const std::string text = variable.Name == kInstallDateVariable ? InstallDateText() : value;
  variable.Value = text;
  if (update) update(index, text);
}

}  // namespace

int ReadVariables(const std::vector<std::string>& lines, const VariableUpdateFunction& update) {
  DriverTables.VariableCount = 0;
  DriverTables.ListedVariableCount = 0;
  CIniSection section;
  if (!section.Load(lines, "Variables")) return 0;

  int index = -1;
  for (const CIniEntry& entry : section.Entries()) {
    const std::string& key = entry.Key;
    const std::string& value = entry.Value;
    if (key == "NAME") {
      if (DriverTables.VariableCount >= MAX_VARIABLES) break;  // full: the rest is not read
      index = DriverTables.VariableCount++;
      ++DriverTables.ListedVariableCount;
      DriverTables.Variables[index].SetStartValues(value, TranslateText(value, 1),
                                                   DriverTables.ListedVariableCount);
      continue;
    }
    if (index < 0) continue;  // keys before the first variable act on no record
    CUpsVariable& variable = DriverTables.Variables[index];
    if (key == "COMMANDTYPE") {
      if (const int type = CommandTypeFromLetter(value, false); type != 0) variable.CommandType = type;
    } else if (key == "COMMAND") {
      variable.Command = value;
      ExpandLineEscapes(variable.Command);
      // The command type as read so far decides which table is searched.
      const int command = FindCommand(variable.CommandType, variable.Command);
      if (command >= 0) AppendIndexToList(CommandRecord(variable.CommandType, command)->VariableList, index);
    } else if (key == "DISPLAYMASK") {
      ApplyDisplayMask(variable, value);
    } else if (key == "UNITS") {
      variable.Units = value;
    } else if (key == "TYPE") {
      ApplyType(variable, value);
    } else if (key == "FORMULA") {
      variable.Formula = value;
      ResolveReferences(variable.Formula);
    } else if (key == "SCALE") {
      ApplyScale(variable, value);
    } else if (key == "THRESHOLDS") {
      ApplyThresholds(variable, value);
    } else if (key == "METERCOLORS") {
      // One colour per band: four thresholds make at most five bands, and the band found
      // for a value indexes the thresholds, so longer colour lists are cut to five.
      variable.MeterColors = value.substr(0, MAX_THRESHOLDS + 1);
    } else if (key == "STATUS") {
      variable.Status = LenientInt(value);
    } else if (key == "DEFAULT") {
      ApplyDefault(index, variable, value, update);
    }
  }
  return 1;
}

int ReadVariables(const std::string& path, const VariableUpdateFunction& update) {
  std::vector<std::string> lines;
  ReadIniLines(path, lines);  // unreadable: no lines, no section
  return ReadVariables(lines, update);
}
