// Finding search texts in the edit window's text, with and without letter case.
#include "viewer/TextSearch.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace gw::viewer {
namespace {

// With the case flag set, "BETA" at 6 is passed over and 11 is found; without it, 6 comes first.
// From 12 only "eta" is left, so the result is nullopt. A match may cross a newline, as "AB" at 3
// does, and folding also matches Latin-1, Greek and Cyrillic letters.
TEST(TextSearch, FindTextFindsTheFirstOccurrenceFromAPosition) {
  struct Case {
    std::u16string text;
    std::size_t from;
    std::u16string needle;
    bool caseSensitive;
    std::optional<std::size_t> found;
  };
  const std::vector<Case> cases = {
      {u"alpha BETA beta", 0, u"beta", true, 11},
      {u"alpha BETA beta", 0, u"beta", false, 6},
      {u"alpha BETA beta", 7, u"beta", false, 11},
      {u"alpha BETA beta", 12, u"beta", false, std::nullopt},
      {u"alpha", 0, u"", false, std::nullopt},          // an empty search text is found nowhere
      {u"alpha", 0, u"alphabet", false, std::nullopt},
      {u"alpha", 9, u"a", false, std::nullopt},         // a start past the end
      {u"alpha", 5, u"a", false, std::nullopt},
      {u"ab\nAB", 1, u"ab", false, 3},
      {u"Stra\u00DFe \u00C4RGER", 0, u"\u00E4rger", false, 7},
      {u"\u0152uvre", 0, u"\u0153uvre", false, 0},      // Latin Extended-A pair
      {u"\u039B\u038F\u0393\u039F\u03A3", 0, u"\u03B3\u03BF\u03C3", false, 2},
      {u"\u041C\u0418\u0420 \u0401\u0416", 0, u"\u0451\u0436", false, 4},
      {u"\u00C4rger", 0, u"\u00E4rger", true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text.begin(), c.text.end())));
    EXPECT_EQ(FindText(c.text, c.from, c.needle, c.caseSensitive), c.found);
  }
}

// After a match the search goes on from its end, so "aaaa" gives 0 and 2 but never 1. A start of 1
// drops the match at 0.
TEST(TextSearch, FindEveryListsOccurrencesThatDoNotOverlap) {
  EXPECT_EQ(FindEvery(u"aaaa", 0, u"aa", true), (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ(FindEvery(u"x X x", 0, u"x", true), (std::vector<std::size_t>{0, 4}));
  EXPECT_EQ(FindEvery(u"x X x", 0, u"x", false), (std::vector<std::size_t>{0, 2, 4}));
  EXPECT_EQ(FindEvery(u"x X x", 1, u"x", false), (std::vector<std::size_t>{2, 4}));
  EXPECT_TRUE(FindEvery(u"abc", 0, u"", false).empty());
  // The occurrences are those of the text as it stands: replacing "a" by "aa" ends.
  EXPECT_EQ(FindEvery(u"banana", 0, u"a", false), (std::vector<std::size_t>{1, 3, 5}));
}

// Replaced positions are in the old text; next and cursor are in the text after replacing. In the
// first case, "x" at 0 becomes two units, so the cursor lands at 0+2=2 and the occurrence that
// stood at 2 moves by one to 3. With all set, "x X x" moves the last "x" from 4 to 6, so the
// cursor is 6+2=8. When nothing is replaced, the cursor is 0.
TEST(TextSearch, ReplaceChangesTheNextOccurrenceAndFindsTheOneAfterItOrChangesEveryOne) {
  struct Case {
    const char* what;
    std::u16string text;
    std::size_t from;
    std::u16string needle;
    std::size_t replacementSize;
    bool all;
    std::vector<std::size_t> replaced;
    std::optional<std::size_t> next;
    std::size_t cursor;
  };
  const std::vector<Case> cases = {
      {"the next one, then the one after it", u"x X x", 0, u"x", 2, false, {0}, 3, 2},
      {"from the cursor", u"x X x", 1, u"x", 2, false, {2}, 5, 4},
      {"the last one: none after it", u"x X x", 3, u"x", 1, false, {4}, std::nullopt, 5},
      {"a shorter replacement", u"abc abc abc", 0, u"abc", 1, false, {0}, 2, 1},
      {"every one", u"x X x", 0, u"x", 2, true, {0, 2, 4}, std::nullopt, 8},
      {"every one from the cursor, shorter", u"abc abc abc", 1, u"abc", 1, true, {4, 8}, std::nullopt, 7},
      {"nothing to replace", u"x X x", 0, u"y", 1, false, {}, std::nullopt, 0},
      {"nothing from the cursor on", u"x X x", 5, u"x", 1, true, {}, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case here passes false for the case flag, so "X" counts as an occurrence.
    const ReplacePlan plan = PlanReplace(c.text, c.from, c.needle, c.replacementSize, false, c.all);
    EXPECT_EQ(plan.replaced, c.replaced);
    EXPECT_EQ(plan.next, c.next);
    EXPECT_EQ(plan.cursor, c.cursor);
  }
  // The case box decides what an occurrence is.
  EXPECT_EQ(PlanReplace(u"x X x", 1, u"x", 1, true, false).replaced, (std::vector<std::size_t>{4}));
}

// Each pair is a code unit and its expected fold. Capitals map down, including 0x178 to 0xFF
// across blocks, while digits, small letters and the other listed code points come back unchanged.
TEST(TextSearch, FoldCaseLowersLettersOnly) {
  const std::vector<std::pair<char16_t, char16_t>> cases = {
      {u'A', u'a'}, {u'z', u'z'}, {u'1', u'1'}, {0xC9, 0xE9}, {0xD7, 0xD7}, {0xDF, 0xDF},
      {0x100, 0x101}, {0x139, 0x13A}, {0x178, 0xFF}, {0x391, 0x3B1}, {0x3A2, 0x3A2},
      {0x410, 0x430}, {0x401, 0x451}, {0x4E00, 0x4E00},
  };
  for (const auto& [from, to] : cases) EXPECT_EQ(FoldCase(from), to) << int(from);
}

}  // namespace
}  // namespace gw::viewer
