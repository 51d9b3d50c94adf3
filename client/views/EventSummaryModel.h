// What the Event Summary shows and decides, without windows: its ids, the eight columns of its
// grid, the marks of an event's row from the event's action mask, the requests it sends before
// its window exists, and the event the "Event Manager..." button opens.
//
// The action mask is one flag character per action, in the event manager's order: 1 broadcast,
// 2 paging, 3 command file, 4 operating-system shutdown, 5 UPS shutdown, 6 remote shutdown
// clients, 7 the SNMP trap flag (its column is kept invisible); any further character is not
// shown. Pure functions; any thread.
#pragma once

#include "client/app/ClientTables.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gw {

inline constexpr int kEventSummaryDialog = 133;
inline constexpr int kEventSummaryGrid = 479;
inline constexpr int kEventSummaryManager = 474;  // "Event Manager..."
inline constexpr int kEventSummaryClose = 273;
// Kept hidden, and inert even when a command with their ids arrives.
inline constexpr int kEventSummaryAdd = 249;
inline constexpr int kEventSummaryModify = 449;
inline constexpr int kEventSummaryDelete = 197;
inline constexpr int kEventActionMaskRequest = 511;

inline constexpr int kEventSummaryColumns = 8;
inline constexpr int kEventSummaryMarkColumns = 7;  // columns 2 to 8

struct EventSummaryColumn {
  const char* title;  // English; "\n" breaks it into two lines; null for the invisible column
  int maskCharacter;  // 0-based position in the action mask; -1 for the event's text
  bool visible;
};

// Columns 1 to 8, in grid order.
const std::array<EventSummaryColumn, kEventSummaryColumns>& EventSummaryColumnTable();

// The marks of columns 2 to 8 (index 0 is column 2): set where the column's character among the
// first seven of `mask` is "1". A shorter mask leaves the missing columns clear.
std::array<bool, kEventSummaryMarkColumns> EventSummaryMarks(std::string_view mask);

// One grid row: the event's set text (translated through the driver's language file) and its
// marks.
struct EventSummaryRow {
  std::string text;
  std::array<bool, kEventSummaryMarkColumns> marks{};
};
// Event `event` of `tables`; nothing for an index outside the table.
std::optional<EventSummaryRow> EventSummaryRowOf(const ClientTables& tables, std::int32_t event);

// "511,<i>" for every event of the table, first to last.
std::vector<std::string> EventSummaryRequests(const EventTable& events);

// The event "Event Manager..." opens: the selected row's (row 1 is event 0), else the first
// event, else -1 when the grid has no rows. `selectedRow` 0 means none is selected.
std::int32_t EventManagerEventFor(int selectedRow, int rowCount);

// Whether command `command` is one of the hidden buttons', which do nothing.
bool IsInertSummaryCommand(int command);

// A column title as the grid shows it: the translation of the title with its line break written
// "\n" (the language file is line-based, so its sections carry the break as those two
// characters), and each "\n" of the result turned into a line break.
std::string SummaryColumnTitle(const char* englishTitle);

}  // namespace gw
