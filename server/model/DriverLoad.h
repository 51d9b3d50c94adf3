// Filling the driver tables from the driver configuration at server start, in the fixed order
// the readers rely on: the four command sections, the user controls, the variables (linked to
// their commands), the events; then the control commands' formulas are resolved once more, now
// that the variables and events they name are in the tables; then the scheduled actions (which
// are checked against the user controls).
//
// A missing section leaves its table empty and is no error. Call with the server lock held
// (the client link may already accept requests, which must not see half-filled tables).
#pragma once

#include <string>
#include <vector>

#include "server/model/VariablesSection.h"

// Reads the file once and fills every table. `update` is the engine's variable update, given
// each variable's default value (see ReadVariables). Returns false when the file cannot be
// read (every table is then empty).
bool LoadDriverTables(const std::string& configurationPath,
                      const VariableUpdateFunction& update = {});

// The same over the lines of a file already read.
void LoadDriverTables(const std::vector<std::string>& lines,
                      const VariableUpdateFunction& update = {});
