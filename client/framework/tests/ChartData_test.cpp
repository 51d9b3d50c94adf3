#include "client/framework/Chart.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

class ChartDataTest : public ::testing::Test {
 protected:
  // Large: keep it off the stack.
  std::unique_ptr<CChart> owned = std::make_unique<CChart>();
  CChart& chart = *owned;
  CChartData& data = chart.data;
};

TEST_F(ChartDataTest, StartsEmpty) {
  for (int s = 0; s < kChartSeriesCount; ++s) {
    EXPECT_EQ(data.Count(s), 0);
    EXPECT_EQ(data.SeriesFlag(s), 0);
    EXPECT_EQ(data.Point(s, 0).x, 0.0);
    EXPECT_EQ(data.Point(s, kChartMaxPoints - 1).y, 0.0);
  }
  for (const CChartAxis* axis : {&chart.xAxis, &chart.yAxis}) {
    EXPECT_EQ(axis->dataMinimum, 0.0);
    EXPECT_EQ(axis->dataMaximum, 0.0);
    EXPECT_EQ(axis->displayedMinimum, 0.0);
    EXPECT_EQ(axis->displayedMaximum, 0.0);
  }
  EXPECT_EQ(chart.xAxis.Index(), 0);
  EXPECT_EQ(chart.yAxis.Index(), 1);
  EXPECT_FALSE(chart.IsBusy());
  EXPECT_EQ(chart.printing, 0);
}

TEST_F(ChartDataTest, RangesAfterAResetFollowTheStoredValues) {
  struct Case {
    double x, y;
  };
  // One point after a reset: each range is exactly that point, whatever its sign.
  const Case cases[] = {{5.0, -3.0}, {-7.5, 2.0}, {0.0, 0.0}, {1e300, -1e300}};
  for (const Case& c : cases) {
    data.SetCount(0, 0);
    data.SetX(0, 0, c.x);
    data.SetY(0, 0, c.y);
    EXPECT_EQ(chart.xAxis.dataMinimum, c.x);
    EXPECT_EQ(chart.xAxis.dataMaximum, c.x);
    EXPECT_EQ(chart.yAxis.dataMinimum, c.y);
    EXPECT_EQ(chart.yAxis.dataMaximum, c.y);
  }
}

TEST_F(ChartDataTest, AllNegativeDataGetTheirOwnMaximum) {
  data.SetCount(0, 0);
  const double values[] = {-12.0, -3.5, -40.0, -7.0};
  for (int i = 0; i < 4; ++i) data.SetY(0, i, values[i]);
  data.SetCount(0, 4);
  EXPECT_EQ(chart.yAxis.dataMinimum, -40.0);
  EXPECT_EQ(chart.yAxis.dataMaximum, -3.5);
}

TEST_F(ChartDataTest, ARangeIsOnlyEverWidened) {
  data.SetCount(0, 0);
  data.SetY(0, 0, 10.0);
  data.SetY(0, 1, 20.0);
  data.SetY(0, 0, 15.0);  // overwriting the minimum does not narrow the range
  EXPECT_EQ(chart.yAxis.dataMinimum, 10.0);
  EXPECT_EQ(chart.yAxis.dataMaximum, 20.0);
  data.SetCount(1, 5);  // a non-zero count resets nothing
  EXPECT_EQ(chart.yAxis.dataMinimum, 10.0);
  data.SetY(2, 0, -1.0);
  data.SetY(3, 9, 99.0);
  EXPECT_EQ(chart.yAxis.dataMinimum, -1.0);
  EXPECT_EQ(chart.yAxis.dataMaximum, 99.0);
  EXPECT_EQ(chart.xAxis.dataMinimum, kChartRangeResetMinimum);  // y values leave the x range alone
}

TEST_F(ChartDataTest, ACountOfZeroResetsBothAxesWhateverTheOtherSeriesHold) {
  data.SetCount(0, 0);
  data.SetCount(1, 2);
  data.SetX(1, 0, 100.0);
  data.SetY(1, 0, 50.0);
  data.SetCount(2, 0);
  EXPECT_EQ(chart.xAxis.dataMinimum, kChartRangeResetMinimum);
  EXPECT_EQ(chart.xAxis.dataMaximum, kChartRangeResetMaximum);
  EXPECT_EQ(chart.yAxis.dataMinimum, std::numeric_limits<double>::max());
  EXPECT_EQ(chart.yAxis.dataMaximum, std::numeric_limits<double>::lowest());
  EXPECT_EQ(data.Count(1), 2);  // the data themselves stay
  EXPECT_EQ(data.Point(1, 0).x, 100.0);
}

TEST_F(ChartDataTest, CallsBeyondTheLimitsAreIgnored) {
  data.SetCount(0, 0);
  data.SetX(-1, 0, 1.0);
  data.SetX(kChartSeriesCount, 0, 2.0);
  data.SetY(0, -1, 3.0);
  data.SetY(0, kChartMaxPoints, 4.0);
  EXPECT_EQ(chart.xAxis.dataMaximum, kChartRangeResetMaximum);
  EXPECT_EQ(chart.yAxis.dataMaximum, kChartRangeResetMaximum);
  data.SetCount(0, kChartMaxPoints + 5);
  EXPECT_EQ(data.Count(0), kChartMaxPoints);
  data.SetCount(1, -3);
  EXPECT_EQ(data.Count(1), 0);
  data.SetCount(kChartSeriesCount, 10);
  data.SetSeriesFlag(kChartSeriesCount, 1);
  EXPECT_EQ(data.Count(kChartSeriesCount), 0);
  // The last point of every series is usable.
  data.SetX(3, kChartMaxPoints - 1, 8.0);
  EXPECT_EQ(data.Point(3, kChartMaxPoints - 1).x, 8.0);
}

TEST_F(ChartDataTest, MovingTheXOriginOneDayForwardSubtracts86400) {
  const CTimeStamp start{3600, 2451000};
  chart.xAxis.origin.SetOrigin(start);  // no points yet: only the origin moves
  EXPECT_EQ(chart.xAxis.origin.Stamp(), start);

  data.SetCount(0, 0);
  data.SetCount(0, 2);
  data.SetCount(1, 1);
  data.SetCount(2, 0);  // resets once more; series 2 stays empty
  data.SetX(0, 0, 100000.0);
  data.SetX(0, 1, 200000.0);
  data.SetX(1, 0, 90000.0);
  data.SetX(2, 0, 777.0);  // beyond series 2's count: not shifted
  data.SetX(0, 2, 500000.0);  // beyond series 0's count: widens, but is not shifted
  data.SetY(0, 0, 42.0);
  data.SetY(0, 1, 43.0);
  data.SetY(1, 0, 44.0);
  ASSERT_EQ(chart.xAxis.dataMaximum, 500000.0);

  chart.xAxis.origin.SetOrigin({3600, 2451001});
  EXPECT_EQ(chart.xAxis.origin.Stamp(), (CTimeStamp{3600, 2451001}));
  EXPECT_EQ(data.Point(0, 0).x, 100000.0 - 86400.0);
  EXPECT_EQ(data.Point(0, 1).x, 200000.0 - 86400.0);
  EXPECT_EQ(data.Point(1, 0).x, 90000.0 - 86400.0);
  EXPECT_EQ(data.Point(2, 0).x, 777.0);
  EXPECT_EQ(data.Point(0, 2).x, 500000.0);
  // The range restarts at the shifted first point of series 0 and widens over the rest.
  EXPECT_EQ(chart.xAxis.dataMinimum, 90000.0 - 86400.0);
  EXPECT_EQ(chart.xAxis.dataMaximum, 200000.0 - 86400.0);
  // The y axis is untouched.
  EXPECT_EQ(data.Point(0, 0).y, 42.0);
  EXPECT_EQ(data.Point(1, 0).y, 44.0);
}

TEST_F(ChartDataTest, MovingAnOriginBackwardAddsAndSeriesZeroNeedNotHoldPoints) {
  chart.xAxis.origin.SetOrigin({0, 2451000});
  data.SetCount(0, 0);
  data.SetCount(1, 2);
  data.SetX(1, 0, 10.0);
  data.SetX(1, 1, 20.0);
  chart.xAxis.origin.SetOrigin({86399, 2450999});  // one second earlier
  EXPECT_EQ(data.Point(1, 0).x, 11.0);
  EXPECT_EQ(data.Point(1, 1).x, 21.0);
  // Series 0 is empty: the range is not restarted, only widened.
  EXPECT_EQ(chart.xAxis.dataMinimum, 10.0);
  EXPECT_EQ(chart.xAxis.dataMaximum, 21.0);
}

TEST_F(ChartDataTest, TheYOriginShiftsTheValues) {
  chart.yAxis.origin.SetOrigin({0, 2451000});
  data.SetCount(0, 0);
  data.SetCount(0, 1);
  data.SetX(0, 0, 5.0);
  data.SetY(0, 0, 100.0);
  chart.yAxis.origin.SetOrigin({60, 2451000});
  EXPECT_EQ(data.Point(0, 0).y, 40.0);
  EXPECT_EQ(data.Point(0, 0).x, 5.0);
  EXPECT_EQ(chart.yAxis.dataMinimum, 40.0);
  EXPECT_EQ(chart.yAxis.dataMaximum, 40.0);
}

}  // namespace
