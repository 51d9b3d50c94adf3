#include "server/model/ScheduledActionsSection.h"

#include "server/model/DriverTables.h"
#include "server/model/IniSectionReader.h"

bool IsRunnableScheduledAction(int action) {
  return action == SCHEDULED_SHUTDOWN_ACTION ||
         (action >= 0 && action < DriverTables.UserControlCount && action < MAX_USER_CONTROLS);
}

int ReadScheduledActions(const std::vector<std::string>& lines) {
  DriverTables.ScheduledActionCount = 0;
  CIniSection section;
  if (!section.Load(lines, "ScheduledActions")) return 0;

  // The record being read is kept only once it is complete and names a runnable action.
  auto dropIfNotRunnable = [] {
    std::int32_t& count = DriverTables.ScheduledActionCount;
    if (count > 0 && !IsRunnableScheduledAction(DriverTables.ScheduledActions[count - 1].Action)) {
      --count;
    }
  };

  CScheduledAction* action = nullptr;
  for (const CIniEntry& entry : section.Entries()) {
    if (entry.Key == "DATE") {
      dropIfNotRunnable();
      if (DriverTables.ScheduledActionCount >= MAX_SCHEDULED_ACTIONS) {
        action = nullptr;  // full: the rest is not read
        break;
      }
      action = &DriverTables.ScheduledActions[DriverTables.ScheduledActionCount];
      action->SetStartValues(entry.Value);
      ++DriverTables.ScheduledActionCount;
      continue;
    }
    if (action == nullptr) continue;  // keys before the first record act on no record
    if (entry.Key == "TIME") {
      action->Time = entry.Value;
    } else if (entry.Key == "FREQUENCY") {
      action->Frequency = LenientInt(entry.Value);
    } else if (entry.Key == "ACTION") {
      action->Action = LenientInt(entry.Value);
    }
  }
  if (action != nullptr) dropIfNotRunnable();
  return 1;
}

int ReadScheduledActions(const std::string& path) {
  std::vector<std::string> lines;
  static_cast<void>(ReadIniLines(path, lines));  // unreadable: no lines, no section
  return ReadScheduledActions(lines);
}
