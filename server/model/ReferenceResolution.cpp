#include "server/model/ReferenceResolution.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "server/model/DriverTables.h"

namespace {

// Whether name matches pattern, with case: "*" in the pattern stands for any run of
// characters, "?" for any one. Greedy with a single backtrack point, so the cost stays
// proportional to the product of the lengths whatever the pattern.
bool MatchesPattern(std::string_view pattern, std::string_view name) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t starAt = std::string_view::npos;
  std::size_t resumeAt = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starAt = p++;
      resumeAt = n;
    } else if (starAt != std::string_view::npos) {
      p = starAt + 1;
      n = ++resumeAt;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

int FindVariable(std::string_view name) {
  const int count = std::clamp<int>(DriverTables.VariableCount, 0, MAX_VARIABLES);
  for (int i = 0; i < count; ++i) {
    if (MatchesPattern(DriverTables.Variables[static_cast<std::size_t>(i)].Name, name)) return i;
  }
  return -1;
}

int FindEvent(std::string_view name) {
  const int count = std::clamp<int>(DriverTables.EventCount, 0, MAX_EVENTS);
  for (int i = 0; i < count; ++i) {
    if (MatchesPattern(DriverTables.Events[static_cast<std::size_t>(i)].NameSet, name)) return i;
  }
  return -1;
}

void AppendIndexForm(std::string& out, std::string_view letters, int index) {
  char digits[12];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, index);
  (void)ec;  // an index of a table always fits
  out.append(letters);
  out.append(digits, end);
  out += ']';
}

}  // namespace

void ResolveReferences(std::string& formula) {
  if (formula.find('[') == std::string::npos) return;
  thread_local std::string resolved;  // keeps its capacity: no allocation once grown
  resolved.clear();
  const std::string_view text(formula);
  std::size_t pos = 0;
  for (;;) {
    const std::size_t open = text.find('[', pos);
    if (open == std::string_view::npos) {
      resolved.append(text.substr(pos));
      break;
    }
    resolved.append(text.substr(pos, open + 1 - pos));
    pos = open + 1;
    if (text.substr(pos, 2) == "X]") {
      resolved.append("X]");
      pos += 2;
      continue;
    }
    const std::size_t close = text.find(']', pos);
    if (close == std::string_view::npos) {  // a "[" without "]": the rest stays as written
      resolved.append(text.substr(pos));
      break;
    }
    std::string_view name = text.substr(pos, close - pos);
    const bool starred = name.starts_with('*');
    if (starred) name.remove_prefix(1);
    if (const int variable = FindVariable(name); variable >= 0) {
      AppendIndexForm(resolved, starred ? "V*" : "V", variable);
    } else if (const int event = starred ? -1 : FindEvent(name); event >= 0) {
      // A starred name names a variable's display text only; it never reaches an event.
      AppendIndexForm(resolved, "E", event);
    } else {
      resolved.append(text.substr(pos, close + 1 - pos));
    }
    pos = close + 1;
  }
  formula.assign(resolved);
}
