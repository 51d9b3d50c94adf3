/*
 * Builds the texts of the Graph Statistics dialog from the graph's series: column titles, one row
 * of figures per plotted slot, the range line of times, the width of the names' column, and what a
 * command does. Each function is pure and works from its arguments alone; the static title arrays
 * live for the whole run, so the references returned stay valid.
 */
#include "client/views/GraphStatsModel.h"

#include "client/framework/DecimalText.h"
#include "client/views/GraphModel.h"
#include "platform/gui/Message.h"

#include <cstdio>

namespace gw {


const std::array<const char*, kGraphStatsColumns>& GraphStatsTitles() {
  static const std::array<const char*, kGraphStatsColumns> titles = {"Variable Name", "Points", "Min", "Max", "Mean"};
  return titles;
}

const std::array<const char*, kGraphStatsColumns>& GraphStatsTitleEntries() {
  static const std::array<const char*, kGraphStatsColumns> entries = {"Variable Name", "Points", "Min (Minimum)",
                                                                      "Max", "Mean"};
  return entries;
}

std::vector<GraphStatsRow> GraphStatsRows(const std::vector<CGraphSeries>& series, char decimalMark) {
  std::vector<GraphStatsRow> rows;
  for (std::size_t s = 0; s < series.size(); ++s) {
    const CGraphSeries& slot = series[s];
    // An empty slot gives no row, but the numbering still follows the slot index: with slots 0 and
    // 2 plotted, the rows are 1 and 3.
    if (slot.IsEmpty()) continue;
    const int points = slot.GetPointCount();
    GraphStatsRow row;
    row.row = static_cast<int>(s) + 1;
    row.cells[0] = GraphVariableText(slot.GetName());
    row.cells[1] = DecimalText("%.0f", points, decimalMark);
    row.cells[2] = DecimalText("%.2f", slot.GetMinimum(), decimalMark);
    row.cells[3] = DecimalText("%.2f", slot.GetMaximum(), decimalMark);
    // A retrieval that found nothing for the variable has no mean to show.
    row.cells[4] = points > 0 ? DecimalText("%.3f", slot.GetSum() / points, decimalMark) : "-";
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string GraphStatsTime(const CTimeStamp& stamp) {
  const int seconds = stamp.seconds;
  char text[32];
  // The hours are not wrapped at 24; minutes and seconds are each taken modulo 60, so 3725 seconds
  // gives "01:02:05".
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

std::string GraphStatsRangeLine(const std::string& label, const CTimeStamp& first, const CTimeStamp& last) {
  const std::string firstTime = GraphStatsTime(first);
  const std::string lastTime = GraphStatsTime(last);
  const std::size_t dash = label.find('-');
  // A dash at position 0 or 1, or no dash, takes the plain form, so dash - 1 below is at least 1.
  if (dash == std::string::npos || dash < 2) return label + " " + firstTime + "  -  " + lastTime;
  // The character before the dash is dropped. For "From - To" the dash is at 5, and the line is
  // "From   08:00:00  -   To   09:00:00".
  return label.substr(0, dash - 1) + "   " + firstTime + "  -  " + label.substr(dash + 1) + "   " + lastTime;
}

int GraphStatsNameWidth(int viewportWidth, int screenWidth) {
  int width = viewportWidth - 446;
  // With a 600 viewport on an 800-pixel screen, 600 - 446 + 30 gives 184.
  if (screenWidth <= 800) width += 30;
  // A viewport too narrow for the figures leaves the names' width to the container.
  return width > 0 ? width : 0;
}

GraphStatsAction GraphStatsActionOf(std::uint16_t command, std::uint16_t source) {
  if (command == DID_OK) return GraphStatsAction::End;
  if (command != kGraphStatsPrint) return GraphStatsAction::PassOn;
  // Command 2 from the push button prints; the same id from Escape or Close ends the dialog.
  return source == CMDSRC_PUSHBUTTON ? GraphStatsAction::Print : GraphStatsAction::End;
}

}  // namespace gw
