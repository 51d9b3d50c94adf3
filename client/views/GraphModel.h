// What the Graph Variables dialog decides: which variables it offers and which one it plots
// first, which of its four plot slots a variable takes, the state of its buttons, what a
// retrieval is asked for (the slots' figures cleared, one-point series, legend labels in slot
// order), and what a finished retrieval leaves in the slots and the chart: the points, the
// x axis from the first day's 00:00:00 to the last day's 23:59:59, and the y axis from the
// lower of 0 and the smallest value of this retrieval to 1.2 times the higher of 0 and its
// largest. The chart's stored ranges are restarted by each retrieval and by Reset, so they
// always describe the points shown (the Scale Settings dialog's automatic scale reads them).
//
// The model works on the chart's data (CChart holds no window until it is attached); the dialog
// only maps its controls to these calls, brackets chart changes with the chart's updating flag
// and repaints. Variable names are shown through the client's translation (TranslateClientText).
// One thread at a time (the dialog's).
#pragma once

#include "client/app/GraphDataParser.h"
#include "client/app/GraphSeries.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CChart;

namespace gw {

class VariableTable;

inline constexpr int kGraphSlotCount = 4;
inline constexpr int kGraphEntryCount = kGraphMaxValues;  // one entry per client variable
// The y axis reaches at least this far above the largest value, then on to a round number.
inline constexpr double kGraphHeadroom = 1.2;

// The dialog's buttons as the model leaves them (true: enabled).
struct GraphButtons {
  bool add = true;
  bool reset = false;
  bool statistics = false;
  bool print = false;
  bool scale = false;
  bool apply = true;
  bool operator==(const GraphButtons&) const = default;
};

// One item of the variable list: its text and the entry it stands for.
struct GraphListItem {
  std::string text;
  int entry = -1;
  bool operator==(const GraphListItem&) const = default;
};

// What the end of a retrieval says, English: "Unable to retrieve the log files" when it failed
// (status 4, 5 or 6), unless the point limit ended it: then "Maximum data points exceeded." and
// "Select smaller date range." (two texts of one box). Nothing for a good or cancelled one.
std::vector<std::string> GraphRetrievalMessages(std::int32_t status, std::int32_t overflow);

// A variable's name as the graph shows it (the driver's translation, then the client's).
std::string GraphVariableText(const std::string& name);

// The day of a YYYYMMDD number at a time of day, as a chart time stamp.
CTimeStamp GraphDayStamp(std::int32_t yyyymmdd, int secondsOfDay);

class GraphModel {
 public:
  GraphModel();

  // Copies the name, display position and type of each of the table's variables into the
  // entry of the same index; the rest are emptied.
  void LoadVariableEntries(const VariableTable& table);
  // The variables that can be plotted (logged, type 0 or 1), by translated name ascending, each
  // with its entry index.
  std::vector<GraphListItem> ListItems() const;
  // The item plotted when the dialog opens: the translated "Input Voltage", else "UPS Mode",
  // else the first; -1 for an empty list.
  static int DefaultItem(const std::vector<GraphListItem>& items);

  // Plots entry `entry` in the lowest free slot unless a slot already plots a variable of that
  // name or none is free. Reset is enabled in every case, Add disabled once no slot is free.
  void AddSeries(int entry);
  // Frees every slot and empties the chart (labels, counts, flags, stored ranges). Statistics...
  // keeps its state.
  void RemoveAllSeries(CChart& chart);

  // A retrieval begins: Apply off, the figures of the plotting slots cleared, every plotting
  // slot's chart series one point long and drawn, the legend labels in slot order. Returns what
  // the parser reads of the graph.
  GraphView PrepareRetrieval(CChart& chart, std::int32_t dateFormat, const std::string& beginDate,
                             const std::string& endDate);
  // A retrieval of firstDate..lastDate (YYYYMMDD) has ended: its figures go to the slots and its
  // points to the chart; the axes and label are set; the four buttons are enabled.
  void TakeRetrieval(const CGraphDataParser& parser, std::int32_t firstDate, std::int32_t lastDate, CChart& chart);

  // A date field was typed in.
  void OnDateTyped() { m_buttons.apply = true; }

  const GraphButtons& Buttons() const { return m_buttons; }
  const std::vector<CGraphSeries>& Series() const { return m_series; }
  const std::array<CGraphVariableEntry, kGraphEntryCount>& Entries() const { return m_entries; }
  int EntryCount() const { return m_entryCount; }
  std::int32_t UsedSeries() const { return m_usedSeries; }
  std::int32_t Overflow() const { return m_overflow; }
  std::int32_t RetrievalNeeded() const { return m_retrievalNeeded; }
  // 1 automatic, 0 manual: the Scale Settings dialog's choice, kept while the graph is open.
  std::int32_t& ScaleMode() { return m_scaleMode; }

 private:
  std::vector<CGraphSeries> m_series;
  std::array<CGraphVariableEntry, kGraphEntryCount> m_entries;
  int m_entryCount = 0;
  GraphButtons m_buttons;
  std::int32_t m_usedSeries = 0;
  std::int32_t m_overflow = 0;
  std::int32_t m_retrievalNeeded = 0;
  std::int32_t m_scaleMode = 1;
};

}  // namespace gw
