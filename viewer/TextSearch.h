// Finding a search text in the edit window's text. Texts are UTF-16, as the edit window holds
// them, so a position here is a position there. Without case sensitivity letters compare by a
// simple case folding of the Latin, Greek and Cyrillic alphabets (one code unit for one).
// An empty search text is found nowhere. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace gw::viewer {

// The lower-case form of a letter; any other code unit unchanged.
char16_t FoldCase(char16_t c);

// The first occurrence of `needle` that starts at or after `from`, or nullopt.
std::optional<std::size_t> FindText(std::u16string_view text, std::size_t from, std::u16string_view needle,
                                    bool caseSensitive);

// Where every occurrence from `from` on starts, left to right, none overlapping the one before.
std::vector<std::size_t> FindEvery(std::u16string_view text, std::size_t from, std::u16string_view needle,
                                   bool caseSensitive);

// What one Replace changes. With `all`, every occurrence from `from` on; without, only the
// first of them (the match Find selected, or the next one after the cursor), and then the next
// occurrence after it is found. Positions of `replaced` are in the text before the change,
// left to right; `next` and `cursor` are in the text after it.
struct ReplacePlan {
  std::vector<std::size_t> replaced;
  std::optional<std::size_t> next;  // the occurrence to select afterwards (without `all`)
  std::size_t cursor = 0;           // behind the last replacement
};
ReplacePlan PlanReplace(std::u16string_view text, std::size_t from, std::u16string_view needle,
                        std::size_t replacementSize, bool caseSensitive, bool all);

}  // namespace gw::viewer
