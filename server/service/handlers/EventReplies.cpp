/*
 * Builds the comma-joined reply texts of the events table, each record's fields in the order its
 * header lists, numbers through std::to_string. IsEventIndex bounds every index by both EventCount
 * and MAX_EVENTS, so the loops stop at whichever is smaller.
 */
#include "EventReplies.h"

#include "server/model/DriverTables.h"

#include <initializer_list>

namespace {

// Puts "," between fields, none before the first: {"1", "a"} gives "1,a". Fields are joined as
// they are, without escaping.
std::string Joined(std::initializer_list<std::string> fields) {
  std::string text;
  for (const std::string& field : fields) {
    // The first element is found by address, since fields may hold equal text.
    if (&field != fields.begin()) text += ',';
    text += field;
  }
  return text;
}

using std::to_string;

}  // namespace

bool IsEventIndex(int index) { return index >= 0 && index < DriverTables.EventCount && index < MAX_EVENTS; }

std::string BuildEventDefinitions() {
  std::string list;
  // Stops at the first index IsEventIndex refuses; with no events the list is empty.
  for (int i = 0; IsEventIndex(i); ++i) {
    const CUpsEvent& e = DriverTables.Events[i];
    if (i > 0) list += ',';
    // Here the colors and Type come before ActionMask, unlike the overview, where ActionMask
    // precedes the colors.
    list += Joined({to_string(i), e.NameSet, e.NameClear, to_string(e.Category), to_string(e.ColorSet),
                    to_string(e.ColorClear), to_string(e.Type), e.ActionMask, to_string(e.State)});
  }
  return list;
}

std::string BuildEventOverview(int index) {
  if (!IsEventIndex(index)) return {};
  const CUpsEvent& e = DriverTables.Events[index];
  return Joined({to_string(index), e.NameSet, e.NameClear, to_string(e.Category), e.ActionMask, to_string(e.ColorSet),
                 to_string(e.ColorClear)});
}

std::string BuildEventActionMask(int index) {
  if (!IsEventIndex(index)) return {};
  return to_string(index) + "," + DriverTables.Events[index].ActionMask;
}

std::string BuildEventInfo(int index) {
  if (!IsEventIndex(index)) return {};
  const CUpsEvent& e = DriverTables.Events[index];
  return Joined({to_string(index), e.ActionMask, to_string(e.PageDelay), e.PageRecipient, to_string(e.BroadcastDelay),
                 to_string(e.BroadcastInt), to_string(e.CommandDelay), e.CommandFileSet, e.CommandFileClear,
                 to_string(e.OSDelay), to_string(e.UPSDelay), to_string(e.RSCDelay)});
}
