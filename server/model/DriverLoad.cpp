/*
 * Fills the driver tables from one configuration's lines: the four command sections, user
 * controls, variables, events and scheduled actions, in that order. The path overload reports
 * whether the file could be read, yet still runs the readers over an empty line list.
 */
#include "server/model/DriverLoad.h"

#include <vector>

#include "server/model/CommandSections.h"
#include "server/model/DriverTables.h"
#include "server/model/EventsSection.h"
#include "server/model/IniSectionReader.h"
#include "server/model/ReferenceResolution.h"
#include "server/model/ScheduledActionsSection.h"
#include "server/model/UserControlsSection.h"

bool LoadDriverTables(const std::string& configurationPath, const VariableUpdateFunction& update) {
  std::vector<std::string> lines;
  const bool readable = ReadIniLines(configurationPath, lines);  // unreadable: no lines
  LoadDriverTables(lines, update);
  return readable;
}

void LoadDriverTables(const std::vector<std::string>& lines, const VariableUpdateFunction& update) {
  // Names in formulas resolve against the records read so far: none of a previous reading.
  DriverTables.VariableCount = 0;
  DriverTables.EventCount = 0;
  ReadInitCommands(lines);
  ReadControlCommands(lines);
  ReadConfigCommands(lines);
  ReadDataCommands(lines);
  ReadUserControls(lines);
  ReadVariables(lines, update);
  ReadEvents(lines);
  // Formulas were first resolved before variables and events were read, so they are resolved again
  // now that those names exist.
  for (int i = 0; i < DriverTables.ControlCommandCount; ++i) {
    ResolveReferences(DriverTables.ControlCommands[i].Formula);
  }
  ReadScheduledActions(lines);
}
