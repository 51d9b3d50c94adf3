// The chart's data model: series, axes with their data ranges, and the time origins.
#include "client/framework/Chart.h"

#include <algorithm>

// Holds the points of kChartSeriesCount series and the data range of each axis. Every SetX or SetY
// call stores a coordinate and widens the matching axis's range, and emptying a series resets both
// ranges. CChartTimeOrigin keeps the stamp that x or y values are counted from. Moving that stamp
// rewrites every stored value through SetX or SetY, so the axis range is rebuilt as it goes.
CChartTimeOrigin::CChartTimeOrigin(CChartAxis& axis, CChart& chart)
    : m_stamp(CurrentLocalTimeStamp()), m_axis(&axis), m_chart(&chart) {}

void CChartTimeOrigin::SetOrigin(const CTimeStamp& newOrigin) {
  // Every value loses the same shift, so the spacing between points is kept; with a shift of 60, a
  // value of 120 becomes 60.
  const double shift = TimeDifference(m_stamp, newOrigin);
  CChartData& data = m_chart->data;
  // Index 0 is the x axis; any other index rewrites the y values.
  const bool xAxis = m_axis->Index() == 0;
  for (int s = 0; s < kChartSeriesCount; ++s) {
    CChartData::Series& series = data.m_series[s];
    for (int i = 0; i < series.count; ++i) {
      ChartPoint& point = series.points[i];
      const double v = (xAxis ? point.x : point.y) - shift;
      // The first point of series 0 restarts the range at its own shifted value, so the widening
      // that follows covers shifted values only.
      if (s == 0 && i == 0) {
        m_axis->dataMinimum = v;
        m_axis->dataMaximum = v;
      }
      if (xAxis) {
        data.SetX(s, i, v);
      } else {
        data.SetY(s, i, v);
      }
    }
  }
  // The stamp changes only after every value has been moved to it.
  m_stamp = newOrigin;
}

CChartAxis::CChartAxis(CChart& chart, int index) : origin(*this, chart), m_index(index) {}

// This only ever grows the range; only ResetDataRange or SetOrigin brings it back in.
void CChartAxis::Widen(double v) {
  if (v < dataMinimum) dataMinimum = v;
  if (v > dataMaximum) dataMaximum = v;
}

void CChartAxis::ResetDataRange() {
  dataMinimum = kChartRangeResetMinimum;
  dataMaximum = kChartRangeResetMaximum;
}

CChartData::CChartData(CChart& chart) : m_chart(&chart) {}

bool CChartData::IsPoint(int series, int point) {
  return series >= 0 && series < kChartSeriesCount && point >= 0 && point < kChartMaxPoints;
}

void CChartData::SetCount(int series, int count) {
  if (series < 0 || series >= kChartSeriesCount) return;
  // The count is held to 0..kChartMaxPoints, so a count of kChartMaxPoints + 5 stores
  // kChartMaxPoints.
  m_series[series].count = std::clamp(count, 0, kChartMaxPoints);
  if (count == 0) {
    // Emptying any one series resets both axes, even while other series still hold points.
    m_chart->xAxis.ResetDataRange();
    m_chart->yAxis.ResetDataRange();
  }
}

void CChartData::SetX(int series, int point, double x) {
  // Only the capacity is checked, not the count, so a point beyond the count can be set and still
  // widens the range.
  if (!IsPoint(series, point)) return;
  m_series[series].points[point].x = x;
  m_chart->xAxis.Widen(x);
}

void CChartData::SetY(int series, int point, double y) {
  if (!IsPoint(series, point)) return;
  m_series[series].points[point].y = y;
  m_chart->yAxis.Widen(y);
}

void CChartData::SetSeriesFlag(int series, int value) {
  if (series < 0 || series >= kChartSeriesCount) return;
  m_series[series].drawFlag = value;
}

int CChartData::Count(int series) const {
  return series >= 0 && series < kChartSeriesCount ? m_series[series].count : 0;
}

int CChartData::SeriesFlag(int series) const {
  return series >= 0 && series < kChartSeriesCount ? m_series[series].drawFlag : 0;
}

ChartPoint CChartData::Point(int series, int point) const {
  // A series or point outside capacity gives a default-constructed point.
  return IsPoint(series, point) ? m_series[series].points[point] : ChartPoint{};
}

// The array has room for kChartMaxPoints points, of which Count(series) are in use.
const ChartPoint* CChartData::Points(int series) const {
  return series >= 0 && series < kChartSeriesCount ? m_series[series].points.data() : nullptr;
}
