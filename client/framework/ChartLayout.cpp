#include "client/framework/ChartLayout.h"

#include "common/TranslateText.h"

#include <algorithm>
#include <cstdio>

gw::Rect ChartPlotRect(const gw::Rect& inside, const gw::FontMetrics& metrics) {
  const int L = metrics.externalLeading;
  const int B = metrics.maxBaselineExt;
  const int top = inside.yTop - (3 * L + 4 * B + 15);
  return {inside.xLeft + 35, inside.yBottom + 40, inside.xRight - 20, top - 10};
}

double ChartScale(int pixels, double minimum, double maximum) {
  const double range = maximum - minimum;
  return range != 0.0 ? pixels / range : 0.0;
}

int ChartXTickPixel(const gw::Rect& plot, int k) { return plot.xLeft + (k * plot.Width()) / (kChartXTicks - 1); }

int ChartYTickPixel(const gw::Rect& plot, int k) { return plot.yBottom + (k * plot.Height()) / (kChartYTicks - 1); }

double ChartXTickValue(int k, double minimum, double maximum) { return k * 0.125 * (maximum - minimum) + minimum; }

double ChartYTickValue(int k, double minimum, double maximum) { return k / 10.0 * (maximum - minimum) + minimum; }

std::string ChartTimeTickLabel(const CTimeStamp& origin, double value, double range) {
  const CTimeStamp tick = TimeStampPlusSeconds(origin, value);
  return range > kChartDateLabelRange ? FormatMonthDay(tick) : FormatHourMinute(tick);
}

std::string ChartValueTickLabel(double value) {
  char text[400];  // room for the longest "%0.0f" of a double
  std::snprintf(text, sizeof text, "%0.0f", value);
  return text;
}

namespace {

// Characters, not bytes, of a UTF-8 text.
int CharacterCount(const std::string& text) {
  return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

}  // namespace

ChartBox ChartLegendBox(const gw::Rect& plot, const std::array<std::string, kChartSeriesCount>& labels,
                        const gw::FontMetrics& metrics) {
  const int L = metrics.externalLeading;
  const int lineHeight = L + metrics.maxBaselineExt;
  int width = 0;
  for (const std::string& label : labels) {
    width = std::max(width, (CharacterCount(label) + 2) * metrics.averageCharWidth);
  }
  ChartBox box;
  box.left = plot.xRight - width - 10;
  box.bottom = plot.yTop + 10;
  box.right = plot.xRight;
  box.top = box.bottom + 4 * lineHeight + 10 - L;
  return box;
}

std::vector<gw::Point> ChartSeriesPath(const gw::Rect& plot, const ChartPoint* points, int count, double xMinimum,
                                       double yMinimum, double xScale, double yScale) {
  std::vector<gw::Point> path;
  if (!points || count <= 0) return path;
  const double xLimit = plot.Width() + 1.0;  // a pixel one beyond the right edge is skipped
  const double yLimit = plot.Height() + 1.0;

  // The current column's run of pixels.
  bool inRun = false;
  bool firstRun = true;
  int runLength = 0;
  gw::Point first, lowest, highest, last;
  auto add = [&path](gw::Point p) {
    if (path.empty() || !(path.back() == p)) path.push_back(p);
  };
  auto flush = [&] {
    const std::size_t before = path.size();
    add(first);
    // Through the extreme nearer the first pixel first: the shorter way over the same cells.
    if (first.y <= last.y) {
      add(lowest);
      add(highest);
    } else {
      add(highest);
      add(lowest);
    }
    add(last);
    // A first pixel met twice is a dot: a line from it to itself.
    if (firstRun && runLength > 1 && path.size() - before == 1) path.push_back(first);
    firstRun = false;
  };

  for (int i = 0; i < count; ++i) {
    const double fx = (points[i].x - xMinimum) * xScale;
    const double fy = (points[i].y - yMinimum) * yScale;
    if (!(fx >= 0.0) || !(fy >= 0.0) || fx >= xLimit || fy >= yLimit) continue;
    const gw::Point p{plot.xLeft + static_cast<int>(fx), plot.yBottom + static_cast<int>(fy)};
    if (inRun && p.x == first.x) {
      if (p.y < lowest.y) lowest = p;
      if (p.y > highest.y) highest = p;
      last = p;
      ++runLength;
      continue;
    }
    if (inRun) flush();
    inRun = true;
    first = lowest = highest = last = p;
    runLength = 1;
  }
  if (inRun) flush();
  return path;
}

std::string ChartValueTipText(const CTimeStamp& origin, double xValue, double yValue) {
  const CTimeStamp stamp = TimeStampPlusSeconds(origin, xValue);
  const CivilDate date = CivilDateOfDay(stamp.day);
  char value[400];
  std::snprintf(value, sizeof value, "  Value %2.3g", yValue);
  return TranslateText(EnglishMonthName(date.month), TRANSLATE_CLIENT) + FormatDayYearTime(stamp) + value;
}

gw::WindowPos ChartValueTipPos(int width, int height, const gw::Rect& plot) {
  return {width / 4, plot.yTop + (height - plot.yTop) / 2, width / 2, (height - plot.yTop) / 3};
}
