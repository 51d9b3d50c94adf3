/*
 * Checks LogQuote against tables of input text and the quoted text it should return. Controls,
 * direction marks, format characters, blank fillers, non-ASCII spaces and combining marks are
 * expected as "?", other characters unchanged, and an optional limit cuts the text and appends
 * "...". Each test runs its table in a loop, labelling any failure with the case's name.
 */
#include "server/service/handlers/ProtocolValues.h"

#include <gtest/gtest.h>

namespace {

// Controls count whether they arrive as UTF-8 characters or as raw bytes. Bytes that form no valid
// UTF-8 character, such as overlong or cut sequences, give one "?" per byte. A lead byte followed
// by an ASCII quote yields "?" and then the quote, so a malformed sequence never swallows the next
// byte.
TEST(LogQuote, ShowsEveryControlAndDirectionMarkAsAQuestionMark) {
  const struct {
    const char* what;
    // Held as std::string so that a length-given literal can keep its embedded NUL byte, which a
    // plain C string would end at.
    std::string text;
    std::string quoted;
  } cases[] = {
      {"plain text", "operator", "operator"},
      {"C0 controls and DEL", std::string("a\r\nb\x1b[31mc\x7f\0d", 13), "a??b?[31mc??d"},
      {"CSI as a UTF-8 character", "x\xc2\x9b" "31mred", "x?31mred"},
      {"OSC as a UTF-8 character, ended by ST", "\xc2\x9d" "0;title\xc2\x9c", "?0;title?"},
      {"every C1 control as a UTF-8 character", "\xc2\x80\xc2\x85\xc2\x9f", "???"},
      {"C1 controls as raw bytes", "a\x9b" "b\x9d" "c\x80\x9f", "a?b?c??"},
      {"right-to-left override", "user\xe2\x80\xae" "txt.exe", "user?txt.exe"},
      {"left-to-right and right-to-left embeddings and overrides",
       "\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad", "????"},
      {"isolates", "\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9", "????"},
      {"direction marks", "\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c", "???"},
      {"letters beyond ASCII stay", "J\xc3\xbcrgen \xe2\x82\xac \xf0\x9f\x94\x8b",
       "J\xc3\xbcrgen \xe2\x82\xac \xf0\x9f\x94\x8b"},
      {"a no-break space (U+00A0) reads as a space", "a\xc2\xa0" "b", "a?b"},
      {"line and paragraph separators", "a\xe2\x80\xa8" "b\xe2\x80\xa9" "c", "a?b?c"},
      {"a byte that is never UTF-8", "x\xff" "y\xfe", "x?y?"},
      {"a stray Latin-1 letter is no UTF-8 character", "caf\xe9", "caf?"},
      {"a lead byte swallowing the quote's end", "name\xe2\"", "name?\""},
      {"an overlong CSI is no character: each of its bytes", "\xc0\x9b", "??"},
      {"an overlong slash", "\xc0\xaf", "??"},
      {"a surrogate written as UTF-8", "\xed\xa0\x80", "???"},
      {"a cut sequence: each of its bytes", "\xe2\x9b", "??"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // EXPECT rather than ASSERT, so every case still runs after one fails.
    EXPECT_EQ(LogQuote(c.text), c.quoted);
  }
}

// A refused name must not read exactly as another: every format character, and every letter
// or mark that is drawn as nothing, is shown as "?" like a control; the visible characters
// around each range stay as they are.
TEST(LogQuote, ShowsEveryFormatCharacterAndBlankFillerAsAQuestionMark) {
  const struct {
    const char* what;
    std::string text;
    std::string quoted;
  } cases[] = {
      {"zero-width space, non-joiner and joiner", "ad\xe2\x80\x8bm\xe2\x80\x8ci\xe2\x80\x8dn", "ad?m?i?n"},
      {"word joiner and invisible operators", "a\xe2\x81\xa0" "b\xe2\x81\xa4" "c", "a?b?c"},
      {"the code point kept between the invisible operators and the isolates", "\xe2\x81\xa5", "?"},
      {"byte-order mark", "\xef\xbb\xbf" "admin", "?admin"},
      {"soft hyphen", "ad\xc2\xad" "min", "ad?min"},
      {"tags", "admin\xf3\xa0\x80\x81\xf3\xa0\x81\x81\xf3\xa0\x81\xbf", "admin???"},
      {"Hangul fillers", "a\xe3\x85\xa4" "b\xe1\x85\x9f" "c\xe1\x85\xa0" "d\xef\xbe\xa0", "a?b?c?d?"},
      {"grapheme joiner and variation selectors", "a\xcd\x8f" "b\xef\xb8\x8f" "c\xf3\xa0\x84\x80", "a?b?c?"},
      {"Mongolian vowel separator and Khmer inherent vowel", "a\xe1\xa0\x8e" "b\xe1\x9e\xb4", "a?b?"},
      {"format characters outside the basic plane", "\xf0\x9d\x85\xb3\xf0\x93\x90\xb0", "??"},
      {"prepended number sign and interlinear annotation", "\xd8\x80" "1\xef\xbf\xb9", "?1?"},
      {"the last code point kept for them", "\xf3\xa0\xbf\xbf", "?"},
      {"visible neighbours stay: hyphenation point, one dot leader", "a\xe2\x80\xa7" "b\xe2\x80\xa4" "c",
       "a\xe2\x80\xa7" "b\xe2\x80\xa4" "c"},
      {"visible neighbours stay: superscript zero, replacement character", "\xe2\x81\xb0\xef\xbf\xbd",
       "\xe2\x81\xb0\xef\xbf\xbd"},
      {"a precomposed accent, a Hangul letter and syllable stay", "\xc3\xa9 \xe1\x84\x80 \xea\xb0\x80",
       "\xc3\xa9 \xe1\x84\x80 \xea\xb0\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The "stay" cases sit just outside the replaced ranges, so a range drawn too wide fails here
    // instead of silently hiding visible characters.
    EXPECT_EQ(LogQuote(c.text), c.quoted);
  }
}

// Two names must not read alike either: a space other than the ASCII one reads as that space, and
// a combining mark as part of a precomposed character, so each is shown as "?"; the precomposed
// character and the spacing marks of a script stay.
TEST(LogQuote, ShowsOtherSpacesAndCombiningMarksAsAQuestionMark) {
  const struct {
    const char* what;
    std::string text;
    std::string quoted;
  } cases[] = {
      {"no-break space", "ad\xc2\xa0min", "ad?min"},
      {"ideographic space", "ad\xe3\x80\x80min", "ad?min"},
      {"Braille blank", "ad\xe2\xa0\x80min", "ad?min"},
      {"Ogham space mark", "a\xe1\x9a\x80" "b", "a?b"},
      {"spaces of set widths, first and last", "a\xe2\x80\x80" "b\xe2\x80\x8a" "c", "a?b?c"},
      {"narrow no-break and mathematical space", "a\xe2\x80\xaf" "b\xe2\x81\x9f" "c", "a?b?c"},
      {"combining acute against the precomposed letter", "Jose\xcc\x81 Jos\xc3\xa9", "Jose? Jos\xc3\xa9"},
      {"first and last combining diacritical mark", "a\xcc\x80" "b\xcd\xaf" "c", "a?b?c"},
      {"enclosing circle", "1\xe2\x83\x9d", "1?"},
      {"Hebrew point and Devanagari sign nukta", "\xd7\x90\xd6\xb0 \xe0\xa4\x95\xe0\xa4\xbc", "\xd7\x90? \xe0\xa4\x95?"},
      {"combining marks outside the basic plane", "a\xf0\x9d\x85\xa7" "b\xf3\xa0\x87\xaf", "a?b?"},
      {"the letters around the marks stay", "\xcd\xb0\xcd\xb0", "\xcd\xb0\xcd\xb0"},
      {"a spacing vowel sign stays", "\xe0\xa4\x95\xe0\xa4\xbe", "\xe0\xa4\x95\xe0\xa4\xbe"},
      {"the ASCII space stays", "a b", "a b"},
  };
  // The accent case puts a decomposed and a precomposed spelling side by side: only the separate
  // combining mark turns into "?", so two look-alike names log differently.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LogQuote(c.text), c.quoted);
  }
}

// The limit counts bytes of the input, not of the output. With limit 5, the two letters plus the
// three-byte mark fit, the mark becomes "?", and "c" is cut, giving "ab?...". With limit 4 the
// same mark would straddle the cut, so it is dropped whole, giving "ab...".
TEST(LogQuote, CutsAtTheLimitWithoutSplittingACharacter) {
  const struct {
    const char* what;
    std::string text;
    // "..." is added only when the text is longer than the limit. "abc" at limit 3 comes back
    // unchanged, while "abcdef" at limit 4 becomes "abcd...".
    std::size_t limit;
    std::string quoted;
  } cases[] = {
      {"shorter than the limit", "abc", 3, "abc"},
      {"longer than the limit", "abcdef", 4, "abcd..."},
      {"a two-byte letter across the limit", "ab\xc3\xbc" "c", 3, "ab..."},
      {"a quoted mark across the limit", "ab\xe2\x80\xae", 4, "ab..."},
      {"a quoted mark within the limit", "ab\xe2\x80\xae" "c", 5, "ab?..."},
      {"a long name", std::string(64000, 'n'), 256, std::string(256, 'n') + "..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The long-name case keeps 256 of 64000 bytes plus "...", which checks that a large input is
    // cut to the limit.
    EXPECT_EQ(LogQuote(c.text, c.limit), c.quoted);
  }
}

}  // namespace
