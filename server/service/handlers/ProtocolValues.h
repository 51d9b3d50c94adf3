// Reading the fields of a request, and the checks a value from a client passes before the
// server keeps it in its tables or writes it into the driver configuration.
//
// Pure functions: any thread.
#pragma once

#include <string>
#include <string_view>

// Walks the fields of a request from left to right. Each Next takes the text up to the next
// "," and reports whether a "," followed it, so a handler can tell a field that ends the text
// from one that is followed by more.
class FieldReader {
 public:
  explicit FieldReader(std::string_view text) : m_rest(text) {}

  // The text before the next "," (or all that is left), and whether that "," was there. After
  // a field without "," nothing is left.
  std::string_view Next(bool& commaFollows);
  // All that is left, commas included.
  std::string_view Rest() const { return m_rest; }

 private:
  std::string_view m_rest;
};

// True when `text` holds a character no field of a changing request may hold: a control
// character (carriage return and line feed among them: they would split a line of the driver
// configuration) or "|" (two of them end a protocol message, and one at the end of a field
// runs into the terminator of the notice that repeats it).
bool HoldsForbiddenCharacter(std::string_view text);

// An action mask: "0" and "1" characters only (empty is allowed: no action).
bool IsActionMaskText(std::string_view text);

// A command-file name as events may run it: empty (no file), or a plain file name of the
// command-file folder: letters, digits, ".", "_" and "-" only, not beginning with "." or "-",
// at most 255 characters. So no folder ("/", "\"), no "..", no hidden file and nothing a
// command interpreter would read as more than a name.
bool IsPlainCommandFileName(std::string_view text);

// `text` with every control character shown as "?", cut to `limit` characters (with "..."
// after a cut): for quoting client text in a log line.
std::string LogQuote(std::string_view text, std::size_t limit = 160);
