// Reader of the [ScheduledActions] section: "Date" starts a record, "Time", "Frequency" and
// "Action" fill it, into the scheduled-action table of DriverTables.
//
// Reads after the user controls: an action whose index names no user control (nor -1, the
// operating-system shutdown) is dropped when its record ends, and its slot is used by the next
// record, so every Action in the table can be run. The 21st kept record ends the section.
// Returns 1 when the section was found, else 0. Call under the server lock (or before any
// other thread runs).
#pragma once

#include <string>
#include <vector>

// Action value of a scheduled operating-system shutdown.
constexpr int SCHEDULED_SHUTDOWN_ACTION = -1;

int ReadScheduledActions(const std::string& path);
int ReadScheduledActions(const std::vector<std::string>& lines);

// True when `action` is SCHEDULED_SHUTDOWN_ACTION or the index of a user control in use.
bool IsRunnableScheduledAction(int action);
