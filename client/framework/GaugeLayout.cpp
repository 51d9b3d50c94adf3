#include "client/framework/GaugeLayout.h"

#include "client/framework/RoundSteps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

// A double truncated toward zero, held well inside int so that a wild value (a reading far
// outside a very narrow range) cannot overflow the pixel arithmetic.
int Truncated(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::clamp(v, -1e9, 1e9));
}

bool IsVertical(const GaugeLayout& layout) { return layout.form == GaugeForm::VerticalBar; }

// Steps between a bar's scale labels that a reader adds up at a glance: round ones (1, 2 or 5
// times a power of ten), and, where none of those divides the range, the nearly round 25, 40,
// 250, 400, ... (2.5 or 4 times a power of ten), so that 0 to 280 reads 0, 40, ..., 280.
enum class StepKind { Round, NearlyRound };

bool IsStepOfKind(int step, StepKind kind) {
  if (step <= 0) return false;
  if (kind == StepKind::Round) return RoundStepAtLeast(step) == step;
  while (step % 10 == 0) step /= 10;
  return step == 4 || step == 25;
}

// Pixels along the value area per unit of the range.
double PixelsPerUnit(const GaugeLayout& layout, double minimum, double maximum) {
  const int room = IsVertical(layout) ? layout.heightRoom : layout.widthRoom;
  return room / (maximum - minimum);
}

// The unclamped offset of a value from the start of the value area.
int Offset(const GaugeLayout& layout, double minimum, double maximum, double value) {
  return Truncated((value - minimum) * PixelsPerUnit(layout, minimum, maximum));
}

// The top row of the marker strip.
int MarkerStripTop(const GaugeLayout& layout) {
  const gw::Rect& v = layout.valueArea;
  return v.yBottom + (v.yTop - v.yBottom) / 4;
}

// The cells of a box whose two corners are both drawn.
gw::Rect Cells(int x1, int y1, int x2, int y2) {
  return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1};
}

// Left and right columns of the marker drawn for a value.
void MarkerColumns(const GaugeLayout& layout, double minimum, double maximum, double value, int& left, int& right) {
  const gw::Rect& v = layout.valueArea;
  left = std::clamp(v.xLeft + Offset(layout, minimum, maximum, value) - 2, v.xLeft, v.xRight);
  right = std::clamp(left + 2, v.xLeft, v.xRight);
}

}  // namespace

GaugeForm GaugeFormOfStyle(std::uint32_t style) {
  if (style & kGaugeStyleVertical) return GaugeForm::VerticalBar;
  if (style & kGaugeStyleHorizontal) return GaugeForm::HorizontalBar;
  if (style & kGaugeStyleMarker) return GaugeForm::Marker;
  return GaugeForm::None;
}

bool GaugeRangeIsEmpty(double minimum, double maximum) { return Truncated(maximum) == Truncated(minimum); }

int GaugeScaleRange(double scaleMinimum, double scaleMaximum) { return Truncated(scaleMaximum - scaleMinimum); }

GaugeLayout ComputeGaugeLayout(GaugeForm form, const gw::Rect& window, const gw::FontMetrics& metrics,
                               int labelLines) {
  GaugeLayout layout;
  layout.form = form;
  layout.window = window;
  layout.charWidth = metrics.averageCharWidth;
  layout.baselineExtent = metrics.maxBaselineExt;
  layout.descender = std::clamp(metrics.maxDescender, 0, std::max(0, metrics.maxBaselineExt - 1));
  layout.heightRoom = window.Height() - layout.baselineExtent;
  layout.widthRoom = window.Width() - 4 * layout.charWidth;

  gw::Rect area = window;
  switch (form) {
    case GaugeForm::VerticalBar:
      area.yTop -= layout.baselineExtent / 2;
      area.yBottom += layout.baselineExtent / 2;
      layout.scaleArea = area;
      area.xLeft += (area.xRight - area.xLeft) / 2;
      break;
    case GaugeForm::HorizontalBar:
    case GaugeForm::Marker:
      area.xLeft += 2 * layout.charWidth;
      area.xRight -= 2 * layout.charWidth;
      if (labelLines > 0) {
        layout.labelShown = true;
        layout.labelLines = labelLines;
        const int height = labelLines * layout.baselineExtent;
        layout.labelAt = {area.xLeft + (area.xRight - area.xLeft) / 2, window.yBottom + layout.descender};
        layout.labelBand = {area.xLeft, area.yBottom, area.xRight, area.yBottom + height};
        area.yBottom += height;
        // A bar's scale labels stand on the scale area's bottom, their descenders below it: a
        // clear row between them and the label's top line.
        if (form == GaugeForm::HorizontalBar) area.yBottom += layout.descender + 1;
      }
      layout.scaleArea = area;
      area.yBottom += (area.yTop - area.yBottom) / 2;
      break;
    case GaugeForm::None:
      layout.scaleArea = area;
      break;
  }
  layout.valueArea = area;
  return layout;
}

std::vector<std::string> GaugeLabelLines(const std::string& label, int width, const GaugeTextWidth& textWidth) {
  if (label.empty()) return {};
  if (textWidth(label) <= width) return {label};
  const auto fits = [&](std::string_view text) { return textWidth(text) <= width; };
  const std::size_t dash = label.find(" - ");
  if (dash != std::string::npos && fits(std::string_view(label).substr(0, dash)) &&
      fits(std::string_view(label).substr(dash + 3))) {
    return {label.substr(0, dash), label.substr(dash + 3)};
  }
  for (std::size_t blank = label.rfind(' '); blank != std::string::npos && blank > 0;
       blank = label.rfind(' ', blank - 1)) {
    if (fits(std::string_view(label).substr(0, blank))) return {label.substr(0, blank), label.substr(blank + 1)};
  }
  return {label};
}

int GaugeScaleSteps(const GaugeLayout& layout, int labelCount, int scaleRange) {
  int n = 0;
  switch (layout.form) {
    case GaugeForm::VerticalBar:
    case GaugeForm::HorizontalBar: {
      if (labelCount != 0) return labelCount - 1;
      if (scaleRange == 0) return 0;
      const int unit = IsVertical(layout) ? 2 * layout.baselineExtent : 4 * layout.charWidth;
      if (unit <= 0) return 0;
      n = (IsVertical(layout) ? layout.heightRoom : layout.widthRoom) / unit;
      if (n > scaleRange) n = scaleRange;
      // A vertical scale's labels may stand a line and a half apart when only that puts them on
      // round values (150, 170, ... 290 rather than 150, 178, ...).
      const int dense =
          IsVertical(layout) ? std::min(scaleRange, layout.heightRoom / std::max(1, 3 * layout.baselineExtent / 2)) : n;
      // Round steps first, then the nearly round ones; within each, the most steps that room
      // allows at the usual spacing (160, 180, ... rather than 160, 172, ...), else the fewest
      // at the dense one.
      for (const StepKind kind : {StepKind::Round, StepKind::NearlyRound}) {
        const auto fits = [scaleRange, kind](int steps) {
          return scaleRange % steps == 0 && IsStepOfKind(scaleRange / steps, kind);
        };
        for (int round = n; round > 1; --round) {
          if (fits(round)) return round;
        }
        for (int more = std::max(n + 1, 2); more <= dense; ++more) {
          if (fits(more)) return more;
        }
      }
      // A range that no such step divides keeps the most steps that divide it.
      break;
    }
    case GaugeForm::Marker:
      n = 5;
      break;
    case GaugeForm::None:
      return 0;
  }
  while (n > 1 && scaleRange % n != 0) --n;
  return n;
}

std::vector<std::string> GaugeScaleTexts(const GaugeLayout& layout, const std::string& customLabels, int steps,
                                         double scaleMinimum, int scaleRange) {
  std::vector<std::string> texts;
  if (steps <= 0) return texts;
  const std::int64_t first = Truncated(scaleMinimum);
  const std::int64_t step = scaleRange / steps;
  std::string rest = customLabels;
  for (int k = 0; k <= steps; ++k) {
    if (!customLabels.empty()) {
      const std::size_t bar = rest.find('|');
      if (bar == std::string::npos) {
        texts.push_back(rest);
      } else {
        texts.push_back(rest.substr(0, bar));
        rest.erase(0, bar + 1);
      }
      continue;
    }
    char text[32];
    std::snprintf(text, sizeof text, IsVertical(layout) ? "%3lld" : "%lld", static_cast<long long>(first + k * step));
    texts.push_back(text);
  }
  return texts;
}

gw::Point GaugeScaleLabelPoint(const GaugeLayout& layout, int k, int steps) {
  const gw::Rect& a = layout.scaleArea;
  if (steps <= 0) return {a.xLeft, a.yBottom};
  if (IsVertical(layout)) {
    const double pixelStep = static_cast<double>(layout.heightRoom) / steps;
    return {a.xLeft, a.yBottom + Truncated(k * pixelStep)};
  }
  const double pixelStep = static_cast<double>(layout.widthRoom) / steps;
  const int x = a.xLeft + Truncated(k * pixelStep);
  if (layout.form == GaugeForm::Marker) return {x, a.yBottom + (a.yTop - a.yBottom) / 2 - 5};
  return {x, a.yBottom};
}

GaugeVerticalColumns GaugeVerticalScaleColumns(const GaugeLayout& layout, int widestLabel) {
  const gw::Rect& a = layout.scaleArea;
  GaugeVerticalColumns columns;
  columns.tickRight = layout.valueArea.xLeft - 2;
  columns.tickLeft = std::max(a.xLeft + a.Width() / 3, a.xLeft + std::max(0, widestLabel) + 2);
  columns.tickLeft = std::min(columns.tickLeft, columns.tickRight - 2);
  columns.labelRight = columns.tickLeft - 2;
  return columns;
}

void GaugeMakeRoomForLabels(GaugeLayout& layout, int widestLabel) {
  if (!IsVertical(layout)) return;
  gw::Rect& v = layout.valueArea;
  // The label, two pixels, a tick of three, two pixels, then the bar.
  const int needed = layout.scaleArea.xLeft + std::max(0, widestLabel) + 7;
  const int latest = v.xRight - layout.window.Width() / 3;
  v.xLeft = std::max(v.xLeft, std::min(needed, latest));
}

GaugeTick GaugeScaleTick(const GaugeLayout& layout, int k, int steps, const GaugeVerticalColumns& columns) {
  const gw::Rect& a = layout.scaleArea;
  const gw::Point label = GaugeScaleLabelPoint(layout, k, steps);
  switch (layout.form) {
    case GaugeForm::VerticalBar: return {{columns.tickLeft, label.y}, {columns.tickRight, label.y}};
    case GaugeForm::HorizontalBar:
      return {{label.x, a.yBottom + a.Height() / 3}, {label.x, a.yBottom + a.Height() / 2 - 2}};
    case GaugeForm::Marker: {
      const int y = a.yBottom + a.Height() / 2;
      return {{label.x, y}, {label.x, y - 4}};
    }
    case GaugeForm::None: break;
  }
  return {};
}

std::vector<GaugeScaleMark> GaugeMarkerScale(const GaugeLayout& layout, double scaleMinimum, double scaleMaximum,
                                             const GaugeTextWidth& textWidth) {
  std::vector<GaugeScaleMark> marks;
  const int range = GaugeScaleRange(scaleMinimum, scaleMaximum);
  if (layout.form != GaugeForm::Marker || range <= 0 || layout.widthRoom <= 0) return marks;
  const std::int64_t low = Truncated(scaleMinimum);
  const std::int64_t high = low + range;
  const double pixelsPerUnit = static_cast<double>(layout.widthRoom) / range;
  const auto text = [](std::int64_t value) { return std::to_string(value); };
  // The longest labels are the ends' (the most digits, a sign); a step fits when two of them
  // side by side leave a character's width.
  const int widest = std::max(textWidth(text(low)), textWidth(text(high)));
  double step = 1.0;
  while (step < range && step * pixelsPerUnit < widest + std::max(1, layout.charWidth)) {
    step = RoundStepAtLeast(step * 1.5);
  }
  const auto whole = static_cast<std::int64_t>(step);
  const gw::Rect& a = layout.scaleArea;
  const int textTop = a.yBottom + a.Height() / 2 - 5;
  const int tickTop = a.yBottom + a.Height() / 2;
  // The first multiple of the step at or above the low end (division rounds toward zero).
  std::int64_t value = low >= 0 ? (low + whole - 1) / whole * whole : -(-low / whole * whole);
  for (; value <= high; value += whole) {
    const std::string label = text(value);
    const int x = a.xLeft + Truncated((value - low) * pixelsPerUnit);
    const int half = textWidth(label) / 2;
    if (x - half < layout.window.xLeft || x + half > layout.window.xRight) continue;
    marks.push_back({label, {x, textTop}, {{x, tickTop}, {x, tickTop - 4}}});
  }
  return marks;
}

int GaugePosition(const GaugeLayout& layout, double minimum, double maximum, double value) {
  const gw::Rect& v = layout.valueArea;
  const int offset = Offset(layout, minimum, maximum, value);
  if (IsVertical(layout)) return std::clamp(v.yBottom + offset, v.yBottom, v.yTop);
  return std::clamp(v.xLeft + offset, v.xLeft, v.xRight);
}

gw::Rect GaugeZoneBox(const GaugeLayout& layout, double minimum, double maximum, double start, double end) {
  const gw::Rect& v = layout.valueArea;
  const int from = GaugePosition(layout, minimum, maximum, start);
  const int to = GaugePosition(layout, minimum, maximum, end);
  switch (layout.form) {
    case GaugeForm::VerticalBar: return Cells(v.xLeft, from, v.xRight, to);
    case GaugeForm::HorizontalBar: return Cells(from, v.yBottom, to, v.yTop);
    case GaugeForm::Marker: return Cells(from, v.yBottom, to, MarkerStripTop(layout));
    case GaugeForm::None: break;
  }
  return {};
}

gw::Rect GaugeValueBox(const GaugeLayout& layout, double minimum, double maximum, double value) {
  const gw::Rect& v = layout.valueArea;
  const int width = v.xRight - v.xLeft;
  const int height = v.yTop - v.yBottom;
  switch (layout.form) {
    case GaugeForm::VerticalBar:
      return Cells(v.xLeft + width / 4, v.yBottom, v.xLeft + 3 * width / 4,
                   GaugePosition(layout, minimum, maximum, value));
    case GaugeForm::HorizontalBar:
      return Cells(v.xLeft, v.yBottom + height / 4, GaugePosition(layout, minimum, maximum, value),
                   v.yBottom + 3 * height / 4);
    case GaugeForm::Marker: {
      int left = 0, right = 0;
      MarkerColumns(layout, minimum, maximum, value, left, right);
      return Cells(left, v.yBottom, right, MarkerStripTop(layout));
    }
    case GaugeForm::None: break;
  }
  return {};
}

gw::Rect GaugeBorderBox(const GaugeLayout& layout) {
  const gw::Rect& v = layout.valueArea;
  const int top = layout.form == GaugeForm::Marker ? MarkerStripTop(layout) : v.yTop;
  return {v.xLeft, v.yBottom, v.xRight + 1, top + 1};
}

std::vector<gw::Rect> GaugeValueChangeRects(const GaugeLayout& layout, double minimum, double maximum,
                                            double oldValue, double newValue) {
  std::vector<gw::Rect> rects;
  if (layout.form == GaugeForm::None || GaugeRangeIsEmpty(minimum, maximum)) return rects;
  const gw::Rect& v = layout.valueArea;
  // The strip runs between the two positions in pixels, whichever value is the larger: a range
  // given from high to low moves the bar the other way.
  const int a = Offset(layout, minimum, maximum, oldValue);
  const int b = Offset(layout, minimum, maximum, newValue);
  const int low = std::min(a, b);
  const int high = std::max(a, b);
  if (layout.form == GaugeForm::VerticalBar) {
    const int width = v.xRight - v.xLeft;
    rects.push_back({v.xLeft + width / 4 - 1, v.yBottom + low - 1, v.xLeft + 3 * width / 4 + 1, v.yBottom + high + 1});
    return rects;
  }
  if (layout.labelShown) rects.push_back(layout.labelBand);
  const int height = v.yTop - v.yBottom;
  if (layout.form == GaugeForm::HorizontalBar) {
    // The same rows as the bar covers, with a pixel of margin.
    rects.push_back({v.xLeft + low - 1, v.yBottom + height / 4 - 1, v.xLeft + high + 1, v.yBottom + 3 * height / 4 + 1});
    return rects;
  }
  // The old marker and the new one, where they were and will be drawn.
  const int stripTop = MarkerStripTop(layout);
  int left = 0, right = 0;
  MarkerColumns(layout, minimum, maximum, oldValue, left, right);
  rects.push_back({left - 1, v.yBottom - 1, right + 3, stripTop + 1});
  MarkerColumns(layout, minimum, maximum, newValue, left, right);
  rects.push_back({left, v.yBottom - 1, right + 2, stripTop + 1});
  return rects;
}
