// CGraphDataParser: the retrieval job with which the graph fills its chart (log kind 0, the
// data log). Every line of the date range becomes one point of each plotted series: its x the
// seconds from the chart's time origin to the line's time, its y the value of the series'
// variable. The points of a series are in time order after every file, whatever order the
// server lists the files in. The parser keeps each slot's figures (point count, sum, minimum, maximum, first and
// last time), keeps the time origin at the earliest time seen, and stops the retrieval when a
// series would hold more than 10,080 points (the overflow flag).
//
// Everything it fills is its own (the points in fixed arrays of 10,080 per series, so no point
// costs an allocation); the graph copies it into its chart and slots on the GUI thread: the
// points' x are seconds from Origin().
//
// Threads: as CTransferJob. SetView before Start; the results on the GUI thread while the
// worker waits.
#pragma once

#include "client/app/GraphSeries.h"
#include "client/app/TransferJob.h"
#include "client/framework/Chart.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The most values a data-log line holds: one per variable of the table.
inline constexpr int kGraphMaxValues = 40;

// What the parser reads of the graph, copied when the graph starts the retrieval.
struct GraphView {
  std::int32_t usedSeries = 0;               // slots 0 .. usedSeries - 1 plot
  std::vector<CGraphSeries> series;          // the four slots, their figures cleared by the graph
  std::array<CGraphVariableEntry, kGraphMaxValues> entries;  // the variable entries
  CTimeStamp origin = CurrentLocalTimeStamp();  // the chart's x-axis time origin
  std::int32_t dateFormat = 0;               // the user's date layout
  std::string beginDate;                     // the graph's date fields, in that layout
  std::string endDate;
};

class CGraphDataParser : public CTransferJob {
 public:
  explicit CGraphDataParser(CDialog* owner);
  // Stops a running worker before the points go.
  ~CGraphDataParser() override { Stop(); }

  void SetView(GraphView view);
  // 1: go on with the next file; 0: stop (no owner, the file cannot be read, or the point
  // limit was reached).
  std::int32_t Analyze(const std::string& localFile) override;

  // The slots with their figures (as given, then updated).
  const std::vector<CGraphSeries>& Series() const { return m_view.series; }
  // Chart series 0..3: the number of points and the points.
  std::int32_t PointCount(int chartSeries) const;
  const ChartPoint* Points(int chartSeries) const;
  // The x-axis time origin the points' x count from.
  const CTimeStamp& Origin() const { return m_origin; }
  // 1 once a series would have held more than 10,080 points.
  std::int32_t Overflow() const { return m_nOverflow; }
  // The x-axis label: the range as one long date, or two joined by " - ".
  const std::string& XAxisLabel() const { return m_strXLabel; }
  // 1 before the first file; one more after each file read to its end or left early.
  std::int32_t FileCounter() const { return m_nFileCounter; }

  CDialog* m_pOwnerDlg;

 private:
  // Moves the origin, keeping every stored point at its time.
  void MoveOrigin(const CTimeStamp& origin);
  // Stores the point of one line in each plotted slot; sets the overflow flag instead when a
  // slot is full.
  void StorePoints(double x, const CTimeStamp& stamp, const double* values, int valueCount);
  void BuildXAxisLabel();
  // Puts each plotted series' points back in time order after a file that brought earlier
  // times than the points already stored, with its first and last times those of its earliest
  // and latest point.
  void KeepTimeOrder();

  GraphView m_view;
  std::int32_t m_nFileCounter = 1;
  std::int32_t m_nOverflow = 0;
  std::int32_t m_nChartIndex = -1;  // the chart series that received a point last in this file
  CTimeStamp m_origin;
  std::array<std::int32_t, kChartSeriesCount> m_counts{};
  std::array<std::vector<ChartPoint>, kChartSeriesCount> m_points;
  std::string m_strXLabel;
};
