// A file's bytes as the viewer's text and back: encodings, line ends, binary files.
#include "viewer/ViewerText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gw::viewer {
namespace {

// Each case is decoded and then encoded with the format found, and must give back the original
// bytes. Bytes that are not well-formed UTF-8 are taken as Latin-1 and decoded into UTF-8 text.
// Each CR LF becomes LF, while a CR before anything else stays in the text.
TEST(ViewerText, FilesDecodeToTheirTextAndFormAndSaveBackByteForByte) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
    TextEncoding encoding;
    bool crlf;
  };
  const std::vector<Case> cases = {
      {"empty", "", "", TextEncoding::Utf8, false},
      {"LF", "one\ntwo\n", "one\ntwo\n", TextEncoding::Utf8, false},
      {"CR LF", "one\r\ntwo\r\n", "one\ntwo\n", TextEncoding::Utf8, true},
      {"CR LF, last line open", "one\r\ntwo", "one\ntwo", TextEncoding::Utf8, true},
      {"UTF-8 letters", "caf\xC3\xA9 \xE2\x82\xAC\r\n", "caf\xC3\xA9 \xE2\x82\xAC\n", TextEncoding::Utf8, true},
      {"Latin-1 letters", "caf\xE9 na\xEFve\n", "caf\xC3\xA9 na\xC3\xAFve\n", TextEncoding::Latin1, false},
      {"Latin-1 CR LF", "\xC4rger\r\n\xA0\r\n", "\xC3\x84rger\n\xC2\xA0\n", TextEncoding::Latin1, true},
      {"a CR that ends no line stays", "a\rb\r\nc\r\n", "a\rb\nc\n", TextEncoding::Utf8, true},
      {"tabs and form feeds", "\ta\f\r\n", "\ta\f\n", TextEncoding::Utf8, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto decoded = DecodeFileBytes(c.bytes);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->text, c.text);
    EXPECT_EQ(decoded->format.encoding, c.encoding);
    EXPECT_EQ(decoded->format.crlf, c.crlf);
    TextFormat written;
    // The third argument receives the format actually written, which here must equal the decoded
    // one.
    EXPECT_EQ(EncodeFileBytes(decoded->text, decoded->format, &written), c.bytes);
    EXPECT_EQ(written, decoded->format);
  }
}

// Two CR LF against one LF choose CR LF. One against two choose LF, and then the CR before its LF
// is kept in the text rather than dropped.
TEST(ViewerText, MixedLineEndsTakeTheFormOfMostOfThem) {
  const auto mostlyCrLf = DecodeFileBytes("a\r\nb\r\nc\n");
  ASSERT_TRUE(mostlyCrLf.has_value());
  EXPECT_TRUE(mostlyCrLf->format.crlf);
  EXPECT_EQ(mostlyCrLf->text, "a\nb\nc\n");
  const auto mostlyLf = DecodeFileBytes("a\r\nb\nc\n");
  ASSERT_TRUE(mostlyLf.has_value());
  EXPECT_FALSE(mostlyLf->format.crlf);
  EXPECT_EQ(mostlyLf->text, "a\r\nb\nc\n");  // nothing is turned: the CR stays in the text
}

// A NUL byte anywhere, even as the last byte after a newline, makes decoding give nullopt.
TEST(ViewerText, AFileWithANulByteIsNoText) {
  EXPECT_FALSE(DecodeFileBytes(std::string("MZ\x90\0\x03", 5)).has_value());
  EXPECT_FALSE(DecodeFileBytes(std::string("text\n\0", 6)).has_value());
}

// Cut-short, overlong, surrogate, out-of-range and lone continuation sequences are all rejected,
// as is Latin-1 text that is not UTF-8.
TEST(ViewerText, OnlyWellFormedUtf8CountsAsUtf8) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"plain", true},
      {"\xC3\xA9", true},
      {"\xF0\x9F\x98\x80", true},         // U+1F600
      {"\xF4\x8F\xBF\xBF", true},         // U+10FFFF
      {"\xC3", false},                    // cut short
      {"\xC0\xAF", false},                // overlong "/"
      {"\xE0\x80\xAF", false},            // overlong
      {"\xED\xA0\x80", false},            // a surrogate
      {"\xF4\x90\x80\x80", false},        // past U+10FFFF
      {"\x80", false},                    // a lone continuation byte
      {"\xE9t\xE9", false},               // Latin-1
  };
  for (const auto& [bytes, valid] : cases) {
    EXPECT_EQ(IsValidUtf8(bytes), valid) << testing::PrintToString(bytes);
  }
}

// The second character of the text has no Latin-1 byte, so the whole text is written as UTF-8 and
// written reports Utf8. The CR LF choice is kept.
TEST(ViewerText, ALatin1TextGivenACharacterLatin1CannotWriteIsSavedAsUtf8) {
  TextFormat written;
  const std::string bytes = EncodeFileBytes("\xC3\xA9 \xE2\x82\xAC\n", {TextEncoding::Latin1, true}, &written);
  EXPECT_EQ(bytes, "\xC3\xA9 \xE2\x82\xAC\r\n");
  EXPECT_EQ(written, (TextFormat{TextEncoding::Utf8, true}));
}

}  // namespace
}  // namespace gw::viewer
