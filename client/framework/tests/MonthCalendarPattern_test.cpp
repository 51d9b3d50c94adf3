#include "client/framework/MonthCalendarPattern.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MonthCalendarPatternTest, MatchesWholeKeysWithStarAndQuestionMark) {
  struct Case {
    const char* pattern;
    const char* key;
    bool matches;
  };
  const Case cases[] = {
      {"Style1", "Style1", true},
      {"Style1", "Style12", false},  // the whole key, not a prefix
      {"Style1*", "Style1", true},   // "*" may stand for nothing
      {"Style1*", "Style12", true},
      {"style1", "Style1", false},   // letter case counts
      {"", "", true},
      {"", "A", false},
      {"*", "", true},
      {"*", "anything at all", true},
      {"?", "", false},
      {"?", "A", true},
      {"?", "AB", false},
      {"E?S", "EXS", true},
      {"E?S", "ES", false},
      {"*S", "EventS", true},
      {"*S", "EventSX", false},
      {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXcYYb", false},
      {"*ab", "aab", true},          // the star must give back what it took
      {"a*a*a", "aaa", true},
      {"a*a*a", "aa", false},
      {"**", "x", true},
      {"[ab]", "a", false},          // no character classes: "[" is itself
      {"[ab]", "[ab]", true},
      {"[*]", "[E]", true},
      {"\\*", "\\x", true},          // no escapes either
      {"?", "\xC3\xA9", true},       // one character, two bytes
      {"??", "\xC3\xA9", false},
      {"*\xC3\xA9", "caf\xC3\xA9", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchStylePattern(c.pattern, c.key), c.matches) << '"' << c.pattern << "\" against \"" << c.key << '"';
  }
}

TEST(MonthCalendarPatternTest, ManyStarsAgainstALongKeyStayQuick) {
  // A pattern that makes a naive recursive matcher try every split of the key.
  const std::string pattern = std::string(30, '*') + std::string(30, 'a') + "b";
  const std::string key(2000, 'a');
  EXPECT_FALSE(MatchStylePattern(pattern, key));
  EXPECT_TRUE(MatchStylePattern(pattern, key + "b"));
}

}  // namespace
