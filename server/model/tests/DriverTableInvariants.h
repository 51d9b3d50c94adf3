// What must hold of the driver tables after any reading, however bad the file: counts within
// their capacities, global indexes naming valid records, the lists of fed records naming valid
// variables and events, and the per-record limits every later step relies on to stay inside
// its tables. Shared by the tests and the fuzz target; returns the first broken rule, or "".
#pragma once

#include <string>
#include <string_view>

#include "server/model/DriverTables.h"

namespace gw::test {

namespace detail {

inline bool CountInRange(std::int32_t count, int capacity) { return count >= 0 && count <= capacity; }

// "2,4" style lists: every item a decimal index below `limit`.
inline bool IndexListValid(std::string_view list, int limit) {
  if (list.empty()) return true;
  std::size_t begin = 0;
  while (true) {
    const auto comma = list.find(',', begin);
    const std::string_view item = list.substr(begin, comma == std::string_view::npos ? list.npos : comma - begin);
    if (item.empty() || item.size() > 3) return false;
    int value = 0;
    for (const char c : item) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    if (value >= limit) return false;
    if (comma == std::string_view::npos) return true;
    begin = comma + 1;
  }
}

}  // namespace detail

inline std::string BrokenDriverTableRule() {
  const CDriverTableBlock& t = DriverTables;
  using detail::CountInRange;
  if (!CountInRange(t.InitCommandCount, MAX_INIT_COMMANDS) ||
      !CountInRange(t.InitPendingCount, t.InitCommandCount)) return "init count";
  if (!CountInRange(t.ControlCommandCount, MAX_CONTROL_COMMANDS) || t.ControlPendingCount != 0)
    return "control count";
  if (!CountInRange(t.ConfigCommandCount, MAX_CONFIG_COMMANDS) || t.ConfigPendingCount != 0)
    return "config count";
  if (!CountInRange(t.DataCommandCount, MAX_DATA_COMMANDS) ||
      !CountInRange(t.DataPendingCount, t.DataCommandCount)) return "data count";
  if (!CountInRange(t.UserControlCount, MAX_USER_CONTROLS)) return "user control count";
  if (!CountInRange(t.VariableCount, MAX_VARIABLES)) return "variable count";
  if (!CountInRange(t.EventCount, MAX_EVENTS)) return "event count";
  if (!CountInRange(t.ScheduledActionCount, MAX_SCHEDULED_ACTIONS)) return "schedule count";

  if (t.UpsCommEvent < -1 || t.UpsCommEvent >= t.EventCount) return "UpsCommEvent";
  if (t.SelfTestEvent < -1 || t.SelfTestEvent >= t.EventCount) return "SelfTestEvent";
  if (t.ShutdownControl < -1 || t.ShutdownControl >= t.UserControlCount) return "ShutdownControl";
  if (t.ShutdownDelayData < -1 || t.ShutdownDelayData >= MAX_CONTROL_PARAMETERS)
    return "ShutdownDelayData";

  for (int type = COMMAND_TYPE_INIT; type <= COMMAND_TYPE_DATA; ++type) {
    for (int i = 0; i < CommandCountOfType(type); ++i) {
      const CUpsCommand* command = CommandRecord(type, i);
      if (!detail::IndexListValid(command->VariableList, t.VariableCount)) return "VariableList";
      if (!detail::IndexListValid(command->EventList, t.EventCount)) return "EventList";
    }
  }

  int listed = 0;
  for (int i = 0; i < t.VariableCount; ++i) {
    const CUpsVariable& v = t.Variables[i];
    if (v.MeterColors.size() > MAX_THRESHOLDS + 1) return "MeterColors";
    if (v.DisplayMask.size() < 8) return "DisplayMask";
    if (v.Digits < 0 || v.Digits > 15) return "Digits";
    if (v.ListIndex != -1) {
      ++listed;
      if (v.ListIndex != listed) return "ListIndex";
    }
  }
  if (listed != t.ListedVariableCount) return "ListedVariableCount";

  for (int i = 0; i < t.EventCount; ++i) {
    if (t.Events[i].ActionMask.size() < 8) return "ActionMask";
  }
  for (int i = 0; i < t.UserControlCount; ++i) {
    const CUserControl& u = t.UserControls[i];
    if (u.CommandCount < 1 || u.CommandCount > MAX_CONTROL_PARAMETERS) return "CommandCount";
  }
  for (int i = 0; i < t.ScheduledActionCount; ++i) {
    const std::int32_t action = t.ScheduledActions[i].Action;
    if (action != -1 && (action < 0 || action >= t.UserControlCount)) return "scheduled Action";
  }
  return {};
}

}  // namespace gw::test
