// What the Event Log viewer decides, without windows: its four category switches and their
// check boxes, the widths of its columns, the order of the rows and what it hands the parser.
// Pure functions and a plain value; GUI thread for the switches.
#pragma once

#include "client/app/EventLogParser.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace gw {

// The check boxes of the categories.
enum EventCategoryBox : int {
  IDC_EVENT_POWER = 222,
  IDC_EVENT_CRITICAL = 214,
  IDC_EVENT_THRESHOLD = 466,
  IDC_EVENT_INFORMATION = 467,
};

// Which categories the list shows (all at first).
struct EventCategorySwitches {
  bool critical = true;
  bool information = true;
  bool power = true;
  bool threshold = true;

  // The switch of check box `boxId`; null for another control.
  bool* ForBox(int boxId);
};

// Whether `controlId` is one of the four category check boxes.
bool IsEventCategoryBox(int controlId);

// The widths of the Events and Category columns: with V the viewport's width less 85 (less 55
// on a screen at most 800 pixels wide) less the lamp, date and time columns (90 and the time's
// `timeWidth`), E = V x 0.7 cut to a whole number and C = V - E - 1; neither below 0.
struct EventLogWidths {
  int events = 0;
  int category = 0;
};
EventLogWidths EventLogColumnWidths(int screenWidth, int viewportWidth, int timeWidth = 70);

// The fixed widths: lamp 20, date 70, time 70 (more for a wider time text), hidden key 70.
inline constexpr int kEventLampWidth = 20;
inline constexpr int kEventDateWidth = 70;
inline constexpr int kEventTimeWidth = 70;
inline constexpr int kEventKeyWidth = 70;

// The date keys as text, then the time texts as text: newest first while `newestFirst`, else
// oldest first; negative when row A goes first.
int CompareEventLogRows(std::string_view keyA, std::string_view timeA, std::string_view keyB, std::string_view timeB,
                        bool newestFirst);

// What the parser reads of the viewer: the date layout, the four translated names (Critical 1,
// Power 2, Information 0, Threshold 3, as GetCategoryName gives them) and the switches.
EventLogView MakeEventLogView(std::int32_t dateFormat, const EventCategorySwitches& switches);

}  // namespace gw
