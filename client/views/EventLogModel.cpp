/*
 * Implements the Event Log viewer's decisions: the switch behind each category box, the widths of
 * the two shared columns, the order of the rows and the view handed to the parser.
 */
#include "client/views/EventLogModel.h"

#include "client/app/ClientTexts.h"

#include <algorithm>

namespace gw {

bool* EventCategorySwitches::ForBox(int boxId) {
  switch (boxId) {
    case IDC_EVENT_CRITICAL: return &critical;
    case IDC_EVENT_INFORMATION: return &information;
    case IDC_EVENT_POWER: return &power;
    case IDC_EVENT_THRESHOLD: return &threshold;
    default: return nullptr;
  }
}

// The pointer into the temporary is only tested against null and never read.
bool IsEventCategoryBox(int controlId) { return EventCategorySwitches{}.ForBox(controlId) != nullptr; }

EventLogWidths EventLogColumnWidths(int screenWidth, int viewportWidth, int timeWidth) {
  // Example: a viewport of 600 on a 1024-pixel screen with a time width of 70 gives room 355,
  // Events 248 and Category 106; a negative room gives 0 for both.
  const int room = viewportWidth - (screenWidth <= 800 ? 55 : 85) - 90 - timeWidth;
  EventLogWidths widths;
  widths.events = std::max(0, static_cast<int>(room * 0.7));
  widths.category = std::max(0, room - widths.events - 1);
  return widths;
}

int CompareEventLogRows(std::string_view keyA, std::string_view timeA, std::string_view keyB, std::string_view timeB,
                        bool newestFirst) {
  int order = keyA.compare(keyB);
  if (order == 0) order = timeA.compare(timeB);
  // The result is cut to -1, 0 or 1 before the sign flip, so newest first simply reverses the
  // order.
  order = order < 0 ? -1 : order > 0 ? 1 : 0;
  return newestFirst ? -order : order;
}

EventLogView MakeEventLogView(std::int32_t dateFormat, const EventCategorySwitches& switches) {
  EventLogView view;
  view.dateFormat = dateFormat;
  view.criticalName = GetCategoryName(1);
  view.powerName = GetCategoryName(2);
  view.informationName = GetCategoryName(0);
  view.thresholdName = GetCategoryName(3);
  view.showCritical = switches.critical;
  view.showInformation = switches.information;
  view.showPower = switches.power;
  view.showThreshold = switches.threshold;
  return view;
}

}  // namespace gw
