/*
 * Splits reply 121's comma-separated body into names, drops empty ones and stable-sorts the rest,
 * ignoring ASCII letter case. An empty result becomes a single translated "(None)".
 */
#include "client/views/ShutdownClientsModel.h"

#include "client/app/Translate.h"

#include <algorithm>

namespace gw {

namespace {

// Folds ASCII letters only; other bytes compare unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool LessIgnoringCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return Lower(x) < Lower(y); });
}

}  // namespace

// For example, "b,,A," gives "b" and "A", since empty pieces between or after commas are dropped,
// and these sort to "A", "b". An empty body gives only "(None)".
std::vector<std::string> ShutdownClientLines(std::string_view body) {
  std::vector<std::string> names;
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = body.find(',', from);
    const std::string_view name = body.substr(from, comma == std::string_view::npos ? body.npos : comma - from);
    if (!name.empty()) names.emplace_back(name);
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  std::stable_sort(names.begin(), names.end(), LessIgnoringCase);
  if (names.empty()) names.push_back(TranslateClientText("(None)"));
  return names;
}

}  // namespace gw
