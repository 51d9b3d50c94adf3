#include "server/model/LineEscapes.h"

#include <string_view>

namespace {

// Replaces every escape by one character, compacting the text in place. Since the
// character that replaces an escape is never part of one, a single pass from the left gives
// what replacing the first occurrence over and over gives.
void ReplaceEscape(std::string& text, std::string_view escape, char character) {
  if (text.find(escape) == std::string::npos) return;
  std::size_t write = 0;
  for (std::size_t read = 0; read < text.size();) {
    if (std::string_view(text).substr(read, escape.size()) == escape) {
      text[write++] = character;
      read += escape.size();
    } else {
      text[write++] = text[read++];
    }
  }
  text.resize(write);
}

}  // namespace

void ExpandLineEscapes(std::string& text) {
  ReplaceEscape(text, "[CR]", '\r');
  ReplaceEscape(text, "[LF]", '\n');
}
