// The client's INI engine: a line reader, a section finder, a key finder, a string and an
// integer reader, and a writer that rewrites the whole file. It keeps no state between calls
// and caches nothing: every read opens, scans and closes the file, every write copies it.
//
// The file, as these functions see it:
// - A section header is any line that contains "[" + name + "]", found case-sensitively
//   anywhere in the line (text behind the bracket does not matter). The first one wins.
// - A section ends at the next line whose first character is "[".
// - A key line is a line of the section that contains "="; its key is everything before the
//   first "=", its value everything after it. Nothing is trimmed. Keys compare as whole keys
//   without regard to ASCII letter case. The first matching line wins.
// - Lines end at LF; a CR before it is dropped. Empty lines, comments and lines without "="
//   are ignored by the readers; the writer keeps every non-empty line, drops every empty one
//   and writes exactly one empty line before every line that begins with "[".
//
// A write replaces the file atomically (a temporary file beside it under a unique name, then
// one rename), keeps the file's permissions, and changes nothing when the file cannot be read.
// These are not the server's section rules (server/model/IniSectionReader.h).
//
// No function throws (short of memory); any thread may call them, but two writers of one file
// at once may lose one of the two changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gw {

// Reads the next line (without its LF, and without a CR before it) into `line`. 0 (and an
// empty line) when no character is left; 1 otherwise, also for a last line without an LF.
int ReadLine(std::istream& in, std::string& line);

// Reads up to the first header line of `section`; 1 with that line in `line` (not copied),
// 0 at the end of the input. With `out`, every other line read is copied as the writer
// copies lines: empty lines dropped, one empty line before a line that begins with "[".
int FindIniSection(std::istream& in, std::string_view section, std::ostream* out, std::string& line);

// From inside a section, reads up to the key line of `key`; 1 with that line in `line` (not
// copied). 0 when a line beginning with "[" was read (it stays in `line`, not copied) or the
// input ended (`line` then empty). Lines passed over are copied to `out` as above.
int FindIniKey(std::istream& in, std::string_view key, std::ostream* out, std::string& line);

// The value of `key` in `section` of `fileName`, cut to `size` - 1 characters, into `result`;
// `defaultText` (cut the same way) when the file, the section or the key is missing. Returns
// the length of the text placed in `result`. A key line that ends with "=" gives "".
std::int32_t ReadIniString(std::string_view section, std::string_view key, std::string_view defaultText,
                           std::string& result, std::size_t size, const std::string& fileName);

// The key read as text (64 characters at most) and converted leniently: leading blanks, a
// sign and the digits up to the first other character; a text without digits gives 0. An
// empty or missing value gives `defaultValue`. A number beyond the range of 32 bits is held
// at its limit rather than wrapped.
std::int32_t ReadIniInt(std::string_view section, std::string_view key, std::int32_t defaultValue,
                        const std::string& fileName);

// Sets `key` = `value` in `section`, or without a key (nullopt) deletes the whole section.
// A key found keeps its spelling; a missing key becomes the last line of its section; a
// missing section is appended at the end. 1 when the file was rewritten; 0 when it cannot be
// read or replaced, or when a name or the value could forge other lines: CR or LF anywhere,
// or "]" in the section name. The file is unchanged whenever 0 is returned.
int WriteIniString(std::string_view section, std::optional<std::string_view> key, std::string_view value,
                   const std::string& fileName);

// The key lines of `section` in file order, each as its key and value (nothing trimmed); the
// first header of the section only, read in one pass. Empty when the file or section is missing.
using IniEntries = std::vector<std::pair<std::string, std::string>>;
IniEntries ReadIniSection(std::string_view section, const std::string& fileName);

// Replaces every line of `section` with `entries` in one rewrite of the file: the header keeps
// its place (a missing section is appended at the end) and holds exactly these key lines, in
// order (none: the header alone). 1 when the file was rewritten; 0, with the file
// unchanged, when it cannot be read or replaced, or when a name or value could forge lines (a
// line break anywhere, "]" in the section name, "=" in a key).
int ReplaceIniSection(std::string_view section, const IniEntries& entries, const std::string& fileName);

// The lenient decimal reading above, of any text: leading blanks, a sign, then digits; held
// at the 32-bit limits. 0 when no digit follows.
std::int32_t LeadingInteger(std::string_view text);

}  // namespace gw
