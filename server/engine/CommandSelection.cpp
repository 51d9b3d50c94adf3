/*
 * Chooses the next command from DriverTables by a fixed priority and keeps the user controls' step
 * counters in line with the poll cycle. SelectNextCommand tries each table in turn through
 * FirstPending and SelectRecord. For user controls, SelectUserControl picks the control and
 * SelectUserStep builds its step, filling in a control command's parameter with
 * InsertControlParameter. AdvanceUserControlStep and EndUserControl move a control on or end it,
 * and StopWaiting lowers WaitingUserControls as a control stops.
 */
#include "CommandSelection.h"

#include "CommaList.h"
#include "server/model/CFormula.h"
#include "server/model/DriverTables.h"
#include "server/model/IniSectionReader.h"

#include <algorithm>

namespace {

constexpr std::string_view kPlaceholder = "[X]";

void SelectRecord(int code, int index, const CUpsCommand& record, CCommandSelection& selection) {
  selection.code = code;
  selection.command = record.Command;
  selection.response = record.Response;
  selection.length = record.Length;
  selection.mask = record.Mask;
  selection.tableIndex = index;
  selection.subIndex = -1;
}

}  // namespace

bool SelectCommandByText(const std::string& text, CCommandSelection& selection) {
  // The control table is searched first, so a text that names both a control and a data command
  // selects the control.
  for (const int type : {COMMAND_TYPE_CONTROL, COMMAND_TYPE_DATA, COMMAND_TYPE_INIT, COMMAND_TYPE_CONFIG}) {
    const int index = FindCommand(type, text);
    const CUpsCommand* record = CommandRecord(type, index);
    if (record == nullptr) continue;
    SelectRecord(type, index, *record, selection);
    selection.alsoAccept.clear();
    if (type == COMMAND_TYPE_CONTROL) {
      selection.alsoAccept = DriverTables.ControlCommands[static_cast<std::size_t>(index)].AlsoAccept;
    }
    return true;
  }
  return false;
}

namespace {

// The first pending record of a table, from `first` on; -1 when there is none.
template <typename Table>
int FirstPending(const Table& table, std::int32_t count, std::int32_t first) {
  // The end is the count bounded by the table's real size, so a count that is too large or
  // negative reads nothing outside the table.
  const std::int32_t end = std::clamp<std::int32_t>(count, 0, static_cast<std::int32_t>(table.size()));
  for (std::int32_t i = std::max<std::int32_t>(first, 0); i < end; ++i) {
    if (table[static_cast<std::size_t>(i)].Pending) return i;
  }
  return -1;
}

// Steps a control can have: its CommandCount, within the five slots.
int StepCount(const CUserControl& control) {
  return std::clamp<int>(control.CommandCount, 0, MAX_CONTROL_PARAMETERS);
}

void StopWaiting(int index) {
  CUserControl& control = DriverTables.UserControls[static_cast<std::size_t>(index)];
  control.Step = 0;
  control.Requested = 0;
  DriverTables.UserControlAskers[static_cast<std::size_t>(index)].clear();
  // The guard keeps the waiting count from going below zero if it and the controls' Requested
  // flags disagree.
  if (DriverTables.WaitingUserControls > 0) --DriverTables.WaitingUserControls;
}

// The step of user control `index` that is due. False when the control has no such step (its
// step count was changed under it); the control then stops waiting.
bool SelectUserStep(int index, CCommandSelection& selection) {
  CUserControl& control = DriverTables.UserControls[static_cast<std::size_t>(index)];
  const int k = control.Step;
  // Example: a control with CommandCount 2 and Step 2 has no step left, so it stops waiting and
  // the caller moves on to the next control.
  if (k < 0 || k >= StepCount(control)) {
    StopWaiting(index);
    return false;
  }
  const auto slot = static_cast<std::size_t>(k);
  const int type = control.CommandType[slot];

  selection.command = control.Command[slot];
  selection.response.clear();
  selection.length = -1;
  selection.mask.clear();
  selection.tableIndex = index;
  selection.subIndex = -1;

  if (type == COMMAND_TYPE_PAUSE) {
    selection.code = SELECT_PAUSE;
    selection.response = control.Data[slot];
    return true;
  }
  // A step without a usable command type still runs (and is booked) as a step of its own.
  selection.code = SELECT_USER_STEP + std::max(type, 0);
  // Only types from COMMAND_TYPE_INIT to COMMAND_TYPE_DATA are looked up in a command table; the
  // rest keep an empty response and length -1.
  if (type < COMMAND_TYPE_INIT || type > COMMAND_TYPE_DATA) return true;

  const int record = FindCommand(type, selection.command);
  // A text the table does not know still goes out, but with no expected answer and subIndex -1.
  if (record < 0) return true;
  const CUpsCommand& command = *CommandRecord(type, record);
  selection.response = command.Response;
  selection.length = command.Length;
  selection.mask = command.Mask;
  selection.subIndex = record;
  if (type == COMMAND_TYPE_CONTROL) {
    const auto& controlCommand = DriverTables.ControlCommands[static_cast<std::size_t>(record)];
    selection.command = InsertControlParameter(selection.command, controlCommand.Formula,
                                               control.Data[slot], control.DataType[slot],
                                               control.EnumValues[slot]);
    selection.alsoAccept = controlCommand.AlsoAccept;
  }
  return true;
}

bool SelectUserControl(CCommandSelection& selection, const UserControlHeld& held) {
  const int count = std::clamp<int>(DriverTables.UserControlCount, 0, MAX_USER_CONTROLS);
  auto& controls = DriverTables.UserControls;
  const auto waiting = [&](int i) {
    return controls[static_cast<std::size_t>(i)].Requested && !(held && held(i));
  };
  int start = 0;
  // With more than one control waiting, the first one past its first step (Step above 0) becomes
  // the start. Controls before it are not tried in this call.
  if (DriverTables.WaitingUserControls > 1) {
    for (int i = 0; i < count; ++i) {
      if (waiting(i) && controls[static_cast<std::size_t>(i)].Step > 0) {
        start = i;
        break;
      }
    }
  }
  for (int i = start; i < count; ++i) {
    if (waiting(i) && SelectUserStep(i, selection)) return true;
  }
  return false;
}

}  // namespace

int SelectNextCommand(CCommandSelection& selection, const UserControlHeld& held) {
  // The reset means no field of an earlier selection survives into this one.
  selection = CCommandSelection{};
  auto& tables = DriverTables;

  if (tables.InitPendingCount > 0) {
    const int i = FirstPending(tables.InitCommands, tables.InitCommandCount, 0);
    if (i >= 0) {
      SelectRecord(SELECT_INIT, i, tables.InitCommands[static_cast<std::size_t>(i)], selection);
      return selection.code;
    }
  }
  if (tables.ControlPendingCount > 0) {
    const int i = FirstPending(tables.ControlCommands, tables.ControlCommandCount, 0);
    if (i >= 0) {
      SelectRecord(SELECT_CONTROL, i, tables.ControlCommands[static_cast<std::size_t>(i)],
                   selection);
      return selection.code;
    }
  }
  if (tables.WaitingUserControls > 0 && SelectUserControl(selection, held)) return selection.code;
  if (tables.ConfigPendingCount > 0) {
    const int i = FirstPending(tables.ConfigCommands, tables.ConfigCommandCount, 0);
    if (i >= 0) {
      SelectRecord(SELECT_CONFIG, i, tables.ConfigCommands[static_cast<std::size_t>(i)],
                   selection);
      return selection.code;
    }
  }
  if (tables.DataPendingCount > 0) {
    // This searches from NextDataCommand to the end of the table.
    const int i = FirstPending(tables.DataCommands, tables.DataCommandCount, tables.NextDataCommand);
    if (i >= 0) {
      SelectRecord(SELECT_DATA, i, tables.DataCommands[static_cast<std::size_t>(i)], selection);
      return selection.code;
    }
  }
  selection = CCommandSelection{};
  return SELECT_NOTHING;
}

std::string InsertControlParameter(const std::string& stepText, const std::string& formula,
                                   const std::string& data, std::int32_t dataType,
                                   const std::string& enumValues) {
  const std::size_t at = stepText.find(kPlaceholder);
  if (at == std::string::npos) return stepText;
  const std::string parameter =
      dataType == VALUE_TYPE_ENUM ? std::string(CommaListItem(enumValues, LenientInt(data))) : data;
  std::string text = stepText.substr(0, at);
  text += CFormula().Evaluate(formula, parameter, 3);
  // Only the first "[X]" is replaced; the rest of the text follows unchanged.
  text.append(stepText, at + kPlaceholder.size(), std::string::npos);
  return text;
}

void AdvanceUserControlStep(int index) {
  if (!IsUserControlIndex(index)) return;
  CUserControl& control = DriverTables.UserControls[static_cast<std::size_t>(index)];
  // Example: with CommandCount 3, Step 2 becomes 3 and the control stops waiting, which resets
  // Step to 0.
  ++control.Step;
  if (control.Step >= control.CommandCount) StopWaiting(index);
}

void EndUserControl(int index) {
  if (!IsUserControlIndex(index)) return;
  // Only a control that is still requested is stopped, so a repeated call does not lower the
  // waiting count twice.
  if (DriverTables.UserControls[static_cast<std::size_t>(index)].Requested) StopWaiting(index);
}
