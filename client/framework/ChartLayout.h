// The arithmetic of the chart's picture: the frame and plot rectangles, the axes' scales and
// ticks, tick labels, the legend box, the pixels of a series and the value display's text and
// place. CChart::Draw draws with these; they read nothing but their arguments and the current
// language, so any thread may call them.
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
inline constexpr int kChartMaxXTicks = 9;  // the time axis shows at most this many ticks
inline constexpr int kChartMaxYSteps = 10;  // the value axis shows at most this many steps
// Above this x range (two days) the time axis labels its ticks with dates, else with times.
inline constexpr double kChartDateLabelRange = 172800.0;

// The plot rectangle for the drawing area `inside` (the area within the frame): room is kept
// for the legend at the top, the x labels below and the y labels to the left: 35 pixels, or
// more when the widest y label (`widestYLabel` pixels, drawn 8 pixels left of the plot) needs
// them, so that no label runs into the frame.
gw::Rect ChartPlotRect(const gw::Rect& inside, const gw::FontMetrics& metrics, int widestYLabel = 0);

// Where a printed chart is drawn: the whole printable area of the page's space
// (`spaceWidth` x `spaceHeight` units from its bottom-left corner), never less than the chart
// window's rectangle `window` that set the units. The window's proportions rarely match the
// sheet's, and drawn in its own rectangle the chart would fill one side of the sheet and leave
// the rest blank; less its right and top edge, which lie outside the area.
gw::Rect ChartPrintRect(const gw::Rect& window, int spaceWidth, int spaceHeight);

// Pixels per unit of the displayed range; 0 when the range is empty.
double ChartScale(int pixels, double minimum, double maximum);

// The label of an x tick: the tick's time from the origin as its day and month in the
// language's order (gw::DayMonthText: "03/05", "05.03.") when the displayed range exceeds two
// days, else as "%H:%M".
std::string ChartTimeTickLabel(const CTimeStamp& origin, double value, double range);

// The ticks of the time axis stand on round times of the displayed range: multiples of a step
// of whole minutes or hours (1, 2, 5, 10, 15, 30 minutes; 1, 2, 3, 6, 12 hours; a day) while
// the ticks show times, of whole days (1, 2, 7, 14 days and doubling on) when they show dates,
// so that each date is named once. The step is the smallest that gives at most `maxTicks`
// ticks. A tick lies at the x of its value, like a point of a series.
struct ChartTimeTick {
  double value = 0;  // seconds from the origin
  int x = 0;
  std::string label;
  friend bool operator==(const ChartTimeTick&, const ChartTimeTick&) = default;
};
std::vector<ChartTimeTick> ChartTimeTicks(const CTimeStamp& origin, double minimum, double maximum,
                                          const gw::Rect& plot, int maxTicks);
// How many time ticks the plot's width holds with labels `labelWidth` pixels wide and some room
// between them: 2 to kChartMaxXTicks.
int ChartTimeTickLimit(int plotWidth, int labelWidth);
// The reference point of the x axis's label: centred under the plot, 40 pixels below it.
gw::Point ChartXLabelPoint(const gw::Rect& plot);
// The ticks of the value axis stand on multiples of a round step (1, 2 or 5 times a power of
// ten), the smallest that gives at most kChartMaxYSteps steps over the displayed range, each at
// the y of its value, like a point of a series. Labels carry the decimals the step needs, after
// the current language's decimal mark.
struct ChartValueTick {
  double value = 0;
  int y = 0;
  std::string label;
  friend bool operator==(const ChartValueTick&, const ChartValueTick&) = default;
};
std::vector<ChartValueTick> ChartValueTicks(double minimum, double maximum, const gw::Rect& plot);
// A value range widened outward to whole multiples of its round step (at least whole numbers,
// as the scale settings' fields hold them), so that the axis begins and ends on a labelled tick.
// An empty or non-finite range stays as it is.
void ChartRoundRange(double& minimum, double& maximum);

// The corners of the legend's outline (both drawn).
struct ChartBox {
  int left = 0;
  int bottom = 0;
  int right = 0;
  int top = 0;
  friend bool operator==(const ChartBox&, const ChartBox&) = default;
};
// The legend box above the plot's top right corner, four lines high and as wide as the longest
// label plus two characters, plus the room of the line samples (three characters) when any
// label is shown.
ChartBox ChartLegendBox(const gw::Rect& plot, const std::array<std::string, kChartSeriesCount>& labels,
                        const gw::FontMetrics& metrics);
// Line s of the legend (0 to 3) inside its box: a sample of the series' line, two characters
// long and two pixels thick, centred on the label's height, then the label (left- and
// top-aligned at labelAt).
struct ChartLegendLine {
  gw::Rect sample;
  gw::Point labelAt;
};
ChartLegendLine ChartLegendEntry(const ChartBox& box, int s, const gw::FontMetrics& metrics);

// Where a series's points are drawn: the pixel of each point that lies in the plot (points left
// of or below it, or beyond its right or top edge by a pixel or more, are skipped and do not
// break the line), in order. Within one pixel column only the first, the lowest and highest
// and the last pixels are kept: the lines between them cover the same pixels as the lines
// through every point. The first pixel is where the line starts; one pixel alone draws nothing.
std::vector<gw::Point> ChartSeriesPath(const gw::Rect& plot, const ChartPoint* points, int count, double xMinimum,
                                       double yMinimum, double xScale, double yScale);

// The text of the value display for an x value (seconds from the origin) and a y value:
// "March 05, 1998  14:03:07  Value 120", in the current language: the date's order, the month
// name and the word through the client's translation, the decimal mark the language's
// ("5. März 1998  14:03:07  Wert 0,5").
std::string ChartValueTipText(const CTimeStamp& origin, double xValue, double yValue);
// Where the value display sits in a chart window of width x height: above the plot, a quarter
// of the width from the left and half the width wide, but never over the legend (`legend`, its
// cells): when they would meet, it ends four pixels left of the legend, moving left (not past
// the frame) to keep its width as far as it can.
gw::WindowPos ChartValueTipPos(int width, int height, const gw::Rect& plot, const gw::Rect& legend = {});
