// Finding search texts in the edit window's text, with and without letter case.
#include "viewer/TextSearch.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace gw::viewer {
namespace {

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

TEST(TextSearch, FindEveryListsOccurrencesThatDoNotOverlap) {
  EXPECT_EQ(FindEvery(u"aaaa", 0, u"aa", true), (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ(FindEvery(u"x X x", 0, u"x", true), (std::vector<std::size_t>{0, 4}));
  EXPECT_EQ(FindEvery(u"x X x", 0, u"x", false), (std::vector<std::size_t>{0, 2, 4}));
  EXPECT_EQ(FindEvery(u"x X x", 1, u"x", false), (std::vector<std::size_t>{2, 4}));
  EXPECT_TRUE(FindEvery(u"abc", 0, u"", false).empty());
  // The occurrences are those of the text as it stands: replacing "a" by "aa" ends.
  EXPECT_EQ(FindEvery(u"banana", 0, u"a", false), (std::vector<std::size_t>{1, 3, 5}));
}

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
