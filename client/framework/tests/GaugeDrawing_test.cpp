#include "client/framework/Gauge.h"
#include "client/framework/GaugeLayout.h"

#include "QtTestApp.h"
#include "platform/gui/Colours.h"
#include "platform/gui/PresentationSpace.h"
#include "platform/gui/Window.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

QColor At(const QImage& image, int x, int y) { return image.pixelColor(x, image.height() - 1 - y); }

const QColor kRed = gw::ColourFromIndex(gw::CLR_RED);
const QColor kYellow = gw::ColourFromIndex(gw::CLR_YELLOW);
const QColor kGreen = gw::ColourFromIndex(gw::CLR_GREEN);
const QColor kBlack = gw::ColourFromIndex(gw::CLR_BLACK);
const QColor kGrey = gw::ColourFromIndex(gw::CLR_DARKGRAY);

// The update rectangles of the paints a "SpyGauge" window receives, before the gauge draws.
std::vector<gw::Rect> g_paints;

gw::MResult SpyGaugeProc(QWidget* window, gw::Msg msg, gw::MParam mp1, gw::MParam mp2) {
  if (msg == gw::WM_PAINT) {
    gw::Rect update;
    if (gw::BeginPaint(window, &update)) g_paints.push_back(update);
  }
  return GaugeWndProc(window, msg, mp1, mp2);
}

// Lets every pending update reach the window.
void Flush() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
  }
}

// Waits for a paint (bounded, against a hang).
bool WaitForPaint() {
  QDeadlineTimer deadline(10000);
  while (g_paints.empty()) {
    if (deadline.hasExpired()) return false;
    QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  }
  return true;
}

class GaugeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gw::test::EnsureQtApplication();
    RegisterGaugeClass();
    gw::RegisterWindowClass("SpyGauge", SpyGaugeProc);
  }

  // A gauge of the form's style with the range 0 to 100 and the zones red 0-20, yellow 20-40,
  // green 40-100.
  CGauge& Make(int style, int width, int height, const char* cls = "DialGauge") {
    window = gw::CreateWindow(nullptr, nullptr, cls, 300, "", {0, 0, width, height},
                              "style=" + std::to_string(style));
    EXPECT_NE(window, nullptr);
    window->show();
    gauge = std::make_unique<CGauge>();
    gauge->Attach(window);
    gauge->minimum = gauge->scaleMinimum = 0;
    gauge->maximum = gauge->scaleMaximum = 100;
    gauge->zones = {GaugeZone{0, 20}, GaugeZone{20, 40}, GaugeZone{40, 100}};
    return *gauge;
  }

  QImage Shot() { return window->grab().toImage(); }
  gw::FontMetrics Metrics() const { return gw::GetPS(window)->QueryFontMetrics(); }
  GaugeTextWidth TextWidth() const {
    return [ps = std::shared_ptr<gw::PresentationSpace>(gw::GetPS(window))](std::string_view text) {
      return ps->TextWidth(text);
    };
  }

  void TearDown() override { gauge.reset(); }

  QWidget* window = nullptr;
  std::unique_ptr<CGauge> gauge;
};

TEST_F(GaugeTest, AVerticalBarShowsItsZonesAndValue) {
  CGauge& g = Make(1, 60, 214);
  g.SetValue(70);
  EXPECT_EQ(g.Value(), 70);
  const QImage shot = Shot();
  const int B = Metrics().maxBaselineExt;
  const int bottom = B / 2, top = 214 - B / 2;
  const double s = (214 - B) / 100.0;
  auto pos = [&](double v) { return bottom + static_cast<int>(v * s); };
  // The value area is the right half (the labels fit the left); its border takes columns 30
  // and 31.
  EXPECT_EQ(At(shot, 30, pos(50)), kGrey);
  EXPECT_EQ(At(shot, 31, pos(50)), kGrey);
  EXPECT_EQ(At(shot, 32, pos(10)), kRed);
  EXPECT_EQ(At(shot, 32, pos(30)), kYellow);
  EXPECT_EQ(At(shot, 32, pos(90)), kGreen);
  EXPECT_EQ(At(shot, 58, pos(30)), kYellow);
  // The bar: columns 37 to 52, from the bottom up to the value.
  for (int x = 37; x <= 52; ++x) EXPECT_EQ(At(shot, x, pos(70)), kBlack) << x;
  EXPECT_EQ(At(shot, 36, pos(60)), kGreen);
  EXPECT_EQ(At(shot, 53, pos(60)), kGreen);
  EXPECT_EQ(At(shot, 45, pos(70) + 1), kGreen);
  EXPECT_EQ(At(shot, 45, pos(5)), kBlack);
  // The top border row sits one row above the value area.
  EXPECT_EQ(At(shot, 45, top), kGrey);
}

TEST_F(GaugeTest, ANegativeValueStandsBelowZeroNotAtTheTop) {
  CGauge& g = Make(1, 40, 214);
  g.minimum = g.scaleMinimum = -10;
  g.maximum = g.scaleMaximum = 10;
  g.zones = {};
  g.SetValue(-5);
  EXPECT_EQ(g.Value(), -5);
  const QImage shot = Shot();
  const int B = Metrics().maxBaselineExt;
  const int bottom = B / 2;
  const double s = (214 - B) / 20.0;
  auto pos = [&](double v) { return bottom + static_cast<int>((v + 10) * s); };
  // The bar runs from the bottom to a quarter of the way up, and no further.
  EXPECT_EQ(At(shot, 30, pos(-9)), kBlack);
  EXPECT_EQ(At(shot, 30, pos(-5) - 1), kBlack);
  EXPECT_NE(At(shot, 30, pos(-5) + 2), kBlack);
  EXPECT_NE(At(shot, 30, pos(5)), kBlack);
}

TEST_F(GaugeTest, AHorizontalBarShowsItsZonesAndValue) {
  CGauge& g = Make(2, 200, 60);
  EXPECT_EQ(g.SetLabel("Volts"), 1);
  g.SetValue(50);
  const QImage shot = Shot();
  const gw::FontMetrics m = Metrics();
  const int A = m.averageCharWidth, B = m.maxBaselineExt;
  const int left = 2 * A, right = 200 - 2 * A;
  // The upper half of the scale, which stands its labels' descenders and a clear row above the
  // label.
  const int scaleBottom = B + std::clamp(m.maxDescender, 0, B - 1) + 1;
  const int bottom = scaleBottom + (60 - scaleBottom) / 2;
  const int height = 60 - bottom;
  const double s = (200 - 4 * A) / 100.0;
  auto pos = [&](double v) { return left + static_cast<int>(v * s); };
  const int middle = bottom + height / 2;
  EXPECT_EQ(At(shot, pos(10), bottom + 3), kRed);
  EXPECT_EQ(At(shot, pos(30), bottom + 3), kYellow);
  EXPECT_EQ(At(shot, pos(90), middle), kGreen);
  EXPECT_EQ(At(shot, pos(10), middle), kBlack);
  EXPECT_EQ(At(shot, pos(50), middle), kBlack);
  EXPECT_EQ(At(shot, pos(50) + 1, middle), kGreen);
  EXPECT_EQ(At(shot, pos(30), bottom + height / 4), kBlack);
  EXPECT_EQ(At(shot, pos(30), bottom + height / 4 - 1), kYellow);
  EXPECT_EQ(At(shot, pos(30), bottom + 3 * height / 4), kBlack);
  EXPECT_EQ(At(shot, pos(30), bottom + 3 * height / 4 + 1), kYellow);
  EXPECT_EQ(At(shot, left, middle), kGrey);
  EXPECT_EQ(At(shot, right, middle), kGrey);
}

TEST_F(GaugeTest, AMarkerSitsAtItsValue) {
  CGauge& g = Make(4, 172, 134);
  g.SetValue(50);
  QImage shot = Shot();
  const int A = Metrics().averageCharWidth;
  const int left = 2 * A;
  const int bottom = 134 / 2;
  const int stripTop = bottom + (134 - bottom) / 4;
  const double s = (172 - 4 * A) / 100.0;
  auto x = [&](double v) { return left + static_cast<int>(v * s); };
  const int row = bottom + 5;
  EXPECT_EQ(At(shot, x(10), row), kRed);
  EXPECT_EQ(At(shot, x(30), row), kYellow);
  EXPECT_EQ(At(shot, x(80), row), kGreen);
  for (int c = x(50) - 2; c <= x(50); ++c) EXPECT_EQ(At(shot, c, row), kBlack) << c;
  EXPECT_EQ(At(shot, x(50) - 3, row), kGreen);
  EXPECT_EQ(At(shot, x(50) + 1, row), kGreen);
  // Above the strip: no zone, the strip's border.
  EXPECT_EQ(At(shot, x(30), stripTop), kGrey);
  EXPECT_EQ(At(shot, x(30), stripTop - 2), kYellow);
  EXPECT_NE(At(shot, x(30), stripTop + 1), kYellow);

  g.SetValue(100);
  shot = Shot();
  // The marker ends at the right edge, where the border overdraws its last two columns.
  EXPECT_EQ(At(shot, x(100) - 2, row), kBlack);
  EXPECT_EQ(At(shot, x(100) - 3, row), kGreen);
  EXPECT_EQ(At(shot, x(50), row), kGreen);
}

// The ticks of a horizontal or marker scale stand where their values lie along the bar, and the
// label under the gauge keeps its descenders inside the window.
TEST_F(GaugeTest, TicksStandAtTheirValuesAndTheLabelKeepsItsDescenders) {
  for (const int style : {2, 4}) {
    CGauge& g = Make(style, 257, style == 2 ? 60 : 101);
    g.minimum = g.scaleMinimum = 180;
    g.maximum = g.scaleMaximum = 280;
    EXPECT_EQ(g.SetLabel("Input Voltage gjpqy"), 1);
    const QImage shot = Shot();
    const GaugeLayout layout = ComputeGaugeLayout(g.Form(), gw::QueryWindowRect(window), Metrics(), 1);
    std::vector<GaugeTick> ticks;
    if (style == 4) {
      for (const GaugeScaleMark& mark : GaugeMarkerScale(layout, 180, 280, TextWidth())) {
        ASSERT_EQ(mark.tick.from.x, GaugePosition(layout, 180, 280, std::stod(mark.text))) << mark.text;
        ticks.push_back(mark.tick);
      }
    } else {
      const int steps = GaugeScaleSteps(layout, 0, 100);
      for (int k = 0; k <= steps; ++k) {
        ticks.push_back(GaugeScaleTick(layout, k, steps));
        ASSERT_EQ(ticks.back().from.x, GaugePosition(layout, 180, 280, 180 + k * (100 / steps)));
      }
    }
    ASSERT_GT(ticks.size(), 2u);
    for (std::size_t k = 0; k < ticks.size(); ++k) {
      const GaugeTick& tick = ticks[k];
      const int x = tick.from.x;
      const int y = (tick.from.y + tick.to.y) / 2;
      EXPECT_EQ(At(shot, x, y), kGrey) << "style " << style << " tick " << k;
      EXPECT_NE(At(shot, x - 1, y), kGrey) << "style " << style << " tick " << k;
      EXPECT_NE(At(shot, x + 1, y), kGrey) << "style " << style << " tick " << k;
    }
    // Rows below the label's baseline (still inside the window) hold its descenders.
    ASSERT_GT(layout.labelAt.y, 0);
    int descenderPixels = 0;
    for (int y = 0; y < layout.labelAt.y; ++y) {
      for (int x = 0; x < 257; ++x) descenderPixels += At(shot, x, y).lightness() < 100;
    }
    EXPECT_GT(descenderPixels, 5) << "style " << style;
    gauge.reset();
  }
}

// The analog meter of a summary page, narrow: its numbers stand apart on round steps and its
// reading, too wide for one line, is whole on two.
TEST_F(GaugeTest, ANarrowMarkerKeepsItsNumbersApartAndItsReadingWhole) {
  const int width = 120;
  const int height = 110;
  CGauge& g = Make(4, width, height);
  g.minimum = g.scaleMinimum = 160;
  g.maximum = g.scaleMaximum = 280;
  const std::string reading = "Battery Capacity - 100 %";
  ASSERT_GT(TextWidth()(reading), width) << "the case needs a reading wider than the meter";
  g.SetLabel(reading);
  const QImage shot = Shot();
  const gw::FontMetrics m = Metrics();
  const std::vector<std::string> lines = GaugeLabelLines(reading, width, TextWidth());
  ASSERT_EQ(lines, (std::vector<std::string>{"Battery Capacity", "100 %"}));
  const GaugeLayout layout = ComputeGaugeLayout(GaugeForm::Marker, gw::QueryWindowRect(window), m, 2);

  // The scale's text rows: every dark pixel belongs to one of the labels laid out, which stand
  // apart (labels that ran together, or more of them, would darken the room between).
  const std::vector<GaugeScaleMark> marks = GaugeMarkerScale(layout, 160, 280, TextWidth());
  ASSERT_GE(marks.size(), 2u);
  std::vector<std::pair<int, int>> boxes;
  for (const GaugeScaleMark& mark : marks) {
    const int half = TextWidth()(mark.text) / 2 + 1;
    if (!boxes.empty()) {
      EXPECT_GT(mark.at.x - half, boxes.back().second + 2) << mark.text;
    }
    boxes.emplace_back(mark.at.x - half, mark.at.x + half);
  }
  const int top = marks.front().at.y;
  int darkPixels = 0;
  for (int x = 0; x < width; ++x) {
    const bool inLabel = std::any_of(boxes.begin(), boxes.end(), [x](auto b) { return x >= b.first && x <= b.second; });
    for (int y = top; y > top - m.maxBaselineExt && y >= 0; --y) {
      if (At(shot, x, y).lightness() >= 100) continue;
      ++darkPixels;
      EXPECT_TRUE(inLabel) << x << "," << y;
    }
  }
  EXPECT_GT(darkPixels, 10);

  // The reading: two lines, inside the window, neither touching its sides.
  int rowsWithText = 0;
  for (int y = 0; y < 2 * m.maxBaselineExt; ++y) {
    bool any = false;
    for (int x = 0; x < width; ++x) any = any || At(shot, x, y).lightness() < 100;
    rowsWithText += any;
    EXPECT_GE(At(shot, 0, y).lightness(), 100) << y;
    EXPECT_GE(At(shot, width - 1, y).lightness(), 100) << y;
  }
  EXPECT_GT(rowsWithText, m.maxBaselineExt) << "the reading takes more than one line's rows";
}

// Four-digit labels of a vertical scale end before their ticks, whole inside the window, and
// their right edges line up.
TEST_F(GaugeTest, AVerticalScaleKeepsFourDigitLabelsClearOfItsTicks) {
  CGauge& g = Make(1, 66, 214);
  g.minimum = g.scaleMinimum = 0;
  g.maximum = g.scaleMaximum = 1500;
  const QImage shot = Shot();
  const GaugeLayout layout = ComputeGaugeLayout(GaugeForm::VerticalBar, gw::QueryWindowRect(window), Metrics(), false);
  const int steps = GaugeScaleSteps(layout, 0, 1500);
  ASSERT_GT(steps, 1);
  const int B = Metrics().maxBaselineExt;
  const QColor background = At(shot, 0, 213);
  int commonRight = -1;
  for (int k = 0; k <= steps; ++k) {
    const int y = GaugeScaleLabelPoint(layout, k, steps).y;
    int tickLeft = -1;
    for (int x = 0; x < 66 && tickLeft < 0; ++x) {
      if (At(shot, x, y) == kGrey) tickLeft = x;
    }
    ASSERT_GT(tickLeft, 0) << k;
    int textLeft = 66, textRight = -1;
    for (int row = std::max(0, y - B / 2); row <= std::min(213, y + B / 2); ++row) {
      for (int x = 0; x < tickLeft; ++x) {
        if (At(shot, x, row).lightness() < 100 && At(shot, x, row) != kGrey) {
          textLeft = std::min(textLeft, x);
          textRight = std::max(textRight, x);
        }
      }
    }
    ASSERT_GE(textRight, 0) << k;
    EXPECT_LT(textRight, tickLeft - 1) << "label " << k << " runs into its tick";
    EXPECT_EQ(At(shot, tickLeft - 1, y), background) << "label " << k << " touches its tick";
    if (k == steps) {
      EXPECT_GT(textLeft, 0) << "the label \"1500\" is cut at the window's edge";
    }
    if (commonRight < 0) commonRight = textRight;
    EXPECT_NEAR(textRight, commonRight, 1) << "label " << k;
  }
}

TEST_F(GaugeTest, AGaugeWithoutAKnownStyleIsPaleGrey) {
  CGauge& g = Make(0, 50, 30);
  g.SetValue(10);
  EXPECT_EQ(g.Value(), 0);  // no form: the value is not taken
  const QImage shot = Shot();
  EXPECT_EQ(At(shot, 25, 15), gw::ColourFromIndex(gw::CLR_PALEGRAY));
  EXPECT_EQ(At(shot, 0, 15), kGrey);
}

// Every pixel that a value change alters lies in what the change repaints.
TEST_F(GaugeTest, AValueChangeRepaintsEverythingItChanges) {
  struct Form {
    int style, width, height;
    const char* label;
  };
  const Form forms[] = {{1, 60, 214, ""}, {2, 200, 61, "Load"}, {2, 180, 46, ""}, {4, 172, 134, "Hz"}};
  const int values[][2] = {{0, 70}, {70, 30}, {30, 31}, {31, 150}, {150, 100}, {100, 0}, {0, 250}, {250, 5}};
  for (const Form& f : forms) {
    CGauge& g = Make(f.style, f.width, f.height);
    g.SetLabel(f.label);
    const GaugeLayout layout = ComputeGaugeLayout(g.Form(), gw::QueryWindowRect(window), Metrics(), !g.Label().empty());
    for (const auto& [from, to] : values) {
      g.SetValue(from);
      const QImage before = Shot();
      const std::vector<gw::Rect> rects = GaugeValueChangeRects(layout, g.minimum, g.maximum, from, to);
      g.SetValue(to);
      ASSERT_EQ(g.Value(), to);
      const QImage after = Shot();
      int changed = 0;
      for (int y = 0; y < f.height; ++y) {
        for (int x = 0; x < f.width; ++x) {
          if (At(before, x, y) == At(after, x, y)) continue;
          ++changed;
          bool covered = false;
          for (const gw::Rect& r : rects) covered = covered || r.Contains({x, y});
          ASSERT_TRUE(covered) << "style " << f.style << " " << from << "->" << to << " at " << x << "," << y;
        }
      }
      // Where the drawn bar or marker moves, the picture does change.
      if (!(GaugeValueBox(layout, g.minimum, g.maximum, from) == GaugeValueBox(layout, g.minimum, g.maximum, to))) {
        EXPECT_GT(changed, 0) << "style " << f.style << " " << from << "->" << to;
      }
    }
    gauge.reset();
  }
}

TEST_F(GaugeTest, OnlyARealChangeRepaints) {
  CGauge& g = Make(1, 60, 214, "SpyGauge");
  Flush();
  g_paints.clear();

  g.SetValue(0);  // the value it has
  Flush();
  EXPECT_TRUE(g_paints.empty());

  g.SetValue(40);
  ASSERT_TRUE(WaitForPaint());
  const GaugeLayout layout = ComputeGaugeLayout(GaugeForm::VerticalBar, {0, 0, 60, 214}, Metrics(), false);
  ASSERT_EQ(g_paints.size(), 1u);
  EXPECT_EQ(g_paints[0], GaugeValueChangeRects(layout, 0, 100, 0, 40)[0]);
  g_paints.clear();

  g.SetValue(40);
  Flush();
  EXPECT_TRUE(g_paints.empty());

  // An empty range takes no value and repaints nothing.
  g.maximum = 0.5;
  g.SetValue(80);
  Flush();
  EXPECT_EQ(g.Value(), 40);
  EXPECT_TRUE(g_paints.empty());
}

TEST_F(GaugeTest, ALabelChangeRepaintsTheLabelBandOnly) {
  CGauge& g = Make(2, 200, 60, "SpyGauge");
  Flush();
  g_paints.clear();
  EXPECT_EQ(g.SetLabel("Volts"), 1);
  ASSERT_TRUE(WaitForPaint());
  EXPECT_EQ(g_paints[0], (gw::Rect{0, 0, 200, Metrics().maxBaselineExt}));
  g_paints.clear();

  EXPECT_EQ(g.SetLabel("VOLTS"), 0);  // letter case alone changes nothing
  EXPECT_EQ(g.Label(), "Volts");
  EXPECT_EQ(g.SetLabel("volts"), 0);
  Flush();
  EXPECT_TRUE(g_paints.empty());

  // Wildcard characters are characters like any other.
  EXPECT_EQ(g.SetLabel("V*"), 1);
  EXPECT_EQ(g.Label(), "V*");
  EXPECT_EQ(g.SetLabel("?*"), 1);
  EXPECT_EQ(g.Label(), "?*");
  EXPECT_EQ(g.SetLabel(""), 1);
  EXPECT_EQ(g.SetLabel(""), 0);
}

TEST_F(GaugeTest, TheObjectAndItsWindowMayGoInEitherOrder) {
  Make(1, 40, 100);
  QWidget* first = window;
  gauge.reset();
  EXPECT_FALSE(gw::IsWindow(first));

  Make(1, 40, 100);
  gw::DestroyWindow(window);
  EXPECT_EQ(gauge->Window(), nullptr);
  gauge->SetValue(5);  // nothing to repaint: the value stays
  EXPECT_EQ(gauge->Value(), 0);
  EXPECT_EQ(gauge->SetLabel("x"), 1);
  gauge->Invalidate();
}

}  // namespace
