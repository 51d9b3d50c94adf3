/*
 * Defines the global driver table block and the helpers that read and change it: start values for
 * command and schedule records, index checks for user controls and the shutdown-active event, the
 * path that queues a user control, and lookups into a command table chosen by type. CommandRecord
 * and FindCommand both go through CommandCountOfType, so any index they accept lies within both
 * the stored count and the table's capacity. Every helper works directly on DriverTables.
 */
#include "server/model/DriverTables.h"

#include <algorithm>

CDriverTableBlock DriverTables;

void CUpsCommand::SetStartValues(const std::string& command, std::int32_t pending) {
  VariableList.clear();
  EventList.clear();
  Pending = pending;
  Response.clear();
  Command = command;
  // -1 means any response length; a default-constructed record has 0 here, so a reader gets the
  // "any" value only by calling this.
  Length = -1;
  Mask.clear();
}

void CControlCommand::SetStartValues(const std::string& command) {
  CUpsCommand::SetStartValues(command, 0);
  Formula.clear();
  AlsoAccept.clear();
}

void CScheduledAction::SetStartValues(const std::string& date) {
  *this = CScheduledAction{};
  Date = date;
}

bool IsUserControlIndex(int index) {
  // Capping the count by MAX_USER_CONTROLS keeps an oversized count from indexing past
  // UserControls, UserControlAskers or OutputOffControls.
  return index >= 0 && index < std::min<int>(DriverTables.UserControlCount, MAX_USER_CONTROLS);
}

bool TurnsOutputOff(int index) {
  if (!IsUserControlIndex(index)) return false;
  return index == DriverTables.ShutdownControl || DriverTables.OutputOffControls[static_cast<std::size_t>(index)];
}

bool DriverReadsShutdownStatus() {
  const std::int32_t event = DriverTables.ShutdownActiveEvent;
  return event >= 0 && event < std::min<std::int32_t>(DriverTables.EventCount, MAX_EVENTS);
}

int RequestUserControl(int index, std::uint64_t asker) {
  if (!IsUserControlIndex(index)) return -1;
  std::vector<std::uint64_t>& askers = DriverTables.UserControlAskers[static_cast<std::size_t>(index)];
  if (asker != 0 && std::find(askers.begin(), askers.end(), asker) == askers.end()) askers.push_back(asker);
  CUserControl& control = DriverTables.UserControls[static_cast<std::size_t>(index)];
  // A control already waiting keeps its current Step and is not counted again in
  // WaitingUserControls, though a new asker was still recorded above.
  if (control.Requested) return 0;
  control.Requested = 1;
  control.Step = 0;
  ++DriverTables.WaitingUserControls;
  return 1;
}

void ResetDriverTables() { DriverTables = CDriverTableBlock{}; }

CUpsCommand* CommandRecord(int commandType, int index) {
  if (index < 0 || index >= CommandCountOfType(commandType)) return nullptr;
  switch (commandType) {
    case COMMAND_TYPE_INIT: return &DriverTables.InitCommands[index];
    case COMMAND_TYPE_CONTROL: return &DriverTables.ControlCommands[index];
    case COMMAND_TYPE_CONFIG: return &DriverTables.ConfigCommands[index];
    case COMMAND_TYPE_DATA: return &DriverTables.DataCommands[index];
    default: return nullptr;
  }
}

int CommandCountOfType(int commandType) {
  // Counts are clamped to the capacity so that a count changed elsewhere can never make
  // CommandRecord index outside its table.
  auto clamp = [](std::int32_t count, int capacity) {
    return count < 0 ? 0 : (count > capacity ? capacity : static_cast<int>(count));
  };
  switch (commandType) {
    case COMMAND_TYPE_INIT: return clamp(DriverTables.InitCommandCount, MAX_INIT_COMMANDS);
    case COMMAND_TYPE_CONTROL: return clamp(DriverTables.ControlCommandCount, MAX_CONTROL_COMMANDS);
    case COMMAND_TYPE_CONFIG: return clamp(DriverTables.ConfigCommandCount, MAX_CONFIG_COMMANDS);
    case COMMAND_TYPE_DATA: return clamp(DriverTables.DataCommandCount, MAX_DATA_COMMANDS);
    default: return 0;
  }
}

int FindCommand(int commandType, const std::string& text) {
  const int count = CommandCountOfType(commandType);
  for (int i = 0; i < count; ++i) {
    if (CommandRecord(commandType, i)->Command == text) return i;
  }
  return -1;
}
