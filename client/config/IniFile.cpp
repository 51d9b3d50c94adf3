/*
 * Implements the INI readers and writers by streaming the whole file text through an
 * istringstream. FindIniSection and FindIniKey advance one shared `line` buffer and, when given an
 * output stream, copy the lines they pass over in normalized form. Readers call them without
 * output and take the text after the first "=". Writers call them with output, write the header,
 * key or section they change, copy the remaining lines with CopyLine, and hand the whole text to
 * ReplaceFileAtomically. The section search must run before the key search, because FindIniKey
 * stops at the next line beginning with "[".
 */
#include "IniFile.h"

#include "common/AsciiText.h"

#include "platform/TextFile.h"

#include <limits>
#include <sstream>

namespace gw {
namespace {

bool BeginsSection(const std::string& line) { return !line.empty() && line.front() == '['; }

// Copies one line the way every rewrite leaves the file: no empty lines, and exactly one
// empty line before each line that begins with "[".
void CopyLine(std::ostream& out, const std::string& line) {
  // For example, "a" followed by "[S]" comes out as "a\n\n[S]\n", and a run of blank lines between
  // them adds nothing.
  if (line.empty()) return;
  if (BeginsSection(line)) out << '\n';
  out << line << '\n';
}

// Both characters are checked, because a lone CR would also split a line once the file is read
// back.
bool HoldsLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

std::string HeaderOf(std::string_view section) {
  std::string header;
  header.reserve(section.size() + 2);
  header += '[';
  header += section;
  header += ']';
  return header;
}

// Finds the key line of `key` in `section`; nullopt when the file, section or key is missing.
std::optional<std::string> FindValue(std::string_view section, std::string_view key, const std::string& fileName) {
  std::string content;
  if (!ReadTextFile(fileName, content)) return std::nullopt;
  std::istringstream in(std::move(content));
  std::string line;
  if (!FindIniSection(in, section, nullptr, line)) return std::nullopt;
  if (!FindIniKey(in, key, nullptr, line)) return std::nullopt;
  // FindIniKey only returns 1 for a line holding "=", so find never gives npos here; "k=" yields
  // "" and "k=a=b" yields "a=b".
  return line.substr(line.find('=') + 1);
}

}  // namespace

int ReadLine(std::istream& in, std::string& line) {
  line.clear();
  // Peeking first lets a last line without LF still return 1, while a stream with nothing left
  // returns 0 and an empty line.
  if (in.peek() == std::istream::traits_type::eof()) return 0;
  std::getline(in, line);
  // Files written with CRLF endings read the same as LF files.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return 1;
}

int FindIniSection(std::istream& in, std::string_view section, std::ostream* out, std::string& line) {
  const std::string header = HeaderOf(section);
  while (ReadLine(in, line)) {
    if (line.find(header) != std::string::npos) return 1;
    if (out) CopyLine(*out, line);
  }
  return 0;
}

int FindIniKey(std::istream& in, std::string_view key, std::ostream* out, std::string& line) {
  while (ReadLine(in, line)) {
    // The header stays in `line` uncopied, so a writer that goes on must write it itself (see
    // WriteIniString).
    if (BeginsSection(line)) return 0;
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos && SameKey(std::string_view(line).substr(0, equals), key)) return 1;
    if (out) CopyLine(*out, line);
  }
  return 0;
}

std::int32_t ReadIniString(std::string_view section, std::string_view key, std::string_view defaultText,
                           std::string& result, std::size_t size, const std::string& fileName) {
  const std::optional<std::string> value = FindValue(section, key, fileName);
  const std::string_view text = value ? std::string_view(*value) : defaultText;
  // Size 0 leaves no room instead of wrapping size - 1; size 5 keeps at most 4 characters.
  const std::size_t room = size == 0 ? 0 : size - 1;
  result.assign(text.substr(0, room));
  return static_cast<std::int32_t>(result.size());
}

std::int32_t ReadIniInt(std::string_view section, std::string_view key, std::int32_t defaultValue,
                        const std::string& fileName) {
  std::string text;
  // A missing key and an empty value both give length 0 and so the default; a value of "0" has
  // length 1 and is converted.
  if (ReadIniString(section, key, "", text, 64, fileName) == 0) return defaultValue;
  return LeadingInteger(text);
}

std::int32_t LeadingInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                             text[i] == '\v' || text[i] == '\f')) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  constexpr std::int64_t kHigh = std::numeric_limits<std::int32_t>::max();
  constexpr std::int64_t kLow = std::numeric_limits<std::int32_t>::min();
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Capping at 2147483648 keeps long digit runs from overflowing 64 bits and is still enough to
    // reach the negative limit: "-99999999999" gives 2147483648, negated to INT32_MIN.
    if (value > kHigh + 1) value = kHigh + 1;  // held: no wider than the limits below need
  }
  if (negative) value = -value;
  if (value > kHigh) return static_cast<std::int32_t>(kHigh);
  if (value < kLow) return static_cast<std::int32_t>(kLow);
  return static_cast<std::int32_t>(value);
}

int WriteIniString(std::string_view section, std::optional<std::string_view> key, std::string_view value,
                   const std::string& fileName) {
  // A name or value with a line break would write lines of its own choosing; a section name
  // with "]" would write a header that another section's search also finds.
  if (HoldsLineBreak(section) || section.find(']') != std::string_view::npos) return 0;
  if (key && (HoldsLineBreak(*key) || HoldsLineBreak(value))) return 0;

  std::string content;
  if (!ReadTextFile(fileName, content)) return 0;
  std::istringstream in(std::move(content));
  std::ostringstream out;
  std::string line;

  if (FindIniSection(in, section, &out, line)) {
    // Without a key the section is deleted: its header (not copied by FindIniSection) and its
    // lines are skipped, and only the next header is written.
    if (!key) {
      // The header and every line up to the next section are dropped.
      while (ReadLine(in, line)) {
        if (BeginsSection(line)) {
          out << '\n' << line << '\n';
          break;
        }
      }
    } else {
      // The found header line is written back as read, including any text after its bracket.
      out << '\n' << line << '\n';
      if (FindIniKey(in, *key, &out, line)) {
        // The original spelling of the key, up to and including "=", is kept and only the value is
        // replaced.
        out << std::string_view(line).substr(0, line.find('=') + 1) << value << '\n';
      } else {
        out << *key << '=' << value << '\n';
        // FindIniKey stopped at the next header without copying it, so it is written after the new
        // key line; at the end of input `line` is empty and nothing is added.
        if (BeginsSection(line)) out << '\n' << line << '\n';
      }
    }
  } else if (key) {
    // FindIniSection has already copied the whole file, so the new section lands at the end.
    out << '\n' << HeaderOf(section) << '\n' << *key << '=' << value << '\n';
  }
  while (ReadLine(in, line)) CopyLine(out, line);

  return ReplaceFileAtomically(fileName, out.str()) ? 1 : 0;
}

// Lines without "=" are skipped, and reading stops at the first line beginning with "[".
IniEntries ReadIniSection(std::string_view section, const std::string& fileName) {
  IniEntries entries;
  std::string content;
  if (!ReadTextFile(fileName, content)) return entries;
  std::istringstream in(std::move(content));
  std::string line;
  if (!FindIniSection(in, section, nullptr, line)) return entries;
  while (ReadLine(in, line) && !BeginsSection(line)) {
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) entries.emplace_back(line.substr(0, equals), line.substr(equals + 1));
  }
  return entries;
}

int ReplaceIniSection(std::string_view section, const IniEntries& entries, const std::string& fileName) {
  if (HoldsLineBreak(section) || section.find(']') != std::string_view::npos) return 0;
  for (const auto& [key, value] : entries) {
    // A key holding "=" would be split at that "=" when the section is read back.
    if (HoldsLineBreak(key) || HoldsLineBreak(value) || key.find('=') != std::string::npos) return 0;
  }
  std::string content;
  if (!ReadTextFile(fileName, content)) return 0;
  std::istringstream in(std::move(content));
  std::ostringstream out;
  std::string line;
  const bool found = FindIniSection(in, section, &out, line) != 0;
  // A missing section is appended after the whole file, which FindIniSection has already copied.
  out << '\n' << (found ? line : HeaderOf(section)) << '\n';
  for (const auto& [key, value] : entries) out << key << '=' << value << '\n';
  if (found) {
    // The old lines of the section are dropped up to the next header, which is kept.
    while (ReadLine(in, line)) {
      if (BeginsSection(line)) {
        out << '\n' << line << '\n';
        break;
      }
    }
  }
  while (ReadLine(in, line)) CopyLine(out, line);
  return ReplaceFileAtomically(fileName, out.str()) ? 1 : 0;
}

}  // namespace gw
