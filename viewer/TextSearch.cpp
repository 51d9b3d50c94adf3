/*
 * Searches a UTF-16 text with std::search and a Boyer-Moore-Horspool searcher. Without case
 * sensitivity the searcher gets a hash and an equality that both go through FoldCase, so any two
 * code units that compare equal also hash alike, as the searcher requires. FindEvery calls
 * FindText again from the end of each match, and PlanReplace builds on both to give positions in
 * the text as it will be after the replacement.
 */
#include "viewer/TextSearch.h"

#include <algorithm>
#include <functional>

namespace gw::viewer {
namespace {

struct FoldedEqual {
  bool operator()(char16_t a, char16_t b) const { return FoldCase(a) == FoldCase(b); }
};
struct FoldedHash {
  std::size_t operator()(char16_t c) const { return FoldCase(c); }
};

}  // namespace

char16_t FoldCase(char16_t c) {
  if (c < 0x80) return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 0x20) : c;
  // À..Þ (0xC0..0xDE) map to 0xE0..0xFE; 0xD7 is the multiplication sign and has no case.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 0x20);  // À..Þ but ×
  if (c >= 0x100 && c <= 0x17F) {
    // Latin Extended-A: upper and lower case in pairs, even-odd except in the two odd-even runs.
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    if (c == 0x178) return 0xFF;  // Ÿ
    // In these runs the odd code unit is the capital: 0x139 becomes 0x13A. Elsewhere the even one
    // is: 0x100 becomes 0x101.
    const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (oddUpper) return (c & 1) ? static_cast<char16_t>(c + 1) : c;
    return (c & 1) ? c : static_cast<char16_t>(c + 1);
  }
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return static_cast<char16_t>(c + 0x20);  // Greek
  if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 0x20);                // Cyrillic
  // Ѐ..Џ lie 0x50 below their lower case, so 0x400 becomes 0x450.
  if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 0x50);                // Ѐ..Џ
  return c;
}

std::optional<std::size_t> FindText(std::u16string_view text, std::size_t from, std::u16string_view needle,
                                    bool caseSensitive) {
  // The check on `from` comes first so that text.size() - from cannot wrap. With text 5, from 4
  // and needle 2, the room left (1) is too small and the result is nullopt.
  if (needle.empty() || from > text.size() || text.size() - from < needle.size()) return std::nullopt;
  const auto begin = text.begin() + static_cast<std::ptrdiff_t>(from);
  std::u16string_view::const_iterator found;
  if (caseSensitive) {
    found = std::search(begin, text.end(), std::boyer_moore_horspool_searcher(needle.begin(), needle.end()));
  } else {
    found = std::search(begin, text.end(),
                        std::boyer_moore_horspool_searcher(needle.begin(), needle.end(), FoldedHash{}, FoldedEqual{}));
  }
  if (found == text.end()) return std::nullopt;
  return static_cast<std::size_t>(found - text.begin());
}

std::vector<std::size_t> FindEvery(std::u16string_view text, std::size_t from, std::u16string_view needle,
                                   bool caseSensitive) {
  std::vector<std::size_t> found;
  // The search goes on past the whole match, so "aaaa" with "aa" gives 0 and 2, not 0, 1 and 2.
  for (auto at = FindText(text, from, needle, caseSensitive); at; at = FindText(text, *at + needle.size(), needle, caseSensitive)) {
    found.push_back(*at);
  }
  return found;
}

ReplacePlan PlanReplace(std::u16string_view text, std::size_t from, std::u16string_view needle,
                        std::size_t replacementSize, bool caseSensitive, bool all) {
  ReplacePlan plan;
  if (all) {
    plan.replaced = FindEvery(text, from, needle, caseSensitive);
  } else if (const auto first = FindText(text, from, needle, caseSensitive)) {
    plan.replaced.push_back(*first);
  }
  if (plan.replaced.empty()) return plan;
  // Each replacement before the last one moved it by the difference in length.
  const std::size_t last = plan.replaced.back() + (plan.replaced.size() - 1) * replacementSize -
                           (plan.replaced.size() - 1) * needle.size();
  plan.cursor = last + replacementSize;
  if (!all) {
    // The text after the replaced occurrence is the text after the replacement.
    const std::size_t behind = plan.replaced.back() + needle.size();
    // With the match at 2, needle 3 and replacement 5: behind is 5 and the cursor is 7, so a next
    // match at 9 lands at 9 - 5 + 7 = 11.
    if (const auto next = FindText(text, behind, needle, caseSensitive)) plan.next = *next - behind + plan.cursor;
  }
  return plan;
}

}  // namespace gw::viewer
