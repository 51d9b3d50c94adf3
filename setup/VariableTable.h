// The setup program's variable table: the variables of a driver's [Variables] section, read the
// way the server reads the section (server/model/IniSectionReader.h) from a file read within
// the bounds of SettingsLines.h, with the display text of each variable's Default. The
// variables grid shows those the user sets (command type F) and checks what is typed against
// their type and scale. Pure functions of their arguments, the language files and the user
// profile: any thread, one table per caller.
#pragma once

#include "common/UpsRecords.h"
#include "common/VariableRecord.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace gw::setup {

// The variable whose Default is the installation date kept in the user profile.
inline constexpr char kInstallDateName[] = "Date UPS Installed";

// One variable's scale: a side whose part is a formula (or missing) does not limit.
struct ScaleLimits {
  bool hasMinimum = true;
  bool hasMaximum = true;
};

struct SetupVariableTable {
  std::array<gw::CVariable, MAX_VARIABLES> Variables;
  std::array<ScaleLimits, MAX_VARIABLES> Limits;
  std::array<std::string, MAX_VARIABLES> DefaultValue;  // the Default as read (the profile's date)
  int Count = 0;
};

// Fills `table` from the [Variables] section of `path` (a driver configuration or driver file,
// found in any letter case). A Name line starts the next variable with command type 4 (D),
// type 3 (S), 1 decimal, scale 0 to 100, no units and no display text; a Name past the 40th and
// the keys after it are ignored, and so are the keys before the first Name. CommandType, Type,
// Units, Scale and Default (any letter case) set the latest variable; Default sets its display
// text through FormatVariableNumber. 1 when the section was found, else 0 (no variables).
int ReadDrvVariables(const std::string& path, SetupVariableTable& table);

// The display text of variable `index` for the value text `value`, by its type:
// integer: the value's leading number (with its sign); fixed point: the number with the
// variable's decimals, "." as the point; enumerated: the name of the value's leading number
// in the units list (counted from 0; past either end the nearest name), translated with the
// driver language file; text, date and anything else: the value translated the same way.
void FormatVariableNumber(SetupVariableTable& table, int index, const std::string& value);

// A number's decimal text with `decimals` digits after "." (0 to 15), whatever the locale.
std::string FixedPointText(double value, int decimals);

// Whether a Scale part is a plain number (blanks, an optional sign, digits, an optional
// fraction, blanks) rather than a formula.
bool IsScaleNumber(std::string_view part);

}  // namespace gw::setup
