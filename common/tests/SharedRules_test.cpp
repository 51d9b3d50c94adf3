/*
 * Checks, table by table, which strings the four shared validators accept: bare file names, plain
 * host names, command file names and recipient names. Each row pairs an input with the expected
 * verdict, and a failing row prints its input.
 */
#include "common/SharedRules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct RuleCase {
  std::string text;
  bool accepted;
};

TEST(SharedRules, BareFileNamesStayInTheirFolder) {
  // Names with a blank or dots inside pass; a leading dot, '..' anywhere, either slash, a colon
  // and control characters are refused.
  const RuleCase cases[] = {
      {"20240101.LOG", true}, {"data log.txt", true}, {"a.b.c", true},
      {"", false},            {".hidden", false},     {"..", false},
      {"a/b", false},         {"a\\b", false},        {"c:x", false},
      {"x..y", false},        {"x\ny", false},        {std::string("x\x7fy"), false},
  };
  for (const RuleCase& c : cases) EXPECT_EQ(IsBareFileName(c.text), c.accepted) << c.text;
}

TEST(SharedRules, PlainHostNamesAreLabelsOfLettersDigitsAndHyphens) {
  // The length rows fix the limits: a label of 63 characters passes and 64 fails; labels of 63,
  // 63, 63 and 61 joined by three dots make 253 characters and pass, while 62 in the last label
  // makes 254 and fails.
  const RuleCase cases[] = {
      {"server", true},
      {"ups-room.example.org", true},
      {"a", true},
      {std::string(63, 'a'), true},
      {std::string(64, 'a'), false},
      {std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." + std::string(61, 'd'), true},
      {std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." + std::string(62, 'd'), false},
      {"", false},
      {"-lead", false},
      {"trail-", false},
      {"a..b", false},
      {".", false},
      {"../etc", false},
      {"a b", false},
      {"a_b", false},
      {"a/b", false},
  };
  for (const RuleCase& c : cases) EXPECT_EQ(IsPlainHostName(c.text), c.accepted) << c.text;
}

TEST(SharedRules, CommandFileNamesArePlainNamesOfTheCommandFolder) {
  // An empty name passes as meaning no command file; up to 255 characters pass and 256 fail, while
  // a leading dot or hyphen, a path, a blank or shell characters are refused.
  const RuleCase cases[] = {
      {"", true},  // no command file
      {"notify.sh", true},
      {"ON_BATTERY-1.cmd", true},
      {std::string(255, 'x'), true},
      {std::string(256, 'x'), false},
      {".profile", false},
      {"-rf", false},
      {"../x", false},
      {"a/b", false},
      {"a b", false},
      {"a;b", false},
      {"$(x)", false},
  };
  for (const RuleCase& c : cases) EXPECT_EQ(IsPlainCommandFileName(c.text), c.accepted) << c.text;
}

TEST(SharedRules, RecipientNamesCannotBecomeTheServersOwnSections) {
  // Reserved section names are refused whatever their case, while Logging2, which only begins with
  // one, passes; brackets, '=', ',', '|' and line breaks are refused too.
  const RuleCase cases[] = {
      {"Operator", true},  {"night shift", true}, {"Logging2", true},
      {"Logging", false},  {"logging", false},    {"DRIVER", false},    {"Display", false},
      {"Recipients", false}, {"Modem", false},    {"Application", false}, {"Communications", false},
      {"[x", false},       {"x]", false},         {"a=b", false},       {"a,b", false},
      {"a|b", false},      {"a\rb", false},       {"a\nb", false},
  };
  for (const RuleCase& c : cases) EXPECT_EQ(IsAcceptableRecipientName(c.text), c.accepted) << c.text;
}

}  // namespace
