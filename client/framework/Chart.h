// The chart control: up to four series of (time, value) points plotted against a time axis and
// a value axis, for the client's graphs of logged UPS variables. Its window comes from a dialog
// template as a control of the class "VLChart"; a CChart, constructed separately, holds the
// data and is bound to the window by Attach. The owner fills the chart under BeginUpdate /
// EndUpdate (counts, values, draw flags, displayed ranges), then calls Invalidate. The chart
// also prints itself: a print job calls PrintPage and PrintDone (see Printable.h).
//
// Times are seconds relative to their axis's time origin. Series, point and count limits (4,
// 10,080 and 10,080) are the owner's to respect; a call beyond them is ignored (a count is held
// to the limit), never written past the series.
//
// Threads: everything runs on the GUI thread and takes no locks, except PrintPage and PrintDone,
// which run on the print job's thread. While the printing flag is set the owner leaves the
// data, ranges and labels alone; printing only reads them, and the screen paint writes only the
// plot rectangle and the saved character box, which printing does not share.
#pragma once

#include "client/framework/ChartTime.h"
#include "client/framework/Printable.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/Message.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

class QWidget;
namespace gw {
class PresentationSpace;
}

class CChart;
class CChartAxis;

inline constexpr int kChartSeriesCount = 4;
// Seven days of one point a minute.
inline constexpr int kChartMaxPoints = 7 * 1440;
// What PointToValue gives for a point outside the plot.
inline constexpr double kChartNoValue = 1e308;
// A data range after a reset: every value stored afterwards is both a new minimum and a new
// maximum, whatever its sign.
inline constexpr double kChartRangeResetMinimum = std::numeric_limits<double>::max();
inline constexpr double kChartRangeResetMaximum = std::numeric_limits<double>::lowest();

struct ChartPoint {
  double x = 0.0;  // seconds from the x axis's origin
  double y = 0.0;  // the value
};

// The time origin of an axis. Moving it shifts every stored coordinate on that axis so that the
// points keep their times.
class CChartTimeOrigin {
 public:
  // The origin starts at the local date and time now.
  CChartTimeOrigin(CChartAxis& axis, CChart& chart);
  CChartTimeOrigin(const CChartTimeOrigin&) = delete;
  CChartTimeOrigin& operator=(const CChartTimeOrigin&) = delete;

  const CTimeStamp& Stamp() const { return m_stamp; }
  // Subtracts TimeDifference(old, new) from the axis's coordinate of every stored point of every
  // series, the data range restarting at the first point of series 0, then takes the new origin.
  void SetOrigin(const CTimeStamp& newOrigin);

 private:
  CTimeStamp m_stamp;
  CChartAxis* m_axis;
  CChart* m_chart;
};

class CChartAxis {
 public:
  CChartAxis(CChart& chart, int index);
  CChartAxis(const CChartAxis&) = delete;
  CChartAxis& operator=(const CChartAxis&) = delete;

  int Index() const { return m_index; }  // 0 for the x axis, 1 for the y axis
  // Widens the data range to take in v.
  void Widen(double v);
  void ResetDataRange();

  std::string label;  // drawn under the x axis; the y axis's is not drawn
  // The range the plot shows; the owner sets it.
  double displayedMinimum = 0.0;
  double displayedMaximum = 0.0;
  // The range of the stored values; only a reset or an origin move narrows it.
  double dataMinimum = 0.0;
  double dataMaximum = 0.0;
  CChartTimeOrigin origin;

 private:
  int m_index;
};

class CChartData {
 public:
  explicit CChartData(CChart& chart);
  CChartData(const CChartData&) = delete;
  CChartData& operator=(const CChartData&) = delete;

  // A count of 0 also resets the data range of both axes, whatever the other series hold.
  void SetCount(int series, int count);
  // Store one coordinate of a point and widen its axis's data range.
  void SetX(int series, int point, double x);
  void SetY(int series, int point, double y);
  // The series is drawn only while its flag is non-zero.
  void SetSeriesFlag(int series, int value);

  int Count(int series) const;
  int SeriesFlag(int series) const;
  // The point, or (0, 0) for an index beyond the series.
  ChartPoint Point(int series, int point) const;
  // The stored points of a series (Count of them).
  const ChartPoint* Points(int series) const;

  std::array<std::string, kChartSeriesCount> labels;  // the legend's texts

 private:
  friend class CChartTimeOrigin;
  struct Series {
    int count = 0;
    std::vector<ChartPoint> points = std::vector<ChartPoint>(kChartMaxPoints);
    int drawFlag = 0;
  };
  static bool IsPoint(int series, int point);

  std::array<Series, kChartSeriesCount> m_series;
  CChart* m_chart;
};

class CChart : public CPrintable {
 public:
  CChart();
  // Destroys the chart window if it is still bound (its value display goes with it).
  ~CChart() override;
  CChart(const CChart&) = delete;
  CChart& operator=(const CChart&) = delete;

  // Binds the object to a "VLChart" window (window word 0). Does not repaint.
  void Attach(QWidget* chartWindow);
  QWidget* Window() const { return m_window; }
  // Repaints the whole chart window with its children.
  void Invalidate();

  // While busy the screen shows only the frame. BeginUpdate repaints once when it sets the flag;
  // EndUpdate only clears it: the owner invalidates when it has set the displayed ranges.
  void BeginUpdate();
  void EndUpdate();
  bool IsBusy() const { return m_busy != 0; }

  // The values under a window point: kChartNoValue for both outside the stored plot rectangle
  // (left and bottom edges inside, right and top edges outside). An axis whose displayed range
  // is empty gives its displayed minimum, the one value it shows.
  void PointToValue(std::int16_t x, std::int16_t y, double& xValue, double& yValue) const;

  // Drawing (ChartDrawing.cpp).
  void OnPaint();
  void PrintPage(gw::PresentationSpace& ps, const gw::Rect& page) override;
  void PrintDone() override;
  // The whole chart inside `r`: frame, axes, legend and series. On the screen (not to a
  // printer) it stores the plot rectangle and the legend's cells.
  void Draw(gw::PresentationSpace& ps, gw::Rect r, bool toPrinter);
  void DrawAxes(const CChartAxis& axis, gw::PresentationSpace& ps, const gw::Rect& plot, double xScale, double yScale,
                double xMinimum, double yMinimum);
  void DrawLegend(const std::array<std::string, kChartSeriesCount>& labels, gw::PresentationSpace& ps,
                  const gw::Rect& plot);
  void OnMouseMove(int x, int y);
  // Creates the value display over the plot, or changes its text.
  void ShowValueTip(const std::string& text);
  QWidget* ValueTip() const { return m_valueTip; }

  // The plot rectangle of the last screen drawing; all zeros before the first.
  gw::Rect PlotRect() const { return m_plot; }
  // The character box of the screen's presentation space at the last paint.
  void SavedCharBox(int& width, int& height) const;

  CChartData data;
  CChartAxis xAxis;
  CChartAxis yAxis;
  // 1 while a print job of the chart runs: the owner sets it before handing the chart to the
  // job, PrintDone clears it.
  std::atomic<int> printing{0};
  std::string title;  // printed at the top of a page

 private:
  friend gw::MResult ChartWndProc(QWidget*, gw::Msg, gw::MParam, gw::MParam);
  // The window is being destroyed.
  void ForgetWindow();

  QWidget* m_window = nullptr;
  QWidget* m_valueTip = nullptr;
  int m_busy = 0;
  gw::Rect m_plot;
  gw::Rect m_legend;  // the legend box's cells at the last screen drawing
  std::atomic<int> m_charBoxWidth{0};
  std::atomic<int> m_charBoxHeight{0};
};

// Registers the window class "VLChart" once; later calls do nothing. GUI thread.
void RegisterChartClass();
// The window procedure of "VLChart".
gw::MResult ChartWndProc(QWidget* window, gw::Msg msg, gw::MParam mp1, gw::MParam mp2);
