/*
 * Implements the graph's decisions without touching controls: variable entries and list items,
 * four plot slots in m_series with their figures, and the GraphButtons flags the dialog copies
 * onto its buttons. The dialog calls LoadVariableEntries, ListItems and DefaultItem when it opens,
 * AddSeries or RemoveAllSeries from the buttons, PrepareRetrieval before a parser starts and
 * TakeRetrieval when it ends. PrepareRetrieval hands the parser the slots and entries in a
 * GraphView, and TakeRetrieval reads the parser's figures back by the same slot index.
 */
#include "client/views/GraphModel.h"

#include "client/app/ClientTables.h"
#include "client/app/DateTime.h"
#include "client/app/Translate.h"
#include "client/framework/Chart.h"
#include "client/framework/ChartLayout.h"
#include "client/views/LogRetrievalOutcome.h"
#include "common/UpsRecords.h"

#include <algorithm>

namespace gw {

// The name goes through the driver's text table first, and that result is then translated again
// through the client's texts.
std::string GraphVariableText(const std::string& name) {
  return TranslateClientText(TranslateClientText(name, kDriverTexts));
}

std::vector<std::string> GraphRetrievalMessages(std::int32_t status, std::int32_t overflow) {
  // A full series ends the analysis as a failure would: the limit's own message says why.
  if (overflow) return {"Maximum data points exceeded.", "Select smaller date range."};
  // Only these three statuses produce the failure text; any other status gives no message.
  if (status == TRANSFER_ANALYZE_FAILED || status == TRANSFER_BAD_NAME || status == TRANSFER_RECEIVE_FAILED) {
    return {kUnableToRetrieveText};
  }
  return {};
}

CTimeStamp GraphDayStamp(std::int32_t yyyymmdd, int secondsOfDay) {
  // The year, month and day are split out of the YYYYMMDD number by division and remainder, and
  // the stamp holds the seconds of the day with that date's Julian day number.
  return {secondsOfDay, JulianDayNumber(yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100)};
}

GraphModel::GraphModel() {
  // The four slots are made here and never removed; AddSeries and RemoveAllSeries only fill and
  // empty them, so index s always stays slot s.
  for (int i = 0; i < kGraphSlotCount; ++i) m_series.emplace_back("", 1, i);
}

void GraphModel::LoadVariableEntries(const VariableTable& table) {
  // The count is clamped to 0..kGraphEntryCount so a negative or oversized table count cannot
  // index past m_entries; every entry is reset, so entries past the count keep nothing from an
  // earlier load.
  m_entryCount = std::clamp(table.Count, 0, kGraphEntryCount);
  for (int i = 0; i < kGraphEntryCount; ++i) {
    CGraphVariableEntry& entry = m_entries[static_cast<std::size_t>(i)];
    entry = CGraphVariableEntry();
    if (i >= m_entryCount) continue;
    const CVariable& variable = table.Variables[static_cast<std::size_t>(i)];
    entry.name = variable.Name;
    entry.displayPosition = variable.DisplayPosition;
    entry.type = variable.Type;
  }
}

std::vector<GraphListItem> GraphModel::ListItems() const {
  std::vector<GraphListItem> items;
  for (int i = 0; i < m_entryCount; ++i) {
    const CGraphVariableEntry& entry = m_entries[static_cast<std::size_t>(i)];
    if (entry.displayPosition == -1) continue;  // not logged
    if (entry.type != VALUE_TYPE_INTEGER && entry.type != VALUE_TYPE_FLOAT) continue;
    items.push_back({GraphVariableText(entry.name), i});
  }
  // stable_sort keeps entry order among equal texts, so variables that translate to the same text
  // stay in table order.
  std::stable_sort(items.begin(), items.end(),
                   [](const GraphListItem& a, const GraphListItem& b) { return a.text < b.text; });
  return items;
}

int GraphModel::DefaultItem(const std::vector<GraphListItem>& items) {
  if (items.empty()) return -1;
  // Translated texts are compared, so the preference holds in any language; "Input Voltage" wins
  // wherever it sits, and "UPS Mode" is tried only when it is absent.
  for (const char* preferred : {"Input Voltage", "UPS Mode"}) {
    const std::string text = GraphVariableText(preferred);
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i].text == text) return static_cast<int>(i);
    }
  }
  return 0;
}

void GraphModel::AddSeries(int entry) {
  if (entry < 0 || entry >= kGraphEntryCount) return;
  const std::string& name = m_entries[static_cast<std::size_t>(entry)].name;
  bool plotted = false;
  int freeSlots = 0;
  int lowestFree = -1;
  // The scan runs from the top slot down, so lowestFree ends at the lowest empty index while
  // freeSlots counts all of them. E.g. with slots 0 and 2 filled: freeSlots 2, lowestFree 1; after
  // the add, freeSlots is 1 and Add stays enabled.
  for (int s = kGraphSlotCount - 1; s >= 0; --s) {
    const CGraphSeries& slot = m_series[static_cast<std::size_t>(s)];
    if (slot.IsEmpty()) {
      ++freeSlots;
      lowestFree = s;
    } else if (slot.GetName() == name) {
      plotted = true;
    }
  }
  if (!plotted && lowestFree >= 0) {
    CGraphSeries& slot = m_series[static_cast<std::size_t>(lowestFree)];
    slot.SetVariable(entry);
    slot.SetName(name);
    slot.SetPointCount(0);
    --freeSlots;
    m_buttons.apply = true;
    // Apply is enabled and a retrieval marked needed only when a slot was actually taken.
    m_retrievalNeeded = 1;
  }
  m_buttons.reset = true;
  if (freeSlots == 0) m_buttons.add = false;
}

void GraphModel::RemoveAllSeries(CChart& chart) {
  for (CGraphSeries& slot : m_series) {
    if (slot.IsEmpty()) continue;
    slot.SetName("");
    slot.SetVariable(-1);
    slot.SetMinimum(0.0);
    slot.SetMaximum(0.0);
    slot.ResetSum();
    slot.SetPointCount(0);
  }
  m_buttons.add = true;
  m_buttons.reset = false;
  m_buttons.print = false;
  m_buttons.scale = false;
  // All kChartSeriesCount chart series are cleared, not only the ones the four slots use.
  for (int c = 0; c < kChartSeriesCount; ++c) {
    chart.data.labels[static_cast<std::size_t>(c)].clear();
    chart.data.SetCount(c, 0);  // restarts the stored ranges as well
    chart.data.SetSeriesFlag(c, 0);
  }
}

GraphView GraphModel::PrepareRetrieval(CChart& chart, std::int32_t dateFormat, const std::string& beginDate,
                                       const std::string& endDate) {
  m_buttons.apply = false;
  m_retrievalNeeded = 0;
  for (CGraphSeries& slot : m_series) {
    if (slot.IsEmpty()) continue;
    slot.SetPointCount(0);
    slot.ResetSum();
    slot.SetMinimum(0.0);
    slot.SetMaximum(0.0);
  }
  m_overflow = 0;
  // The labels are refilled compactly: nextLabel advances only for plotting slots, so slots 0 and
  // 2 plotting give labels 0 and 1; it stops at the last label, so any further slots overwrite
  // that one.
  for (std::string& label : chart.data.labels) label.clear();
  m_usedSeries = 0;
  std::size_t nextLabel = 0;
  for (const CGraphSeries& slot : m_series) {
    if (slot.IsEmpty()) continue;
    ++m_usedSeries;
    // One point draws nothing until the retrieval stores the series' points.
    chart.data.SetCount(slot.GetChartIndex(), 1);
    chart.data.SetSeriesFlag(slot.GetChartIndex(), 1);
    const int variable = slot.GetVariable();
    // The name comes from the entry when the slot's variable index is in range, else from the name
    // stored in the slot.
    const std::string name =
        variable >= 0 && variable < kGraphEntryCount ? m_entries[static_cast<std::size_t>(variable)].name : slot.GetName();
    chart.data.labels[nextLabel] = GraphVariableText(name);
    if (nextLabel < chart.data.labels.size() - 1) ++nextLabel;
  }

  GraphView view;
  view.usedSeries = m_usedSeries;
  view.series = m_series;
  view.entries = m_entries;
  view.origin = chart.xAxis.origin.Stamp();
  view.dateFormat = dateFormat;
  view.beginDate = beginDate;
  view.endDate = endDate;
  return view;
}

void GraphModel::TakeRetrieval(const CGraphDataParser& parser, std::int32_t firstDate, std::int32_t lastDate,
                               CChart& chart) {
  m_overflow = parser.Overflow();
  // The points count from the parser's origin; the chart's stored ranges restart with them.
  chart.xAxis.origin.SetOrigin(parser.Origin());
  chart.xAxis.ResetDataRange();
  chart.yAxis.ResetDataRange();

  bool anyPoint = false;
  double smallest = 0.0;
  double largest = 0.0;
  const std::vector<CGraphSeries>& figures = parser.Series();
  // Slots and the parser's figures pair by index, and the loop stops at the shorter of the two.
  for (std::size_t s = 0; s < m_series.size() && s < figures.size(); ++s) {
    CGraphSeries& slot = m_series[s];
    if (slot.IsEmpty()) continue;
    const CGraphSeries& got = figures[s];
    slot.SetPointCount(got.GetPointCount());
    slot.ResetSum();
    slot.AddToSum(got.GetSum());
    slot.SetMinimum(got.GetMinimum());
    slot.SetMaximum(got.GetMaximum());
    slot.SetFirstTime(got.GetFirstTime());
    slot.SetLastTime(got.GetLastTime());

    const int chartIndex = slot.GetChartIndex();
    // The count is clamped to 0..kChartMaxPoints, so a parser count beyond the chart's capacity is
    // cut to what the chart holds.
    const int count = std::clamp(parser.PointCount(chartIndex), 0, kChartMaxPoints);
    if (count == 0) continue;  // stays one point long: nothing drawn
    chart.data.SetCount(chartIndex, count);
    const ChartPoint* points = parser.Points(chartIndex);
    for (int i = 0; i < count; ++i) {
      chart.data.SetX(chartIndex, i, points[i].x);
      chart.data.SetY(chartIndex, i, points[i].y);
    }
    // The bounds start from the first slot that has points, so slots without points do not pull
    // the range toward 0.0.
    if (!anyPoint) {
      smallest = got.GetMinimum();
      largest = got.GetMaximum();
      anyPoint = true;
    } else {
      smallest = std::min(smallest, got.GetMinimum());
      largest = std::max(largest, got.GetMaximum());
    }
  }

  const CTimeStamp& origin = chart.xAxis.origin.Stamp();
  chart.xAxis.displayedMinimum = TimeDifference(origin, GraphDayStamp(firstDate, 0));
  chart.xAxis.displayedMaximum = TimeDifference(origin, GraphDayStamp(lastDate, 86399));
  // E.g. values from 210 to 240 give y from min(0, 210) = 0 to 1.2 × 240 = 288 before rounding; a
  // negative smallest value such as -5 becomes the lower bound.
  chart.yAxis.displayedMinimum = std::min(0.0, smallest);
  chart.yAxis.displayedMaximum = kGraphHeadroom * std::max(0.0, largest);
  // The axis starts and ends on labelled whole numbers, the values Scale Settings then shows.
  ChartRoundRange(chart.yAxis.displayedMinimum, chart.yAxis.displayedMaximum);

  chart.xAxis.label = parser.XAxisLabel();
  if (chart.xAxis.label.empty()) {
    // No file was read: the range as the parser would have labelled it.
    chart.xAxis.label = FormatDate(firstDate / 10000, firstDate / 100 % 100, firstDate % 100, 6);
    if (firstDate != lastDate) {
      chart.xAxis.label += " - " + FormatDate(lastDate / 10000, lastDate / 100 % 100, lastDate % 100, 6);
    }
  }

  m_buttons.reset = true;
  m_buttons.statistics = true;
  m_buttons.print = true;
  m_buttons.scale = true;
}

}  // namespace gw
