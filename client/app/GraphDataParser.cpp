/*
 * Fills the graph's chart from data-log files. SetView installs the graph's slots and variable
 * entries. For each file, Analyze turns every in-range line into a stamp, moves the origin back
 * for earlier lines, and hands the values to StorePoints. StorePoints appends a point per plotted
 * slot and updates that slot's figures. After the file, KeepTimeOrder re-sorts out-of-order series
 * and BuildXAxisLabel rewrites the label.
 */
#include "GraphDataParser.h"

#include "client/app/DateTime.h"
#include "client/app/LogLineFields.h"
#include "client/config/IniFile.h"
#include "common/LenientNumbers.h"

#include <algorithm>
#include <fstream>

CGraphDataParser::CGraphDataParser(CDialog* owner) : CTransferJob(LOG_DATA, owner), m_pOwnerDlg(owner) {
  // Each series' array is sized to the limit once, so StorePoints writes by index and m_counts
  // tells how many points are filled.
  for (auto& points : m_points) points.resize(kChartMaxPoints);
  SetView({});
}

void CGraphDataParser::SetView(GraphView view) {
  m_view = std::move(view);
  // Four slots, whatever the graph gave; the used ones are the first.
  for (int i = static_cast<int>(m_view.series.size()); i < kChartSeriesCount; ++i) m_view.series.emplace_back("", 1, i);
  if (m_view.usedSeries < 0) m_view.usedSeries = 0;
  if (m_view.usedSeries > static_cast<std::int32_t>(m_view.series.size())) {
    m_view.usedSeries = static_cast<std::int32_t>(m_view.series.size());
  }
  m_origin = m_view.origin;
}

std::int32_t CGraphDataParser::PointCount(int chartSeries) const {
  if (chartSeries < 0 || chartSeries >= kChartSeriesCount) return 0;
  return m_counts[static_cast<std::size_t>(chartSeries)];
}

const ChartPoint* CGraphDataParser::Points(int chartSeries) const {
  if (chartSeries < 0 || chartSeries >= kChartSeriesCount) return nullptr;
  return m_points[static_cast<std::size_t>(chartSeries)].data();
}

void CGraphDataParser::MoveOrigin(const CTimeStamp& origin) {
  const double shift = TimeDifference(m_origin, origin);
  for (std::size_t s = 0; s < m_points.size(); ++s) {
    // Subtracting the origin difference from every stored x keeps the points on their times when
    // the origin moves.
    for (std::int32_t i = 0; i < m_counts[s]; ++i) m_points[s][static_cast<std::size_t>(i)].x -= shift;
  }
  m_origin = origin;
}

void CGraphDataParser::StorePoints(double x, const CTimeStamp& stamp, const double* values, int valueCount) {
  for (std::int32_t s = 0; s < m_view.usedSeries; ++s) {
    CGraphSeries& slot = m_view.series[static_cast<std::size_t>(s)];
    const std::int32_t chart = slot.GetChartIndex();
    // Set before the checks below, so after any line reaching a used slot it is no longer -1,
    // which Analyze reads as "a line has been handled".
    m_nChartIndex = chart;
    const std::int32_t variable = slot.GetVariable();
    if (chart < 0 || chart >= kChartSeriesCount || variable < 0 || variable >= kGraphMaxValues) continue;
    const std::int32_t position = m_view.entries[static_cast<std::size_t>(variable)].displayPosition;
    // A line without this variable's value (a line of another variable table) gives no point.
    if (position < 1 || position > valueCount) continue;
    const double value = values[position];
    const std::int32_t n = slot.GetPointCount() + 1;
    // The point is dropped and the flag set, and Analyze stops before the next line.
    if (n > kChartMaxPoints) {
      m_nOverflow = 1;
      continue;
    }
    slot.SetPointCount(n);
    m_counts[static_cast<std::size_t>(chart)] = n;
    m_points[static_cast<std::size_t>(chart)][static_cast<std::size_t>(n - 1)] = {x, value};
    if (n == 1) {
      slot.SetFirstTime(stamp);
      slot.SetMinimum(value);
      slot.SetMaximum(value);
    } else {
      slot.SetLastTime(stamp);
      if (value < slot.GetMinimum()) slot.SetMinimum(value);
      if (value > slot.GetMaximum()) slot.SetMaximum(value);
    }
    slot.AddToSum(value);
  }
}

void CGraphDataParser::KeepTimeOrder() {
  const auto earlier = [](const ChartPoint& a, const ChartPoint& b) { return a.x < b.x; };
  for (std::int32_t s = 0; s < m_view.usedSeries; ++s) {
    CGraphSeries& slot = m_view.series[static_cast<std::size_t>(s)];
    const std::int32_t chart = slot.GetChartIndex();
    if (chart < 0 || chart >= kChartSeriesCount) continue;
    std::vector<ChartPoint>& points = m_points[static_cast<std::size_t>(chart)];
    const auto end = points.begin() + m_counts[static_cast<std::size_t>(chart)];
    // Sorting runs only when a file brought earlier points. The first and last times are then
    // rebuilt from the origin plus the smallest and largest x.
    if (std::is_sorted(points.begin(), end, earlier)) continue;
    // Stable: points of one time keep the order of their lines.
    std::stable_sort(points.begin(), end, earlier);
    slot.SetFirstTime(TimeStampPlusSeconds(m_origin, points.front().x));
    slot.SetLastTime(TimeStampPlusSeconds(m_origin, (end - 1)->x));
  }
}

void CGraphDataParser::BuildXAxisLabel() {
  const auto begin = gw::ParseDateText(m_view.beginDate, m_view.dateFormat);
  const auto end = gw::ParseDateText(m_view.endDate, m_view.dateFormat);
  // The graph checked its dates before it started; should one not read, the range stands in.
  const auto longDate = [](const std::optional<std::chrono::year_month_day>& date, std::int32_t number) {
    if (date) return gw::FormatDateText(*date, 6);
    // A date key such as 19980407 splits into year 1998, month 4, day 7.
    return gw::FormatDate(number / 10000, number / 100 % 100, number % 100, 6);
  };
  m_strXLabel = longDate(begin, m_nFirstDate);
  if (m_nFirstDate != m_nLastDate) m_strXLabel += " - " + longDate(end, m_nLastDate);
}

std::int32_t CGraphDataParser::Analyze(const std::string& localFile) {
  if (!m_pOwnerDlg || !m_pOwner) return 0;
  std::ifstream in(localFile, std::ios::binary);
  if (!in.is_open()) return 0;
  m_nChartIndex = -1;
  double values[kGraphMaxValues + 1] = {};
  std::string line;
  while (m_nOverflow == 0 && !Abandoned() && gw::ReadLine(in, line)) {
    if (line.empty()) continue;
    gw::LogFields fields(line);
    const gw::LogTime time = gw::ReadLogTime(fields);
    // A line whose month or day is no day of the calendar has no place on the time axis.
    if (!time.IsCalendarDate()) continue;
    const std::int64_t date = time.DateKey();
    if (date < m_nFirstDate) continue;
    // Lines are taken to be in time order within a file, so the first date past the range ends the
    // file.
    if (date > m_nLastDate) break;  // the file is in time order
    const CTimeStamp stamp{time.SecondsOfDay(), JulianDayNumber(time.year, time.month, time.day)};

    // The first line of the first file sets the origin; after that, only a line earlier than the
    // origin moves it.
    if (m_nChartIndex == -1 && m_nFileCounter == 1) {
      MoveOrigin(stamp);
    } else if (stamp.day < m_origin.day || (stamp.day == m_origin.day && stamp.seconds < m_origin.seconds)) {
      MoveOrigin(stamp);
    }

    // Values 1..40: the fields behind the time; those past the 40th have no place.
    int valueCount = 0;
    // Values go into slots 1..40 while Ended() holds; index 0 stays unused.
    if (fields.Ended()) {
      do {
        values[++valueCount] = LenientDouble(fields.Next());
      } while (fields.Ended() && valueCount < kGraphMaxValues);
    }
    // For an origin at 3600 s on day D, a line at 0 s on day D+1 gets x = 86400 - 3600 = 82800.
    const double x = static_cast<double>((static_cast<std::int64_t>(stamp.day) - m_origin.day) * 86400 +
                                         (stamp.seconds - m_origin.seconds));
    StorePoints(x, stamp, values, valueCount);
  }
  KeepTimeOrder();
  ++m_nFileCounter;
  BuildXAxisLabel();
  return m_nOverflow ? 0 : 1;
}
