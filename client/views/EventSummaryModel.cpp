/*
 * Implements the Event Summary's pure decisions. The fixed column table ties each grid column to
 * its position in an event's action mask. EventSummaryMarks and EventSummaryRowOf read a row
 * through that table; the other functions give the startup requests, the event to open and the
 * translated titles.
 */
#include "client/views/EventSummaryModel.h"

#include "client/app/Translate.h"

namespace gw {

const std::array<EventSummaryColumn, kEventSummaryColumns>& EventSummaryColumnTable() {
  // Grid order differs from mask order: columns 2 to 8 read mask positions 0, 3, 4, 5, 6, 1 and 2.
  static const std::array<EventSummaryColumn, kEventSummaryColumns> columns = {{
      {"Event", -1, true},
      {"Broadcast", 0, true},
      {"O/S\nShutdown", 3, true},
      {"UPS\nShutdown", 4, true},
      {"Remote\nShutdown", 5, true},
      {nullptr, 6, false},  // the SNMP trap flag: kept, never shown
      {"Paging", 1, true},
      {"Execute\nCommand", 2, true},
  }};
  return columns;
}

std::array<bool, kEventSummaryMarkColumns> EventSummaryMarks(std::string_view mask) {
  std::array<bool, kEventSummaryMarkColumns> marks{};
  const auto& columns = EventSummaryColumnTable();
  // Column 0 is the text and has no mask position, so the loop starts at 1.
  for (std::size_t c = 1; c < columns.size(); ++c) {
    const auto at = static_cast<std::size_t>(columns[c].maskCharacter);
    // Example: mask "1010000" sets marks 0 (Broadcast, position 0) and 6 (Execute Command,
    // position 2); any character other than '1' leaves a mark clear.
    marks[c - 1] = at < mask.size() && mask[at] == '1';
  }
  return marks;
}

std::optional<EventSummaryRow> EventSummaryRowOf(const ClientTables& tables, std::int32_t event) {
  // The index is checked before the table is indexed.
  if (!tables.events.IsEvent(event)) return std::nullopt;
  const CEventRecord& e = tables.events.Events[static_cast<std::size_t>(event)];
  EventSummaryRow row;
  row.text = TranslateClientText(e.SetName, kDriverTexts);
  row.marks = EventSummaryMarks(e.ActionMask);
  return row;
}

std::vector<std::string> EventSummaryRequests(const EventTable& events) {
  std::vector<std::string> requests;
  for (std::int32_t i = 0; i < events.Count; ++i) {
    requests.push_back(std::to_string(kEventActionMaskRequest) + "," + std::to_string(i));
  }
  return requests;
}

std::int32_t EventManagerEventFor(int selectedRow, int rowCount) {
  if (rowCount <= 0) return -1;
  // Example: row 3 of 5 gives event 2; row 0, or a row past the count, gives event 0.
  if (selectedRow >= 1 && selectedRow <= rowCount) return selectedRow - 1;
  return 0;
}

bool IsInertSummaryCommand(int command) {
  return command == kEventSummaryAdd || command == kEventSummaryModify || command == kEventSummaryDelete;
}

std::string SummaryColumnTitle(const char* englishTitle) {
  if (!englishTitle) return {};
  std::string key;
  for (const char* c = englishTitle; *c; ++c) key += *c == '\n' ? std::string("\\n") : std::string(1, *c);
  std::string translated = TranslateClientText(key);
  // Each search resumes just past the break it put in.
  for (std::size_t at = translated.find("\\n"); at != std::string::npos; at = translated.find("\\n", at + 1)) {
    translated.replace(at, 2, "\n");
  }
  return translated;
}

}  // namespace gw
