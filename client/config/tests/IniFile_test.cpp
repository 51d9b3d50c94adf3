// The client's INI engine: the readers' edge cases as tables, every writer rule as a golden
// file (tests/golden/<case>.in -> .out), and bad files and refused writes.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <sstream>

#include "TestSupport.h"
#include "client/config/IniFile.h"
#include "platform/TextFile.h"

namespace {

using gw::ReadIniInt;
using gw::ReadIniString;
using gw::WriteIniString;

std::string ReadString(const std::string& file, const std::string& section, const std::string& key,
                       std::size_t size = 512, const std::string& fallback = "(default)") {
  std::string value;
  const std::int32_t length = ReadIniString(section, key, fallback, value, size, file);
  EXPECT_EQ(static_cast<std::size_t>(length), value.size());
  return value;
}

std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    ::closedir(dir);
  }
  return names;
}

TEST(ReadLine, SplitsAtLineFeedsDropsCarriageReturnsAndEndsAtTheLastCharacter) {
  std::istringstream in("first\r\n\nsecond\rstill\nlast");
  std::string line;
  std::vector<std::string> lines;
  while (gw::ReadLine(in, line)) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"first", "", "second\rstill", "last"}));
  EXPECT_EQ(line, "");

  std::istringstream ended("one\n");
  EXPECT_EQ(gw::ReadLine(ended, line), 1);
  EXPECT_EQ(line, "one");
  EXPECT_EQ(gw::ReadLine(ended, line), 0);
}

TEST(FindIniKey, StopsAtTheNextHeaderAndLeavesItInTheLine) {
  std::istringstream in("[A]\nx=1\n[B]\nkey=2\n");
  std::ostringstream out;
  std::string line;
  ASSERT_EQ(gw::FindIniSection(in, "A", &out, line), 1);
  EXPECT_EQ(line, "[A]");
  EXPECT_EQ(gw::FindIniKey(in, "key", &out, line), 0);
  EXPECT_EQ(line, "[B]");
  EXPECT_EQ(out.str(), "x=1\n");  // the header lines themselves are not copied
}

struct ReadCase {
  const char* what;
  const char* content;
  const char* section;
  const char* key;
  const char* expected;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.what; }

class IniRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, FindsTheValueOrGivesTheDefault) {
  const ReadCase& c = GetParam();
  gw::test::TempDir dir;
  const std::string file = dir.Write("client.ini", c.content);
  EXPECT_EQ(ReadString(file, c.section, c.key), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IniRead,
    ::testing::Values(
        // A header line that carries text behind the closing bracket is still found; a header
        // whose name differs only in letter case is not.
        ReadCase{"HeaderWithTrailingText", "[Display] the summary\nSummary=2\n", "Display", "Summary", "2"},
        ReadCase{"HeaderInOtherCase", "[display]\nSummary=2\n", "Display", "Summary", "(default)"},
        // In [Application], a line whose key is the word Language in small letters is found for
        // the key Language; a line with a blank between Language and "=" is not.
        ReadCase{"KeyInSmallLetters", "[Application]\nlanguage=FR\n", "Application", "Language", "FR"},
        ReadCase{"BlankBeforeEquals", "[Application]\nLanguage =FR\n", "Application", "Language", "(default)"},
        ReadCase{"NoPrefixMatch", "[Application]\nLanguage List=x\n", "Application", "Language", "(default)"},
        ReadCase{"BlanksAfterEqualsBelongToTheValue", "[A]\nk= v \n", "A", "k", " v "},
        ReadCase{"EmptyValue", "[A]\nk=\n", "A", "k", ""},
        ReadCase{"ValueHoldsEquals", "[A]\nk=a=b\n", "A", "k", "a=b"},
        ReadCase{"CrLfLine", "[A]\r\nk=v\r\n", "A", "k", "v"},
        ReadCase{"NoFinalLineFeed", "[A]\nk=v", "A", "k", "v"},
        ReadCase{"KeyOfAnotherSection", "[A]\nx=1\n[B]\nk=2\n", "A", "k", "(default)"},
        ReadCase{"SectionEndsAtALineBeginningWithBracket", "[A]\n[not a header\nk=1\n", "A", "k", "(default)"},
        ReadCase{"RepeatedSectionFirstWins", "[A]\nk=1\n[A]\nk=2\n", "A", "k", "1"},
        ReadCase{"RepeatedKeyFirstWins", "[A]\nk=1\nK=2\n", "A", "k", "1"},
        ReadCase{"EmptyLinesInsideTheSection", "[A]\n\n\nk=1\n", "A", "k", "1"},
        ReadCase{"BinaryBytes", "\x01\xff[A]\x02\nk=\x7f\x80\n", "A", "k", "\x7f\x80"},
        ReadCase{"EmptyFile", "", "A", "k", "(default)"}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.what); });

// A key line that ends with "=" yields an empty text, and ReadIniInt then returns its default.
TEST(IniRead, AKeyLineEndingWithEqualsGivesAnEmptyTextAndReadIniIntItsDefault) {
  gw::test::TempDir dir;
  const std::string file = dir.Write("client.ini", "[Display]\nSummary=\nCount=12abc\nWord=abc\nBig=99999999999\n");
  EXPECT_EQ(ReadString(file, "Display", "Summary"), "");
  EXPECT_EQ(ReadIniInt("Display", "Summary", 7, file), 7);
  EXPECT_EQ(ReadIniInt("Display", "Count", 7, file), 12);
  EXPECT_EQ(ReadIniInt("Display", "Word", 7, file), 0);  // text without digits: 0, not the default
  EXPECT_EQ(ReadIniInt("Display", "Big", 7, file), 2147483647);  // held at the limit, never wrapped
  EXPECT_EQ(ReadIniInt("Display", "Missing", 7, file), 7);
}

TEST(IniRead, AValueIsCutToTheBufferSizeLessOne) {
  gw::test::TempDir dir;
  const std::string value(600, 'v');
  const std::string file = dir.Write("client.ini", "[A]\nk=" + value + "\n");
  // A value of 600 characters read into a 512-character buffer yields its first 511 characters.
  EXPECT_EQ(ReadString(file, "A", "k", 512), value.substr(0, 511));
  EXPECT_EQ(ReadString(file, "A", "missing", 4, "defaults"), "def");
  EXPECT_EQ(ReadString(file, "A", "k", 0), "");
}

TEST(LeadingInteger, ReadsBlanksSignAndDigitsUpToTheFirstOtherCharacter) {
  const std::pair<const char*, std::int32_t> cases[] = {
      {"42", 42}, {"  -17x", -17}, {"+8", 8}, {"x1", 0}, {"", 0}, {"-", 0},
      {"65536", 65536}, {"-99999999999", -2147483647 - 1}, {"4294967297", 2147483647}};
  for (const auto& [text, expected] : cases) EXPECT_EQ(gw::LeadingInteger(text), expected) << text;
}

TEST(IniRead, BadFilesGiveTheDefaults) {
  gw::test::TempDir dir;
  std::string huge(100 * 1024, 'x');
  const std::string file = dir.Write("client.ini", huge + "\n[A]\nk=" + huge + "\n" + huge);
  EXPECT_EQ(ReadString(file, "A", "k", 512), huge.substr(0, 511));
  EXPECT_EQ(ReadString(file, "B", "k"), "(default)");
  EXPECT_EQ(ReadString(dir.File("missing.ini"), "A", "k"), "(default)");
  EXPECT_EQ(ReadString(dir.Path(), "A", "k"), "(default)");  // a folder
  EXPECT_EQ(ReadIniInt("A", "k", 5, dir.File("missing.ini")), 5);
}

// --- Writes -----------------------------------------------------------------------------------

struct GoldenCase {
  const char* name;
  std::function<int(const std::string& file)> write;
};

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

std::string Golden(const std::string& name) {
  std::string content;
  EXPECT_TRUE(gw::ReadTextFile(std::string(GW_GOLDEN_DIR) + "/" + name, content)) << name;
  return content;
}

class IniWriteGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(IniWriteGolden, RewriteLeavesExactlyTheExpectedFile) {
  const GoldenCase& c = GetParam();
  gw::test::TempDir dir;
  const std::string file = dir.Write("client.ini", Golden(std::string(c.name) + ".in"));
  EXPECT_EQ(c.write(file), 1);
  const std::string after = dir.Read("client.ini");
  EXPECT_EQ(after, Golden(std::string(c.name) + ".out"));
  // After any write, the file holds no two consecutive empty lines.
  EXPECT_EQ(after.find("\n\n\n"), std::string::npos);
  EXPECT_EQ(FilesIn(dir.Path()), std::set<std::string>{"client.ini"});
}

int Write(const std::string& file, const char* section, const char* key, const char* value) {
  return WriteIniString(section, key ? std::optional<std::string_view>(key) : std::nullopt, value, file);
}

const std::vector<GoldenCase>& GoldenCases() {
  static const std::vector<GoldenCase> cases{
      // Replacing the value of a key written in small letters keeps the small letters of the key.
      GoldenCase{"replace-keeps-key-spelling", [](auto& f) { return Write(f, "Display", "Summary", "3"); }},
      // Writing Summary into a [Display] section that lacks it adds the key line as the last
      // line of that section, before the next section's header.
      GoldenCase{"missing-key-last-in-section", [](auto& f) { return Write(f, "Display", "Summary", "1"); }},
      // Writing into a missing section appends an empty line, the header line and the key line.
      GoldenCase{"missing-section-appended", [](auto& f) { return Write(f, "Display", "Summary", "1"); }},
      // Deleting a section (no key) removes its header and all its lines, and keeps the
      // following section.
      GoldenCase{"delete-section-keeps-next", [](auto& f) { return Write(f, "System List", nullptr, ""); }},
      GoldenCase{"delete-last-section", [](auto& f) { return Write(f, "System List", nullptr, ""); }},
      GoldenCase{"delete-missing-section-normalises", [](auto& f) { return Write(f, "System List", nullptr, ""); }},
      // After any write, the file holds no two consecutive empty lines and no empty line
      // inside a section.
      GoldenCase{"empty-lines-normalised", [](auto& f) { return Write(f, "Display", "Summary", "3"); }},
      GoldenCase{"first-occurrence-wins", [](auto& f) { return Write(f, "Display", "Summary", "1"); }},
      GoldenCase{"header-with-trailing-text", [](auto& f) { return Write(f, "Display", "Summary", "3"); }},
      // A key that occurs in another section than the wanted one is neither read nor changed.
      GoldenCase{"key-of-other-section-untouched", [](auto& f) { return Write(f, "beta", "Connect Port", "2000"); }},
      GoldenCase{"crlf-and-no-final-line-feed", [](auto& f) { return Write(f, "Application", "language", "FR"); }},
      GoldenCase{"blank-before-equals-is-another-key", [](auto& f) { return Write(f, "Application", "Language", "GE"); }},
      GoldenCase{"comment-lines-kept", [](auto& f) { return Write(f, "alpha", "Connect Port", "63333"); }}};
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Rules, IniWriteGolden, ::testing::ValuesIn(GoldenCases()),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) {
                           std::string name = info.param.name;
                           for (char& c : name) c = c == '-' ? '_' : c;
                           return name;
                         });

TEST(IniWrite, EveryGoldenFileHasItsCase) {
  std::set<std::string> onDisk;
  for (const std::string& name : FilesIn(GW_GOLDEN_DIR)) onDisk.insert(name.substr(0, name.rfind('.')));
  std::set<std::string> inTable;
  for (const GoldenCase& c : GoldenCases()) inTable.insert(c.name);
  EXPECT_EQ(onDisk, inTable);
}

TEST(IniWrite, NamesAndValuesThatCouldForgeLinesAreRefusedAndChangeNothing) {
  gw::test::TempDir dir;
  const std::string original = "[Application]\nLanguage=EN\n";
  const std::string file = dir.Write("client.ini", original);
  const struct {
    std::string section, key, value;
  } refused[] = {
      {"alpha\n[Application", "Connect Port", "1"},
      {"alpha", "Meter1\nServer Name", "x"},
      {"alpha", "Meter1", "Load\n[Application]"},
      {"alpha", "Meter1", "Load\rServer Name=evil"},
      {"alpha]x", "Meter1", "Load"},
      {"Application]\n", "Language", "FR"},
  };
  for (const auto& r : refused) {
    EXPECT_EQ(WriteIniString(r.section, r.key, r.value, file), 0) << r.section << "/" << r.key << "/" << r.value;
  }
  EXPECT_EQ(WriteIniString("alpha\nbeta", std::nullopt, "", file), 0);
  EXPECT_EQ(dir.Read("client.ini"), original);
  // A "]" in a value or key is harmless: the line does not begin with "[".
  EXPECT_EQ(WriteIniString("alpha", "Meter1", "[Application]", file), 1);
  EXPECT_EQ(ReadString(file, "alpha", "Meter1"), "[Application]");
}

TEST(IniWrite, AMissingOrUnreadableFileIsNeitherCreatedNorChanged) {
  gw::test::TempDir dir;
  EXPECT_EQ(Write(dir.File("missing.ini"), "Display", "Summary", "1"), 0);
  EXPECT_EQ(Write(dir.File("missing.ini"), "Display", nullptr, ""), 0);
  EXPECT_TRUE(FilesIn(dir.Path()).empty());

  if (::geteuid() != 0) {  // root reads every file
    const std::string file = dir.Write("locked.ini", "[Display]\nSummary=2\n");
    ASSERT_EQ(::chmod(file.c_str(), 0200), 0);
    EXPECT_EQ(Write(file, "Display", "Summary", "1"), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    EXPECT_EQ(dir.Read("locked.ini"), "[Display]\nSummary=2\n");
  }
  EXPECT_EQ(Write(dir.Path(), "Display", "Summary", "1"), 0);  // a folder
}

TEST(IniWrite, TheTemporaryFileLiesBesideTheFileNotInTheCurrentDirectory) {
  gw::test::TempDir settings;
  gw::test::TempDir current;
  const std::string file = settings.Write("client.ini", "[Display]\nSummary=2\n");
  // The current directory cannot be written: a write through a fixed temporary name there
  // would fail, and one through a name beside the file does not.
  char previous[4096];
  ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(::chdir(current.Path().c_str()), 0);
  if (::geteuid() != 0) {
    ASSERT_EQ(::chmod(current.Path().c_str(), 0500), 0);
  }
  EXPECT_EQ(Write(file, "Display", "Summary", "3"), 1);
  ASSERT_EQ(::chmod(current.Path().c_str(), 0700), 0);
  ASSERT_EQ(::chdir(previous), 0);
  EXPECT_EQ(settings.Read("client.ini"), "\n[Display]\nSummary=3\n");
  EXPECT_EQ(FilesIn(settings.Path()), std::set<std::string>{"client.ini"});
  EXPECT_TRUE(FilesIn(current.Path()).empty());
}

TEST(IniWrite, AFailedReplaceLeavesTheOldFileWhole) {
  gw::test::TempDir dir;
  // A settings file that links to a file in a folder where nothing can be created.
  const std::string link = dir.File("client.ini");
  ASSERT_EQ(::symlink("/proc/self/comm", link.c_str()), 0);
  std::string before;
  ASSERT_TRUE(gw::ReadTextFile(link, before));
  EXPECT_EQ(Write(link, "Display", "Summary", "3"), 0);
  std::string after;
  ASSERT_TRUE(gw::ReadTextFile(link, after));
  EXPECT_EQ(after, before);
  EXPECT_EQ(FilesIn(dir.Path()), std::set<std::string>{"client.ini"});

  if (::geteuid() == 0) return;  // root writes into every folder
  const std::string file = dir.Write("settings/client.ini", "[Display]\nSummary=2\n");
  ASSERT_EQ(::chmod(dir.File("settings").c_str(), 0500), 0);  // no temporary file beside it
  EXPECT_EQ(Write(file, "Display", "Summary", "3"), 0);
  ASSERT_EQ(::chmod(dir.File("settings").c_str(), 0700), 0);
  EXPECT_EQ(dir.Read("settings/client.ini"), "[Display]\nSummary=2\n");
}

}  // namespace
