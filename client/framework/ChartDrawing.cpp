// The chart's picture, for the screen and for a printed page, and the value display under the
// pointer. One routine, CChart::Draw, serves both; the arithmetic is in ChartLayout.
#include "client/framework/Chart.h"
#include "client/framework/ChartLayout.h"
#include "common/LongDate.h"
#include "common/TranslateText.h"

#include "platform/gui/Colours.h"
#include "platform/gui/Controls.h"
#include "platform/gui/FontSpec.h"
#include "platform/gui/PresentationSpace.h"
#include "platform/gui/Window.h"

#include <algorithm>
#include <cmath>

namespace {

// Series 4 is an ochre brown rather than a magenta, which a glance could not tell from the
// violet of series 2.
const std::array<QColor, kChartSeriesCount> kSeriesColours = {
    QColor(255, 40, 0), QColor(125, 35, 255), QColor(0, 180, 130), QColor(170, 110, 0)};

// A pixel offset from a double, truncated toward zero; wild values (an infinite range, a
// nonsense scale) are held well inside int.
int PixelOffset(double v) {
  // std::clamp passes NaN through, so NaN is caught here first.
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::clamp(v, -1e9, 1e9));
}

// Each side moves inward by `by`; with by 1, a rect from 0 to 100 becomes 1 to 99.
gw::Rect Shrunk(const gw::Rect& r, int by) {
  return {r.xLeft + by, r.yBottom + by, r.xRight - by, r.yTop - by};
}

// The box ends one short of xRight and yTop, so those edges lie outside the outline.
void Outline(gw::PresentationSpace& ps, const gw::Rect& r, long colour) {
  ps.SetColor(colour);
  ps.Move({r.xLeft, r.yBottom});
  ps.Box({r.xRight - 1, r.yTop - 1}, false);
}

}  // namespace

// Draws three one-pixel frame lines, each one pixel inside the last. The title is drawn only on a
// printed page. The y labels' widest width decides the plot rectangle. The axes, the legend and
// then the series follow, all scaled by the displayed ranges. On screen, the plot and legend
// rectangles are kept for placing the value display.
void CChart::Draw(gw::PresentationSpace& ps, gw::Rect r, bool toPrinter) {
  Outline(ps, r, gw::CLR_DARKGRAY);
  r = Shrunk(r, 1);
  Outline(ps, r, toPrinter ? gw::CLR_BLACK : gw::CLR_WHITE);
  r = Shrunk(r, 1);
  Outline(ps, r, gw::CLR_DARKGRAY);
  if (!toPrinter && m_busy != 0) return;  // a print reads nothing the screen side writes

  const gw::FontMetrics metrics = ps.QueryFontMetrics();
  if (toPrinter) {
    ps.SetColor(gw::CLR_BLACK);
    ps.SetTextAlignment(gw::TA_CENTER, gw::TA_BOTTOM);
    // The title's baseline sits two text lines below the top, centred on half the width.
    ps.CharStringAt({r.Width() / 2, r.yTop - 2 * metrics.externalLeading - 2 * metrics.maxBaselineExt}, title);
  }

  // The y labels decide how much room the plot leaves at its left.
  int widestYLabel = 0;
  // The labels do not depend on the plot's height, only on the range.
  for (const ChartValueTick& tick : ChartValueTicks(yAxis.displayedMinimum, yAxis.displayedMaximum, r)) {
    widestYLabel = std::max(widestYLabel, ps.TextWidth(tick.label));
  }
  // This needs the label width first, which is why the value ticks are formed twice, here against
  // r and in DrawAxes against the plot.
  const gw::Rect plot = ChartPlotRect(r, metrics, widestYLabel);
  if (!toPrinter) {
    m_plot = plot;
    const ChartBox legend = ChartLegendBox(plot, data.labels, metrics);
    // The legend's right and top corners are drawn pixels, so one is added to make the rect cover
    // them.
    m_legend = {legend.left, legend.bottom, legend.right + 1, legend.top + 1};
  }
  // An empty range gives a scale of 0, which puts every point on the plot's left or bottom edge.
  const double yScale = ChartScale(plot.Height(), yAxis.displayedMinimum, yAxis.displayedMaximum);
  const double xScale = ChartScale(plot.Width(), xAxis.displayedMinimum, xAxis.displayedMaximum);

  // Both axes get the x and y displayed minimums as the base that pixel offsets are measured from.
  DrawAxes(xAxis, ps, plot, xScale, yScale, xAxis.displayedMinimum, yAxis.displayedMinimum);
  DrawAxes(yAxis, ps, plot, xScale, yScale, xAxis.displayedMinimum, yAxis.displayedMinimum);
  DrawLegend(data.labels, ps, plot);

  // The series' slanted lines are smoothed; their points stay where they are to a pixel.
  const bool smooth = ps.SmoothLines();
  ps.SetSmoothLines(true);
  for (int s = 0; s < kChartSeriesCount; ++s) {
    ps.SetColor(kSeriesColours[s]);
    // A series with flag 0 or no points is not drawn.
    if (data.SeriesFlag(s) == 0 || data.Count(s) < 1) continue;
    const std::vector<gw::Point> path = ChartSeriesPath(plot, data.Points(s), data.Count(s), xAxis.displayedMinimum,
                                                        yAxis.displayedMinimum, xScale, yScale);
    // A lone pixel comes back as a single point, and PolyLine needs at least one point after the
    // Move.
    if (path.size() < 2) continue;
    ps.Move(path.front());
    ps.PolyLine(std::vector<gw::Point>(path.begin() + 1, path.end()));
  }
  // The caller's smoothing setting is restored.
  ps.SetSmoothLines(smooth);
}

void CChart::DrawAxes(const CChartAxis& axis, gw::PresentationSpace& ps, const gw::Rect& plot, double xScale,
                      double yScale, double xMinimum, double yMinimum) {
  const double minimum = axis.displayedMinimum;
  const double maximum = axis.displayedMaximum;
  const double range = maximum - minimum;
  ps.SetColor(gw::CLR_DARKGRAY);
  if (axis.Index() == 0) {
    // In Draw, xMinimum is this axis's own minimum, so the line starts at plot.xLeft.
    ps.Move({plot.xLeft + PixelOffset((minimum - xMinimum) * xScale), plot.yBottom});
    ps.Line({plot.xLeft + PixelOffset((maximum - xMinimum) * xScale), plot.yBottom});
    // An empty range still draws the axis line but no ticks.
    if (range == 0.0) return;
    // The ticks' spacing is measured on a sample of their text ("00.00." in German).
    const int labelWidth =
        ps.TextWidth(range > kChartDateLabelRange ? gw::DayMonthText(CurrentLanguage(), 0, 0) : std::string("00:00"));
    const std::vector<ChartTimeTick> ticks =
        ChartTimeTicks(axis.origin.Stamp(), minimum, maximum, plot, ChartTimeTickLimit(plot.Width(), labelWidth));
    for (const ChartTimeTick& tick : ticks) {
      ps.SetColor(gw::CLR_DARKGRAY);
      ps.Move({tick.x, plot.yBottom});
      // Each tick mark hangs 5 pixels below the axis, and its label is top-aligned 8 pixels below
      // it.
      ps.Line({tick.x, plot.yBottom - 5});
      ps.SetColor(gw::CLR_BLACK);
      ps.SetTextAlignment(gw::TA_CENTER, gw::TA_TOP);
      ps.CharStringAt({tick.x, plot.yBottom - 8}, tick.label);
    }
    ps.SetColor(gw::CLR_BLACK);
    ps.SetTextAlignment(gw::TA_CENTER, gw::TA_BOTTOM);
    ps.CharStringAt(ChartXLabelPoint(plot), axis.label);
    return;
  }
  // The value axis is a vertical line on the plot's left edge.
  ps.Move({plot.xLeft, plot.yBottom + PixelOffset((minimum - yMinimum) * yScale)});
  ps.Line({plot.xLeft, plot.yBottom + PixelOffset((maximum - yMinimum) * yScale)});
  if (range == 0.0) return;
  for (const ChartValueTick& tick : ChartValueTicks(minimum, maximum, plot)) {
    ps.SetColor(gw::CLR_DARKGRAY);
    ps.Move({plot.xLeft, tick.y});
    // Labels end 8 pixels left of the plot, the gap ChartPlotRect leaves beside the widest label.
    ps.Line({plot.xLeft - 3, tick.y});
    ps.SetColor(gw::CLR_BLACK);
    ps.SetTextAlignment(gw::TA_RIGHT, gw::TA_HALF);
    ps.CharStringAt({plot.xLeft - 8, tick.y}, tick.label);
  }
}

void CChart::DrawLegend(const std::array<std::string, kChartSeriesCount>& labels, gw::PresentationSpace& ps,
                        const gw::Rect& plot) {
  const gw::FontMetrics metrics = ps.QueryFontMetrics();
  // This is the same box that Draw stores as m_legend for the screen.
  const ChartBox box = ChartLegendBox(plot, labels, metrics);
  ps.SetColor(gw::CLR_DARKGRAY);
  ps.Move({box.left, box.bottom});
  ps.Box({box.right, box.top}, false);
  ps.SetTextAlignment(gw::TA_LEFT, gw::TA_TOP);
  for (int s = 0; s < kChartSeriesCount; ++s) {
    // An empty label skips its line, but its slot stays empty because ChartLegendEntry places line
    // s by its index.
    if (labels[s].empty()) continue;
    const ChartLegendLine line = ChartLegendEntry(box, s, metrics);
    ps.FillRect(line.sample, kSeriesColours[s]);
    ps.SetColor(kSeriesColours[s]);
    ps.CharStringAt(line.labelAt, labels[s]);
  }
}

void CChart::OnPaint() {
  if (!m_window) return;
  gw::PresentationSpace* ps = gw::BeginPaint(m_window);
  if (!ps) return;
  const gw::Rect rect = gw::QueryWindowRect(m_window);
  ps->FillRect(rect, gw::SYSCLR_DIALOGBACKGROUND);
  int width = 0, height = 0;
  // The screen's character box is kept in members while the painting space is open.
  ps->QueryCharBox(width, height);
  m_charBoxWidth = width;
  m_charBoxHeight = height;
  Draw(*ps, rect, false);
  gw::EndPaint(ps);
}

void CChart::PrintPage(gw::PresentationSpace& ps, const gw::Rect& page) {
  // The print rect spans the page's whole printable area, not the window's proportions.
  const gw::Rect rect = ChartPrintRect(page, ps.Width(), ps.Height());
  gw::FontSpec helvetica;
  helvetica.points = 10;
  helvetica.face = "Helvetica";
  ps.SetFont(gw::FontFromSpec(helvetica));
  int width = 0, height = 0;
  SavedCharBox(width, height);
  // A height of 0 leaves the box that the 10-point font gives.
  if (height > 0) ps.SetCharBox(width, height);
  ps.SetLineWidth(3.0);
  Draw(ps, rect, true);
}

void CChart::OnMouseMove(int x, int y) {
  // No value display is shown while printing is non-zero.
  if (printing != 0) return;
  std::string text = " ";
  double xValue = 0, yValue = 0;
  PointToValue(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), xValue, yValue);
  // When PointToValue yields kChartNoValue, the display shows a single space.
  if (yValue != kChartNoValue) text = ChartValueTipText(xAxis.origin.Stamp(), xValue, yValue);
  ShowValueTip(text);
}

void CChart::ShowValueTip(const std::string& text) {
  if (!m_window) return;
  const gw::Rect window = gw::QueryWindowRect(m_window);
  // The position is recomputed on every move, from the current window size and the stored plot and
  // legend.
  const gw::WindowPos pos = ChartValueTipPos(window.Width(), window.Height(), m_plot, m_legend);
  if (m_valueTip && gw::IsWindow(m_valueTip)) {
    // The legend may have grown with new labels since the display was made.
    if (!(gw::QueryWindowPos(m_valueTip) == pos)) gw::SetWindowPos(m_valueTip, pos, gw::SWP_MOVE | gw::SWP_SIZE);
    gw::SetWindowText(m_valueTip, text);
    return;
  }
  // The display is created once, as a child of the chart window, and reused after that.
  m_valueTip = gw::CreateWindow(m_window, m_window, "static", 1, text, pos, "center bottom");
  if (!m_valueTip) return;
  gw::SetWindowColour(m_valueTip, gw::ColourRole::Background, gw::ColourFromIndex(gw::SYSCLR_DIALOGBACKGROUND));
  // It is shown and raised only after its background colour is set.
  gw::SetWindowPos(m_valueTip, pos, gw::SWP_ZORDER | gw::SWP_SHOW, true);
}
