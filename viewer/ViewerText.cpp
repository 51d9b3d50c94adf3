/*
 * Turns file bytes into the edit window's UTF-8 text with LF line ends, and turns that text back
 * into bytes. DecodeFileBytes refuses bytes holding a NUL and picks the line-end form by counting.
 * It checks UTF-8 with SequenceLength, treats the bytes as Latin-1 when they are not valid UTF-8
 * and widens them to UTF-8, then drops the CR of each CR LF. EncodeFileBytes reverses this with
 * the recorded TextFormat: it narrows to Latin-1 when every character fits, else keeps UTF-8 and
 * reports so, then widens LF to CR LF.
 */
#include "viewer/ViewerText.h"

#include <cstdint>

namespace gw::viewer {
namespace {

// The length of the UTF-8 sequence that starts at `i`, or 0 when it is not well formed.
std::size_t SequenceLength(std::string_view s, std::size_t i) {
  // Bytes are read as unsigned so that the comparisons with 0x80 and above hold whether char is
  // signed or not.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  // 0xC0 and 0xC1 could only start overlong two-byte forms, and 0xF5 and above would go past
  // U+10FFFF, so these fall to the final return 0.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // E0 A0 80 is U+0800, the smallest value that needs three bytes.
    if (lead == 0xE0) low = 0xA0;       // no overlong forms
    // ED A0..BF would encode the surrogates U+D800..U+DFFF.
    if (lead == 0xED) high = 0x9F;      // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;       // no overlong forms
    if (lead == 0xF4) high = 0x8F;      // nothing past U+10FFFF
  } else {
    return 0;
  }
  // A sequence cut off by the end of the bytes counts as malformed.
  if (i + length > s.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return length;
}

std::string Latin1ToUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() + bytes.size() / 8);
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      text.push_back(c);
    } else {
      // Each byte from 0x80 up becomes two bytes: 0xE9 gives C3 A9.
      text.push_back(static_cast<char>(0xC0 | (b >> 6)));
      text.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
  }
  return text;
}

// The Latin-1 bytes of a UTF-8 text, or nullopt when it holds a character past U+00FF.
std::optional<std::string> Utf8ToLatin1(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      bytes.push_back(text[i]);
    } else if ((b == 0xC2 || b == 0xC3) && i + 1 < text.size()) {
      bytes.push_back(static_cast<char>(((b & 0x03) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F)));
      ++i;
    } else {
      return std::nullopt;
    }
  }
  return bytes;
}

std::string ToCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  std::size_t start = 0;
  for (std::size_t lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n', start)) {
    out.append(text, start, lf - start);
    out += "\r\n";
    start = lf + 1;
  }
  out.append(text, start);
  return out;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = SequenceLength(bytes, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::optional<DecodedText> DecodeFileBytes(std::string_view bytes) {
  if (bytes.find('\0') != std::string_view::npos) return std::nullopt;
  std::size_t crlf = 0;
  std::size_t lf = 0;
  // For "a\r\nb\r\nc\n" this counts 2 CR LF and 1 bare LF, so the CR LF form is chosen; a tie
  // keeps LF.
  for (std::size_t at = bytes.find('\n'); at != std::string_view::npos; at = bytes.find('\n', at + 1)) {
    if (at > 0 && bytes[at - 1] == '\r') ++crlf;
    else ++lf;
  }
  DecodedText decoded;
  decoded.format.crlf = crlf > lf;
  decoded.format.encoding = IsValidUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Latin1;
  std::string text = decoded.format.encoding == TextEncoding::Utf8 ? std::string(bytes) : Latin1ToUtf8(bytes);
  if (decoded.format.crlf) {
    // Drop the CR of every CR LF; a CR elsewhere stays.
    std::size_t out = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      // The copy is compacted in place; out never passes i, so no byte is overwritten before it is
      // read.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
      text[out++] = text[i];
    }
    text.resize(out);
  }
  decoded.text = std::move(text);
  return decoded;
}

std::string EncodeFileBytes(std::string_view text, const TextFormat& format, TextFormat* written) {
  TextFormat used = format;
  std::string bytes;
  if (format.encoding == TextEncoding::Latin1) {
    if (auto latin1 = Utf8ToLatin1(text)) {
      bytes = std::move(*latin1);
    } else {
      // The returned format then says UTF-8, so a caller that stores `written` saves in that form
      // from now on.
      used.encoding = TextEncoding::Utf8;
      bytes = std::string(text);
    }
  } else {
    bytes = std::string(text);
  }
  if (written) *written = used;
  // CR LF is added after encoding; this works for either form because LF and CR are the same
  // single bytes in UTF-8 and Latin-1.
  return format.crlf ? ToCrLf(bytes) : bytes;
}

}  // namespace gw::viewer
