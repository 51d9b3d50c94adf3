#include "ConfigurationHandlerSupport.h"
#include "server/service/RefusalLog.h"
#include "server/service/handlers/VariableReplies.h"
#include "server/service/handlers/VariableThresholds.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>

namespace {

using gw::test::ExpectSameVariables;
using gw::test::FakeAsker;
using gw::test::TablesSnapshot;

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

const std::string kOriginal = gw::test::kHandlerDriverConfiguration;

class VariableRequestsTest : public gw::test::ConfigurationHandlerFixture {};

TEST_F(VariableRequestsTest, ThresholdAndDetailRepliesForEachBandLayout) {
  const struct {
    const char* request;
    const char* reply;
  } cases[] = {
      {"220,4||", "221,4,3,3,90.000000,1,110.000000,3,,,,||"},
      // The third band's low bound replaces the first band's high bound of colour 3.
      {"202,4||", "203,4,0,150,90.000000,110.000000,MIN,MAX,110.000000,90.000000||"},
      {"220,0||", "221,0,5,2,184.000000,1,207.000000,1,253.000000,1,264.000000,2||"},
      // Five bands: fixed ranges whatever the colours.
      {"202,0||", "203,0,160,280,MIN,MAX,184.000000,264.000000,207.000000,253.000000||"},
      {"220,1||", "221,1,3,1,80.000000,1,100.000000,2,,,,||"},
      {"202,1||", "203,1,0,120,80.000000,100.000000,MIN,MAX,MIN,MAX||"},
      // No thresholds.
      {"220,2||", "221,2,1,3,,,,,,,,||"},
      {"202,2||", "203,2,0,100,0,0,0,0,MIN,MAX||"},
      {"202,6||", "906,Invalid variable index||"},
      {"202,-1||", "906,Invalid variable index||"},
      {"202,||", "906,Invalid variable index||"},
      {"202||", "906,Invalid variable index||"},
      {"220,6||", "906,Invalid variable index||"},
      {"220,||", "906,Invalid variable index||"},
  };
  for (const auto& c : cases) EXPECT_EQ(Send(c.request), c.reply) << c.request;
}

TEST_F(VariableRequestsTest, DetailRangesFollowTheColoursBandByBand) {
  const struct {
    const char* colours;
    std::array<float, 4> thresholds;
    const char* detail;      // without "1,0,120,"
    const char* thresholdRecord;  // without "1,"
  } cases[] = {
      {"12", {10, -1, -1, -1}, "MIN,10.000000,10.000000,MAX,MIN,MAX", "2,1,10.000000,2,,,,,,"},
      // The last of three bands sets nothing unless it is colour 3.
      {"231", {10, 20, -1, -1}, "MIN,MAX,MIN,10.000000,10.000000,20.000000", "3,2,10.000000,3,20.000000,1,,,,"},
      {"3123", {10, 20, 30, -1}, "10.000000,20.000000,MIN,30.000000,30.000000,10.000000",
       "4,3,10.000000,1,20.000000,2,30.000000,3,,"},
      {"1232", {10, 20, 30, -1}, "MIN,10.000000,10.000000,20.000000,20.000000,30.000000",
       "4,1,10.000000,2,20.000000,3,30.000000,2,,"},
      {"2111", {10, 20, 30, -1}, "10.000000,30.000000,MIN,10.000000,MIN,MAX", "4,2,10.000000,1,20.000000,1,30.000000,1,,"},
      // A colour that is not 1 or 2 counts as 3; in the record a non-digit is 0.
      {"x12", {10, 20, -1, -1}, "10.000000,20.000000,MIN,MAX,MIN,10.000000", "3,0,10.000000,1,20.000000,2,,,,"},
      {"3", {10, -1, -1, -1}, nullptr, nullptr},
      {"", {10, -1, -1, -1}, nullptr, nullptr},
      {"123123", {10, 20, 30, 40}, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    CUpsVariable& variable = DriverTables.Variables[1];
    variable.MeterColors = c.colours;
    variable.Thresholds = c.thresholds;
    EXPECT_EQ(BuildVariableDetail(1), c.detail ? std::string("1,0,120,") + c.detail : "") << c.colours;
    EXPECT_EQ(BuildVariableThresholds(1), c.thresholdRecord ? std::string("1,") + c.thresholdRecord : "") << c.colours;
  }
  // Empty records still go out with their codes.
  EXPECT_EQ(Send("202,1||220,1||"), "203,||221,||");
}

TEST_F(VariableRequestsTest, VariableListWritesEachTypesValuePair) {
  ResetDriverTables();
  DriverTables.VariableCount = 5;
  auto set = [](int i, const char* name, int type, const char* units, const char* newValue, const char* value,
                int colour) {
    CUpsVariable& v = DriverTables.Variables[i];
    v.Name = name;
    v.Type = type;
    v.DisplayMask = "11100000";
    v.Digits = type == VALUE_TYPE_FLOAT ? 1 : 0;
    v.Units = units;
    v.NewValue = newValue;
    v.Value = value;
    v.Color = colour;
  };
  set(0, "Output Load", VALUE_TYPE_INTEGER, "%", "42", "42", 1);
  set(1, "Temperature", VALUE_TYPE_FLOAT, "Deg C,F", "25.5", "25.5", 3);
  set(2, "Power Source", VALUE_TYPE_ENUM, "Utility,Battery,Bypass", "Bypass", "2", 2);
  set(3, "Alarm", VALUE_TYPE_ENUM, "Off,On", "", "", 2);
  set(4, "Model Text", VALUE_TYPE_TEXT, "", "FW 600", "FW 600", 1);
  EXPECT_EQ(Send("205||"),
            "204,0,Output Load,0,11100000,0,%,42,1,"
            "1,Temperature,1,11100000,1,Deg C|F,25.5,3,"
            "2,Power Source,2,11100000,0,Utility|Battery|Bypass,2,2,"
            "3,Alarm,2,11100000,0,Off|On,,0,"
            "4,Model Text,3,11100000,0,,FW 600,0||");
  // Readings the UPS does not give: "NA" in every type, never an enumeration's value 0.
  set(0, "Output Load", VALUE_TYPE_INTEGER, "%", "NA", "NA", 0);
  set(2, "Power Source", VALUE_TYPE_ENUM, "Utility,Battery,Bypass", "NA", "NA", 0);
  set(4, "Model Text", VALUE_TYPE_TEXT, "", "NA", "NA", 0);
  EXPECT_EQ(Send("205||"),
            "204,0,Output Load,0,11100000,0,%,NA,0,"
            "1,Temperature,1,11100000,1,Deg C|F,25.5,3,"
            "2,Power Source,2,11100000,0,Utility|Battery|Bypass,NA,0,"
            "3,Alarm,2,11100000,0,Off|On,,0,"
            "4,Model Text,3,11100000,0,,NA,0||");
  DriverTables.VariableCount = 0;
  EXPECT_EQ(Send("205||"), "204,||");
}

TEST_F(VariableRequestsTest, SetThresholdsNeedsEveryBandFollowedByAField) {
  EXPECT_EQ(Send("221,4,3,3,90,1,110,3||"), "908,Invalid Threshold Data||");
  EXPECT_TRUE(TakeNotices().empty());
  EXPECT_EQ(Configuration(), kOriginal);

  EXPECT_EQ(Send("221,4,3,3,90,1,110,3,,,,||"), "");
  EXPECT_EQ(TakeNotices(), (std::vector<std::string>{
                               "221,4,3,3,90,1,110,3,,,,",
                               "203,4,0,150,90.000000,110.000000,MIN,MAX,110.000000,90.000000",
                           }));
  // Only the two keys move to the end of the entry; the formula and the comment that mention
  // them stay where they were.
  std::string expected = Replaced(kOriginal, "Thresholds=90,110\r\n", "");
  expected = Replaced(expected, "MeterColors=313\r\n", "");
  expected = Replaced(expected, "Default=25\r\n", "Default=25\r\nThresholds=90.0,110.0\r\nMeterColors=313\r\n");
  EXPECT_EQ(Configuration(), expected);
  ExpectSameVariables(DriverTables, TablesSnapshot::Read(configuration.path));
  ASSERT_FALSE(configuration.log.empty());
  EXPECT_EQ(configuration.log.back(), "User \"alice\" (test client), request \"221,4,3,3,90,1,110,3,,,,\": done");
}

TEST_F(VariableRequestsTest, NewThresholdsAreTakenWrittenAndReadBackTheSame) {
  const struct {
    const char* request;
    const char* detail;
    const char* record;
    const char* lines;  // the variable's new threshold lines
  } cases[] = {
      {"221,4,4,1,50,2,75.5,3,99.25,2,,", "203,4,0,150,MIN,50.000000,50.000000,75.500000,75.500000,99.250000",
       "221,4,4,1,50.000000,2,75.500000,3,99.250000,2,,", "Thresholds=50.0,75.5,99.25\r\nMeterColors=1232\r\n"},
      {"221,4,5,2,180,1,200,1,250,1,260,2", "203,4,0,150,MIN,MAX,180.000000,260.000000,200.000000,250.000000",
       "221,4,5,2,180.000000,1,200.000000,1,250.000000,1,260.000000,2", "Thresholds=180.0,200.0,250.0,260.0\r\nMeterColors=21112\r\n"},
      {"221,4,2,1,-12.5,3,,,,,,,", "203,4,0,150,MIN,-12.500000,MIN,MAX,-12.500000,MAX",
       "221,4,2,1,-12.500000,3,,,,,,", "Thresholds=-12.5\r\nMeterColors=13\r\n"},
      // The record's own form, as reply 221 sends it.
      {"221,4,2,1,110.000000,3,,,,,,,", "203,4,0,150,MIN,110.000000,MIN,MAX,110.000000,MAX",
       "221,4,2,1,110.000000,3,,,,,,", "Thresholds=110.0\r\nMeterColors=13\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    ASSERT_TRUE(LoadDriverTables(configuration.path));
    EXPECT_EQ(Send(std::string(c.request) + "||"), "");
    EXPECT_EQ(TakeNotices(), (std::vector<std::string>{c.request, c.detail}));
    EXPECT_EQ(Send("220,4||"), std::string(c.record) + "||");
    const std::string file = Configuration();
    EXPECT_NE(file.find(std::string("Default=25\r\n") + c.lines + "\r\nName=Model Text"), std::string::npos) << file;
    ExpectSameVariables(DriverTables, TablesSnapshot::Read(configuration.path));
    dir.Write("fwline/fwline.DRC", kOriginal);
  }
}

// A configuration with LF line ends, as the system writes it first, keeps them through a
// threshold change: only the changed lines differ.
TEST_F(VariableRequestsTest, AThresholdChangeKeepsTheConfigurationsLineEnds) {
  std::string lf = kOriginal;
  for (std::size_t at = lf.find("\r\n"); at != std::string::npos; at = lf.find("\r\n", at)) lf.erase(at, 1);
  dir.Write("fwline/fwline.DRC", lf);
  ASSERT_TRUE(LoadDriverTables(configuration.path));
  EXPECT_EQ(Send("221,4,3,3,90,1,110,3,,,,||"), "");
  std::string expected = Replaced(lf, "Thresholds=90,110\n", "");
  expected = Replaced(expected, "MeterColors=313\n", "");
  expected = Replaced(expected, "Default=25\n", "Default=25\nThresholds=90.0,110.0\nMeterColors=313\n");
  EXPECT_EQ(Configuration(), expected);
  EXPECT_EQ(Configuration().find('\r'), std::string::npos);
}

TEST_F(VariableRequestsTest, OneBandRemovesTheThresholdsAndOneEmptyLineClosesTheEntry) {
  EXPECT_EQ(Send("221,4,1,2,,,,,,,,||"), "");
  EXPECT_EQ(TakeNotices(), (std::vector<std::string>{"221,4,1,2,,,,,,,,", "203,4,0,150,0,0,0,0,MIN,MAX"}));
  EXPECT_EQ(Send("220,4||"), "221,4,1,3,,,,,,,,||");
  EXPECT_EQ(DriverTables.Variables[4].MeterColors, "");
  EXPECT_EQ(DriverTables.Variables[4].Thresholds, (std::array<float, 4>{-1, -1, -1, -1}));
  // The entry already ended with an empty line: it is not doubled, now or at the next rewrite.
  const std::string expected =
      Replaced(Replaced(kOriginal, "Thresholds=90,110\r\n", ""), "MeterColors=313\r\n", "");
  EXPECT_EQ(Configuration(), expected);
  EXPECT_EQ(Send("221,4,1,2,,,,,,,,||"), "");
  EXPECT_EQ(Configuration(), expected);
  ExpectSameVariables(DriverTables, TablesSnapshot::Read(configuration.path));

  // An entry that the next Name line ends gets the empty line.
  EXPECT_EQ(Send("221,1,1,3,,,,,,,,||"), "");
  EXPECT_NE(Configuration().find("Scale=0,120\r\n\r\nName=Power Source\r\n"), std::string::npos);
  ExpectSameVariables(DriverTables, TablesSnapshot::Read(configuration.path));
}

TEST_F(VariableRequestsTest, NoBandsChangesNothingButRewritesTheEntry) {
  const CUpsVariable before = DriverTables.Variables[4];
  EXPECT_EQ(Send("221,4,0,||"), "");
  EXPECT_EQ(TakeNotices(), (std::vector<std::string>{
                               "221,4,0,", "203,4,0,150,90.000000,110.000000,MIN,MAX,110.000000,90.000000"}));
  EXPECT_EQ(DriverTables.Variables[4].Thresholds, before.Thresholds);
  EXPECT_EQ(DriverTables.Variables[4].MeterColors, before.MeterColors);
  EXPECT_NE(Configuration().find("Default=25\r\nThresholds=90.0,110.0\r\nMeterColors=313\r\n\r\n"), std::string::npos);
  ExpectSameVariables(DriverTables, TablesSnapshot::Read(configuration.path));
}

TEST_F(VariableRequestsTest, RefusedRecordsChangeNothing) {
  const char* refused[] = {
      "221,4,3,3,90\r,1,110,3,,,,",    // line breaks never reach the file (nor the log)
      "221,4,6,1,1,1,1,1,1,1,1,1,1",   // more than five bands
      "221,40,1,3,,,,,,,,",            // outside the table
      "221,6,1,3,,,,,,,,",
      "221,-1,1,3,,,,,,,,",
      "221,",
      "221",
      "221,4",
      "221,4,3",
      "221,4,2,1,50",                  // a threshold must be followed by a field
      "221,4,3,3,90,1,110,12,,,,",     // a colour is one digit
      "221,4,3,3,90,-1,110,3,,,,",
      "221,4,3,3,90\n,1,110,3,,,,",
      "221,4,3,3,90|,1,110,3,,,,",     // "|" could run into a notice's terminator
      // A stored threshold is a decimal number with an optional fraction, within single precision.
      "221,4,3,3,1e39,1,110,3,,,,",
      "221,4,3,3,90,1,1e2,3,,,,",
      "221,4,3,3,1000000000000000000000000000000000000000,1,110,3,,,,",
      "221,4,3,3,0x5A,1,110,3,,,,",
      "221,4,3,3,inf,1,110,3,,,,",
      "221,4,3,3,nan,1,110,3,,,,",
      "221,4,3,3,,1,110,3,,,,",
      "221,4,3,3, 90,1,110,3,,,,",
      "221,4,3,3,90.,1,110,3,,,,",
      "221,4,3,3,.5,1,110,3,,,,",
      "221,4,3,3,+90,1,110,3,,,,",
      "221,4,3,3,90abc,1,110,3,,,,",
      "221,4,3,3,9-0,1,110,3,,,,",
  };
  const CUpsVariable before = DriverTables.Variables[4];
  for (const char* fields : refused) {
    EXPECT_EQ(Send(std::string(fields) + "||"), "908,Invalid Threshold Data||") << fields;
    EXPECT_TRUE(TakeNotices().empty()) << fields;
    EXPECT_EQ(DriverTables.Variables[4].Thresholds, before.Thresholds) << fields;
    EXPECT_EQ(DriverTables.Variables[4].MeterColors, before.MeterColors) << fields;
  }
  // A last message without terminator arrives whole, so a "|" can end its fields.
  EXPECT_EQ(Send("221,4,3,3,90,1,110,3,,,|"), "908,Invalid Threshold Data||");
  EXPECT_EQ(Configuration(), kOriginal);
  // Each refusal is logged within the asker's budget; control characters show as "?".
  const auto refusals = std::count_if(configuration.log.begin(), configuration.log.end(),
                                      [](const std::string& line) { return line.ends_with("\": refused"); });
  EXPECT_EQ(refusals, kRefusalBurst);
  EXPECT_NE(std::find(configuration.log.begin(), configuration.log.end(),
                      "User \"alice\" (test client), request \"221,4,3,3,90?,1,110,3,,,,\": refused"),
            configuration.log.end());
}

TEST_F(VariableRequestsTest, LoginAndLocalMode) {
  FakeAsker stranger;
  EXPECT_EQ(SendFrom(stranger, "221,4,0,||"), "904||");
  EXPECT_TRUE(configuration.log.empty());

  // In local mode both notices come back as replies, in order; nothing goes to the notifier.
  EXPECT_EQ(SendLocal("221,4,3,3,90,1,110,3,,,,||"),
            "221,4,3,3,90,1,110,3,,,,||203,4,0,150,90.000000,110.000000,MIN,MAX,110.000000,90.000000||");
  EXPECT_TRUE(notifier.notices.empty());
  EXPECT_EQ(configuration.log.back(), "User \"alice\" (local client), request \"221,4,3,3,90,1,110,3,,,,\": done");
}

TEST_F(VariableRequestsTest, UnwritableConfigurationKeepsTheChangeForThisRun) {
  configuration.path = dir.File("gone/fwline.DRC");
  EXPECT_EQ(Send("221,4,2,1,50,3,,,,,,,||"), "");
  EXPECT_EQ(TakeNotices().size(), 2u);
  EXPECT_EQ(DriverTables.Variables[4].MeterColors, "13");
  EXPECT_EQ(configuration.log.back(),
            "User \"alice\" (test client), request \"221,4,2,1,50,3,,,,,,,\": taken for this run; the driver configuration "
            "could not be rewritten");
}

TEST_F(VariableRequestsTest, RewriteFindsTheEntryOrLeavesTheFile) {
  const struct {
    const char* file;
    int result;
    const char* after;  // null: unchanged
  } cases[] = {
      // The entry is the last thing in the file.
      {"[Variables]\r\nName=Output Load\r\nUnits=%\r\nThresholds=1", 1,
       "[Variables]\r\nName=Output Load\r\nUnits=%\r\nThresholds=80.0,100.0\r\nMeterColors=112\r\n"},
      // Found by name in any letter case; the next section ends the entry.
      {"[Variables]\r\nname=OUTPUT LOAD\r\nMeterColors=9\r\n[Events]\r\n", 1,
       "[Variables]\r\nname=OUTPUT LOAD\r\nThresholds=80.0,100.0\r\nMeterColors=112\r\n[Events]\r\n"},
      {"[Variables]\r\nName=Input Voltage\r\n[Events]\r\nName=Output Load\r\n", 0, nullptr},
      {"[Events]\r\nName=Output Load\r\n", 0, nullptr},
  };
  for (const auto& c : cases) {
    const std::string path = dir.Write("case.DRC", c.file);
    EXPECT_EQ(WriteVariableThresholds(path, 1), c.result) << c.file;
    EXPECT_EQ(dir.Read("case.DRC"), c.after ? c.after : c.file) << c.file;
  }
  EXPECT_EQ(WriteVariableThresholds(dir.File("none.DRC"), 1), 0);
  EXPECT_EQ(WriteVariableThresholds(configuration.path, 6), 0);
}

TEST(ThresholdFileText, OneDecimalUnlessTheValueNeedsMore) {
  const struct {
    float value;
    const char* text;
  } cases[] = {{90.0f, "90.0"}, {75.5f, "75.5"}, {99.25f, "99.25"}, {0.1f, "0.1"},
               {-5.0f, "-5.0"}, {0.001f, "0.001"}, {123456.789f, "123456.79"}};
  for (const auto& c : cases) EXPECT_EQ(ThresholdFileText(c.value), c.text) << c.value;
}

// The protocol's thresholds are six decimals as "%f" writes them, rounding included (halves
// of the last decimal that a float holds exactly, values a float cannot hold exactly, the
// extremes of the range).
TEST(ThresholdText, SixDecimalsAsFormattedOutputWritesThem) {
  const float cases[] = {0.0f,          -0.0f,        90.0f,        184.0f,       -5.5f,
                         0.1f,          1e-7f,        0.0000005f,   0.0000015f,   0.0000025f,
                         2.5e-6f,       999999.9f,    123456.789f,  16777217.0f,  -1.0f,
                         std::numeric_limits<float>::max(),         std::numeric_limits<float>::lowest(),
                         std::numeric_limits<float>::min(),         std::numeric_limits<float>::denorm_min()};
  for (const float value : cases) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "%f", static_cast<double>(value));
    EXPECT_EQ(ThresholdText(value), expected) << value;
  }
  EXPECT_EQ(ThresholdText(207.0f), "207.000000");
  EXPECT_EQ(ThresholdText(std::numeric_limits<float>::max()).size(), 46u);
}

}  // namespace
