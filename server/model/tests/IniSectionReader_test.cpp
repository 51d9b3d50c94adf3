#include "server/model/IniSectionReader.h"

#include <gtest/gtest.h>


#include "TestSupport.h"

namespace {

std::vector<std::string> Lines(std::initializer_list<const char*> lines) {
  return {lines.begin(), lines.end()};
}

TEST(IniSection, FindsFirstLineContainingTheBracketedNameWithItsCase) {
  const auto lines = Lines({"; [Driver] in a comment is a header too", "DriverFile=first",
                            "[Driver]", "DriverFile=second"});
  CIniSection section;
  ASSERT_TRUE(section.Load(lines, "Driver"));
  // The section begins after the first line holding "[Driver]" and ends at the real header.
  ASSERT_NE(section.Value("DRIVERFILE"), nullptr);
  EXPECT_EQ(*section.Value("DRIVERFILE"), "first");

  CIniSection lower;
  EXPECT_FALSE(lower.Load(Lines({"[driver]", "DriverFile=x"}), "Driver"));
  EXPECT_FALSE(lower.Found());
  EXPECT_TRUE(lower.Entries().empty());
}

TEST(IniSection, EndsAtNextLineBeginningWithBracketOnly) {
  const auto lines = Lines({"[UPS]", "Model=A", " [Not a header]", "Version=1", "x[Other]",
                            "Date=2", "[Other]", "Type=SMART"});
  CIniSection section;
  ASSERT_TRUE(section.Load(lines, "UPS"));
  ASSERT_EQ(section.Entries().size(), 3u);
  EXPECT_EQ(section.Value("TYPE"), nullptr);
  EXPECT_EQ(*section.Value("DATE"), "2");
}

TEST(IniSection, KeysAreWholeUpperCasedWordsAndValuesStayUnchanged) {
  const auto lines = Lines({"[Modem]", "initString=ATE0Q0V0X4S7=10", "Baud =1200",
                            "Parity= N ", "no equals sign here", "=empty key", "DataBits="});
  CIniSection section;
  ASSERT_TRUE(section.Load(lines, "Modem"));
  EXPECT_EQ(*section.Value("INITSTRING"), "ATE0Q0V0X4S7=10");
  EXPECT_EQ(*section.Value("initstring"), "ATE0Q0V0X4S7=10");  // key words compare upper-cased
  EXPECT_EQ(section.Value("BAUD"), nullptr);                   // the blank belongs to the key
  EXPECT_NE(section.Value("BAUD "), nullptr);
  EXPECT_EQ(*section.Value("PARITY"), " N ");
  EXPECT_EQ(*section.Value(""), "empty key");
  EXPECT_EQ(*section.Value("DATABITS"), "");
  EXPECT_EQ(section.Entries().size(), 5u);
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

}  // namespace
