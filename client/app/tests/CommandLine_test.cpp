// The client's command line words.
#include <gtest/gtest.h>

#include "client/app/CommandLine.h"

#include <vector>

namespace {

struct Case {
  const char* what;
  std::vector<const char*> words;  // after the program's path
  bool demo, port, system;
  const char* systemName;
  const char* portText;
};

TEST(CCommandLine, ParsesTheWordsThatCount) {
  const Case cases[] = {
      // A SYSTEM= word in lower case with the prefix "/" and a PORT= word with the prefix "-".
      {"lower case system, dash port", {"/system=ups-room", "-PORT=7000"}, false, true, true, "ups-room", "7000"},
      // The same words without a prefix, a shortened key, or DEMO with "=" and a value: ignored.
      {"no prefix", {"SYSTEM=ups-room", "PORT=7000"}, false, false, false, "", ""},
      {"shortened key", {"/SYS=ups-room", "/POR=1"}, false, false, false, "", ""},
      {"demo with a value", {"/DEMO=1"}, false, false, false, "", ""},
      {"demo alone", {"-demo"}, true, false, false, "", ""},
      // Two SYSTEM= words: the later one wins.
      {"two systems", {"/SYSTEM=first", "/SYSTEM=second"}, false, false, true, "second", ""},
      {"value holds equals", {"/SYSTEM=a=b"}, false, false, true, "a=b", ""},
      {"empty value", {"/PORT="}, false, true, false, "", ""},
      {"equals first", {"/=DEMO", "-"}, false, false, false, "", ""},
      {"system without value", {"/SYSTEM"}, false, false, false, "", ""},
      {"key with blank", {"/SYSTEM =x"}, false, false, false, "", ""},
      {"nothing", {}, false, false, false, "", ""},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv{"/opt/gridwarden/Client/gward"};
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    CCommandLine line(static_cast<int>(argv.size()), argv.data());
    line.Parse();
    EXPECT_EQ(line.IsDemo(), c.demo) << c.what;
    EXPECT_EQ(line.HasPort(), c.port) << c.what;
    EXPECT_EQ(line.HasSystem(), c.system) << c.what;
    EXPECT_EQ(line.SystemName(), c.systemName) << c.what;
    EXPECT_EQ(line.PortText(), c.portText) << c.what;
  }
}

TEST(CCommandLine, TheProgramsPathIsNotAWord) {
  const char* argv[] = {"-DEMO"};
  CCommandLine line(1, argv);
  line.Parse();
  EXPECT_FALSE(line.IsDemo());
}

TEST(PortFromText, LeadingDigitsAndNoWrapIntoAnotherPort) {
  const std::pair<const char*, std::int32_t> cases[] = {
      {"7000", 7000}, {"7000x", 7000}, {"x7000", 0},  // a value that does not begin with a digit: 0
      {"", 0},        {"-5", 0},       {"65535", 65535}, {"65536", 65536},  // 65536 is no port, not port 0
      {"4294967297", 2147483647}, {"99999999999999999999", 2147483647}};
  for (const auto& [text, port] : cases) EXPECT_EQ(PortFromText(text), port) << text;
}

}  // namespace
