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

}  // namespace gw::viewer
