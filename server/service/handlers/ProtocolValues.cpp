#include "ProtocolValues.h"

#include "CombiningMarks.h"

#include <algorithm>
#include <iterator>

namespace {

bool IsControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7f;
}

}  // namespace

bool HoldsForbiddenCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return IsControl(c) || c == '|'; });
}

bool IsActionMaskText(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == '0' || c == '1'; });
}


namespace {

// The length of the well-formed UTF-8 sequence at the start of `text` and its code point, or 0
// when it does not start with one (a stray byte, an overlong form, a surrogate, a cut sequence).
std::size_t Utf8Sequence(std::string_view text, char32_t& codePoint) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  char32_t least = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    codePoint = lead & 0x1f;
    least = 0x80;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    codePoint = lead & 0x0f;
    least = 0x800;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    codePoint = lead & 0x07;
    least = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xc0) != 0x80) return 0;
    codePoint = (codePoint << 6) | (next & 0x3f);
  }
  if (codePoint < least || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff)) return 0;
  return length;
}

// Characters a terminal or an editor acts on, or draws as nothing, instead of showing: the C1
// controls (CSI and OSC among them); every format character (Unicode's category Cf: the marks
// that turn the direction of the text after them, which can make a line read as something else
// than it holds, the zero-width space and joiners, the word joiner, the byte-order mark, the soft
// hyphen, the tags); the line and paragraph separators, which an editor shows as a line end; and
// the other code points Unicode says a reader shows as nothing when it does not act on them (the
// Hangul fillers, which are letters that draw blank, the grapheme joiner, the variation
// selectors, and the ranges kept for more such characters); the spaces other than the ASCII one
// (the no-break spaces, the spaces of set widths, the ideographic space) and the Braille blank,
// which read as a plain space; and the combining marks (CombiningMarks.h), which read as part of
// the character before them. Any of them would let a name read exactly as another one.
struct CodePointRange {
  char32_t first;
  char32_t last;
};
constexpr CodePointRange kHiddenRanges[] = {
    {0x0080, 0x009f},    // C1 controls
    {0x00a0, 0x00a0},    // no-break space
    {0x00ad, 0x00ad},    // soft hyphen
    {0x034f, 0x034f},    // combining grapheme joiner
    {0x0600, 0x0605},    // Arabic number signs (Cf)
    {0x061c, 0x061c},    // Arabic letter mark
    {0x06dd, 0x06dd},    // Arabic end of ayah (Cf)
    {0x070f, 0x070f},    // Syriac abbreviation mark (Cf)
    {0x0890, 0x0891},    // Arabic pound and piastre marks above (Cf)
    {0x08e2, 0x08e2},    // Arabic disputed end of ayah (Cf)
    {0x115f, 0x1160},    // Hangul choseong and jungseong fillers
    {0x1680, 0x1680},    // Ogham space mark
    {0x17b4, 0x17b5},    // Khmer inherent vowels
    {0x180b, 0x180f},    // Mongolian variation selectors and vowel separator
    {0x2000, 0x200a},    // spaces of set widths (en quad to hair space)
    {0x200b, 0x200f},    // zero-width space, non-joiner, joiner; direction marks
    {0x2028, 0x202e},    // line and paragraph separators; embeddings and overrides
    {0x202f, 0x202f},    // narrow no-break space
    {0x205f, 0x205f},    // medium mathematical space
    {0x2060, 0x206f},    // word joiner, invisible operators, isolates, deprecated format characters
    {0x2800, 0x2800},    // Braille pattern blank
    {0x3000, 0x3000},    // ideographic space
    {0x3164, 0x3164},    // Hangul filler
    {0xfe00, 0xfe0f},    // variation selectors
    {0xfeff, 0xfeff},    // zero-width no-break space (byte-order mark)
    {0xffa0, 0xffa0},    // halfwidth Hangul filler
    {0xfff0, 0xfffb},    // kept for such characters; interlinear annotation marks (Cf)
    {0x110bd, 0x110bd},  // Kaithi number sign (Cf)
    {0x110cd, 0x110cd},  // Kaithi number sign above (Cf)
    {0x13430, 0x1343f},  // Egyptian hieroglyph format controls (Cf)
    {0x1bca0, 0x1bca3},  // shorthand format controls (Cf)
    {0x1d173, 0x1d17a},  // musical symbol format controls (Cf)
    {0xe0000, 0xe0fff},  // tags, variation selectors supplement, and the range kept around them
};

bool IsCombiningMark(char32_t c) {
  const auto* after = std::upper_bound(std::begin(gw::unicode::kCombiningMarks), std::end(gw::unicode::kCombiningMarks), c,
                                       [](char32_t value, const gw::unicode::MarkRange& range) { return value < range.first; });
  return after != std::begin(gw::unicode::kCombiningMarks) && c <= std::prev(after)->last;
}

bool IsHiddenCodePoint(char32_t c) {
  return IsCombiningMark(c) ||
         std::any_of(std::begin(kHiddenRanges), std::end(kHiddenRanges),
                     [c](const CodePointRange& range) { return c >= range.first && c <= range.last; });
}

}  // namespace

std::string LogQuote(std::string_view text, std::size_t limit) {
  std::string quoted;
  quoted.reserve(std::min(text.size(), limit) + 3);
  std::size_t at = 0;
  while (at < text.size()) {
    char32_t codePoint = 0;
    const std::size_t sequence = Utf8Sequence(text.substr(at), codePoint);
    const std::size_t length = sequence == 0 ? 1 : sequence;
    if (at + length > limit) break;  // a character is never cut in two
    // A byte outside any well-formed sequence is no character: what a reader makes of it (a
    // control to an 8-bit terminal, the start of a character swallowing the quote's end) is
    // not known, so above ASCII it is shown as "?" like a control.
    const auto byte = static_cast<unsigned char>(text[at]);
    const bool hidden = sequence == 0 ? IsControl(text[at]) || byte >= 0x80 : IsHiddenCodePoint(codePoint);
    if (hidden) {
      quoted += '?';
    } else {
      quoted.append(text, at, length);
    }
    at += length;
  }
  if (at < text.size()) quoted += "...";
  return quoted;
}
