// client.ini: every key's default, what is written back, and the client's edge cases.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "TestSupport.h"
#include "client/config/ClientIni.h"
#include "client/config/ClientSettings.h"
#include "client/config/IniFile.h"

namespace {

using namespace gw;

// The server's variable table in index order. Meter and text settings are stored in the file by
// these names and read back as indexes into this list, so Input Voltage is 0 and Temperature is 3.
const std::vector<std::string> kVariables{"Input Voltage", "Output Load", "Battery Capacity", "Temperature"};

// Reads one key through the general INI reader with "(none)" as the default, so a test can tell a
// missing key ("(none)") from a present but empty one ("").
std::string Value(const std::string& file, const std::string& section, const std::string& key) {
  std::string value;
  ReadIniString(section, key, "(none)", value, 512, file);
  return value;
}

// Without a file the call returns 0 but still resets the language, the clock, both popups and the
// date format to their defaults. The system name becomes the computer name passed in, while the
// port keeps the value the caller set.
TEST(ReadApplicationSettings, WithoutAFileThePresetsStandAndThePortIsLeft) {
  gw::test::TempDir dir;
  ApplicationSettings settings;
  settings.language = "FR";
  settings.port = 1234;
  settings.dateFormat = 4;
  settings.twentyFourHour = false;
  EXPECT_EQ(ReadApplicationSettings(dir.File("client.ini"), "thishost", settings), 0);
  EXPECT_EQ(settings.language, "EN");
  EXPECT_EQ(settings.systemName, "thishost");
  EXPECT_EQ(settings.port, 1234);
  EXPECT_TRUE(settings.twentyFourHour);
  EXPECT_FALSE(settings.popupSystemEvents);
  EXPECT_FALSE(settings.popupThresholdEvents);
  EXPECT_EQ(settings.dateFormat, 0);
}

// The other keys come from [Application], but the port is read from the section named after the
// Server Name value, here [ups-room], not after the computer name passed in.
TEST(ReadApplicationSettings, ReadsEveryKeyAndTheSystemsPort) {
  gw::test::TempDir dir;
  const std::string file = dir.Write("client.ini",
                                     "[Application]\r\nlanguage=GE\r\nServer Name=ups-room\r\n24 HR=0\r\n"
                                     "Date Format=3\r\nPopup System Events=1\r\nPopup Threshold Events=1\r\n"
                                     "[ups-room]\r\nConnect Port=7000\r\n");
  ApplicationSettings settings;
  EXPECT_EQ(ReadApplicationSettings(file, "thishost", settings), 1);
  EXPECT_EQ(settings.language, "GE");
  EXPECT_EQ(settings.systemName, "ups-room");
  EXPECT_FALSE(settings.twentyFourHour);
  EXPECT_EQ(settings.dateFormat, 3);
  EXPECT_TRUE(settings.popupSystemEvents);
  EXPECT_TRUE(settings.popupThresholdEvents);
  EXPECT_EQ(settings.port, 7000);
}

TEST(ReadApplicationSettings, AnApplicationSectionThatIsTheLastStillClampsTheDateFormatAndReadsThePort) {
  gw::test::TempDir dir;
  // A fresh file from the installer: Date Format 65535 is used as 0 and not written back.
  const std::string content = "[thishost]\nConnect Port=4000\n\n[Application]\nDate Format=65535";
  const std::string file = dir.Write("client.ini", content);
  ApplicationSettings settings;
  EXPECT_EQ(ReadApplicationSettings(file, "thishost", settings), 1);
  EXPECT_EQ(settings.dateFormat, 0);
  EXPECT_EQ(settings.port, 4000);
  EXPECT_EQ(dir.Read("client.ini"), content);

  // -1 also falls outside the accepted range and gives 0; this file has no [thishost] section, so
  // the port falls back to kDefaultConnectPort.
  dir.Write("client.ini", "[Application]\nDate Format=-1\n");
  EXPECT_EQ(ReadApplicationSettings(file, "thishost", settings), 1);
  EXPECT_EQ(settings.dateFormat, 0);
  EXPECT_EQ(settings.port, kDefaultConnectPort);
}

// Ports are read at full width, so values above 65535, negative values and 4294967297 (2^32 + 1)
// stay out of range instead of wrapping into a small number that IsUsablePort would accept. At the
// edges, 65535 is usable and 0 is not.
TEST(ReadConnectPort, APortOutsideTheRangeIsReadAsItIsAndNeverWrapsIntoAnotherPort) {
  gw::test::TempDir dir;
  const std::string file = dir.Write("client.ini",
                                     "[a]\nConnect Port=70000\n[b]\nConnect Port=-1\n[c]\nConnect Port=4294967297\n"
                                     "[d]\nConnect Port=65535\n[e]\nConnect Port=0\n");
  const std::pair<const char*, bool> cases[] = {{"a", false}, {"b", false}, {"c", false}, {"d", true}, {"e", false}};
  for (const auto& [system, usable] : cases) EXPECT_EQ(IsUsablePort(ReadConnectPort(file, system)), usable) << system;
  EXPECT_EQ(ReadConnectPort(file, "a"), 70000);  // not 70000 - 65536 = 4464
  // A system with no section of its own reads as port 63333.
  EXPECT_EQ(ReadConnectPort(file, "missing"), 63333);
}

// Keys are matched regardless of case (meter1 sets meter 1) and are taken only from [ups]. A
// number keeps its leading digits ("90x" gives 90), and a limit's flag is set only when its value
// is present and non-empty. Text1 names variable 2, Text7 names variable 0, and Text8 lies past
// the seven text slots and is ignored.
TEST(SystemDisplaySettings, ReadsTheSystemsMetersAndTextsByVariableName) {
  gw::test::TempDir dir;
  const std::string file = dir.Write("client.ini",
                                     "[other]\nMeter1=Temperature\n"
                                     "[ups]\nmeter1=Output Load\nMeter1Min=10\nMeter1Max=90x\nMeter2=Input Voltage\n"
                                     "Meter2Min=\nMeter3=No Such Variable\nText1=Battery Capacity\nText7=Input Voltage\n"
                                     "Meter5=Output Load\nText8=Output Load\n[next]\nText2=Output Load\n");
  MeterSettingsArray meters;
  meters[1].m_bMinimumSet = true;
  meters[3].m_nVariable = 2;
  TextVariableArray texts;
  texts.fill(3);
  // With reset true, every meter and text slot the section does not name is cleared to -1 first,
  // so text slots 2 to 6 lose their 3.
  EXPECT_EQ(ReadSystemDisplaySettings(file, "ups", meters, texts, true, kVariables), 1);
  EXPECT_EQ(meters[0].m_nVariable, 1);
  EXPECT_TRUE(meters[0].m_bMinimumSet);
  EXPECT_EQ(meters[0].m_nMinimum, 10);
  EXPECT_TRUE(meters[0].m_bMaximumSet);
  EXPECT_EQ(meters[0].m_nMaximum, 90);
  EXPECT_EQ(meters[1].m_nVariable, 0);
  EXPECT_FALSE(meters[1].m_bMinimumSet);  // Meter2Min present and empty: no own minimum
  EXPECT_EQ(meters[2].m_nVariable, -1);   // a name the server does not have
  EXPECT_EQ(meters[3].m_nVariable, -1);   // reset
  EXPECT_EQ(texts, (TextVariableArray{2, -1, -1, -1, -1, -1, 0}));

  // Without reset, what the file lacks stays as it was.
  texts.fill(3);
  meters[3].m_nVariable = 2;
  EXPECT_EQ(ReadSystemDisplaySettings(file, "ups", meters, texts, false, kVariables), 1);
  EXPECT_EQ(meters[3].m_nVariable, 2);
  EXPECT_EQ(texts, (TextVariableArray{2, 3, 3, 3, 3, 3, 0}));

  // A missing file makes the call return 0.
  EXPECT_EQ(ReadSystemDisplaySettings(dir.File("missing.ini"), "ups", meters, texts, true, kVariables), 0);
}

// Only meters with a variable, including variable 0, and text slots other than -1 are written,
// appended after the section's existing keys; Meter2's existing lines are kept. A limit without
// its flag is written as an empty value, so Meter1Min= reads back as no own minimum. The rewritten
// file begins with an empty line.
TEST(SystemDisplaySettings, WritesMetersWithVariablesAndTheirOwnLimitsAndKeepsTheOthers) {
  gw::test::TempDir dir;
  const std::string file = dir.Write("client.ini", "[ups]\nMeter2=Temperature\nMeter2Min=5\n");
  MeterSettingsArray meters;
  meters[0].m_nVariable = 0;  // the first variable of the table is written like any other
  meters[0].m_bMaximumSet = true;
  meters[0].m_nMaximum = -20;
  TextVariableArray texts;
  texts.fill(-1);
  texts[6] = 3;
  WriteSystemDisplaySettings(file, "ups", meters, texts, kVariables);
  EXPECT_EQ(dir.Read("client.ini"),
            "\n[ups]\nMeter2=Temperature\nMeter2Min=5\nMeter1=Input Voltage\nMeter1Min=\nMeter1Max=-20\n"
            "Text7=Temperature\n");

  // Read back: the same settings.
  MeterSettingsArray read;
  TextVariableArray readTexts;
  ASSERT_EQ(ReadSystemDisplaySettings(file, "ups", read, readTexts, true, kVariables), 1);
  EXPECT_EQ(read[0].m_nVariable, 0);
  EXPECT_FALSE(read[0].m_bMinimumSet);
  EXPECT_EQ(read[0].m_nMaximum, -20);
  EXPECT_EQ(readTexts[6], 3);

  // Each of these writes returns 0: a variable index outside the four-name table (4, or -1 for a
  // text), a meter slot past the array (5) and a text slot past the array (8).
  CMeterSettings outOfTable;
  outOfTable.m_nVariable = 4;
  EXPECT_EQ(WriteMeterSetting(file, "ups", outOfTable, 1, kVariables), 0);
  EXPECT_EQ(WriteMeterSetting(file, "ups", meters[0], 5, kVariables), 0);
  EXPECT_EQ(WriteTextSetting(file, "ups", 0, 8, kVariables), 0);
  EXPECT_EQ(WriteTextSetting(file, "ups", -1, 1, kVariables), 0);
}

// Writes Server Name into [Application] and the port into the system's own section, which
// ReadConnectPort then finds. A missing file is not written and the call returns 0.
TEST(WriteConnectionSettings, WritesTheServerNameAndTheSystemsPort) {
  gw::test::TempDir dir;
  const std::string file = dir.Write("client.ini", "[Application]\nServer Name=old\n");
  EXPECT_EQ(WriteConnectionSettings(file, "ups-room", 7000), 1);
  EXPECT_EQ(Value(file, "Application", "Server Name"), "ups-room");
  EXPECT_EQ(ReadConnectPort(file, "ups-room"), 7000);
  EXPECT_EQ(WriteConnectionSettings(dir.File("missing.ini"), "ups-room", 7000), 0);
}

TEST(AddSystemToList, AppendsANewSystemAndAddsNothingForAListedOne) {
  gw::test::TempDir dir;
  const std::string file = dir.Write("client.ini", "[System List]\nServer0=alpha\nDesc0=cellar\nServer1=beta\n");
  // Starting on a computer whose name is already in [System List] adds nothing.
  EXPECT_EQ(AddSystemToList(file, "beta", "x"), 1);
  // "(none)" shows that no Server2 key was written at all, not even an empty one.
  EXPECT_EQ(Value(file, "System List", "Server2"), "(none)");
  // A new computer name is appended as the next Server<i> with an empty Desc<i>.
  EXPECT_EQ(AddSystemToList(file, "gamma", ""), 1);
  EXPECT_EQ(Value(file, "System List", "Server2"), "gamma");
  EXPECT_EQ(Value(file, "System List", "Desc2"), "");
  EXPECT_EQ(AddSystemToList(file, "", "x"), 0);
  // A typed name that would forge lines is refused and listed nowhere.
  EXPECT_EQ(AddSystemToList(file, "delta\nServer4=evil", ""), 0);
  EXPECT_EQ(Value(file, "System List", "Server3"), "(none)");
}

// Only 1, 2 and 3 are layouts. A missing key, 0, 4 or -2 reads as 1, and Summary=1 is written
// back, so afterwards the file holds a valid value.
TEST(SummaryMode, AMissingZeroOrOutOfRangeLayoutIsOneAndWrittenBack) {
  gw::test::TempDir dir;
  const std::string file = dir.File("client.ini");
  const struct {
    const char* content;
    std::int32_t layout;
    const char* stored;
  } cases[] = {
      // Summary=0 in the file: the layout is 1 and Summary=1 is written back.
      {"[Display]\nSummary=0\n", 1, "1"},
      {"[Display]\n", 1, "1"},
      {"[Display]\nSummary=4\n", 1, "1"},
      {"[Display]\nSummary=-2\n", 1, "1"},
      {"[Display]\nSummary=2\n", 2, "2"},
      {"[Display]\nSummary=3\n", 3, "3"},
  };
  for (const auto& c : cases) {
    dir.Write("client.ini", c.content);
    EXPECT_EQ(ReadSummaryMode("Display", file), c.layout) << c.content;
    EXPECT_EQ(Value(file, "Display", "Summary"), c.stored) << c.content;
  }
  EXPECT_EQ(WriteSummaryMode(3, "Display", file), 1);
  EXPECT_EQ(ReadSummaryMode("Display", file), 3);
}

// An empty file name makes both calls use the file named by GRIDWARDEN_CLIENT_INI; the rewritten
// mine.ini shows that the write went there.
TEST(SummaryMode, AnEmptyFileNameMeansTheClientsSettingsFile) {
  gw::test::TempDir dir;
  gw::test::ScopedEnv ini("GRIDWARDEN_CLIENT_INI", dir.Write("mine.ini", "[Display]\nSummary=2\n"));
  EXPECT_EQ(ReadSummaryMode("Display", ""), 2);
  EXPECT_EQ(WriteSummaryMode(3, "Display", ""), 1);
  EXPECT_EQ(dir.Read("mine.ini"), "\n[Display]\nSummary=3\n");
}

// The list is read two items at a time, name then code. A name with no code after it, or an empty
// code after the last comma, ends the list, and nothing after it is read.
TEST(LanguageList, PairsOfNameAndCodeAndANameWithoutCodeEndsTheList) {
  const struct {
    const char* list;
    std::vector<LanguageEntry> entries;
  } cases[] = {
      // A Language List of "English,EN,French" lists English only.
      {"English,EN,French", {{"English", "EN"}}},
      {"English,EN,French,FR", {{"English", "EN"}, {"French", "FR"}}},
      {"English,EN,", {{"English", "EN"}}},
      {"English", {}},
      {"", {}},
      {kDefaultLanguageList, {{"English", "EN"}, {"French", "FR"}, {"German", "GE"}, {"Spanish", "SP"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseLanguageList(c.list), c.entries) << c.list;
}

// A missing key and an empty value both give the four default languages and write
// kDefaultLanguageList into the file. A list that is present is used as it is, even with a single
// entry.
TEST(LanguageList, AMissingOrEmptyListIsTheDefaultWrittenBack) {
  gw::test::TempDir dir;
  for (const char* content : {"[Application]\n", "[Application]\nLanguage List=\n"}) {
    const std::string file = dir.Write("client.ini", content);
    EXPECT_EQ(ReadLanguageList(file).size(), 4u) << content;
    EXPECT_EQ(Value(file, "Application", "Language List"), kDefaultLanguageList) << content;
  }
  const std::string file = dir.Write("client.ini", "[Application]\nLanguage List=Deutsch,GE\n");
  EXPECT_EQ(ReadLanguageList(file), (std::vector<LanguageEntry>{{"Deutsch", "GE"}}));
}

// Names are compared exactly, including case, and among duplicates the lowest index wins. An empty
// name never matches.
TEST(FindVariableByName, FirstExactMatchOrMinusOne) {
  const std::vector<std::string> names{"Load", "load", "Load"};
  EXPECT_EQ(FindVariableByName(names, "Load"), 0);
  EXPECT_EQ(FindVariableByName(names, "load"), 1);
  EXPECT_EQ(FindVariableByName(names, "LOAD"), -1);
  EXPECT_EQ(FindVariableByName(names, ""), -1);
}

// Three damaged files: bytes of every value, including NUL and line breaks; a 100 KiB line with no
// header followed by a 100 KiB date format; and repeated sections. Each must still read with
// result 1 and keep the date format in 0..5 and the layout in 1..3. AddSystemToList runs twice to
// show that adding the same name again also succeeds.
TEST(ClientSettings, ABadFileGivesTheDefaultsAndNoCrash) {
  gw::test::TempDir dir;
  std::string binary;
  // i * 37 mod 256 over 4096 steps passes through all 256 byte values sixteen times, since 37 and
  // 256 share no factor.
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 37) % 256);
  const std::string contents[] = {
      binary,
      std::string(100 * 1024, 'x') + "\n[Application]\nDate Format=" + std::string(100 * 1024, '9'),
      "[Application]\n[Application]\nLanguage=FR\n[Display]\n[Display]\nSummary=2",
  };
  for (const std::string& content : contents) {
    const std::string file = dir.Write("client.ini", content);
    ApplicationSettings settings;
    EXPECT_EQ(ReadApplicationSettings(file, "host", settings), 1);
    EXPECT_GE(settings.dateFormat, 0);
    EXPECT_LE(settings.dateFormat, 5);
    const std::int32_t layout = ReadSummaryMode("Display", file);
    EXPECT_GE(layout, 1);
    EXPECT_LE(layout, 3);
    MeterSettingsArray meters;
    TextVariableArray texts;
    EXPECT_EQ(ReadSystemDisplaySettings(file, "host", meters, texts, true, kVariables), 1);
    EXPECT_EQ(AddSystemToList(file, "host", ""), 1);
    EXPECT_EQ(AddSystemToList(file, "host", ""), 1);
  }
  // Repeated sections: the first [Application] is empty, so its keys come from nowhere else.
  ApplicationSettings settings;
  // dir.File names the file last written, the repeated-sections case, so Language=FR under the
  // second [Application] header is never used.
  ReadApplicationSettings(dir.File("client.ini"), "host", settings);
  EXPECT_EQ(settings.language, "EN");
}

// --- Location and first start ------------------------------------------------------------------

TEST(ClientIni, ThePathIsPerUserAndCanBeNamed) {
  {
    // GRIDWARDEN_CLIENT_INI wins over whatever XDG_CONFIG_HOME and HOME hold. Each ScopedEnv
    // restores its variable when its block ends, so the later checks see one source at a time, and
    // HOME is used, under .config, only once XDG_CONFIG_HOME is unset.
    gw::test::ScopedEnv named("GRIDWARDEN_CLIENT_INI", "/somewhere/my.ini");
    EXPECT_EQ(GetIniPath(), "/somewhere/my.ini");
  }
  gw::test::ScopedEnv unnamed("GRIDWARDEN_CLIENT_INI", std::nullopt);
  {
    gw::test::ScopedEnv config("XDG_CONFIG_HOME", "/home/u/.cfg");
    EXPECT_EQ(GetIniPath(), "/home/u/.cfg/gridwarden/client.ini");
  }
  gw::test::ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
  gw::test::ScopedEnv home("HOME", "/home/u");
  EXPECT_EQ(GetIniPath(), "/home/u/.config/gridwarden/client.ini");
}

// The folder is checked against /proc/self/exe by inode, so any path naming the same file passes;
// this depends on Linux's /proc.
TEST(ClientIni, TheProgramFolderIsTheRunningProgramsOwn) {
  const std::string folder = ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.front(), '/');
  struct stat self, found;
  ASSERT_EQ(::stat("/proc/self/exe", &self), 0);
  // The test executable lies in that folder under its own name.
  const std::string name = std::filesystem::read_symlink("/proc/self/exe").filename().string();
  ASSERT_EQ(::stat((folder + "/" + name).c_str(), &found), 0);
  EXPECT_EQ(self.st_ino, found.st_ino);
}

// The first start copies the installed client.ini from the program folder to the per-user path. It
// creates the folders as it goes, the last with mode 0700 so only the owner can enter it.
TEST(ClientIni, TheFirstStartCopiesTheInstalledFileOrMakesTheDefaults) {
  gw::test::TempDir dir;
  gw::test::ScopedEnv ini("GRIDWARDEN_CLIENT_INI", dir.File("user/gridwarden/client.ini"));
  dir.Write("program/client.ini", "[Application]\nLanguage=SP\n");
  ASSERT_TRUE(PrepareClientIni(dir.File("program")));
  EXPECT_EQ(dir.Read("user/gridwarden/client.ini"), "[Application]\nLanguage=SP\n");
  struct stat st;
  ASSERT_EQ(::stat(dir.File("user/gridwarden").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // An existing file is left as it is.
  dir.Write("program/client.ini", "[Application]\nLanguage=FR\n");
  ASSERT_TRUE(PrepareClientIni(dir.File("program")));
  EXPECT_EQ(dir.Read("user/gridwarden/client.ini"), "[Application]\nLanguage=SP\n");

  // No installed file: the defaults, which read back as the defaults.
  gw::test::ScopedEnv other("GRIDWARDEN_CLIENT_INI", dir.File("other/client.ini"));
  ASSERT_TRUE(PrepareClientIni(dir.File("nowhere")));
  const std::string file = dir.File("other/client.ini");
  EXPECT_EQ(dir.Read("other/client.ini"), DefaultClientIniText());
  ApplicationSettings settings;
  EXPECT_EQ(ReadApplicationSettings(file, "host", settings), 1);
  EXPECT_EQ(settings.language, "EN");
  EXPECT_TRUE(settings.twentyFourHour);
  EXPECT_EQ(settings.port, 63333);
  EXPECT_EQ(ReadSummaryMode("Display", file), 1);
  EXPECT_EQ(ReadLanguageList(file).size(), 4u);
  EXPECT_EQ(AddSystemToList(file, "host", ""), 1);
  EXPECT_EQ(Value(file, "System List", "Server0"), "host");
}

}  // namespace

namespace {

// Keys are matched regardless of case and read as Server0, Server1 and so on up to the first empty
// Server value, so Server3 after the empty Server2 is dropped. The [alpha] section after the list
// is not taken as part of it.
TEST(SystemList, ReadsInNumberOrderUpToTheFirstEmptyServerAndWritesInOneReplacement) {
  gw::test::TempDir dir;
  const std::string file = dir.Write("client.ini",
                                     "[System List]\nDESC1=b\nserver1=beta\nServer0=alpha\nDesc0=a=1\nServer0=later\n"
                                     "Server2=\nServer3=after the gap\n\n[alpha]\nConnect Port=1\n");
  // Keys in any order and case; the first line of a key wins; a value keeps its "=".
  EXPECT_EQ(ReadSystemList(file), (std::vector<SystemListEntry>{{"alpha", "a=1"}, {"beta", "b"}}));

  // The write replaces the whole [System List] body in place, keeping [alpha] after it. A "]"
  // inside a name or a description is stored and read back unchanged.
  ASSERT_EQ(WriteSystemList(file, {{"x]y", "with a ] in it"}, {"beta", ""}}), 1);
  EXPECT_EQ(dir.Read("client.ini"),
            "\n[System List]\nServer0=x]y\nDesc0=with a ] in it\nServer1=beta\nDesc1=\n\n[alpha]\nConnect Port=1\n");
  EXPECT_EQ(ReadSystemList(file), (std::vector<SystemListEntry>{{"x]y", "with a ] in it"}, {"beta", ""}}));

  // A line break anywhere refuses the whole write.
  const std::string before = dir.Read("client.ini");
  // A single bad entry refuses the whole list, the good "ok" entry included, and the file is left
  // as it was.
  EXPECT_EQ(WriteSystemList(file, {{"ok", ""}, {"bad", "line\nServer9=x"}}), 0);
  EXPECT_EQ(dir.Read("client.ini"), before);
  // A file without the section gets it at the end.
  const std::string bare = dir.Write("bare.ini", "[Application]\nServer Name=alpha\n");
  ASSERT_EQ(WriteSystemList(bare, {{"alpha", ""}}), 1);
  EXPECT_EQ(dir.Read("bare.ini"), "\n[Application]\nServer Name=alpha\n\n[System List]\nServer0=alpha\nDesc0=\n");
}

// 5000 entries and a 3000-character description must round-trip unchanged.
TEST(SystemList, ThousandsOfSystemsAndHugeDescriptionsRoundTrip) {
  gw::test::TempDir dir;
  const std::string file = dir.Write("client.ini", "[Application]\nLanguage=EN\n");
  std::vector<SystemListEntry> list;
  for (int i = 0; i < 5000; ++i) list.push_back({"ups" + std::to_string(i), std::string(200, 'd')});
  list[17].description = std::string(3000, 'x');
  ASSERT_EQ(WriteSystemList(file, list), 1);
  EXPECT_EQ(ReadSystemList(file), list);
  // Adding one more reads the section once and appends at the first free number.
  ASSERT_EQ(AddSystemToList(file, "new one", "n"), 1);
  // ups4999 is already listed, so this call adds nothing; the list grows by exactly one, and "new
  // one" sits at the end as number 5000.
  ASSERT_EQ(AddSystemToList(file, "ups4999", "again"), 1);
  const std::vector<SystemListEntry> after = ReadSystemList(file);
  ASSERT_EQ(after.size(), 5001u);
  EXPECT_EQ(after.back(), (SystemListEntry{"new one", "n"}));
}

// Only the first [B] counts, matched with case. Text after "]" on the header line and comment
// lines are allowed. Replacing puts the new keys where the old ones were and leaves the later [B]
// untouched, and an empty list leaves the header with no keys.
TEST(IniSection, ReadsTheKeyLinesOfTheFirstHeaderAndReplacesThemInPlace) {
  gw::test::TempDir dir;
  const std::string file =
      dir.Write("client.ini", "[A]\nk=1\n; note\n[B] trailing\nx=1\ny=\n[C]\nz=3\n[B]\nw=second\n");
  EXPECT_EQ(ReadIniSection("B", file), (IniEntries{{"x", "1"}, {"y", ""}}));
  EXPECT_EQ(ReadIniSection("b", file), IniEntries{});
  EXPECT_EQ(ReadIniSection("B", dir.File("missing.ini")), IniEntries{});
  ASSERT_EQ(ReplaceIniSection("B", {{"n", "v"}}, file), 1);
  EXPECT_EQ(dir.Read("client.ini"), "\n[A]\nk=1\n; note\n\n[B] trailing\nn=v\n\n[C]\nz=3\n\n[B]\nw=second\n");
  ASSERT_EQ(ReplaceIniSection("B", {}, file), 1);
  EXPECT_EQ(dir.Read("client.ini"), "\n[A]\nk=1\n; note\n\n[B] trailing\n\n[C]\nz=3\n\n[B]\nw=second\n");
  const std::string before = dir.Read("client.ini");
  // A section name with "]", a key with "=" and a value with "\r" could not be read back as
  // written, so each is refused with 0 and the file stays unchanged; a missing file is not written
  // either.
  EXPECT_EQ(ReplaceIniSection("B]", {{"n", "v"}}, file), 0);
  EXPECT_EQ(ReplaceIniSection("B", {{"n=m", "v"}}, file), 0);
  EXPECT_EQ(ReplaceIniSection("B", {{"n", "v\r"}}, file), 0);
  EXPECT_EQ(dir.Read("client.ini"), before);
  EXPECT_EQ(ReplaceIniSection("B", {{"n", "v"}}, dir.File("missing.ini")), 0);
}

}  // namespace
