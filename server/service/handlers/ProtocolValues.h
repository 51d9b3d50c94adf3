// The checks a value from a client passes before the
// server keeps it in its tables or writes it into the driver configuration.
//
// Pure functions: any thread.
#pragma once

#include <string>
#include <string_view>

#include "common/ProtocolFields.h"
#include "common/SharedRules.h"

// True when `text` holds a character no field of a changing request may hold: a control
// character (carriage return and line feed among them: they would split a line of the driver
// configuration) or "|" (two of them end a protocol message, and one at the end of a field
// runs into the terminator of the notice that repeats it).
bool HoldsForbiddenCharacter(std::string_view text);

// An action mask: "0" and "1" characters only (empty is allowed: no action).
bool IsActionMaskText(std::string_view text);


// `text` with every control character shown as "?", cut to at most `limit` bytes (never inside
// a UTF-8 character; "..." after a cut): for quoting client text in a log line. Controls are
// the C0 bytes and DEL, the C1 controls U+0080-U+009F, every format character (Unicode's
// category Cf: the marks that change the direction of the text after them, the zero-width space
// and joiners, the word joiner, the byte-order mark, the soft hyphen, the tags, ...), the line
// and paragraph separators (U+2028, U+2029), the other code points a reader draws as nothing
// (the Hangul fillers U+115F, U+1160, U+3164 and U+FFA0, the grapheme joiner U+034F, the
// variation selectors, the code points kept for more such characters), the spaces other than
// the ASCII space (U+00A0, U+1680, U+2000 to U+200A, U+202F, U+205F, U+3000) and the Braille
// blank U+2800, the combining marks (Unicode's categories Mn and Me, such as U+0301), and every
// byte above ASCII that is not part of a well-formed UTF-8 character (0xFF, a cut or overlong
// sequence, a surrogate).
std::string LogQuote(std::string_view text, std::size_t limit = 160);

// The most of a client's text that a log line quotes: of a path it asked for or reported back
// (a path as the client keeps it), and of a user name.
inline constexpr std::size_t kMostLoggedPath = 256;
inline constexpr std::size_t kMostLoggedUserName = 64;
