// Reader of the [Variables] section: one record per variable, started by "Name", into the
// variable table of DriverTables. It links each variable to the command that feeds it (the
// command's VariableList), numbers the listed variables (ListIndex), evaluates the scale and
// threshold formulas and applies each variable's default value while it reads. The four
// command tables must be read first.
//
// Returns 1 when the section was found, else 0. Call under the server lock (or before any
// other thread runs): the formulas read the variables already in the table.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The exact name of the variable whose default is the installation date from the user profile.
inline constexpr char kInstallDateVariable[] = "Date UPS Installed";

// Stores, formats and assesses a variable's value (the engine's variable update). The reader
// has already set the variable's Value to `rawValue` when it calls this.
using VariableUpdateFunction = std::function<void(int index, const std::string& rawValue)>;

// `update` receives each "Default" value; without one, a default only sets Value.
int ReadVariables(const std::string& path, const VariableUpdateFunction& update = {});
int ReadVariables(const std::vector<std::string>& lines, const VariableUpdateFunction& update = {});

// Largest number of decimal places a floating-point variable is shown with; a "Type" value
// asking for more (or fewer than 0) is clamped to this range.
constexpr int MAX_VARIABLE_DIGITS = 15;
