// The texts of replies 401, 505, 510 and 515 built from the events table. Each returns the
// reply's text without its code; the action-mask record is also the text of notice 510.
//
// Read DriverTables: call under the server lock.
#pragma once

#include <string>

// The groups of all events (index, NameSet, NameClear, Category, ColorSet, ColorClear, Type,
// ActionMask, State) joined by ","; empty without events.
std::string BuildEventDefinitions();

// {index},{NameSet},{NameClear},{Category},{ActionMask},{ColorSet},{ColorClear}; empty for an
// index outside the table.
std::string BuildEventOverview(int index);

// {index},{ActionMask}; empty for an index outside the table.
std::string BuildEventActionMask(int index);

// {index},{ActionMask},{PageDelay},{PageRecipient},{BroadcastDelay},{BroadcastInt},
// {CommandDelay},{CommandFileSet},{CommandFileClear},{OSDelay},{UPSDelay},{RSCDelay}; empty for
// an index outside the table.
std::string BuildEventInfo(int index);

// Whether `index` names an event of the table.
bool IsEventIndex(int index);
