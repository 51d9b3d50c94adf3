#include "client/framework/ChartLayout.h"

#include "client/framework/DecimalText.h"
#include "client/framework/RoundSteps.h"
#include "common/LongDate.h"
#include "common/TranslateText.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdio>

gw::Rect ChartPrintRect(const gw::Rect& window, int spaceWidth, int spaceHeight) {
  const int width = std::max(window.Width(), spaceWidth);
  const int height = std::max(window.Height(), spaceHeight);
  return {0, 0, width - 1, height - 1};
}

gw::Rect ChartPlotRect(const gw::Rect& inside, const gw::FontMetrics& metrics, int widestYLabel) {
  const int L = metrics.externalLeading;
  const int B = metrics.maxBaselineExt;
  const int top = inside.yTop - (3 * L + 4 * B + 15);
  // The labels end 8 pixels left of the plot; keep a pixel clear of the frame.
  const int left = std::max(35, std::max(0, widestYLabel) + 8 + 1);
  return {inside.xLeft + left, inside.yBottom + 40, inside.xRight - 20, top - 10};
}

double ChartScale(int pixels, double minimum, double maximum) {
  const double range = maximum - minimum;
  return range != 0.0 ? pixels / range : 0.0;
}

std::string ChartTimeTickLabel(const CTimeStamp& origin, double value, double range) {
  const CTimeStamp tick = TimeStampPlusSeconds(origin, value);
  if (!(range > kChartDateLabelRange)) return FormatHourMinute(tick);
  const CivilDate date = CivilDateOfDay(tick.day);
  return gw::DayMonthText(CurrentLanguage(), date.month, date.day);
}

namespace {

// A pixel offset from a double, truncated toward zero and held well inside int.
int PixelOffset(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::clamp(v, -1e9, 1e9));
}

// The round steps of the time axis, in seconds: times of day, then whole days.
constexpr double kTimeSteps[] = {60, 120, 300, 600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};
constexpr double kDaySteps[] = {86400, 172800, 604800, 1209600};
// Beyond what a chart can show (TimeStampPlusSeconds holds offsets there too).
constexpr double kLargestOffset = 1e11;

}  // namespace

std::vector<ChartTimeTick> ChartTimeTicks(const CTimeStamp& origin, double minimum, double maximum,
                                          const gw::Rect& plot, int maxTicks) {
  std::vector<ChartTimeTick> ticks;
  const double range = maximum - minimum;
  if (!(range != 0.0) || std::isnan(range) || maxTicks < 1) return ticks;
  const bool dates = range > kChartDateLabelRange;
  // Whole seconds since the origin's day 0, where round times are multiples of the step.
  const double originSeconds = static_cast<double>(origin.day) * 86400.0 + origin.seconds;
  const double low = originSeconds + std::clamp(std::min(minimum, maximum), -kLargestOffset, kLargestOffset);
  const double high = originSeconds + std::clamp(std::max(minimum, maximum), -kLargestOffset, kLargestOffset);
  auto countFor = [&](double step) { return std::floor(high / step) - std::ceil(low / step) + 1; };

  double step = 0;
  if (!dates) {
    for (const double candidate : kTimeSteps) {
      if (countFor(candidate) <= maxTicks) {
        step = candidate;
        break;
      }
    }
  }
  if (step == 0) {
    for (const double candidate : kDaySteps) {
      if (countFor(candidate) <= maxTicks) {
        step = candidate;
        break;
      }
    }
  }
  if (step == 0) {
    step = kDaySteps[std::size(kDaySteps) - 1];
    while (countFor(step) > maxTicks) step *= 2;
  }

  const double xScale = ChartScale(plot.Width(), minimum, maximum);
  for (double at = std::ceil(low / step) * step; at <= high; at += step) {
    ChartTimeTick tick;
    tick.value = at - originSeconds;
    tick.x = plot.xLeft + PixelOffset((tick.value - minimum) * xScale);
    tick.label = ChartTimeTickLabel(origin, tick.value, range);
    ticks.push_back(std::move(tick));
  }
  return ticks;
}

int ChartTimeTickLimit(int plotWidth, int labelWidth) {
  const int room = std::max(1, labelWidth) + 12;
  return std::clamp(plotWidth / room + 1, 2, kChartMaxXTicks);
}

gw::Point ChartXLabelPoint(const gw::Rect& plot) { return {plot.xLeft + plot.Width() / 2, plot.yBottom - 40}; }

namespace {

// The round step of the value axis for a range (its length, positive and finite).
double ValueStep(double range) { return RoundStepAtLeast(range / kChartMaxYSteps); }

}  // namespace

std::vector<ChartValueTick> ChartValueTicks(double minimum, double maximum, const gw::Rect& plot) {
  std::vector<ChartValueTick> ticks;
  const double low = std::min(minimum, maximum);
  const double high = std::max(minimum, maximum);
  const double range = high - low;
  if (!(range > 0.0) || !std::isfinite(range)) return ticks;
  const double step = ValueStep(range);
  const std::string format = "%." + std::to_string(RoundStepDecimals(step)) + "f";
  const double scale = ChartScale(plot.Height(), minimum, maximum);
  // Multiples of the step counted from a whole number of steps, so that no error piles up.
  const double first = std::ceil(low / step - 1e-9);
  const double last = std::floor(high / step + 1e-9);
  for (double n = first; n <= last && ticks.size() <= static_cast<std::size_t>(kChartMaxYSteps); n += 1.0) {
    double value = n * step;
    if (std::abs(value) < step * 1e-9) value = 0.0;  // never "-0"
    ticks.push_back({value, plot.yBottom + PixelOffset((value - minimum) * scale), gw::DecimalText(format.c_str(), value)});
  }
  return ticks;
}

void ChartRoundRange(double& minimum, double& maximum) {
  if (!(maximum > minimum) || !std::isfinite(maximum - minimum)) return;
  // A wider range may ask for a coarser step; two rounds settle it (the ends of one round are
  // multiples of every finer step).
  for (int round = 0; round < 3; ++round) {
    const double step = std::max(1.0, ValueStep(maximum - minimum));
    const double low = std::floor(minimum / step + 1e-9) * step;
    const double high = std::ceil(maximum / step - 1e-9) * step;
    if (low == minimum && high == maximum) return;
    minimum = low;
    maximum = high;
  }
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
  bool shown = false;
  for (const std::string& label : labels) {
    width = std::max(width, (CharacterCount(label) + 2) * metrics.averageCharWidth);
    shown = shown || !label.empty();
  }
  if (shown) width += 3 * metrics.averageCharWidth;  // the line samples
  ChartBox box;
  box.left = plot.xRight - width - 10;
  box.bottom = plot.yTop + 10;
  box.right = plot.xRight;
  box.top = box.bottom + 4 * lineHeight + 10 - L;
  return box;
}

ChartLegendLine ChartLegendEntry(const ChartBox& box, int s, const gw::FontMetrics& metrics) {
  const int A = metrics.averageCharWidth;
  const int lineHeight = metrics.externalLeading + metrics.maxBaselineExt;
  const int left = box.left + 4;
  const int top = box.top - 4 - s * lineHeight;
  // The middle of the label's letters: half its ascent below its top.
  const int middle = top - std::max(1, metrics.maxAscender) / 2;
  ChartLegendLine line;
  line.sample = {left, middle - 1, left + 2 * A, middle + 1};
  line.labelAt = {left + 3 * A, top};
  return line;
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
  char time[32];
  std::snprintf(time, sizeof time, "  %02d:%02d:%02d  ", stamp.seconds / 3600, stamp.seconds / 60 % 60,
                stamp.seconds % 60);
  // The date in the user's language and its order: "March 05, 1998", "5. März 1998".
  return gw::LongDateText(CurrentLanguage(), TranslateText(EnglishMonthName(date.month), TRANSLATE_CLIENT), date.day,
                          date.year, gw::DayPadding::Zero) +
         time + TranslateText("Value", TRANSLATE_CLIENT) + " " + gw::DecimalText("%2.3g", yValue);
}

gw::WindowPos ChartValueTipPos(int width, int height, const gw::Rect& plot, const gw::Rect& legend) {
  gw::WindowPos pos{width / 4, plot.yTop + (height - plot.yTop) / 2, width / 2, (height - plot.yTop) / 3};
  const bool rowsMeet = !legend.IsEmpty() && pos.y < legend.yTop && pos.y + pos.cy > legend.yBottom;
  const int right = legend.xLeft - 4;
  if (!rowsMeet || pos.x + pos.cx <= right) return pos;
  constexpr int kFrame = 3;  // the three frame lines
  pos.x = std::max(kFrame, std::min(pos.x, right - width / 2));
  pos.cx = std::max(0, right - pos.x);
  return pos;
}
