// Reading the fields of a protocol message: the text after the code, fields separated by ",",
// the last field running to the end of the message (it may hold "," itself).
//
// Every reader of a request or a reply walks its fields with one FieldReader, from left to
// right. A plain value with no state of its own: any thread.
#pragma once

#include <string_view>

class FieldReader {
 public:
  explicit FieldReader(std::string_view text) : m_rest(text) {}

  // The text before the next "," (or all that is left), and whether that "," was there. After
  // a field without "," nothing is left.
  std::string_view Next(bool& commaFollows);
  // The same, for a reader that does not ask whether a "," followed.
  std::string_view Next() {
    bool commaFollows = false;
    return Next(commaFollows);
  }
  // A field that more fields must follow: the text before the next ",", which is taken with
  // it. False, and nothing taken, when no "," follows.
  [[nodiscard]] bool Take(std::string_view& field);
  // All that is left, commas included.
  std::string_view Rest() const { return m_rest; }

 private:
  std::string_view m_rest;
};

// The first field of `text` (the text before its first ",", or all of it).
std::string_view FirstField(std::string_view text);
