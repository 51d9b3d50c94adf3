// What the Graph Statistics dialog shows: one row per plotted slot (name, points, minimum,
// maximum, mean) and the range line, the x axis's label with the times of slot 0's first and
// last point. A plotted slot without points has no mean: its Mean shows "-".
// Texts are English but for the variable names, which come translated, and the decimal mark,
// which the caller gives. Pure; any thread.
#pragma once

#include "client/app/GraphSeries.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace gw {

inline constexpr int kGraphStatsColumns = 5;
// Columns 2 to 5 are this wide; column 1 takes the rest of the viewport.
inline constexpr int kGraphStatsNumberWidth = 90;

// The column titles, in order.
const std::array<const char*, kGraphStatsColumns>& GraphStatsTitles();
// The language-file entry of each title: its own text, but for "Min", whose entry is not the
// delay texts' abbreviation of minutes.
const std::array<const char*, kGraphStatsColumns>& GraphStatsTitleEntries();

struct GraphStatsRow {
  int row = 0;  // 1-based: the slot's number + 1
  std::array<std::string, kGraphStatsColumns> cells;
  bool operator==(const GraphStatsRow&) const = default;
};

// The rows of the plotting slots, in slot order; figures with decimals take `decimalMark`
// between their whole part and their decimals (a comma in the languages that write one).
std::vector<GraphStatsRow> GraphStatsRows(const std::vector<CGraphSeries>& series, char decimalMark = '.');

// "%02d:%02d:%02d" of a stamp's time of day.
std::string GraphStatsTime(const CTimeStamp& stamp);

// The range line: with a "-" in `label` from its third character on, the text before the
// character in front of it, three spaces, the first time, "  -  ", the text after the "-", three
// spaces and the last time; otherwise the label, a space, the first time, "  -  ", the last.
std::string GraphStatsRangeLine(const std::string& label, const CTimeStamp& first, const CTimeStamp& last);

// The width of column 1: the viewport less 446, 30 more on a screen at most 800 pixels wide.
int GraphStatsNameWidth(int viewportWidth, int screenWidth);

// What a command to the dialog does. Print has the id the window system gives Cancel, so the
// Escape key and the window's Close (title bar, Alt+F4, system menu) arrive as that same id:
// only a press of the button itself (`source` a push button) prints; the others end the
// dialog as OK does. Ids other than OK and Print go on to the dialog base.
inline constexpr std::uint16_t kGraphStatsPrint = 2;
enum class GraphStatsAction { End, Print, PassOn };
GraphStatsAction GraphStatsActionOf(std::uint16_t command, std::uint16_t source);

}  // namespace gw
