#include "client/framework/ChartLayout.h"
#include "client/framework/RoundSteps.h"

#include "QtTestApp.h"
#include "TestSupport.h"
#include "common/TranslateText.h"
#include "platform/gui/Colours.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

gw::FontMetrics Metrics(int leading, int baselineExt, int charWidth) {
  gw::FontMetrics m;
  m.externalLeading = leading;
  m.maxBaselineExt = baselineExt;
  m.averageCharWidth = charWidth;
  return m;
}

TEST(ChartLayout, PlotRectKeepsRoomForLegendAndLabels) {
  // A 1000 x 600 window: the frame leaves (2, 2, 998, 598).
  const gw::Rect inside{2, 2, 998, 598};
  const gw::Rect plot = ChartPlotRect(inside, Metrics(2, 15, 7));
  EXPECT_EQ(plot, (gw::Rect{37, 42, 978, 598 - (3 * 2 + 4 * 15 + 15) - 10}));
  EXPECT_EQ(ChartPlotRect(inside, Metrics(0, 10, 5)).yTop, 598 - 55 - 10);
  // Wide y labels widen the left margin: they end 8 pixels left of the plot and keep a pixel
  // clear of the frame.
  struct Case {
    int widest;
    int left;
  };
  const Case cases[] = {{0, 37}, {26, 37}, {27, 2 + 36}, {40, 2 + 49}, {-3, 37}};
  for (const Case& c : cases) {
    const gw::Rect p = ChartPlotRect(inside, Metrics(2, 15, 7), c.widest);
    EXPECT_EQ(p.xLeft, c.left) << c.widest;
    EXPECT_GE(p.xLeft - 8 - c.widest + 1, inside.xLeft + 1) << c.widest;
    EXPECT_EQ(p.xRight, 978);
    EXPECT_EQ(p.yBottom, 42);
  }
}

TEST(ChartLayout, APrintedChartTakesTheWholePrintableArea) {
  struct Case {
    gw::Rect window;
    int spaceWidth;
    int spaceHeight;
    gw::Rect expected;
  };
  const Case cases[] = {
      // A wide window on a portrait sheet: the units fit the width, the height is the sheet's.
      {{0, 0, 600, 300}, 600, 820, {0, 0, 599, 819}},
      // A tall window on a landscape sheet: the other way round.
      {{0, 0, 300, 600}, 750, 600, {0, 0, 749, 599}},
      {{0, 0, 600, 300}, 600, 300, {0, 0, 599, 299}},  // the same proportions
      {{0, 0, 600, 300}, 0, 0, {0, 0, 599, 299}},      // no space reported: the window's rectangle
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChartPrintRect(c.window, c.spaceWidth, c.spaceHeight), c.expected) << c.spaceWidth << "x" << c.spaceHeight;
  }
}

TEST(ChartLayout, Scales) {
  EXPECT_DOUBLE_EQ(ChartScale(800, 0.0, 400.0), 2.0);
  EXPECT_DOUBLE_EQ(ChartScale(800, 100.0, 500.0), 2.0);
  EXPECT_DOUBLE_EQ(ChartScale(800, -10.0, -10.0), 0.0);  // an empty range
  EXPECT_DOUBLE_EQ(ChartScale(300, 86400.0, 0.0), -300.0 / 86400.0);
}

TEST(ChartLayout, RoundSteps) {
  const std::pair<double, double> steps[] = {{1, 1},      {1.01, 2},   {2, 2},     {2.5, 5},    {27.77, 50},
                                             {50, 50},    {50.1, 100}, {0.3, 0.5}, {0.1, 0.1},  {0.048, 0.05},
                                             {1e6, 1e6},  {7e-7, 1e-6}, {0, 1},    {-5, 1}};
  for (const auto& [least, step] : steps) EXPECT_DOUBLE_EQ(RoundStepAtLeast(least), step) << least;
  EXPECT_EQ(RoundStepAtLeast(std::numeric_limits<double>::infinity()), 1.0);
  EXPECT_EQ(RoundStepAtLeast(std::nan("")), 1.0);
  EXPECT_EQ(RoundStepDecimals(50), 0);
  EXPECT_EQ(RoundStepDecimals(1), 0);
  EXPECT_EQ(RoundStepDecimals(0.5), 1);
  EXPECT_EQ(RoundStepDecimals(0.1), 1);
  EXPECT_EQ(RoundStepDecimals(0.05), 2);
}

// The value axis is labelled on round steps, each tick at the y of its value.
TEST(ChartLayout, ValueTicksStandOnRoundSteps) {
  const gw::Rect plot{37, 42, 982, 500};  // 458 high
  struct Case {
    double minimum, maximum;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {0, 277.7, {"0", "50", "100", "150", "200", "250"}},  // once 0, 28, 56, 83 ... 278
      {0, 300, {"0", "50", "100", "150", "200", "250", "300"}},
      {-50, 150, {"-40", "-20", "0", "20", "40", "60", "80", "100", "120", "140"}},
      {0, 1, {"0.0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1.0"}},
      {-0.3, 0.2, {"-0.30", "-0.25", "-0.20", "-0.15", "-0.10", "-0.05", "0.00", "0.05", "0.10", "0.15", "0.20"}},
      {1e6, 1e6 + 35, {"1000000", "1000005", "1000010", "1000015", "1000020", "1000025", "1000030", "1000035"}},
      {5, 5, {}},  // an empty range has no ticks
  };
  for (const Case& c : cases) {
    const std::vector<ChartValueTick> ticks = ChartValueTicks(c.minimum, c.maximum, plot);
    std::vector<std::string> labels;
    for (const ChartValueTick& tick : ticks) {
      labels.push_back(tick.label);
      const double scale = ChartScale(plot.Height(), c.minimum, c.maximum);
      EXPECT_EQ(tick.y, plot.yBottom + static_cast<int>((tick.value - c.minimum) * scale)) << tick.label;
      EXPECT_GE(tick.y, plot.yBottom);
      EXPECT_LE(tick.y, plot.yTop);
    }
    EXPECT_EQ(labels, c.labels) << c.minimum << " " << c.maximum;
  }
  EXPECT_TRUE(ChartValueTicks(0, std::numeric_limits<double>::infinity(), plot).empty());
  EXPECT_TRUE(ChartValueTicks(std::nan(""), 1, plot).empty());
  EXPECT_EQ(ChartValueTicks(0, 1e300, plot).size(), 11u);
}

// An automatic range widens to whole multiples of its step, so that it ends on labelled ticks.
TEST(ChartLayout, RangesRoundOutwardToTheirStep) {
  struct Case {
    double minimum, maximum, roundedMinimum, roundedMaximum;
  };
  const Case cases[] = {
      {0, 277.7, 0, 300}, {0, 300, 0, 300},  {-3.7, 55.2, -10, 60}, {0, 0.48, 0, 1},
      {-4.5, 0, -5, 0},   {0, 0, 0, 0},      {7, 3, 7, 3},          {0, 145.8, 0, 160},
  };
  for (const Case& c : cases) {
    double minimum = c.minimum, maximum = c.maximum;
    ChartRoundRange(minimum, maximum);
    EXPECT_DOUBLE_EQ(minimum, c.roundedMinimum) << c.minimum << " " << c.maximum;
    EXPECT_DOUBLE_EQ(maximum, c.roundedMaximum) << c.minimum << " " << c.maximum;
  }
}

TEST(ChartLayout, TimeLabelsSwitchToDatesAboveTwoDays) {
  const CTimeStamp origin{12 * 3600, JulianDayNumber(1998, 3, 5)};
  struct Case {
    double value;
    double range;
    const char* expected;
  };
  const Case cases[] = {
      {0.0, 172800.0, "12:00"},
      {0.0, 172801.0, "03/05"},
      {5400.0, 3600.0, "13:30"},
      {59.9, 3600.0, "12:00"},              // whole seconds
      {43200.0, 172800.0, "00:00"},         // midnight of the next day
      {43200.0, 172801.0, "03/06"},
      {-43201.0, 172801.0, "03/04"},        // a negative offset borrows a day
      {-43201.0, 100.0, "23:59"},
      {7 * 86400.0, 7 * 86400.0, "03/12"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChartTimeTickLabel(origin, c.value, c.range), c.expected) << c.value << " " << c.range;
  }
}

// Over more than two days the ticks name their day and month in the language's order; times of
// day read the same in every language.
TEST(ChartLayout, TimeLabelsWriteDatesInTheLanguagesOrder) {
  const CTimeStamp origin{12 * 3600, JulianDayNumber(1998, 3, 5)};
  const struct {
    const char* language;
    const char* date;  // 12:00 on 6 March, over three days
  } cases[] = {{"EN", "03/06"}, {"FR", "06/03"}, {"GE", "06.03."}, {"SP", "06/03"}};
  for (const auto& c : cases) {
    SetCurrentLanguage(c.language);
    EXPECT_EQ(ChartTimeTickLabel(origin, 86400.0, 3 * 86400.0), c.date) << c.language;
    EXPECT_EQ(ChartTimeTickLabel(origin, 5400.0, 3600.0), "13:30") << c.language;
  }
  SetCurrentLanguage("EN");
}

// The time axis's ticks fall on round times of the range; with dates each day is named once.
TEST(ChartLayout, TimeTicksFallOnRoundTimes) {
  const gw::Rect plot{37, 42, 982, 500};  // 945 wide
  // The last reading at 14:37:23 on 17 December 2024.
  const CTimeStamp origin{14 * 3600 + 37 * 60 + 23, JulianDayNumber(2024, 12, 17)};
  const double toMidnight = -(14 * 3600 + 37 * 60 + 23);  // 17 December 00:00 from the origin
  struct Case {
    double minimum, maximum;
    int maxTicks;
    std::vector<std::string> labels;
    double firstValue;
  };
  const Case cases[] = {
      // The last 24 hours: three-hourly ticks from 15:00.
      {-86400, 0, 9, {"15:00", "18:00", "21:00", "00:00", "03:00", "06:00", "09:00", "12:00"},
       toMidnight - 9 * 3600},
      // Fewer ticks allowed: six-hourly.
      {-86400, 0, 5, {"18:00", "00:00", "06:00", "12:00"}, toMidnight - 6 * 3600},
      // The last hour: every ten minutes.
      {-3600, 0, 9, {"13:40", "13:50", "14:00", "14:10", "14:20", "14:30"}, toMidnight + 13 * 3600 + 40 * 60},
      // Exactly two days still shows times.
      {-172800, 0, 9, {"18:00", "00:00", "06:00", "12:00", "18:00", "00:00", "06:00", "12:00"},
       toMidnight - 30 * 3600},
      // A week: each midnight once.
      {-7 * 86400, 0, 9, {"12/11", "12/12", "12/13", "12/14", "12/15", "12/16", "12/17"}, toMidnight - 6 * 86400},
      // Thirty days in at most five ticks: weekly.
      {-30 * 86400, 0, 5, {"11/18", "11/25", "12/02", "12/09", "12/16"}, toMidnight - 29 * 86400},
      // A range given from high to low has the same ticks.
      {0, -86400, 5, {"18:00", "00:00", "06:00", "12:00"}, toMidnight - 6 * 3600},
  };
  for (const Case& c : cases) {
    const std::vector<ChartTimeTick> ticks = ChartTimeTicks(origin, c.minimum, c.maximum, plot, c.maxTicks);
    std::vector<std::string> labels;
    for (const ChartTimeTick& t : ticks) labels.push_back(t.label);
    EXPECT_EQ(labels, c.labels) << c.minimum << ".." << c.maximum;
    ASSERT_FALSE(ticks.empty());
    EXPECT_DOUBLE_EQ(ticks.front().value, c.firstValue) << c.minimum;
    const double scale = ChartScale(plot.Width(), c.minimum, c.maximum);
    for (const ChartTimeTick& t : ticks) {
      // A tick stands where a point of its time is drawn, inside the plot.
      EXPECT_EQ(t.x, plot.xLeft + static_cast<int>((t.value - c.minimum) * scale)) << t.label;
      EXPECT_GE(t.x, plot.xLeft);
      EXPECT_LE(t.x, plot.xRight);
    }
  }
  // Nothing for an empty range; a range of seconds may hold no round minute.
  EXPECT_TRUE(ChartTimeTicks(origin, 100, 100, plot, 9).empty());
  EXPECT_TRUE(ChartTimeTicks(origin, 0, 20, plot, 9).empty());
  EXPECT_EQ(ChartTimeTicks(origin, 0, 60, plot, 9).size(), 1u);
  // Wild ranges stay bounded.
  EXPECT_LE(ChartTimeTicks(origin, -1e308, 1e308, plot, 9).size(), 9u);
  EXPECT_TRUE(ChartTimeTicks(origin, 0, std::nan(""), plot, 9).empty());

  // The room for ticks: labels 30 pixels wide with room between them.
  EXPECT_EQ(ChartTimeTickLimit(945, 30), 9);
  EXPECT_EQ(ChartTimeTickLimit(200, 30), 5);
  EXPECT_EQ(ChartTimeTickLimit(20, 30), 2);
  EXPECT_EQ(ChartXLabelPoint(plot), (gw::Point{37 + 472, 2}));
}

TEST(ChartLayout, LegendBox) {
  const gw::Rect plot{37, 42, 978, 500};
  const gw::FontMetrics m = Metrics(2, 15, 7);
  std::array<std::string, kChartSeriesCount> labels{};
  ChartBox box = ChartLegendBox(plot, labels, m);
  // All labels empty: two characters wide plus the margin of 10.
  EXPECT_EQ(box.right - box.left, 2 * 7 + 10);
  EXPECT_EQ(box, (ChartBox{978 - 14 - 10, 510, 978, 510 + 4 * 17 + 10 - 2}));

  // Shown labels get the room of the line samples too.
  labels = {"Volts", "", "Battery load", "Hz"};
  box = ChartLegendBox(plot, labels, m);
  EXPECT_EQ(box.left, 978 - (12 + 2 + 3) * 7 - 10);
  // Characters, not bytes.
  labels = {"Température", "", "", ""};
  EXPECT_EQ(ChartLegendBox(plot, labels, m).left, 978 - (11 + 2 + 3) * 7 - 10);
}

TEST(ChartLayout, LegendLinesHaveASampleBeforeTheirLabel) {
  gw::FontMetrics m = Metrics(2, 15, 7);
  m.maxAscender = 12;
  const ChartBox box{800, 510, 978, 586};
  for (int s = 0; s < kChartSeriesCount; ++s) {
    const ChartLegendLine line = ChartLegendEntry(box, s, m);
    const int top = 586 - 4 - s * 17;
    EXPECT_EQ(line.labelAt, (gw::Point{804 + 21, top})) << s;
    EXPECT_EQ(line.sample, (gw::Rect{804, top - 7, 804 + 14, top - 5})) << s;
    // The sample lies inside the box, left of the label.
    EXPECT_GT(line.sample.xLeft, box.left);
    EXPECT_LT(line.sample.xRight, line.labelAt.x);
    EXPECT_GT(line.sample.yBottom, box.bottom);
  }
}

TEST(ChartLayout, SeriesPixelsClipAtThePlotWithoutBreakingTheLine) {
  const gw::Rect plot{10, 20, 110, 70};  // 100 wide, 50 high
  // One unit a pixel on both axes from (0, 0).
  const ChartPoint points[] = {
      {-1.0, 10.0},   // left of the plot: skipped
      {5.0, 10.0},    // first drawn point
      {20.0, -0.5},   // below: skipped
      {30.0, 50.0},   // on the top edge: drawn
      {40.0, 51.0},   // a pixel above: skipped
      {100.0, 0.0},   // on the right edge: drawn
      {101.0, 0.0},   // a pixel beyond: skipped
      {100.9, 49.9},  // truncates onto the edge: drawn
  };
  const std::vector<gw::Point> path = ChartSeriesPath(plot, points, 8, 0.0, 0.0, 1.0, 1.0);
  const std::vector<gw::Point> expected = {{15, 30}, {40, 70}, {110, 20}, {110, 69}};
  EXPECT_EQ(path, expected);

  // A scale other than one, and a shifted minimum.
  const ChartPoint scaled[] = {{1000.0, 5.0}, {1500.0, 7.5}, {2000.0, 10.0}};
  const std::vector<gw::Point> scaledPath = ChartSeriesPath(plot, scaled, 3, 1000.0, 5.0, 0.1, 10.0);
  EXPECT_EQ(scaledPath, (std::vector<gw::Point>{{10, 20}, {60, 45}, {110, 70}}));

  EXPECT_TRUE(ChartSeriesPath(plot, points, 0, 0.0, 0.0, 1.0, 1.0).empty());
  const ChartPoint nan[] = {{std::numeric_limits<double>::quiet_NaN(), 1.0}, {1.0, 1e308}};
  EXPECT_TRUE(ChartSeriesPath(plot, nan, 2, 0.0, 0.0, 1.0, 1.0).empty());
}

TEST(ChartLayout, OnePointDrawsNothingButTwoOnOnePixelDrawADot) {
  const gw::Rect plot{0, 0, 50, 50};
  const ChartPoint one[] = {{3.0, 3.0}};
  EXPECT_EQ(ChartSeriesPath(plot, one, 1, 0.0, 0.0, 1.0, 1.0).size(), 1u);
  const ChartPoint two[] = {{3.0, 3.0}, {3.2, 3.7}};
  EXPECT_EQ(ChartSeriesPath(plot, two, 2, 0.0, 0.0, 1.0, 1.0), (std::vector<gw::Point>{{3, 3}, {3, 3}}));
}

// Draws a polyline through every point the way the chart drew it before any thinning.
void DrawEveryPoint(QImage& image, const gw::Rect& plot, const std::vector<ChartPoint>& points, double xScale,
                    double yScale) {
  gw::PresentationSpace ps(&image);
  ps.SetColor(gw::CLR_BLACK);
  bool started = false;
  for (const ChartPoint& p : points) {
    const double fx = p.x * xScale, fy = p.y * yScale;
    if (fx < 0 || fy < 0) continue;
    const gw::Point q{plot.xLeft + static_cast<int>(fx), plot.yBottom + static_cast<int>(fy)};
    if (q.x > plot.xRight || q.y > plot.yTop) continue;
    if (!started) {
      ps.Move(q);
      started = true;
    } else {
      ps.Line(q);
    }
  }
}

TEST(ChartLayout, ThinnedPathCoversTheSamePixelsAsEveryPoint) {
  gw::test::EnsureQtApplication();
  const gw::Rect plot{5, 5, 205, 105};
  std::mt19937 random(15);
  std::normal_distribution<double> step(0.0, 3.0);
  for (int trial = 0; trial < 6; ++trial) {
    // A wandering series, dense against the width, that leaves the plot now and then.
    std::vector<ChartPoint> points;
    double y = 50.0;
    for (int i = 0; i < 3000; ++i) {
      y += step(random) * (trial + 1);
      points.push_back({i / 14.0, y});
    }
    QImage full(220, 120, QImage::Format_RGB32), thin(220, 120, QImage::Format_RGB32);
    full.fill(Qt::white);
    thin.fill(Qt::white);
    DrawEveryPoint(full, plot, points, 1.0, 1.0);
    const std::vector<gw::Point> path =
        ChartSeriesPath(plot, points.data(), static_cast<int>(points.size()), 0.0, 0.0, 1.0, 1.0);
    ASSERT_GE(path.size(), 2u);
    EXPECT_LT(path.size(), points.size() / 2);
    {
      gw::PresentationSpace ps(&thin);
      ps.SetColor(gw::CLR_BLACK);
      ps.Move(path.front());
      ps.PolyLine(std::vector<gw::Point>(path.begin() + 1, path.end()));
    }
    int drawn = 0;
    for (int row = 0; row < full.height(); ++row) {
      for (int col = 0; col < full.width(); ++col) {
        ASSERT_EQ(full.pixel(col, row), thin.pixel(col, row)) << "trial " << trial << " at " << col << "," << row;
        drawn += full.pixel(col, row) != QColor(Qt::white).rgb();
      }
    }
    EXPECT_GT(drawn, 100) << trial;
  }
}

TEST(ChartLayout, ValueTipText) {
  const CTimeStamp origin{0, JulianDayNumber(1998, 3, 5)};
  const double at = 14 * 3600 + 3 * 60 + 7.8;
  EXPECT_EQ(ChartValueTipText(origin, at, 120.0), "March 05, 1998  14:03:07  Value 120");
  EXPECT_EQ(ChartValueTipText(origin, at, 1234.5), "March 05, 1998  14:03:07  Value 1.23e+03");
  EXPECT_EQ(ChartValueTipText(origin, -1.0, 0.5), "March 04, 1998  23:59:59  Value 0.5");
  EXPECT_EQ(ChartValueTipText(origin, 300 * 86400.0, -7.0), "December 30, 1998  00:00:00  Value -7");
}

// In another language the date takes that language's month name and order, the word is the
// language file's and the figure carries the language's decimal mark.
TEST(ChartLayout, ValueTipTextFollowsTheLanguage) {
  gw::test::TempDir dir;
  dir.Write("client.lng", "[MARCH]\nFR=mars\nGE=März\nSP=marzo\n[VALUE]\nFR=Valeur\nGE=Wert\nSP=Valor\n");
  const std::string folder = TranslationFolder();
  SetTranslationFolder(dir.Path());
  const CTimeStamp origin{0, JulianDayNumber(1998, 3, 5)};
  const double at = 14 * 3600 + 3 * 60 + 7.8;
  const struct {
    const char* language;
    double value;
    const char* text;
  } cases[] = {{"FR", 120.0, "5 mars 1998  14:03:07  Valeur 120"},
               {"FR", 13.55, "5 mars 1998  14:03:07  Valeur 13,6"},
               {"GE", 120.0, "5. März 1998  14:03:07  Wert 120"},
               {"GE", -0.25, "5. März 1998  14:03:07  Wert -0,25"},
               {"SP", 1234.5, "5 de marzo de 1998  14:03:07  Valor 1,23e+03"},
               {"EN", 0.5, "March 05, 1998  14:03:07  Value 0.5"}};
  for (const auto& c : cases) {
    SetCurrentLanguage(c.language);
    EXPECT_EQ(ChartValueTipText(origin, at, c.value), c.text) << c.language;
  }
  SetCurrentLanguage("EN");
  SetTranslationFolder(folder);
}

// The value axis's labels carry the language's decimal mark; whole labels have none.
TEST(ChartLayout, ValueTickLabelsTakeTheLanguagesDecimalMark) {
  const gw::Rect plot{37, 42, 978, 500};
  const struct {
    const char* language;
    double minimum, maximum;
    std::vector<std::string> labels;
  } cases[] = {
      {"GE", 13.0, 14.0, {"13,0", "13,1", "13,2", "13,3", "13,4", "13,5", "13,6", "13,7", "13,8", "13,9", "14,0"}},
      {"FR", -0.1, 0.05, {"-0,10", "-0,08", "-0,06", "-0,04", "-0,02", "0,00", "0,02", "0,04"}},
      {"SP", 0.0, 50.0, {"0", "5", "10", "15", "20", "25", "30", "35", "40", "45", "50"}},
      {"EN", 13.0, 14.0, {"13.0", "13.1", "13.2", "13.3", "13.4", "13.5", "13.6", "13.7", "13.8", "13.9", "14.0"}},
  };
  for (const auto& c : cases) {
    SetCurrentLanguage(c.language);
    std::vector<std::string> labels;
    for (const ChartValueTick& tick : ChartValueTicks(c.minimum, c.maximum, plot)) labels.push_back(tick.label);
    EXPECT_EQ(labels, c.labels) << c.language;
  }
  SetCurrentLanguage("EN");
}

TEST(ChartLayout, ValueTipSitsAboveThePlot) {
  const gw::Rect plot{37, 42, 978, 500};
  EXPECT_EQ(ChartValueTipPos(1000, 600, plot), (gw::WindowPos{250, 550, 500, 33}));
  struct Case {
    gw::Rect legend;
    gw::WindowPos expected;
  };
  const Case cases[] = {
      {{820, 510, 979, 585}, {250, 550, 500, 33}},  // a narrow legend leaves it where it is
      {{700, 510, 979, 585}, {196, 550, 500, 33}},  // moves left to keep its width
      {{400, 510, 979, 585}, {3, 550, 393, 33}},    // as far as the frame, then narrows
      {{700, 590, 979, 600}, {250, 550, 500, 33}},  // rows apart: nothing to avoid
      {{0, 510, 2, 585}, {3, 550, 0, 33}},          // no room at all
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChartValueTipPos(1000, 600, plot, c.legend), c.expected) << c.legend.xLeft << "," << c.legend.yBottom;
  }
}

}  // namespace
