#include "server/model/DriverTables.h"

CDriverTableBlock DriverTables;

void CUpsCommand::SetStartValues(const std::string& command, std::int32_t pending) {
  VariableList.clear();
  EventList.clear();
  Pending = pending;
  Response.clear();
  Command = command;
  Length = -1;
  Mask.clear();
}

void CControlCommand::SetStartValues(const std::string& command) {
  CUpsCommand::SetStartValues(command, 0);
  Formula.clear();
}

void CUpsVariable::SetStartValues(const std::string& name, const std::string& displayName,
                                  std::int32_t listIndex) {
  *this = CUpsVariable{};
  Name = name;
  DisplayName = displayName;
  CommandType = COMMAND_TYPE_DATA;
  DisplayMask = "11100000";
  Formula = "[X]";
  Type = VALUE_TYPE_TEXT;
  Digits = 1;
  ListIndex = listIndex;
  ScaleMin = 0;
  ScaleMax = 100;
  Band = -1;
  Thresholds = {-1.0f, 0.0f, 0.0f, 0.0f};
  Color = 0;
  Status = 0;
}

void CUpsEvent::SetStartValues(const std::string& nameSet) {
  // The timers are the action machinery's; keep whatever it holds.
  CThreadTimer* timers[] = {BroadcastTimer, PageTimer, CommandFileTimer, UpsShutdownTimer,
                            ClientShutdownTimer};
  *this = CUpsEvent{};
  BroadcastTimer = timers[0];
  PageTimer = timers[1];
  CommandFileTimer = timers[2];
  UpsShutdownTimer = timers[3];
  ClientShutdownTimer = timers[4];

  NameSet = nameSet;
  Category = 0;
  ColorSet = 1;
  ColorClear = 3;
  CommandType = COMMAND_TYPE_DATA;
  State = 0;
  ActionMask = "10000000";
  BroadcastDelay = 30;
  BroadcastSent = 0;
  BroadcastInt = 60;
  PageDelay = 60;
  CommandDelay = 60;
  SetFileRun = 0;
  OSDelay = 300;
  UPSDelay = 360;
  RSCDelay = 60;
  Type = 0;
}

void CUserControl::SetStartValues(const std::string& name) {
  *this = CUserControl{};
  Name = name;
  Requested = 0;
  Schedule = 1;
  CommandCount = 1;
  Step = 0;
}

void CScheduledAction::SetStartValues(const std::string& date) {
  *this = CScheduledAction{};
  Date = date;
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
