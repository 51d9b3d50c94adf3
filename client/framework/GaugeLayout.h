// The arithmetic of the gauge's picture: its form from the window style, the areas of the
// scale and of the value, the number of scale steps and their texts, the zone, bar and marker
// boxes, and the rectangles a value change repaints. CGauge draws and invalidates with these,
// so what a change repaints always covers what it draws. Pure functions; any thread.
//
// Areas are given by their edges as the window rectangle gives them (origin bottom-left).
// Boxes of cells (zones, bar, marker, border) are gw::Rect with their right and top edges
// outside, the form FillRect and InvalidateRect take.
#pragma once

#include "platform/gui/Geometry.h"
#include "platform/gui/PresentationSpace.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

enum class GaugeForm { None, VerticalBar, HorizontalBar, Marker };

// Style bits of a "DialGauge" window, tested in this order.
inline constexpr std::uint32_t kGaugeStyleVertical = 1;
inline constexpr std::uint32_t kGaugeStyleHorizontal = 2;
inline constexpr std::uint32_t kGaugeStyleMarker = 4;
GaugeForm GaugeFormOfStyle(std::uint32_t style);

// A range is empty when its ends truncate to the same integer.
bool GaugeRangeIsEmpty(double minimum, double maximum);
// The scale range: scale maximum - scale minimum, truncated.
int GaugeScaleRange(double scaleMinimum, double scaleMaximum);

struct GaugeLayout {
  GaugeForm form = GaugeForm::None;
  gw::Rect window;
  int charWidth = 0;       // A: average character width
  int baselineExtent = 0;  // B: maximum baseline extent
  int descender = 0;       // of B, the part below the baseline
  int heightRoom = 0;      // h0 = window height - B
  int widthRoom = 0;       // w0 = window width - 4 * A
  bool labelShown = false;  // horizontal and marker forms with a label
  int labelLines = 0;       // the label's lines, when shown
  gw::Point labelAt;        // the reference point of its last line: centred, on its baseline,
                            // which stands one descender above the window's bottom edge so that
                            // the whole label (descenders included) lies in the label band; each
                            // line above stands B higher
  gw::Rect labelBand;       // what a value change repaints of the label (narrowed), when shown
  gw::Rect scaleArea;       // the area the scale is laid out in
  gw::Rect valueArea;       // the bar's or the marker strip's area
};
// `labelLines`: the lines of the label under a horizontal or marker gauge (0: none).
GaugeLayout ComputeGaugeLayout(GaugeForm form, const gw::Rect& window, const gw::FontMetrics& metrics,
                               int labelLines);

// Measures a text in pixels in the gauge's font.
using GaugeTextWidth = std::function<int(std::string_view)>;

// The label under a horizontal or marker gauge in lines that fit `width` pixels: the whole
// label when it fits; else two lines, broken at the " - " between a name and its reading when
// both parts fit, or else at the last blank that lets the first line fit. A label with no such
// blank stays one line. An empty label has no lines.
std::vector<std::string> GaugeLabelLines(const std::string& label, int width, const GaugeTextWidth& textWidth);

// The number of scale steps n (n + 1 labels); 0 or less draws no scale. A label count decides
// when given; else a bar's scale takes the most round steps (1, 2 or 5 times a power of ten)
// that its room holds at a label every two lines (vertical) or four characters (horizontal), a
// vertical one else the fewest round steps whose labels stand a line and a half apart; failing
// round steps, nearly round ones (2.5 or 4 times a power of ten: 0, 40, ..., 280) the same way;
// and else the most steps that divide the range. (A marker gauge's numeric scale uses
// GaugeMarkerScale instead.)
int GaugeScaleSteps(const GaugeLayout& layout, int labelCount, int scaleRange);
// The n + 1 label texts: items of the "|"-separated custom list in turn (the last item repeats;
// an exhausted list gives empty texts), or the values scale minimum + k * (range / n) as "%3d"
// (vertical) or "%d".
std::vector<std::string> GaugeScaleTexts(const GaugeLayout& layout, const std::string& customLabels, int steps,
                                         double scaleMinimum, int scaleRange);
// Where scale label k of `steps` is drawn (the reference point of its text).
gw::Point GaugeScaleLabelPoint(const GaugeLayout& layout, int k, int steps);

// A tick of the scale: a line between two points, both drawn.
struct GaugeTick {
  gw::Point from;
  gw::Point to;
  friend bool operator==(const GaugeTick&, const GaugeTick&) = default;
};

// The columns of a vertical gauge's scale, for labels up to `widestLabel` pixels wide: the
// labels end (right-aligned, so that their digits line up in any font) two pixels left of the
// ticks, which run from a third of the scale area's width to two pixels short of the value
// area. A label too wide for the room left of a third pushes the ticks' start right, keeping
// at least three pixels of tick.
struct GaugeVerticalColumns {
  int labelRight = 0;  // the labels' reference x (right-aligned)
  int tickLeft = 0;
  int tickRight = 0;
};
GaugeVerticalColumns GaugeVerticalScaleColumns(const GaugeLayout& layout, int widestLabel);

// A vertical gauge whose widest scale label (pixels) does not fit left of its middle: the value
// area then starts right of the label, with room for a short tick between, while the bar keeps
// at least a third of the window's width. Other forms, and labels that fit, are left as laid out.
void GaugeMakeRoomForLabels(GaugeLayout& layout, int widestLabel);

// Tick k of `steps`: on a vertical gauge at the height of label k between the columns above;
// on a horizontal or marker gauge at the x of label k (its centre, which is where its value
// lies along the bar), from a third to two pixels below the middle of the scale area
// (horizontal) or from the middle down four pixels (marker).
GaugeTick GaugeScaleTick(const GaugeLayout& layout, int k, int steps, const GaugeVerticalColumns& columns = {});

// The numeric scale of a marker gauge: as many labels as fit, on round steps. The labels
// stand on the multiples of the smallest round step (1, 2 or 5 times a power of ten, at least 1)
// whose labels, measured with `textWidth`, keep a character's width between neighbours; each
// label, centred, and its tick lie at the x of its value. A label that would cross the window's
// side is left out. Nothing for an empty or reversed scale range.
struct GaugeScaleMark {
  std::string text;
  gw::Point at;  // the text's reference point (centre, top)
  GaugeTick tick;
  friend bool operator==(const GaugeScaleMark&, const GaugeScaleMark&) = default;
};
std::vector<GaugeScaleMark> GaugeMarkerScale(const GaugeLayout& layout, double scaleMinimum, double scaleMaximum,
                                             const GaugeTextWidth& textWidth);

// The position of a value along the value area (its bottom or left edge for the minimum),
// held inside the area.
int GaugePosition(const GaugeLayout& layout, double minimum, double maximum, double value);
// The box of a zone from `start` to `end`, clipped to the value area.
gw::Rect GaugeZoneBox(const GaugeLayout& layout, double minimum, double maximum, double start, double end);
// The black bar (vertical, horizontal) or the marker for a value.
gw::Rect GaugeValueBox(const GaugeLayout& layout, double minimum, double maximum, double value);
// The box the two-pixel border is drawn inside.
gw::Rect GaugeBorderBox(const GaugeLayout& layout);

// What a change of the value from `oldValue` to `newValue` repaints: the strip between the two
// positions (the old and the new marker for the marker form), with a pixel of margin, and the
// label band of a horizontal or marker gauge with a label. Nothing when the range is empty or
// the gauge has no known form.
std::vector<gw::Rect> GaugeValueChangeRects(const GaugeLayout& layout, double minimum, double maximum,
                                            double oldValue, double newValue);
