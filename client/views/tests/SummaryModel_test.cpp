// The summary pages' decisions: readings, meters, redraws, hit tests, the pop-up menu and the
// choice of a variable.
#include "client/views/SummaryModel.h"

#include "TestSupport.h"
#include "ViewTables.h"
#include "client/app/ReplyParsers.h"
#include "client/app/tests/RecordingTarget.h"
#include "client/views/VariableTexts.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using gw::SummaryTarget;
using gw::SummaryTargetKind;

// A fixture whose client tables hold the UPS variables, with no window involved.
class SummaryModel : public ::testing::Test {
 protected:
  void SetUp() override { gw::test::AddUpsVariables(tables); }
  gw::ClientTables tables;
};

TEST_F(SummaryModel, ReadingsShowTheNameTheDisplayedValueAndTheLampOfTheState) {
  // Seven reading slots of variable indexes, with -1 for none; reading 4 has no variable and
  // reading 6 shows variable 4.
  tables.textVariables = {0, 1, 2, 3, -1, 5, 4};
  struct Case {
    int reading;
    std::string name;
    std::string value;
    int lamp;
  };
  const Case cases[] = {
      {0, "Input Voltage", "230.5 V", gw::kGreyLampBitmap},
      {1, "Temperature (F)", "77 F", gw::kYellowLampBitmap},  // state 2
      {2, "Power Source", "Battery", gw::kRedLampBitmap},     // enumerated: its name, not "1", no units
      {3, "Last Test", "01/31/2024", gw::kGreyLampBitmap},    // a date as formatted, not 20240131
      {4, "", "", gw::kGreyLampBitmap},                       // no variable
      {5, "Battery Capacity", "100 %", gw::kGreyLampBitmap},
      {7, "", "", gw::kGreyLampBitmap},                       // no such reading
      {-1, "", "", gw::kGreyLampBitmap},
  };
  for (const Case& c : cases) {
    // Slots outside 0..6 and slots with no variable give an empty name and value and a grey lamp.
    const gw::SummaryReading r = gw::SummaryReadingOf(tables, c.reading);
    EXPECT_EQ(r.name, c.name) << c.reading;
    EXPECT_EQ(r.value, c.value) << c.reading;
    EXPECT_EQ(r.lampBitmap, c.lamp) << c.reading;
  }
}

TEST_F(SummaryModel, ReadingLampsByStateAndAReadingOfAVariableNoLongerInTheTable) {
  // Only state 1 gives the red lamp and only state 2 the yellow one; every other state, negative
  // ones included, is grey.
  EXPECT_EQ(gw::ReadingLampBitmap(1), gw::kRedLampBitmap);
  EXPECT_EQ(gw::ReadingLampBitmap(2), gw::kYellowLampBitmap);
  for (int state : {0, 3, 4, -1, 99}) EXPECT_EQ(gw::ReadingLampBitmap(state), gw::kGreyLampBitmap) << state;
  // An index past the table is treated like no variable and gives an empty name.
  tables.textVariables[0] = 39;  // beyond the six variables
  EXPECT_EQ(gw::SummaryReadingOf(tables, 0).name, "");
}

// A meter uses its own limits only when both are set and the minimum is below the maximum. Failing
// that, it uses the server range when both ends are known and in order, and otherwise 0..100. For
// example, own 260..260 falls through to the server's 0..300, while a reversed server range of
// 300..0 gives 0..100.
TEST_F(SummaryModel, MeterRangeIsItsOwnThenTheServersThenZeroToHundred) {
  struct Case {
    const char* what;
    bool minSet, maxSet;
    int min, max;
    bool serverKnown;
    int serverMin, serverMax;
    double expectedMin, expectedMax;
  };
  const Case cases[] = {
      {"own limits", true, true, 180, 260, true, 0, 300, 180, 260},
      {"own minimum not below the maximum", true, true, 260, 260, true, 0, 300, 0, 300},
      {"only the own minimum set", true, false, 180, 0, true, 0, 300, 0, 300},
      {"server range", false, false, 0, 0, true, -10, 10, -10, 10},
      {"server range reversed", false, false, 0, 0, true, 300, 0, 0, 100},
      {"nothing known", false, false, 0, 0, false, 0, 0, 0, 100},
      {"own limits reversed, nothing known", true, true, 50, 10, false, 0, 0, 0, 100},
  };
  for (const Case& c : cases) {
    gw::CMeterSettings& m = tables.meters[0];
    m.m_nVariable = 0;
    m.m_bMinimumSet = c.minSet;
    m.m_bMaximumSet = c.maxSet;
    m.m_nMinimum = c.min;
    m.m_nMaximum = c.max;
    // Minimum known, maximum known, then the two bounds; one flag serves both ends here.
    tables.serverRanges[0] = {c.serverKnown, c.serverKnown, c.serverMin, c.serverMax};
    const gw::MeterRange range = gw::SummaryMeterRange(tables, 0);
    EXPECT_EQ(range, (gw::MeterRange{c.expectedMin, c.expectedMax})) << c.what;
  }
}

// The value is the leading whole number of the text, with a sign allowed directly before the
// digits. A decimal part or trailing letters are ignored, text with no digits gives 0, and an
// overflowing number clamps to the largest int.
TEST(SummaryGaugeValue, AValueTextOf12Point7MovesTheGaugeTo12ANonNumericOneTo0) {
  struct Case {
    const char* text;
    int value;
  };
  const Case cases[] = {
      {"12.7", 12}, {"abc", 0}, {"", 0},      {"-5", -5},     {"+7", 7},
      {"230", 230}, {"1x", 1},  {"- 5", 0},   {"007", 7},     {"99999999999999", std::numeric_limits<int>::max()},
  };
  for (const Case& c : cases) EXPECT_EQ(gw::GaugeValueOfText(c.text), c.value) << c.text;
}

// The meter label is the name cut at its first "(", then " - ", then the value text. The title
// keeps the full name.
TEST_F(SummaryModel, AVariableNamedTemperatureFLabelsAHorizontalOrAnalogMeterWithTemperatureTheBlankDashValueAndF) {
  tables.meters[1].m_nVariable = 1;
  const std::optional<gw::SummaryMeter> meter = gw::SummaryMeterOf(tables, 1);
  ASSERT_TRUE(meter);
  EXPECT_EQ(meter->label, "Temperature  - 77 F");
  EXPECT_EQ(meter->title, "Temperature (F)");
  EXPECT_EQ(meter->valueText, "77 F");
  EXPECT_EQ(meter->value, 77);
  EXPECT_EQ(gw::MeterLabelName("Input Voltage"), "Input Voltage");
  // A name that starts with "(" leaves nothing before the cut, and only the first "(" counts.
  EXPECT_EQ(gw::MeterLabelName("(x) y"), "");
  EXPECT_EQ(gw::MeterLabelName("A (b) (c)"), "A ");
}

// A variable that is not available shows "NA" with no units, in both the reading and the meter
// label.
TEST_F(SummaryModel, AReadingOrMeterNotGivenYetShowsNaWithoutItsUnits) {
  for (const int v : {0, 1}) {
    tables.variables.Variables[static_cast<std::size_t>(v)].ValueText = "NA";
    tables.variables.Variables[static_cast<std::size_t>(v)].DisplayText = "NA";
    tables.variables.Variables[static_cast<std::size_t>(v)].Available = false;
  }
  tables.textVariables[0] = 0;
  EXPECT_EQ(gw::SummaryReadingOf(tables, 0).value, "NA");
  tables.meters[1].m_nVariable = 1;
  const std::optional<gw::SummaryMeter> meter = gw::SummaryMeterOf(tables, 1);
  ASSERT_TRUE(meter);
  EXPECT_EQ(meter->valueText, "NA");
  EXPECT_EQ(meter->label, "Temperature  - NA");
}

// Slots outside 0..3 and slots with no variable give no meter, so nothing is drawn for them.
TEST_F(SummaryModel, AMeterWithoutAVariableOrOutOfRangeIsNotDrawn) {
  tables.meters[2].m_nVariable = -1;
  EXPECT_FALSE(gw::SummaryMeterOf(tables, 2));
  EXPECT_FALSE(gw::SummaryMeterOf(tables, 4));
  EXPECT_FALSE(gw::SummaryMeterOf(tables, -1));
}

TEST_F(SummaryModel, TheGaugeZonesAreTheDangerWarningAndNormalRangesOfReply203) {
  tables.meters[0].m_nVariable = 0;
  gw::test::RecordingTarget target;
  target.page = gw::ShownPage::Summary;
  // Colour 1 (red) 250..280, colour 2 (yellow) 210..250, colour 3 (green) 180..210.
  gw::ParseVariableDetail(tables, target,
                          "0,160,300,250.000000,280.000000,210.000000,250.000000,180.000000,210.000000");
  const std::optional<gw::SummaryMeter> meter = gw::SummaryMeterOf(tables, 0);
  ASSERT_TRUE(meter);
  EXPECT_EQ(meter->minimum, 160);
  EXPECT_EQ(meter->maximum, 300);
  EXPECT_EQ(meter->zones[0], (gw::MeterZone{250, 280}));  // red
  EXPECT_EQ(meter->zones[1], (gw::MeterZone{210, 250}));  // yellow
  EXPECT_EQ(meter->zones[2], (gw::MeterZone{180, 210}));  // green
  // The meter shows 230.5 as 230.
  EXPECT_EQ(meter->value, 230);
}

// When the reply's bounds are words, the meter falls back to 0..100 and every zone is left at {0,
// 0}.
TEST_F(SummaryModel, Reply203WithWordsForItsBoundsGivesTheDefaultRangeAndEmptyZones) {
  tables.meters[0].m_nVariable = 0;
  gw::test::RecordingTarget target;
  target.page = gw::ShownPage::Summary;
  gw::ParseVariableDetail(tables, target, "0,low,high,a,b,c,d,e,f");
  const std::optional<gw::SummaryMeter> meter = gw::SummaryMeterOf(tables, 0);
  ASSERT_TRUE(meter);
  EXPECT_EQ(meter->minimum, 0);
  EXPECT_EQ(meter->maximum, 100);
  for (const gw::MeterZone& zone : meter->zones) EXPECT_EQ(zone, (gw::MeterZone{0, 0}));
}

TEST_F(SummaryModel, AnEnumeratedMeterShowsTheValueNameAndStandsAtItsIndex) {
  tables.meters[3].m_nVariable = 2;
  const std::optional<gw::SummaryMeter> meter = gw::SummaryMeterOf(tables, 3);
  ASSERT_TRUE(meter);
  EXPECT_EQ(meter->label, "Power Source - Battery");
  EXPECT_EQ(meter->valueText, "Battery");
  // An enumerated meter shows its value's name, and its position is the value's index: Battery is
  // 1.
  EXPECT_EQ(meter->value, 1);
}

// Given a variable, only the slots showing it are redrawn, and only among the meters the layout
// draws. During a rebuild every reading slot and every meter slot of the layout is redrawn,
// whichever variable arrived.
TEST_F(SummaryModel, RepliesRedrawTheSlotsOfTheirVariableOrEverythingWhileRebuilding) {
  tables.textVariables = {0, 1, 0, -1, -1, -1, 3};
  tables.meters[0].m_nVariable = 1;
  tables.meters[1].m_nVariable = 0;
  tables.meters[2].m_nVariable = -1;
  tables.meters[3].m_nVariable = 0;

  gw::SummaryRedraw vertical = gw::SummaryRedrawFor(tables, gw::kSummaryVertical, 0, false);
  EXPECT_EQ(vertical.readings, (std::vector<int>{0, 2}));
  // Variable 0 is shown by meters 1 and 3, but the vertical page draws only slots 0..2.
  EXPECT_EQ(vertical.meters, (std::vector<int>{1}));  // slot 3 is not drawn on the vertical page
  gw::SummaryRedraw analog = gw::SummaryRedrawFor(tables, gw::kSummaryAnalog, 0, false);
  EXPECT_EQ(analog.meters, (std::vector<int>{1, 3}));
  // Variable 5 is shown in no slot, so there is nothing to redraw.
  gw::SummaryRedraw none = gw::SummaryRedrawFor(tables, gw::kSummaryHorizontal, 5, false);
  EXPECT_TRUE(none.readings.empty());
  EXPECT_TRUE(none.meters.empty());

  gw::SummaryRedraw rebuild = gw::SummaryRedrawFor(tables, gw::kSummaryHorizontal, 5, true);
  EXPECT_EQ(rebuild.readings, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(rebuild.meters, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(gw::SummaryRedrawFor(tables, gw::kSummaryVertical, 5, true).meters, (std::vector<int>{0, 1, 2}));

  // On the vertical layout the rebuild ends with any notice; on the horizontal and analog layouts
  // it ends only when the second argument is true.
  EXPECT_TRUE(gw::SummaryRebuildEnds(gw::kSummaryVertical, false));
  EXPECT_FALSE(gw::SummaryRebuildEnds(gw::kSummaryHorizontal, false));
  EXPECT_FALSE(gw::SummaryRebuildEnds(gw::kSummaryAnalog, false));
  EXPECT_TRUE(gw::SummaryRebuildEnds(gw::kSummaryHorizontal, true));
  EXPECT_TRUE(gw::SummaryRebuildEnds(gw::kSummaryAnalog, true));
}

TEST_F(SummaryModel, RefreshAsksForTheDetailsOfEveryMeterSlotWithAVariable) {
  tables.meters[0].m_nVariable = 0;
  tables.meters[1].m_nVariable = -1;
  tables.meters[2].m_nVariable = 2;
  tables.meters[3].m_nVariable = 1;  // requested even though the vertical page never draws it
  // Requests are made in slot order 0, 2, 3 and skip slot 1, which has no variable.
  EXPECT_EQ(gw::SummaryRefreshRequests(tables), (std::vector<std::string>{"202,0", "202,2", "202,1"}));
}

// The same control id can name different targets on different layouts: 382 is meter 0 on the
// horizontal page but nothing on the vertical one. Radios, the group box, id 0 and layout 0 give
// no target.
TEST(SummaryHitTest, ControlsNameTheirMeterOrReading) {
  struct Case {
    int layout;
    int control;
    std::optional<SummaryTarget> target;
  };
  const SummaryTarget meter0{SummaryTargetKind::Meter, 0};
  const Case cases[] = {
      {gw::kSummaryVertical, 297, meter0},
      {gw::kSummaryVertical, 328, SummaryTarget{SummaryTargetKind::Meter, 1}},  // a title
      {gw::kSummaryVertical, 396, SummaryTarget{SummaryTargetKind::Meter, 2}},  // a value text
      {gw::kSummaryVertical, 382, std::nullopt},                                // a horizontal gauge
      {gw::kSummaryHorizontal, 382, meter0},
      {gw::kSummaryHorizontal, 391, SummaryTarget{SummaryTargetKind::Meter, 3}},
      {gw::kSummaryHorizontal, 297, std::nullopt},
      {gw::kSummaryAnalog, 395, SummaryTarget{SummaryTargetKind::Meter, 3}},
      {gw::kSummaryAnalog, 425, SummaryTarget{SummaryTargetKind::Reading, 0}},  // group box
      {gw::kSummaryAnalog, 408, SummaryTarget{SummaryTargetKind::Reading, 1}},  // lamp
      {gw::kSummaryVertical, 325, SummaryTarget{SummaryTargetKind::Reading, 3}},  // name
      {gw::kSummaryHorizontal, 365, SummaryTarget{SummaryTargetKind::Reading, 6}},  // value
      {gw::kSummaryVertical, gw::kVerticalRadio, std::nullopt},
      {gw::kSummaryVertical, gw::kMeterTypeGroup, std::nullopt},
      {gw::kSummaryVertical, 0, std::nullopt},
      {0, 425, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gw::SummaryHitTest(c.layout, c.control), c.target) << c.layout << " " << c.control;
  }
}

TEST(SummaryLayoutButtons, RadioButtonsAndLayouts) {
  for (int layout : {gw::kSummaryVertical, gw::kSummaryHorizontal, gw::kSummaryAnalog}) {
    // Going from layout to radio and back returns the same layout for each of the three layouts.
    EXPECT_EQ(gw::SummaryLayoutOfRadio(gw::SummaryRadioOfLayout(layout)), layout);
  }
  EXPECT_EQ(gw::SummaryRadioOfLayout(gw::kSummaryHorizontal), 399);
  EXPECT_EQ(gw::SummaryLayoutOfRadio(376), gw::kSummaryAnalog);
  // An id that is no layout radio gives 0.
  EXPECT_EQ(gw::SummaryLayoutOfRadio(368), 0);
  EXPECT_EQ(gw::SummaryMeterCount(gw::kSummaryVertical), 3);
  EXPECT_EQ(gw::SummaryMeterCount(gw::kSummaryAnalog), 4);
}

// Each variable with a display position is offered, with item id 581 plus its index. The variable
// the reading shows (3, so 584) is checked.
TEST_F(SummaryModel, AReadingsMenuOffersEveryListedVariableWithoutMinMax) {
  tables.textVariables[2] = 3;
  const std::optional<gw::SummaryMenu> menu = gw::SummaryMenuFor(tables, {SummaryTargetKind::Reading, 2});
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->selectText, "Select ~Variable");
  const std::vector<gw::SummaryMenuItem> expected = {
      {581, "Input Voltage", false}, {582, "Temperature (F)", false}, {583, "Power Source", false},
      {584, "Last Test", true},      {586, "Battery Capacity", false},  // 4 has no display position
  };
  EXPECT_EQ(menu->variables, expected);
  EXPECT_FALSE(menu->hasMinMax);
  EXPECT_EQ(menu->thresholdsText, "Set ~Thresholds...");
}

// Only variables 0 and 1 are allowed on a meter. The one the meter shows is checked, and a min/max
// item is added.
TEST_F(SummaryModel, AMetersMenuOffersOnlyVariablesWhoseMaskAllowsAMeter) {
  tables.meters[1].m_nVariable = 1;
  const std::optional<gw::SummaryMenu> menu = gw::SummaryMenuFor(tables, {SummaryTargetKind::Meter, 1});
  ASSERT_TRUE(menu);
  const std::vector<gw::SummaryMenuItem> expected = {{581, "Input Voltage", false}, {582, "Temperature (F)", true}};
  EXPECT_EQ(menu->variables, expected);
  EXPECT_TRUE(menu->hasMinMax);
  EXPECT_EQ(menu->minMaxText, "Set ~Min/Max...");
  EXPECT_EQ(menu->thresholdsText, "Set ~Thresholds...");
}

// A meter slot outside 0..3 or a reading slot outside 0..6 gives no menu.
TEST_F(SummaryModel, TargetsOutOfRangeOpenNoMenu) {
  for (const SummaryTarget target : {SummaryTarget{SummaryTargetKind::Meter, 4}, SummaryTarget{SummaryTargetKind::Meter, -1},
                                     SummaryTarget{SummaryTargetKind::Reading, 7},
                                     SummaryTarget{SummaryTargetKind::Reading, -1}}) {
    EXPECT_FALSE(gw::SummaryMenuFor(tables, target)) << target.index;
  }
}

// A client.ini as the INI engine writes it.
constexpr const char* kIni = "\n[Application]\nLanguage=EN\n\n[UPSHOST]\nConnect Port=63333\n";

// Each test gets its own copy of kIni as the tables' settings file.
class SummaryChoiceTest : public SummaryModel {
 protected:
  void SetUp() override {
    SummaryModel::SetUp();
    tables.settingsFile = dir.Write("client.ini", kIni);
  }
  gw::test::TempDir dir;
};

TEST_F(SummaryChoiceTest, AReadingChoiceWritesItsTextKey) {
  // Item 583 selects variable 2 for reading 1. The key is named one-based, Text2, and is appended
  // at the end of the UPSHOST section, which is the last in the file.
  const gw::SummaryChoice choice = gw::ChooseSummaryVariable(tables, {SummaryTargetKind::Reading, 1}, 583, "UPSHOST");
  EXPECT_TRUE(choice.changed);
  EXPECT_EQ(choice.request, "");
  EXPECT_EQ(tables.textVariables[1], 2);
  EXPECT_EQ(dir.Read("client.ini"), std::string(kIni) + "Text2=Power Source\n");
}

// Choosing a new variable clears the meter's own limits and the server range it held. The meter
// therefore shows 0..100 until the detail request it returns is answered. Its value, minimum and
// maximum keys are written, the last two empty.
TEST_F(SummaryChoiceTest, AMeterChoiceDropsItsLimitsAsksForTheDetailsAndWritesItsKeys) {
  gw::CMeterSettings& meter = tables.meters[3];
  meter.m_nVariable = 0;
  meter.m_bMinimumSet = meter.m_bMaximumSet = true;
  meter.m_nMinimum = 180;
  meter.m_nMaximum = 260;
  tables.serverRanges[3] = {true, true, 0, 300};

  const gw::SummaryChoice choice = gw::ChooseSummaryVariable(tables, {SummaryTargetKind::Meter, 3}, 582, "UPSHOST");
  EXPECT_TRUE(choice.changed);
  EXPECT_EQ(choice.request, "202,1");
  EXPECT_EQ(meter.m_nVariable, 1);
  EXPECT_FALSE(meter.m_bMinimumSet);
  EXPECT_FALSE(meter.m_bMaximumSet);
  EXPECT_FALSE(tables.serverRanges[3].minimumKnown);  // the next reply 203 brings the new range
  EXPECT_EQ(gw::SummaryMeterRange(tables, 3), (gw::MeterRange{0, 100}));
  EXPECT_EQ(dir.Read("client.ini"), std::string(kIni) + "Meter4=Temperature (F)\nMeter4Min=\nMeter4Max=\n");
}

TEST_F(SummaryChoiceTest, ChoosingTheVariableShownOrOneOutsideTheTableChangesNothing) {
  tables.textVariables[0] = 0;
  tables.meters[0].m_nVariable = 1;
  const std::string before = dir.Read("client.ini");
  struct Case {
    SummaryTarget target;
    int command;
  };
  // Nothing changes when the choice is the variable already shown, when the command falls outside
  // 581 plus the table size, or when the slot is out of range. Then no request is made and the
  // file is not written.
  const Case cases[] = {
      {{SummaryTargetKind::Reading, 0}, 581},  // already shown
      {{SummaryTargetKind::Meter, 0}, 582},    // already shown
      {{SummaryTargetKind::Meter, 0}, 581 + 6},  // beyond the six variables
      {{SummaryTargetKind::Reading, 0}, 580},
      {{SummaryTargetKind::Reading, 0}, 682},
      {{SummaryTargetKind::Reading, 7}, 582},
      {{SummaryTargetKind::Meter, 4}, 582},
  };
  for (const Case& c : cases) {
    const gw::SummaryChoice choice = gw::ChooseSummaryVariable(tables, c.target, c.command, "UPSHOST");
    EXPECT_FALSE(choice.changed) << c.command;
    EXPECT_EQ(choice.request, "") << c.command;
  }
  EXPECT_EQ(tables.textVariables[0], 0);
  EXPECT_EQ(tables.meters[0].m_nVariable, 1);
  EXPECT_EQ(dir.Read("client.ini"), before);
}

}  // namespace
