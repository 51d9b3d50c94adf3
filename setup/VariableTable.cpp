/*
 * Reads the Variables section of a driver file into a SetupVariableTable. Each NAME key opens the
 * next slot, reset to defaults, and the keys that follow fill that slot until the next NAME. A
 * Default is kept raw in DefaultValue and also turned into display text by FormatVariableNumber.
 * That display text uses the Type, Decimals and Units read so far, so the order of keys within a
 * variable matters. IsScaleNumber and FixedPointText are shared with the grid, which checks and
 * writes values in the same forms.
 */
#include "setup/VariableTable.h"

#include "common/LenientNumbers.h"
#include "common/TranslateText.h"
#include "platform/Profile.h"
#include "server/model/DriverCodes.h"
#include "server/model/VariablesSection.h"
#include "setup/SectionRead.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace gw::setup {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Only spaces and tabs are trimmed; line ends stay.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The names of a comma list, value 0 first.
std::vector<std::string> SplitNames(std::string_view units) {
  // There is always at least one name. Empty units give one empty name, and "a,,b" gives three
  // names, the middle one empty.
  std::vector<std::string> names;
  std::size_t begin = 0;
  for (;;) {
    const auto comma = units.find(',', begin);
    names.emplace_back(units.substr(begin, comma == std::string_view::npos ? std::string_view::npos : comma - begin));
    if (comma == std::string_view::npos) return names;
    begin = comma + 1;
  }
}

void StartVariable(SetupVariableTable& table, int index, const std::string& name) {
  gw::CVariable& v = table.Variables[static_cast<std::size_t>(index)];
  // The whole variable is reset before the defaults are set, so nothing from an earlier read of
  // the same slot survives. The defaults are: data command type, text, one decimal, scale 0 to 100
  // with no limits marked, and no Default.
  v = gw::CVariable{};
  v.Name = name;
  v.CommandType = COMMAND_TYPE_DATA;
  v.Type = VALUE_TYPE_TEXT;
  v.Decimals = 1;
  v.Minimum = 0;
  v.Maximum = 100;
  table.Limits[static_cast<std::size_t>(index)] = ScaleLimits{};
  table.DefaultValue[static_cast<std::size_t>(index)].clear();
}

void ApplyType(gw::CVariable& v, const std::string& value) {
  const int type = ValueTypeFromLetter(value);
  // An unknown type letter leaves the earlier type in place.
  if (type < 0) return;
  v.Type = type;
  // As the server holds them: the text after the letter, read as a number, within 0 to 15.
  if (type == VALUE_TYPE_FLOAT && value.size() > 1) {
    // For a fixed-point type followed by "3" this gives 3 decimals; followed by "40" it gives 15.
    v.Decimals = std::clamp<std::int32_t>(LenientInt(std::string_view(value).substr(1)), 0, MAX_VARIABLE_DIGITS);
  }
}

void ApplyScale(gw::CVariable& v, ScaleLimits& limits, std::string_view value) {
  const auto comma = value.find(',');
  // Without a comma the scale stays as StartVariable set it.
  if (comma == std::string_view::npos) return;
  const std::string_view low = value.substr(0, comma);
  const std::string_view high = value.substr(comma + 1);
  // Each side is judged on its own. "10,x" marks a minimum of 10, no maximum, and stores a maximum
  // of 0.
  limits.hasMinimum = IsScaleNumber(low);
  limits.hasMaximum = IsScaleNumber(high);
  v.Minimum = limits.hasMinimum ? LenientInt(low) : 0;
  v.Maximum = limits.hasMaximum ? LenientInt(high) : 0;
}

std::string InstallDate() {
  // As the server reads it: the installer writes eight digits.
  const auto date = gw::ProfileReadString("Gridwarden", "InstallDate");
  // A stored date shorter than eight characters is kept whole. Without the profile key the text is
  // "None".
  return date ? date->substr(0, 8) : std::string("None");
}

}  // namespace

// Blanks are trimmed, then an optional sign, at least one digit, and optionally a point followed
// by any number of digits. So "5." passes, while ".5", "" and "+ 5" fail.
bool IsScaleNumber(std::string_view part) {
  part = TrimBlanks(part);
  if (!part.empty() && (part.front() == '+' || part.front() == '-')) part.remove_prefix(1);
  std::size_t i = 0;
  while (i < part.size() && IsDigit(part[i])) ++i;
  if (i == 0) return false;
  if (i < part.size() && part[i] == '.') {
    ++i;
    while (i < part.size() && IsDigit(part[i])) ++i;
  }
  return i == part.size();
}

std::string FixedPointText(double value, int decimals) {
  // For example, 3.14159 with 2 decimals gives "3.14". A conversion failure gives "0".
  decimals = std::clamp(decimals, 0, MAX_VARIABLE_DIGITS);
  char text[400];  // the largest double in fixed notation with 15 decimals fits
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc{}) return "0";
  return std::string(text, result.ptr);
}

void FormatVariableNumber(SetupVariableTable& table, int index, const std::string& value) {
  // An index outside the table is ignored.
  if (index < 0 || index >= MAX_VARIABLES) return;
  gw::CVariable& v = table.Variables[static_cast<std::size_t>(index)];
  switch (v.Type) {
    case VALUE_TYPE_INTEGER:
      v.DisplayText = std::to_string(LenientInt(value));
      return;
    case VALUE_TYPE_FLOAT:
      v.DisplayText = FixedPointText(LenientDouble(value), v.Decimals);
      return;
    case VALUE_TYPE_ENUM: {
      const std::vector<std::string> names = SplitNames(v.Units);
      const auto last = static_cast<std::int32_t>(names.size()) - 1;
      // SplitNames always yields at least one name, so `last` is never negative. A value of 7 with
      // three names shows the third; a negative value shows the first.
      const std::int32_t n = std::clamp<std::int32_t>(LenientInt(value), 0, last);
      v.DisplayText = TranslateText(names[static_cast<std::size_t>(n)], TRANSLATE_DRIVER);
      return;
    }
    // Every other type, dates among them, shows the value through the driver translation.
    default:
      v.DisplayText = TranslateText(value, TRANSLATE_DRIVER);
      return;
  }
}

int ReadDrvVariables(const std::string& path, SetupVariableTable& table) {
  // Count is reset first. A section that cannot be loaded returns 0 with no variables; otherwise
  // the result is 1, even when the section holds none.
  table.Count = 0;
  CIniSection section;
  if (!LoadSection(path, "Variables", section)) return 0;
  int index = -1;
  bool full = false;
  for (const CIniEntry& entry : section.Entries()) {
    if (entry.Key == "NAME") {
      if (table.Count >= MAX_VARIABLES) {
        full = true;  // this variable and every later one are not read
        continue;
      }
      index = table.Count++;
      StartVariable(table, index, entry.Value);
      continue;
    }
    // Keys before the first NAME, and keys of variables past the limit, are dropped.
    if (index < 0 || full) continue;
    gw::CVariable& v = table.Variables[static_cast<std::size_t>(index)];
    if (entry.Key == "COMMANDTYPE") {
      // A letter giving 0 leaves the data command type set by StartVariable.
      if (const int type = CommandTypeFromLetter(entry.Value, false); type != 0) v.CommandType = type;
    } else if (entry.Key == "TYPE") {
      ApplyType(v, entry.Value);
    } else if (entry.Key == "UNITS") {
      v.Units = entry.Value;
    } else if (entry.Key == "SCALE") {
      ApplyScale(v, table.Limits[static_cast<std::size_t>(index)], entry.Value);
    } else if (entry.Key == "DEFAULT") {
      // The installation date's Default comes from the profile, not from the file.
      const std::string value = v.Name == kInstallDateName ? InstallDate() : entry.Value;
      table.DefaultValue[static_cast<std::size_t>(index)] = value;
      // A TYPE or UNITS key that comes after DEFAULT is not reflected in this display text.
      FormatVariableNumber(table, index, value);
    }
  }
  return 1;
}

}  // namespace gw::setup
