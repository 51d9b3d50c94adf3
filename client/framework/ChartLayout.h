// The arithmetic of the chart's picture: the frame and plot rectangles, the axes' scales and
// ticks, tick labels, the legend box, the pixels of a series and the value display's text and
// place. CChart::Draw draws with these; they are pure, so any thread may call them.
#pragma once

#include "client/framework/Chart.h"
#include "client/framework/ChartTime.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/PresentationSpace.h"

#include <array>
#include <string>
#include <vector>

// Three frame lines, one pixel each, take the outermost two pixels of `r` before the third.
inline constexpr int kChartFrameLines = 3;
inline constexpr int kChartXTicks = 9;   // k = 0 to 8
inline constexpr int kChartYTicks = 11;  // k = 0 to 10
// Above this x range (two days) the time axis labels its ticks with dates, else with times.
inline constexpr double kChartDateLabelRange = 172800.0;

// The plot rectangle for the drawing area `inside` (the area within the frame): room is kept
// for the legend at the top, the x labels below and the y labels to the left.
gw::Rect ChartPlotRect(const gw::Rect& inside, const gw::FontMetrics& metrics);

// Pixels per unit of the displayed range; 0 when the range is empty.
double ChartScale(int pixels, double minimum, double maximum);

// Tick k of the x axis (0 to 8) and of the y axis (0 to 10): its pixel and its value.
int ChartXTickPixel(const gw::Rect& plot, int k);
int ChartYTickPixel(const gw::Rect& plot, int k);
double ChartXTickValue(int k, double minimum, double maximum);
double ChartYTickValue(int k, double minimum, double maximum);

// The label of an x tick: the tick's time from the origin as "%m/%d" when the displayed range
// exceeds two days, else as "%H:%M".
std::string ChartTimeTickLabel(const CTimeStamp& origin, double value, double range);
// The label of a y tick: "%0.0f".
std::string ChartValueTickLabel(double value);

// The corners of the legend's outline (both drawn).
struct ChartBox {
  int left = 0;
  int bottom = 0;
  int right = 0;
  int top = 0;
  friend bool operator==(const ChartBox&, const ChartBox&) = default;
};
// The legend box above the plot's top right corner, as wide as the longest label plus two
// characters and four lines high.
ChartBox ChartLegendBox(const gw::Rect& plot, const std::array<std::string, kChartSeriesCount>& labels,
                        const gw::FontMetrics& metrics);

// Where a series's points are drawn: the pixel of each point that lies in the plot (points left
// of or below it, or beyond its right or top edge by a pixel or more, are skipped and do not
// break the line), in order. Within one pixel column only the first, the lowest and highest
// and the last pixels are kept: the lines between them cover the same pixels as the lines
// through every point. The first pixel is where the line starts; one pixel alone draws nothing.
std::vector<gw::Point> ChartSeriesPath(const gw::Rect& plot, const ChartPoint* points, int count, double xMinimum,
                                       double yMinimum, double xScale, double yScale);

// The text of the value display for an x value (seconds from the origin) and a y value:
// "March 05, 1998  14:03:07  Value 120", the month name through the client's translation.
std::string ChartValueTipText(const CTimeStamp& origin, double xValue, double yValue);
// Where the value display sits in a chart window of width x height: centred above the plot.
gw::WindowPos ChartValueTipPos(int width, int height, const gw::Rect& plot);
