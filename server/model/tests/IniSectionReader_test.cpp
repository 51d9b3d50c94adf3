/*
 * Checks the INI section reader. A section is found only by a line that starts with its exact
 * bracketed name. Keys are looked up regardless of case, a later duplicate key replaces an earlier
 * one, and only the first section of a name is read. Files are read with CRLF line ends, and they
 * are refused when missing or larger than kMaxSettingsFileBytes.
 */
#include "server/model/IniSectionReader.h"

#include <gtest/gtest.h>


#include "TestSupport.h"

namespace {

std::vector<std::string> Lines(std::initializer_list<const char*> lines) {
  return {lines.begin(), lines.end()};
}

// The header must stand at the very start of the line, with the name in matching case. Text after
// the closing bracket is ignored, so "[Events]x" counts. A failed Load leaves the section unfound
// and empty.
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

// LANGUAGE overwrites Language within the first section. The second [Application] section is never
// read, so SP does not appear.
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
  // A failed read leaves the section unfound and empty, even after an earlier successful read into
  // the same object.
  EXPECT_EQ(ReadIniSection(dir.File("missing.ini"), "Driver", section), 0);
  EXPECT_FALSE(section.Found());
  EXPECT_TRUE(section.Entries().empty());
}

// A file beyond any real settings or driver file is refused unread, and the refusal says why;
// one at the limit is read.
TEST(IniSection, FilesBeyondAnyRealSizeAreRefused) {
  gw::test::TempDir dir;
  const std::string head = "[Driver]\r\nDriverFile=acme\r\n";
  const struct {
    const char* name;
    std::size_t size;
    bool read;
  } cases[] = {{"at the limit", kMaxSettingsFileBytes, true}, {"one byte more", kMaxSettingsFileBytes + 1, false},
               {"twice as much", 2 * kMaxSettingsFileBytes, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Pads with ';' to exactly c.size bytes, so only the size decides the outcome.
    const std::string path = dir.Write("Server.ini", head + std::string(c.size - head.size(), ';'));
    CIniSection section;
    EXPECT_EQ(ReadIniSection(path, "Driver", section), c.read ? 1 : 0);
    std::vector<std::string> lines;
    EXPECT_EQ(ReadIniLines(path, lines), c.read);
    EXPECT_EQ(lines.empty(), !c.read);
    const std::string refusal = SettingsFileSizeRefusal(path);
    if (c.read) {
      EXPECT_EQ(refusal, "");
    } else {
      EXPECT_EQ(refusal, path + " holds " + std::to_string(c.size) +
                             " bytes, more than the 8 MiB any settings or driver file needs: it is not read.");
    }
  }
  // A missing file gets no size refusal text; the reader reports it as a failed read instead, as
  // the missing-file case above shows.
  EXPECT_EQ(SettingsFileSizeRefusal(dir.File("missing.ini")), "");
}

}  // namespace
