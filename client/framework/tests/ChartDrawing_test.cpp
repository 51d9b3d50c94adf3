#include "client/framework/Chart.h"
#include "client/framework/ChartLayout.h"

#include "QtTestApp.h"
#include "platform/gui/Colours.h"
#include "platform/gui/PresentationSpace.h"
#include "platform/gui/Window.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

const QColor kSeries[kChartSeriesCount] = {QColor(255, 40, 0), QColor(125, 35, 255), QColor(0, 180, 130),
                                           QColor(170, 110, 0)};

// The colour at window coordinates (origin bottom-left).
QColor At(const QImage& image, int x, int y) { return image.pixelColor(x, image.height() - 1 - y); }

int CountColour(const QImage& image, const gw::Rect& area, const QColor& colour) {
  int n = 0;
  for (int y = area.yBottom; y < area.yTop; ++y) {
    for (int x = area.xLeft; x < area.xRight; ++x) n += At(image, x, y).rgb() == colour.rgb();
  }
  return n;
}

class ChartDrawingTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 1000;
  static constexpr int kHeight = 600;

  void SetUp() override {
    gw::test::EnsureQtApplication();
    RegisterChartClass();
    window = gw::CreateWindow(nullptr, nullptr, "VLChart", 100, "", {0, 0, kWidth, kHeight});
    ASSERT_NE(window, nullptr);
    window->show();
    chart = std::make_unique<CChart>();
    chart->Attach(window);
    Fill();
  }

  void TearDown() override {
    chart.reset();  // destroys its window
  }

  // Series 1: a level line at 50; series 2: a level line at 25, not drawn; series 3: a rising
  // diagonal; series 4: drawn but empty.
  void Fill() {
    CChartData& d = chart->data;
    chart->BeginUpdate();
    for (int s = 0; s < kChartSeriesCount; ++s) d.SetCount(s, 0);
    for (int i = 0; i <= 3600; ++i) {
      d.SetX(0, i, i);
      d.SetY(0, i, 50.0);
      d.SetX(1, i, i);
      d.SetY(1, i, 25.0);
      d.SetX(2, i, i);
      d.SetY(2, i, i / 36.0);
    }
    d.SetCount(0, 3601);
    d.SetCount(1, 3601);
    d.SetCount(2, 3601);
    d.SetSeriesFlag(0, 1);
    d.SetSeriesFlag(1, 0);
    d.SetSeriesFlag(2, 1);
    d.SetSeriesFlag(3, 1);
    d.labels = {"Level", "Hidden", "Rising", "Empty"};
    chart->xAxis.displayedMinimum = 0;
    chart->xAxis.displayedMaximum = 3600;
    chart->yAxis.displayedMinimum = 0;
    chart->yAxis.displayedMaximum = 100;
    chart->xAxis.label = "Time";
    chart->EndUpdate();
  }

  QImage Shot() { return window->grab().toImage(); }

  // The row of a value on the y axis of the stored plot.
  int Row(double value) const {
    const gw::Rect p = chart->PlotRect();
    return p.yBottom + static_cast<int>(value * p.Height() / 100.0);
  }

  QWidget* window = nullptr;
  std::unique_ptr<CChart> chart;
};

TEST_F(ChartDrawingTest, FrameAxesAndSeriesLandOnTheirPixels) {
  const QImage shot = Shot();
  ASSERT_EQ(shot.size(), QSize(kWidth, kHeight));
  const QColor grey = gw::ColourFromIndex(gw::CLR_DARKGRAY);
  const QColor background = gw::ColourFromIndex(gw::SYSCLR_DIALOGBACKGROUND);
  // Three frame lines: dark grey, white, dark grey, on every side.
  for (const auto& [x, y] : {std::pair{0, 300}, {500, 0}, {999, 300}, {500, 599}}) {
    EXPECT_EQ(At(shot, x, y), grey) << x << "," << y;
  }
  EXPECT_EQ(At(shot, 1, 300), QColor(Qt::white));
  EXPECT_EQ(At(shot, 998, 300), QColor(Qt::white));
  EXPECT_EQ(At(shot, 2, 300), grey);
  EXPECT_EQ(At(shot, 3, 300), background);

  // The plot stored by the paint follows the frame and the font.
  const gw::Rect p = chart->PlotRect();
  EXPECT_EQ(p.xLeft, 2 + 35);
  EXPECT_EQ(p.yBottom, 2 + 40);
  EXPECT_EQ(p.xRight, 998 - 20);
  EXPECT_LT(p.yTop, 598 - 10);
  EXPECT_GT(p.yTop, 400);

  // Axes and ticks in dark grey.
  // (Both start clear of the diagonal from the corner.)
  for (int x = p.xLeft + 5; x <= p.xRight; x += 17) EXPECT_EQ(At(shot, x, p.yBottom), grey) << x;
  for (int y = p.yBottom + 5; y <= p.yTop; y += 13) EXPECT_EQ(At(shot, p.xLeft, y), grey) << y;
  const std::vector<ChartTimeTick> ticks =
      ChartTimeTicks(chart->xAxis.origin.Stamp(), 0, 3600, p, kChartMaxXTicks);
  ASSERT_GE(ticks.size(), 4u);
  for (const ChartTimeTick& tick : ticks) {
    EXPECT_EQ(At(shot, tick.x, p.yBottom - 5), grey) << tick.label;
    EXPECT_NE(At(shot, tick.x, p.yBottom - 6), grey) << tick.label;
    EXPECT_NE(At(shot, tick.x - 1, p.yBottom - 3), grey) << tick.label;
  }
  const std::vector<ChartValueTick> valueTicks = ChartValueTicks(0, 100, p);
  ASSERT_EQ(valueTicks.size(), 11u);
  for (const ChartValueTick& tick : valueTicks) {
    EXPECT_EQ(At(shot, p.xLeft - 3, tick.y), grey) << tick.label;
    EXPECT_NE(At(shot, p.xLeft - 4, tick.y), grey) << tick.label;
  }

  // Series 1: the level line at 50 across the plot, right edge included.
  const int row = Row(50.0);
  for (int x = p.xLeft + 1; x <= p.xRight; ++x) {
    if (std::abs(x - (p.xLeft + p.Width() / 2)) < 3) continue;  // where the diagonal crosses it
    ASSERT_EQ(At(shot, x, row), kSeries[0]) << x;
  }
  EXPECT_NE(At(shot, p.xLeft + 100, row + 1), kSeries[0]);
  // Series 3: the diagonal from the bottom-left to the top-right corner of the plot, smoothed:
  // at each point, within a pixel, its colour over the background.
  auto seriesNear = [&](int x, int y, const QColor& colour) {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const QColor c = At(shot, x + dx, y + dy);
        if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                std::abs(c.blue() - colour.blue()) < 90) {
          return true;
        }
      }
    }
    return false;
  };
  EXPECT_TRUE(seriesNear(p.xLeft + p.Width() / 4, Row(25.0), kSeries[2]));
  EXPECT_TRUE(seriesNear(p.xRight, p.yTop, kSeries[2]));
  EXPECT_TRUE(seriesNear(p.xLeft + p.Width() * 3 / 4, Row(75.0), kSeries[2]));
  // Series 2 is not drawn; its legend line is.
  const gw::Rect plotCells{p.xLeft, p.yBottom, p.xRight + 1, p.yTop + 1};
  EXPECT_EQ(CountColour(shot, plotCells, kSeries[1]), 0);
  const gw::Rect above{p.xLeft, p.yTop + 1, kWidth, kHeight};
  EXPECT_GT(CountColour(shot, above, kSeries[1]), 0);
  EXPECT_GT(CountColour(shot, above, kSeries[0]), 0);
  EXPECT_GT(CountColour(shot, above, kSeries[2]), 0);
  EXPECT_GT(CountColour(shot, above, kSeries[3]), 0);  // the empty series's label
  EXPECT_EQ(CountColour(shot, plotCells, kSeries[3]), 0);
}

// The leftmost column and the rows of the pixels darker than the background in an area.
struct Ink {
  int left = -1, right = -1, bottom = -1, top = -1;
};
Ink InkIn(const QImage& image, const gw::Rect& area) {
  Ink ink;
  for (int y = area.yBottom; y < area.yTop; ++y) {
    for (int x = area.xLeft; x < area.xRight; ++x) {
      if (At(image, x, y).lightness() >= 120) continue;
      if (ink.left < 0 || x < ink.left) ink.left = x;
      ink.right = std::max(ink.right, x);
      if (ink.bottom < 0 || y < ink.bottom) ink.bottom = y;
      ink.top = std::max(ink.top, y);
    }
  }
  return ink;
}

// Five-digit y labels fit between the frame and the plot, the x axis's label stands centred
// under the plot, and each legend line shows a sample of its series's colour.
TEST_F(ChartDrawingTest, LabelsFitAndTheLegendShowsLineSamples) {
  chart->yAxis.displayedMinimum = -10000;
  chart->yAxis.displayedMaximum = 15000;
  chart->Invalidate();
  const QImage shot = Shot();
  const gw::Rect p = chart->PlotRect();
  EXPECT_GT(p.xLeft, 2 + 35);  // "-10000" needs more than the usual margin
  // Left of the plot's ticks: the labels, clear of the frame's three columns.
  const Ink labels = InkIn(shot, {0, p.yBottom - 6, p.xLeft - 3, p.yTop + 6});
  ASSERT_GE(labels.left, 0);
  EXPECT_GE(labels.left, 4);
  EXPECT_LE(labels.right, p.xLeft - 8);

  // The axis label: centred under the plot, within a pixel.
  const Ink axisLabel = InkIn(shot, {3, 3, kWidth - 3, p.yBottom - 30});
  ASSERT_GE(axisLabel.left, 0);
  EXPECT_NEAR((axisLabel.left + axisLabel.right) / 2.0, p.xLeft + p.Width() / 2.0, 1.5);

  // Legend samples: two rows of each shown series's colour left of its label.
  const gw::FontMetrics metrics = gw::GetPS(window)->QueryFontMetrics();
  const ChartBox box = ChartLegendBox(p, chart->data.labels, metrics);
  for (int s = 0; s < kChartSeriesCount; ++s) {
    const ChartLegendLine line = ChartLegendEntry(box, s, metrics);
    EXPECT_EQ(CountColour(shot, line.sample, kSeries[s]), line.sample.Width() * line.sample.Height()) << s;
    EXPECT_LT(line.sample.xRight, line.labelAt.x) << s;
  }
}

// The value display keeps clear of the legend, however long the series names are.
TEST_F(ChartDrawingTest, TheValueDisplayNeverCoversTheLegend) {
  chart->data.labels = {"Output Power (VA) of the main distribution board", "Input Power (VA)",
                        "Battery Charger (VA)", "Bypass Power (VA)"};
  chart->Invalidate();
  const QImage before = Shot();
  const gw::Rect p = chart->PlotRect();
  gw::SendMsg(window, gw::WM_MOUSEMOVE,
              gw::MpFrom2Short(static_cast<std::uint16_t>(p.xLeft + 40), static_cast<std::uint16_t>(p.yBottom + 40)));
  QWidget* tip = chart->ValueTip();
  ASSERT_NE(tip, nullptr);
  const gw::WindowPos pos = gw::QueryWindowPos(tip);
  const ChartBox box = ChartLegendBox(p, chart->data.labels, gw::GetPS(window)->QueryFontMetrics());
  EXPECT_LT(pos.x + pos.cx, box.left) << "the display reaches into the legend";
  EXPECT_GT(pos.cx, kWidth / 4);
  // Every legend pixel is as it was before the display came.
  const QImage after = Shot();
  const gw::Rect legend{box.left, box.bottom, box.right + 1, box.top + 1};
  for (int y = legend.yBottom; y < legend.yTop; ++y) {
    for (int x = legend.xLeft; x < legend.xRight; ++x) ASSERT_EQ(At(after, x, y), At(before, x, y)) << x << "," << y;
  }
}

TEST_F(ChartDrawingTest, WhileBusyTheScreenShowsOnlyTheFrame) {
  chart->BeginUpdate();
  ASSERT_TRUE(chart->IsBusy());
  chart->BeginUpdate();  // stays set
  EXPECT_TRUE(chart->IsBusy());
  const QImage busy = Shot();
  const QColor background = gw::ColourFromIndex(gw::SYSCLR_DIALOGBACKGROUND);
  EXPECT_EQ(CountColour(busy, {3, 3, kWidth - 3, kHeight - 3}, background), (kWidth - 6) * (kHeight - 6));
  EXPECT_EQ(At(busy, 0, 10), gw::ColourFromIndex(gw::CLR_DARKGRAY));
  EXPECT_EQ(At(busy, 1, 10), QColor(Qt::white));

  chart->EndUpdate();
  EXPECT_FALSE(chart->IsBusy());
  const QImage ready = Shot();
  EXPECT_GT(CountColour(ready, {3, 3, kWidth - 3, kHeight - 3}, kSeries[0]), 500);
}

TEST_F(ChartDrawingTest, PrintingIgnoresTheBusyFlagAndDrawsTheMiddleFrameLineBlack) {
  (void)Shot();  // a screen paint saves the character box
  int boxWidth = 0, boxHeight = 0;
  chart->SavedCharBox(boxWidth, boxHeight);
  EXPECT_GT(boxHeight, 0);

  chart->BeginUpdate();
  chart->printing = 1;
  chart->title = "SERVER1";
  QImage page(kWidth + 1, kHeight + 1, QImage::Format_RGB32);
  page.fill(Qt::white);
  {
    gw::PresentationSpace ps(&page);
    chart->PrintPage(ps, {0, 0, kWidth + 1, kHeight + 1});
  }
  // The page rectangle loses a pixel at the right and top: the frame starts where the screen's does.
  EXPECT_EQ(At(page, 0, 300), gw::ColourFromIndex(gw::CLR_DARKGRAY));
  EXPECT_EQ(At(page, 1, 300), QColor(Qt::black));
  EXPECT_EQ(At(page, 2, 300), gw::ColourFromIndex(gw::CLR_DARKGRAY));
  EXPECT_GT(CountColour(page, {3, 3, kWidth - 3, kHeight - 3}, kSeries[0]), 500);
  // The stored plot rectangle belongs to the screen; a print does not move it.
  const gw::Rect before = chart->PlotRect();
  {
    QImage small(400, 300, QImage::Format_RGB32);
    gw::PresentationSpace ps(&small);
    chart->PrintPage(ps, {0, 0, 400, 300});
  }
  EXPECT_EQ(chart->PlotRect(), before);
  chart->PrintDone();
  EXPECT_EQ(chart->printing, 0);
  chart->EndUpdate();
}

TEST_F(ChartDrawingTest, PointToValueAtThePlotEdges) {
  double x = 0, y = 0;
  chart->PointToValue(500, 300, x, y);  // before the first paint the plot is empty
  EXPECT_EQ(x, kChartNoValue);
  EXPECT_EQ(y, kChartNoValue);

  (void)Shot();
  const gw::Rect p = chart->PlotRect();
  struct Case {
    int px, py;
    bool inside;
  };
  const Case cases[] = {
      {p.xLeft, p.yBottom, true},          {p.xRight - 1, p.yTop - 1, true},  {p.xRight, p.yBottom, false},
      {p.xLeft, p.yTop, false},            {p.xLeft - 1, p.yBottom, false},   {p.xLeft, p.yBottom - 1, false},
      {p.xLeft + p.Width() / 2, p.yBottom + p.Height() / 2, true}, {-5, -5, false},
  };
  for (const Case& c : cases) {
    chart->PointToValue(static_cast<std::int16_t>(c.px), static_cast<std::int16_t>(c.py), x, y);
    if (!c.inside) {
      EXPECT_EQ(x, kChartNoValue) << c.px << "," << c.py;
      EXPECT_EQ(y, kChartNoValue) << c.px << "," << c.py;
      continue;
    }
    EXPECT_DOUBLE_EQ(x, (c.px - p.xLeft) * 3600.0 / p.Width()) << c.px;
    EXPECT_DOUBLE_EQ(y, (c.py - p.yBottom) * 100.0 / p.Height()) << c.py;
  }
  chart->PointToValue(static_cast<std::int16_t>(p.xLeft), static_cast<std::int16_t>(p.yBottom), x, y);
  EXPECT_EQ(x, 0.0);
  EXPECT_EQ(y, 0.0);

  // An empty displayed range gives its one value.
  chart->yAxis.displayedMinimum = chart->yAxis.displayedMaximum = 42.0;
  chart->PointToValue(static_cast<std::int16_t>(p.xLeft + 10), static_cast<std::int16_t>(p.yTop - 1), x, y);
  EXPECT_EQ(y, 42.0);
  EXPECT_DOUBLE_EQ(x, 10 * 3600.0 / p.Width());
}

TEST_F(ChartDrawingTest, PointerMovesShowTheValueUnlessPrinting) {
  (void)Shot();
  const gw::Rect p = chart->PlotRect();
  chart->xAxis.origin.SetOrigin({8 * 3600, JulianDayNumber(1998, 3, 5)});
  const int px = p.xLeft + p.Width() / 2, py = p.yBottom + p.Height() / 2;
  EXPECT_EQ(chart->ValueTip(), nullptr);
  gw::SendMsg(window, gw::WM_MOUSEMOVE, gw::MpFrom2Short(static_cast<std::uint16_t>(px), static_cast<std::uint16_t>(py)));
  QWidget* tip = chart->ValueTip();
  ASSERT_NE(tip, nullptr);
  double x = 0, y = 0;
  chart->PointToValue(static_cast<std::int16_t>(px), static_cast<std::int16_t>(py), x, y);
  const std::string expected = ChartValueTipText(chart->xAxis.origin.Stamp(), x, y);
  EXPECT_EQ(gw::QueryWindowText(tip), expected);
  EXPECT_EQ(expected.rfind("March 05, 1998  08:", 0), 0u) << expected;
  EXPECT_EQ(gw::QueryWindowId(tip), 1);
  const ChartBox box = ChartLegendBox(p, chart->data.labels, gw::GetPS(window)->QueryFontMetrics());
  EXPECT_EQ(gw::QueryWindowPos(tip), ChartValueTipPos(kWidth, kHeight, p, {box.left, box.bottom, box.right + 1, box.top + 1}));

  // Outside the plot: a blank, in the same display.
  gw::SendMsg(window, gw::WM_MOUSEMOVE, gw::MpFrom2Short(5, 5));
  EXPECT_EQ(chart->ValueTip(), tip);
  EXPECT_EQ(gw::QueryWindowText(tip), " ");

  chart->printing = 1;
  gw::SendMsg(window, gw::WM_MOUSEMOVE, gw::MpFrom2Short(static_cast<std::uint16_t>(px), static_cast<std::uint16_t>(py)));
  EXPECT_EQ(gw::QueryWindowText(tip), " ");
  chart->PrintDone();
  // A pointer left of the window arrives as a negative coordinate.
  gw::SendMsg(window, gw::WM_MOUSEMOVE, gw::MpFrom2Short(static_cast<std::uint16_t>(-3), static_cast<std::uint16_t>(py)));
  EXPECT_EQ(gw::QueryWindowText(tip), " ");
}

TEST(ChartWindow, WithoutAnObjectTheWindowIsWhite) {
  gw::test::EnsureQtApplication();
  RegisterChartClass();
  QWidget* bare = gw::CreateWindow(nullptr, nullptr, "VLChart", 101, "", {0, 0, 60, 40});
  ASSERT_NE(bare, nullptr);
  bare->show();
  const QImage shot = bare->grab().toImage();
  EXPECT_EQ(CountColour(shot, {0, 0, 60, 40}, QColor(Qt::white)), 60 * 40);
  gw::DestroyWindow(bare);
}

TEST(ChartWindow, TheObjectAndItsWindowMayGoInEitherOrder) {
  gw::test::EnsureQtApplication();
  RegisterChartClass();
  QWidget* first = gw::CreateWindow(nullptr, nullptr, "VLChart", 102, "", {0, 0, 60, 40});
  ASSERT_NE(first, nullptr);
  {
    auto chart = std::make_unique<CChart>();
    chart->Attach(first);
    EXPECT_EQ(gw::QueryWindowPtr(first, 0), chart.get());
  }
  EXPECT_FALSE(gw::IsWindow(first));  // the object took its window with it

  QWidget* second = gw::CreateWindow(nullptr, nullptr, "VLChart", 103, "", {0, 0, 60, 40});
  ASSERT_NE(second, nullptr);
  auto chart = std::make_unique<CChart>();
  chart->Attach(second);
  gw::DestroyWindow(second);
  EXPECT_EQ(chart->Window(), nullptr);
  chart->Invalidate();  // harmless without a window
  chart->OnMouseMove(10, 10);
  EXPECT_EQ(chart->ValueTip(), nullptr);
}

}  // namespace
