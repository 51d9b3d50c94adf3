#include "server/model/IniSectionReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TestSupport.h"

namespace {

std::vector<std::string> Lines(std::initializer_list<const char*> lines) {
  return {lines.begin(), lines.end()};
}

TEST(IniSection, FoundOnlyByAHeaderLineThatBeginsWithTheBracketedName) {
  const auto lines = Lines({"; [Driver] in a comment is no header", "DriverFile=first",
                            "Note=[Driver]", "[Driver] ; the real one", "DriverFile=second"});
  CIniSection section;
  ASSERT_TRUE(section.Load(lines, "Driver"));
  ASSERT_NE(section.Value("DRIVERFILE"), nullptr);
  EXPECT_EQ(*section.Value("DRIVERFILE"), "second");

  CIniSection lower;
  EXPECT_FALSE(lower.Load(Lines({"[driver]", "DriverFile=x"}), "Driver"));
  EXPECT_FALSE(lower.Found());
  EXPECT_TRUE(lower.Entries().empty());

  struct Case {
    const char* line;
    bool header;
  } cases[] = {{"[Events]", true},        {"[Events] ; remark", true}, {"[Events]x", true},
               {" [Events]", false},      {"x=[Events]", false},       {"[Event]", false},
               {"[EVENTS]", false},       {"[Events", false},          {"", false}};
  for (const Case& c : cases) EXPECT_EQ(IsIniSectionHeader(c.line, "Events"), c.header) << c.line;
}

TEST(IniSection, LaterDuplicateKeyWinsAndOnlyFirstSectionIsRead) {
  const auto lines = Lines({"[Application]", "Language=FR", "LANGUAGE=GE", "[Application]",
                            "Language=SP"});
  CIniSection section;
  ASSERT_TRUE(section.Load(lines, "Application"));
  EXPECT_EQ(*section.Value("Language"), "GE");
}

TEST(IniSection, ReadsFilesWithCrLfAndReportsMissingFiles) {
  gw::test::TempDir dir;
  const std::string path = dir.Write("Server.ini", "[Driver]\r\nDriverFile=acme\r\n[Logging]\r\n");
  CIniSection section;
  EXPECT_EQ(ReadIniSection(path, "Driver", section), 1);
  EXPECT_EQ(*section.Value("DRIVERFILE"), "acme");  // no CR left on the value
  EXPECT_EQ(ReadIniSection(path, "Modem", section), 0);
  EXPECT_EQ(ReadIniSection(dir.File("missing.ini"), "Driver", section), 0);
  EXPECT_FALSE(section.Found());
  EXPECT_TRUE(section.Entries().empty());
}

struct IntCase {
  const char* text;
  std::int32_t saturated;
  std::int32_t low32;
};

TEST(LenientNumbers, IntegersTakeBlanksSignAndLeadingDigits) {
  const IntCase cases[] = {
      {"42", 42, 42},
      {"  -17xyz", -17, -17},
      {"\t+8 9", 8, 8},
      {"abc", 0, 0},
      {"", 0, 0},
      {"-", 0, 0},
      {"+-3", 0, 0},
      {"12.9", 12, 12},
      {"2147483647", 2147483647, 2147483647},
      {"2147483648", 2147483647, -2147483647 - 1},
      {"-2147483648", -2147483647 - 1, -2147483647 - 1},
      {"-2147483649", -2147483647 - 1, 2147483647},
      {"4294967297", 2147483647, 1},
      {"99999999999999999999999999999999", 2147483647, -1},
      {"000000000000000000000000000000000007", 7, 7},
  };
  for (const IntCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(LenientInt(c.text), c.saturated);
    EXPECT_EQ(LenientIntLow32(c.text), c.low32);
  }
}

TEST(LenientNumbers, SixteenBitFieldsKeepTheLowBits) {
  EXPECT_EQ(LenientInt16("70000"), 4464);
  EXPECT_EQ(LenientInt16("32768"), -32768);
  EXPECT_EQ(LenientInt16("-5"), -5);
}

TEST(LenientNumbers, FloatingPointReadsOnlyTheDecimalPrefix) {
  struct Case {
    const char* text;
    double expected;
  } cases[] = {
      {"1.5", 1.5},     {"  -2.25V", -2.25}, {"+3e2", 300.0}, {"4E-1x", 0.4}, {"5e", 5.0},
      {"6e+", 6.0},     {".5", 0.5},         {"7.", 7.0},     {".", 0.0},     {"inf", 0.0},
      {"nan", 0.0},     {"0x10", 0.0},       {"", 0.0},       {"-0", 0.0},    {"1e-400", 0.0},
      {"0.000e999", 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(LenientDouble(c.text), c.expected);
  }
}

TEST(LenientNumbers, OutOfRangeGivesFiniteLimits) {
  EXPECT_EQ(LenientDouble("1e400"), std::numeric_limits<double>::max());
  EXPECT_EQ(LenientDouble("-1e400"), -std::numeric_limits<double>::max());
  EXPECT_EQ(LenientDouble(std::string(400, '9')), std::numeric_limits<double>::max());
  EXPECT_EQ(LenientDouble("0." + std::string(400, '0') + "1"), 0.0);
  EXPECT_EQ(LenientFloat("1e39"), std::numeric_limits<float>::max());
  EXPECT_EQ(LenientFloat("-1e39"), -std::numeric_limits<float>::max());
  EXPECT_FLOAT_EQ(LenientFloat("230.46"), 230.46f);
  EXPECT_TRUE(std::isfinite(LenientFloat("1e99999999999999999999")));
}

}  // namespace
