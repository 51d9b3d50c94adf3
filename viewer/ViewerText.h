// What a text file's bytes are, and the bytes a text is saved as. The edit window holds a text
// as UTF-8 with LF line ends; the file keeps its own form: UTF-8 when its bytes are valid UTF-8,
// else Latin-1 (every byte one character), and CR LF line ends when it was written with them.
// A file that holds NUL bytes is no text and is refused. Pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gw::viewer {

enum class TextEncoding { Utf8, Latin1 };

// How a text is written back to its file.
struct TextFormat {
  TextEncoding encoding = TextEncoding::Utf8;
  bool crlf = false;  // line ends are CR LF
  friend bool operator==(const TextFormat&, const TextFormat&) = default;
};

struct DecodedText {
  std::string text;  // UTF-8, LF line ends
  TextFormat format;
};

// True when `bytes` are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// The text of a file's bytes; nullopt for a binary file (one that holds a NUL byte).
// CR LF line ends count as the file's form when there are more of them than bare LF ends;
// they are then turned into LF, and every other byte is left as it is.
std::optional<DecodedText> DecodeFileBytes(std::string_view bytes);

// The bytes of `text` (UTF-8, LF line ends) in `format`: each LF becomes CR LF in the CR LF
// form. A Latin-1 text that has come to hold a character Latin-1 cannot write is saved as
// UTF-8 rather than lose it; `written` (when given) says which form was used.
std::string EncodeFileBytes(std::string_view text, const TextFormat& format, TextFormat* written = nullptr);

}  // namespace gw::viewer
