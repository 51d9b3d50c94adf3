#include "client/framework/GaugeLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

gw::FontMetrics Font(int charWidth, int baselineExt) {
  gw::FontMetrics m;
  m.averageCharWidth = charWidth;
  m.maxBaselineExt = baselineExt;
  return m;
}

// A = 6, B = 14 throughout.
const gw::FontMetrics kFont = Font(6, 14);

TEST(GaugeLayout, FormsFromTheStyleBitsInOrder) {
  EXPECT_EQ(GaugeFormOfStyle(1), GaugeForm::VerticalBar);
  EXPECT_EQ(GaugeFormOfStyle(2), GaugeForm::HorizontalBar);
  EXPECT_EQ(GaugeFormOfStyle(4), GaugeForm::Marker);
  EXPECT_EQ(GaugeFormOfStyle(3), GaugeForm::VerticalBar);
  EXPECT_EQ(GaugeFormOfStyle(6), GaugeForm::HorizontalBar);
  EXPECT_EQ(GaugeFormOfStyle(0), GaugeForm::None);
  EXPECT_EQ(GaugeFormOfStyle(8), GaugeForm::None);
}

TEST(GaugeLayout, RangesAreEmptyWhenTheirEndsTruncateAlike) {
  EXPECT_TRUE(GaugeRangeIsEmpty(0.0, 0.0));
  EXPECT_TRUE(GaugeRangeIsEmpty(0.0, 0.9));
  EXPECT_TRUE(GaugeRangeIsEmpty(-0.5, 0.5));
  EXPECT_FALSE(GaugeRangeIsEmpty(0.0, 1.0));
  EXPECT_FALSE(GaugeRangeIsEmpty(100.0, 0.0));
  EXPECT_EQ(GaugeScaleRange(10.7, 20.2), 9);
  EXPECT_EQ(GaugeScaleRange(0.0, 100.0), 100);
  EXPECT_EQ(GaugeScaleRange(50.0, 0.0), -50);
}

TEST(GaugeLayout, AreasOfEachForm) {
  const GaugeLayout v = ComputeGaugeLayout(GaugeForm::VerticalBar, {0, 0, 40, 214}, kFont, true);
  EXPECT_EQ(v.heightRoom, 200);
  EXPECT_EQ(v.widthRoom, 16);
  EXPECT_FALSE(v.labelShown);  // a vertical gauge never shows its label
  EXPECT_EQ(v.scaleArea, (gw::Rect{0, 7, 40, 207}));
  EXPECT_EQ(v.valueArea, (gw::Rect{20, 7, 40, 207}));

  const GaugeLayout h = ComputeGaugeLayout(GaugeForm::HorizontalBar, {0, 0, 200, 60}, kFont, true);
  EXPECT_EQ(h.widthRoom, 176);
  EXPECT_TRUE(h.labelShown);
  EXPECT_EQ(h.labelAt, (gw::Point{100, 0}));
  EXPECT_EQ(h.labelBand, (gw::Rect{12, 0, 188, 14}));
  EXPECT_EQ(h.scaleArea, (gw::Rect{12, 15, 188, 60}));  // a clear row above the label
  EXPECT_EQ(h.valueArea, (gw::Rect{12, 37, 188, 60}));

  const GaugeLayout unlabelled = ComputeGaugeLayout(GaugeForm::HorizontalBar, {0, 0, 200, 60}, kFont, false);
  EXPECT_FALSE(unlabelled.labelShown);
  EXPECT_EQ(unlabelled.valueArea, (gw::Rect{12, 30, 188, 60}));

  const GaugeLayout m = ComputeGaugeLayout(GaugeForm::Marker, {0, 0, 172, 134}, kFont, false);
  EXPECT_EQ(m.valueArea, (gw::Rect{12, 67, 160, 134}));
  EXPECT_EQ(GaugeBorderBox(m), (gw::Rect{12, 67, 161, 67 + 16 + 1}));  // the strip only
  EXPECT_EQ(GaugeBorderBox(v), (gw::Rect{20, 7, 41, 208}));            // right and top one further out
}

// A horizontal bar's scale labels stand on the scale area's bottom with their descenders below
// it; the caption's top line stands under them with at least one clear row between, for a
// caption of one line or two.
TEST(GaugeLayout, HorizontalScaleLabelsStandClearOfTheCaption) {
  gw::FontMetrics font = Font(6, 15);
  font.maxAscender = 12;
  font.maxDescender = 3;
  for (const int lines : {1, 2}) {
    SCOPED_TRACE(lines);
    const GaugeLayout h = ComputeGaugeLayout(GaugeForm::HorizontalBar, {0, 0, 200, 80}, font, lines);
    ASSERT_TRUE(h.labelShown);
    const int captionTop = h.labelAt.y + (lines - 1) * h.baselineExtent + font.maxAscender - 1;
    for (int k = 0; k <= 4; ++k) {
      const int scaleLabelBottom = GaugeScaleLabelPoint(h, k, 4).y - font.maxDescender;
      EXPECT_GE(scaleLabelBottom - captionTop - 1, 1) << "label " << k;
    }
  }
}

TEST(GaugeLayout, ScaleSteps) {
  struct Case {
    GaugeForm form;
    gw::Rect window;
    int labelCount;
    int scaleRange;
    int expected;
  };
  const gw::Rect tall{0, 0, 40, 214};  // h0 / (2 * B) = 200 / 28 = 7
  const gw::Rect wide{0, 0, 200, 60};  // w0 / (4 * A) = 176 / 24 = 7
  const gw::Rect meter{0, 0, 172, 134};
  const gw::Rect wider{0, 0, 270, 60};  // w0 / (4 * A) = 246 / 24 = 10
  const Case cases[] = {
      {GaugeForm::VerticalBar, tall, 0, 100, 5},   // 100 is no multiple of 7 or 6, but of 5
      {GaugeForm::VerticalBar, tall, 0, 70, 7},
      {GaugeForm::VerticalBar, tall, 0, 3, 3},     // never more steps than units
      {GaugeForm::VerticalBar, tall, 0, 13, 1},    // a prime
      {GaugeForm::VerticalBar, tall, 0, 0, 0},     // no scale range, no scale
      {GaugeForm::VerticalBar, tall, 0, -20, -20}, // a reversed range draws no scale
      {GaugeForm::VerticalBar, tall, 7, 100, 6},   // a label count decides
      {GaugeForm::VerticalBar, tall, 1, 100, 0},
      {GaugeForm::VerticalBar, tall, -3, 100, -4},
      {GaugeForm::HorizontalBar, wide, 0, 100, 5},
      {GaugeForm::HorizontalBar, wide, 0, 240, 6},  // no round step divides 240 in at most 7: 40
      {GaugeForm::HorizontalBar, wider, 0, 120, 6}, // room for 10, but steps of 20, not 12
      {GaugeForm::HorizontalBar, wider, 0, 60, 6},  // steps of 10, not 6
      {GaugeForm::HorizontalBar, wider, 0, 50, 10}, // steps of 5
      {GaugeForm::VerticalBar, tall, 0, 120, 6},
      {GaugeForm::HorizontalBar, wide, 11, 100, 10},
      {GaugeForm::Marker, meter, 0, 100, 5},
      {GaugeForm::Marker, meter, 0, 7, 1},         // no multiple of 5, 4, 3 or 2
      {GaugeForm::Marker, meter, 0, 12, 4},
      {GaugeForm::Marker, meter, 9, 100, 5},       // the label count plays no part
      {GaugeForm::None, meter, 5, 100, 0},
  };
  for (const Case& c : cases) {
    const GaugeLayout layout = ComputeGaugeLayout(c.form, c.window, kFont, false);
    EXPECT_EQ(GaugeScaleSteps(layout, c.labelCount, c.scaleRange), c.expected)
        << static_cast<int>(c.form) << " count " << c.labelCount << " range " << c.scaleRange;
  }
  // A tiny font cannot divide by zero.
  const GaugeLayout degenerate = ComputeGaugeLayout(GaugeForm::VerticalBar, tall, Font(0, 0), false);
  EXPECT_EQ(GaugeScaleSteps(degenerate, 0, 100), 0);
}

// A vertical scale steps on round values as a horizontal one does, its labels a line and a half
// apart when two lines' room has no round step: 150 to 290 reads 150, 170, ..., 290.
TEST(GaugeLayout, VerticalScalesStepOnRoundValues) {
  struct Case {
    int height;  // of a window 40 wide; B = 14
    int scaleRange;
    int expected;
  };
  const Case cases[] = {
      {186, 140, 7},  // room for 6 at two lines, for 8 at a line and a half: steps of 20
      {186, 100, 5},  // steps of 20 at two lines already
      {186, 60, 6},   // steps of 10
      {186, 160, 8},  // neither 32 nor 40 is round, 20 is
      {186, 130, 5},  // no round step divides 130 in 8: the most steps that divide it (26)
      {186, 13, 1},   // a prime
      {130, 140, 4},  // room for 4 at two lines, 5 at a line and a half: no round step, 35
      {214, 140, 7},  // room for 7 at two lines
      {60, 140, 1},   // room for one step only
  };
  for (const Case& c : cases) {
    const GaugeLayout layout = ComputeGaugeLayout(GaugeForm::VerticalBar, {0, 0, 40, c.height}, kFont, false);
    EXPECT_EQ(GaugeScaleSteps(layout, 0, c.scaleRange), c.expected) << c.height << " range " << c.scaleRange;
  }
  // The horizontal scale of the same range, for comparison: steps of 20.
  const GaugeLayout wide = ComputeGaugeLayout(GaugeForm::HorizontalBar, {0, 0, 200, 60}, kFont, false);
  EXPECT_EQ(GaugeScaleSteps(wide, 0, 140), 7);
  const GaugeLayout tall = ComputeGaugeLayout(GaugeForm::VerticalBar, {0, 0, 40, 186}, kFont, false);
  EXPECT_EQ(GaugeScaleTexts(tall, "", 7, 150.0, 140),
            (std::vector<std::string>{"150", "170", "190", "210", "230", "250", "270", "290"}));
}

// A range that no round step divides steps on nearly round values (2.5 or 4 times a power of
// ten) before it falls back on any step that divides it: 0 to 280 reads 0, 40, ..., 280, not
// 0, 56, ... or 0, 28, .... A round step still wins wherever one divides the range.
TEST(GaugeLayout, RangesNoRoundStepDividesStepOnNearlyRoundValues) {
  struct Case {
    GaugeForm form;
    gw::Rect window;
    int scaleRange;
    int expected;
  };
  const gw::Rect tall{0, 0, 40, 186};    // 6 labels at two lines, 8 at a line and a half
  const gw::Rect short_{0, 0, 40, 130};  // 4 at two lines, 5 at a line and a half
  const gw::Rect wide{0, 0, 200, 60};    // 7
  const gw::Rect wider{0, 0, 270, 60};   // 10
  const Case cases[] = {
      {GaugeForm::VerticalBar, tall, 280, 7},     // 40 at a line and a half
      {GaugeForm::HorizontalBar, wide, 280, 7},   // 40
      {GaugeForm::HorizontalBar, wider, 280, 7},  // 40, not 28
      {GaugeForm::HorizontalBar, wide, 75, 3},    // 25, not 15
      {GaugeForm::VerticalBar, tall, 750, 3},     // 250
      {GaugeForm::HorizontalBar, wide, 200, 4},   // 50 is round: it wins over 5 steps of 40
      {GaugeForm::VerticalBar, tall, 160, 8},     // 20 at a line and a half wins over 4 steps of 40
      {GaugeForm::VerticalBar, short_, 280, 4},   // no room for 7: the most steps that divide it, 70
      {GaugeForm::HorizontalBar, wide, 130, 5},   // neither kind divides 130: 26
  };
  for (const Case& c : cases) {
    const GaugeLayout layout = ComputeGaugeLayout(c.form, c.window, kFont, false);
    EXPECT_EQ(GaugeScaleSteps(layout, 0, c.scaleRange), c.expected)
        << static_cast<int>(c.form) << " " << c.window.Height() << " range " << c.scaleRange;
  }
  const GaugeLayout vertical = ComputeGaugeLayout(GaugeForm::VerticalBar, tall, kFont, false);
  EXPECT_EQ(GaugeScaleTexts(vertical, "", GaugeScaleSteps(vertical, 0, 280), 0.0, 280),
            (std::vector<std::string>{"  0", " 40", " 80", "120", "160", "200", "240", "280"}));
  const GaugeLayout horizontal = ComputeGaugeLayout(GaugeForm::HorizontalBar, wider, kFont, false);
  EXPECT_EQ(GaugeScaleTexts(horizontal, "", GaugeScaleSteps(horizontal, 0, 280), 0.0, 280),
            (std::vector<std::string>{"0", "40", "80", "120", "160", "200", "240", "280"}));
}

TEST(GaugeLayout, NumericAndCustomLabels) {
  const GaugeLayout v = ComputeGaugeLayout(GaugeForm::VerticalBar, {0, 0, 40, 214}, kFont, false);
  const GaugeLayout h = ComputeGaugeLayout(GaugeForm::HorizontalBar, {0, 0, 200, 60}, kFont, false);
  EXPECT_EQ(GaugeScaleTexts(v, "", 5, 0.0, 100),
            (std::vector<std::string>{"  0", " 20", " 40", " 60", " 80", "100"}));
  EXPECT_EQ(GaugeScaleTexts(h, "", 5, 0.0, 100), (std::vector<std::string>{"0", "20", "40", "60", "80", "100"}));
  EXPECT_EQ(GaugeScaleTexts(h, "", 1, 0.0, 7), (std::vector<std::string>{"0", "7"}));
  EXPECT_EQ(GaugeScaleTexts(h, "", 3, 10.7, 9), (std::vector<std::string>{"10", "13", "16", "19"}));
  EXPECT_EQ(GaugeScaleTexts(h, "", 2, -50.0, 100), (std::vector<std::string>{"-50", "0", "50"}));
  // Custom labels: "|" separates, the last item repeats, an exhausted list gives blanks.
  EXPECT_EQ(GaugeScaleTexts(h, "|Low||Mid||High|", 6, 0.0, 100),
            (std::vector<std::string>{"", "Low", "", "Mid", "", "High", ""}));
  EXPECT_EQ(GaugeScaleTexts(h, "A|B", 3, 0.0, 100), (std::vector<std::string>{"A", "B", "B", "B"}));
  EXPECT_EQ(GaugeScaleTexts(h, "Only", 2, 0.0, 100), (std::vector<std::string>{"Only", "Only", "Only"}));
  EXPECT_EQ(GaugeScaleTexts(h, "A|", 3, 0.0, 100), (std::vector<std::string>{"A", "", "", ""}));
  EXPECT_TRUE(GaugeScaleTexts(h, "", 0, 0.0, 100).empty());
  EXPECT_TRUE(GaugeScaleTexts(h, "A|B", -2, 0.0, 100).empty());
}

TEST(GaugeLayout, ScaleLabelPoints) {
  const GaugeLayout v = ComputeGaugeLayout(GaugeForm::VerticalBar, {0, 0, 40, 214}, kFont, false);
  EXPECT_EQ(GaugeScaleLabelPoint(v, 0, 3), (gw::Point{0, 7}));
  EXPECT_EQ(GaugeScaleLabelPoint(v, 1, 3), (gw::Point{0, 7 + 66}));  // 200 / 3 = 66.67
  EXPECT_EQ(GaugeScaleLabelPoint(v, 3, 3), (gw::Point{0, 207}));
  const GaugeLayout h = ComputeGaugeLayout(GaugeForm::HorizontalBar, {0, 0, 200, 60}, kFont, true);
  EXPECT_EQ(GaugeScaleLabelPoint(h, 2, 5), (gw::Point{12 + 70, 15}));  // 2 * 35.2; a row above the label
  const GaugeLayout m = ComputeGaugeLayout(GaugeForm::Marker, {0, 0, 172, 134}, kFont, false);
  EXPECT_EQ(GaugeScaleLabelPoint(m, 5, 5), (gw::Point{160, 67 - 5}));
}

// The label's baseline stands one descender above the bottom edge, so that the whole label,
// descenders included, lies in the label band.
TEST(GaugeLayout, TheLabelStandsOnItsDescenders) {
  gw::FontMetrics font = Font(6, 14);
  struct Case {
    int descender;
    int expectedY;
  };
  const Case cases[] = {{0, 0}, {3, 3}, {13, 13}, {20, 13}, {-2, 0}};  // held inside the band
  for (const Case& c : cases) {
    font.maxDescender = c.descender;
    for (const GaugeForm form : {GaugeForm::HorizontalBar, GaugeForm::Marker}) {
      const GaugeLayout g = ComputeGaugeLayout(form, {0, 5, 200, 65}, font, true);
      EXPECT_EQ(g.labelAt, (gw::Point{100, 5 + c.expectedY})) << c.descender;
      EXPECT_EQ(g.labelBand, (gw::Rect{12, 5, 188, 19}));
      // A bar's scale stands its labels' descenders and a clear row above the label's band.
      EXPECT_EQ(g.scaleArea.yBottom, form == GaugeForm::HorizontalBar ? 19 + c.expectedY + 1 : 19);
    }
  }
}

// A tick of a horizontal or marker scale stands at the x of the value its label names, for
// every label, whatever the room divides into.
TEST(GaugeLayout, TicksStandAtTheirValues) {
  struct Case {
    GaugeForm form;
    int width;
    double minimum, maximum;
    int labelCount;
  };
  const Case cases[] = {
      {GaugeForm::HorizontalBar, 200, 0, 100, 0},   {GaugeForm::HorizontalBar, 257, 180, 280, 0},
      {GaugeForm::HorizontalBar, 301, 0, 1500, 4},  {GaugeForm::Marker, 172, 45, 55, 0},
      {GaugeForm::Marker, 129, -20, 40, 0},          {GaugeForm::HorizontalBar, 90, 0, 7, 0},
  };
  for (const Case& c : cases) {
    const GaugeLayout g = ComputeGaugeLayout(c.form, {0, 0, c.width, 60}, kFont, true);
    const int range = GaugeScaleRange(c.minimum, c.maximum);
    const int steps = GaugeScaleSteps(g, c.labelCount, range);
    ASSERT_GT(steps, 0) << c.width;
    for (int k = 0; k <= steps; ++k) {
      const double value = c.minimum + k * (range / steps);
      const GaugeTick tick = GaugeScaleTick(g, k, steps);
      EXPECT_EQ(tick.from.x, GaugePosition(g, c.minimum, c.maximum, value)) << c.width << " k " << k;
      EXPECT_EQ(tick.to.x, tick.from.x);
      EXPECT_EQ(tick.from.x, GaugeScaleLabelPoint(g, k, steps).x);  // the label is centred on it
    }
    const gw::Rect& a = g.scaleArea;
    const GaugeTick first = GaugeScaleTick(g, 0, steps);
    if (c.form == GaugeForm::HorizontalBar) {
      EXPECT_EQ(first.from.y, a.yBottom + a.Height() / 3);
      EXPECT_EQ(first.to.y, a.yBottom + a.Height() / 2 - 2);
    } else {
      EXPECT_EQ(first.from.y, a.yBottom + a.Height() / 2);
      EXPECT_EQ(first.to.y, first.from.y - 4);
    }
  }
}

// Six pixels a character, as kFont's average width.
int SixPerCharacter(std::string_view text) { return 6 * static_cast<int>(text.size()); }

// A marker's numbers: as many as fit with a character between them, on round steps, each with
// its tick at the x of its value, none across the window's sides.
TEST(GaugeLayout, TheMarkerScaleShowsWhatFitsOnRoundSteps) {
  struct Case {
    int width;
    double minimum, maximum;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      // Once 160 184 208 232 256 280, which ran together in a narrow meter.
      {172, 160, 280, {"160", "180", "200", "220", "240", "260", "280"}},
      {100, 160, 280, {"200", "250"}},
      {172, 0, 100, {"0", "20", "40", "60", "80", "100"}},
      {172, 0, 5, {"0", "1", "2", "3", "4", "5"}},
      {172, -50, 50, {"-40", "-20", "0", "20", "40"}},
      {172, 45.9, 55.2, {"46", "48", "50", "52", "54"}},  // the range counts from 45 to 54
      {172, 0, 1000000, {"0", "500000"}},  // the last would cross the right side
      {172, 0, 0, {}},
      {172, 100, 0, {}},
  };
  for (const Case& c : cases) {
    const GaugeLayout g = ComputeGaugeLayout(GaugeForm::Marker, {0, 0, c.width, 134}, kFont, 1);
    const std::vector<GaugeScaleMark> marks = GaugeMarkerScale(g, c.minimum, c.maximum, SixPerCharacter);
    std::vector<std::string> labels;
    const gw::Rect& a = g.scaleArea;
    const int low = static_cast<int>(c.minimum);
    const int range = GaugeScaleRange(c.minimum, c.maximum);
    for (std::size_t i = 0; i < marks.size(); ++i) {
      const GaugeScaleMark& m = marks[i];
      labels.push_back(m.text);
      const double value = std::stod(m.text);
      EXPECT_EQ(m.at.x, a.xLeft + static_cast<int>((value - low) * g.widthRoom / range)) << m.text;
      EXPECT_EQ(m.at.y, a.yBottom + a.Height() / 2 - 5);
      EXPECT_EQ(m.tick, (GaugeTick{{m.at.x, a.yBottom + a.Height() / 2}, {m.at.x, a.yBottom + a.Height() / 2 - 4}}));
      EXPECT_GE(m.at.x - SixPerCharacter(m.text) / 2, 0) << m.text;
      EXPECT_LE(m.at.x + SixPerCharacter(m.text) / 2, c.width) << m.text;
      if (i > 0) {
        const GaugeScaleMark& before = marks[i - 1];
        const int gap = (m.at.x - SixPerCharacter(m.text) / 2) - (before.at.x + SixPerCharacter(before.text) / 2);
        EXPECT_GE(gap, 6) << before.text << " " << m.text;
      }
    }
    EXPECT_EQ(labels, c.labels) << c.width << " " << c.minimum << " " << c.maximum;
  }
  // Only a marker gauge has this scale.
  const GaugeLayout h = ComputeGaugeLayout(GaugeForm::HorizontalBar, {0, 0, 172, 60}, kFont, 0);
  EXPECT_TRUE(GaugeMarkerScale(h, 0, 100, SixPerCharacter).empty());
}

// The reading under a meter keeps whole: two lines when one is too wide.
TEST(GaugeLayout, ALabelTooWideForTheWindowTakesTwoLines) {
  struct Case {
    const char* label;
    int width;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"Battery Capacity - 100 %", 144, {"Battery Capacity - 100 %"}},
      {"Battery Capacity - 100 %", 143, {"Battery Capacity", "100 %"}},
      {"Battery Capacity - 100 %", 60, {"Battery", "Capacity - 100 %"}},  // the dash part is too wide
      {"Output Voltage Phase 1 230 V", 132, {"Output Voltage Phase 1", "230 V"}},
      {"Output Voltage Phase 1 230 V", 131, {"Output Voltage Phase", "1 230 V"}},
      {"Frequency", 30, {"Frequency"}},  // no blank: one line
      {"", 100, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GaugeLabelLines(c.label, c.width, SixPerCharacter), c.lines) << c.label << " " << c.width;
  }
  // Two lines take two baseline extents under the scale.
  const GaugeLayout two = ComputeGaugeLayout(GaugeForm::Marker, {0, 0, 172, 134}, kFont, 2);
  EXPECT_EQ(two.labelLines, 2);
  EXPECT_EQ(two.labelBand, (gw::Rect{12, 0, 160, 28}));
  EXPECT_EQ(two.scaleArea.yBottom, 28);
  EXPECT_EQ(two.labelAt, (gw::Point{86, 0}));
}

// A vertical scale's labels end two pixels before their ticks; wide labels push the ticks'
// start right, down to a three-pixel tick.
TEST(GaugeLayout, VerticalScaleColumnsMakeRoomForTheWidestLabel) {
  const GaugeLayout v = ComputeGaugeLayout(GaugeForm::VerticalBar, {10, 0, 70, 214}, kFont, false);
  // Scale area 10 to 70: a third is 20, the ticks end at 10 + 30 - 2 = 38.
  struct Case {
    int widest;
    GaugeVerticalColumns expected;
  };
  const Case cases[] = {
      {0, {28, 30, 38}},   {17, {28, 30, 38}},  {18, {28, 30, 38}},  {19, {29, 31, 38}},
      {24, {34, 36, 38}},  {26, {34, 36, 38}},  {60, {34, 36, 38}},  {-5, {28, 30, 38}},
  };
  for (const Case& c : cases) {
    const GaugeVerticalColumns got = GaugeVerticalScaleColumns(v, c.widest);
    EXPECT_EQ(got.labelRight, c.expected.labelRight) << c.widest;
    EXPECT_EQ(got.tickLeft, c.expected.tickLeft) << c.widest;
    EXPECT_EQ(got.tickRight, c.expected.tickRight) << c.widest;
    if (c.widest >= 0 && c.widest <= 24) {
      EXPECT_LE(10 + c.widest, got.labelRight) << "the label fits";
    }
  }
  const GaugeVerticalColumns columns = GaugeVerticalScaleColumns(v, 19);
  EXPECT_EQ(GaugeScaleTick(v, 1, 3, columns), (GaugeTick{{31, 7 + 66}, {38, 7 + 66}}));
}

TEST(GaugeLayout, ZoneAndValueBoxesOfAVerticalBar) {
  const GaugeLayout v = ComputeGaugeLayout(GaugeForm::VerticalBar, {0, 0, 40, 214}, kFont, false);
  // Range 0 to 100 over 200 pixels: two pixels a unit, from row 7.
  EXPECT_EQ(GaugeZoneBox(v, 0, 100, 0, 50), (gw::Rect{20, 7, 41, 108}));
  EXPECT_EQ(GaugeZoneBox(v, 0, 100, 50, 80), (gw::Rect{20, 107, 41, 168}));
  EXPECT_EQ(GaugeZoneBox(v, 0, 100, 80, 150), (gw::Rect{20, 167, 41, 208}));  // clipped at the top
  EXPECT_EQ(GaugeZoneBox(v, 0, 100, -50, -10), (gw::Rect{20, 7, 41, 8}));    // below: the bottom row
  EXPECT_EQ(GaugeZoneBox(v, 0, 100, 80, 50), (gw::Rect{20, 107, 41, 168}));   // either order
  EXPECT_EQ(GaugeValueBox(v, 0, 100, 50), (gw::Rect{25, 7, 36, 108}));
  EXPECT_EQ(GaugeValueBox(v, 0, 100, 0), (gw::Rect{25, 7, 36, 8}));  // no height at the bottom edge
  EXPECT_EQ(GaugeValueBox(v, 0, 100, 1000), (gw::Rect{25, 7, 36, 208}));
  EXPECT_EQ(GaugeValueBox(v, 100, 200, 50), (gw::Rect{25, 7, 36, 8}));
}

TEST(GaugeLayout, ZoneAndValueBoxesOfAHorizontalBarAndAMarker) {
  const GaugeLayout h = ComputeGaugeLayout(GaugeForm::HorizontalBar, {0, 0, 200, 60}, kFont, true);
  // 176 pixels over 0 to 100.
  EXPECT_EQ(GaugeZoneBox(h, 0, 100, 0, 50), (gw::Rect{12, 37, 101, 61}));
  EXPECT_EQ(GaugeZoneBox(h, 0, 100, 90, 120), (gw::Rect{12 + 158, 37, 189, 61}));
  EXPECT_EQ(GaugeValueBox(h, 0, 100, 50), (gw::Rect{12, 42, 101, 55}));
  EXPECT_EQ(GaugeValueBox(h, 0, 100, 500), (gw::Rect{12, 42, 189, 55}));

  const GaugeLayout m = ComputeGaugeLayout(GaugeForm::Marker, {0, 0, 172, 134}, kFont, false);
  // 148 pixels over 0 to 100; the strip is rows 67 to 83.
  EXPECT_EQ(GaugeZoneBox(m, 0, 100, 0, 50), (gw::Rect{12, 67, 87, 84}));
  EXPECT_EQ(GaugeValueBox(m, 0, 100, 50), (gw::Rect{84, 67, 87, 84}));
  EXPECT_EQ(GaugeValueBox(m, 0, 100, 0), (gw::Rect{12, 67, 15, 84}));     // held at the left end
  EXPECT_EQ(GaugeValueBox(m, 0, 100, 200), (gw::Rect{160, 67, 161, 84}));  // and at the right
}

TEST(GaugeLayout, AValueChangeRepaintsTheStripBetweenThePositions) {
  const GaugeLayout v = ComputeGaugeLayout(GaugeForm::VerticalBar, {0, 0, 40, 214}, kFont, true);
  EXPECT_EQ(GaugeValueChangeRects(v, 0, 100, 40, 60), (std::vector<gw::Rect>{{24, 86, 36, 128}}));
  EXPECT_EQ(GaugeValueChangeRects(v, 0, 100, 60, 40), (std::vector<gw::Rect>{{24, 86, 36, 128}}));
  // A range given from high to low moves the bar the other way; the strip is still the same.
  EXPECT_EQ(GaugeValueChangeRects(v, 100, 0, 40, 60), (std::vector<gw::Rect>{{24, 86, 36, 128}}));
  EXPECT_TRUE(GaugeValueChangeRects(v, 0, 0.5, 0, 1).empty());  // an empty range

  const GaugeLayout h = ComputeGaugeLayout(GaugeForm::HorizontalBar, {0, 0, 200, 60}, kFont, true);
  // The label band, then the strip over the bar's rows 42 to 54.
  EXPECT_EQ(GaugeValueChangeRects(h, 0, 100, 50, 60),
            (std::vector<gw::Rect>{{12, 0, 188, 14}, {12 + 88 - 1, 41, 12 + 105 + 1, 55}}));
  const GaugeLayout bare = ComputeGaugeLayout(GaugeForm::HorizontalBar, {0, 0, 200, 60}, kFont, false);
  EXPECT_EQ(GaugeValueChangeRects(bare, 0, 100, 50, 60).size(), 1u);

  const GaugeLayout m = ComputeGaugeLayout(GaugeForm::Marker, {0, 0, 172, 134}, kFont, false);
  EXPECT_EQ(GaugeValueChangeRects(m, 0, 100, 50, 60),
            (std::vector<gw::Rect>{{83, 66, 89, 84}, {98, 66, 102, 84}}));
  // An old marker held at the right end is repainted where it was drawn.
  EXPECT_EQ(GaugeValueChangeRects(m, 0, 100, 200, 50),
            (std::vector<gw::Rect>{{159, 66, 163, 84}, {84, 66, 88, 84}}));
  EXPECT_TRUE(GaugeValueChangeRects(ComputeGaugeLayout(GaugeForm::None, {0, 0, 50, 50}, kFont, false), 0, 100, 1, 2)
                  .empty());
}

// Whatever the height, the strip a horizontal bar's change repaints covers every row of the bar.
TEST(GaugeLayout, TheHorizontalStripCoversTheBarAtEveryHeight) {
  for (int height = 20; height < 80; ++height) {
    const GaugeLayout h = ComputeGaugeLayout(GaugeForm::HorizontalBar, {0, 0, 200, height}, kFont, false);
    const gw::Rect bar = GaugeValueBox(h, 0, 100, 60);
    const gw::Rect strip = GaugeValueChangeRects(h, 0, 100, 50, 60).back();
    EXPECT_LE(strip.yBottom, bar.yBottom) << height;
    EXPECT_GE(strip.yTop, bar.yTop) << height;
    EXPECT_LE(strip.yTop, bar.yTop + 1) << height;
  }
}

}  // namespace
