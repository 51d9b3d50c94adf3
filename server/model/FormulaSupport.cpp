/*
 * Implements the evaluator's shared helpers: writing numbers as text, a text replacement capped by
 * kMaxWorkingText, and per-thread scratch buffers and a nested-evaluation budget that each thread
 * keeps between calls.
 */
#include "server/model/FormulaSupport.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <system_error>

namespace formula_detail {

void AppendNumberText(std::string& out, float value) {
  std::array<char, 64> buffer;
  auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                 static_cast<double>(value), std::chars_format::general, 15);
  if (ec != std::errc()) {
    out += '0';  // cannot happen: 64 characters hold any double at precision 15
    return;
  }
  out.append(buffer.data(), end);
}

void ReplaceRange(std::string& text, std::size_t pos, std::size_t count, std::string_view insertion) {
  const std::size_t kept = text.size() - count;
  // The cap is the larger of kMaxWorkingText and the current length, so a text already over the
  // cap can be rewritten but never grows: at 65540 characters, replacing 4 of them keeps 65536,
  // and the insertion is cut to 4 characters.
  const std::size_t limit = std::max(kMaxWorkingText, text.size());
  if (kept + insertion.size() > limit) insertion = insertion.substr(0, limit - kept);
  text.replace(pos, count, insertion.data(), insertion.size());
}

Scratch& ScratchAt(int level) {
  // A level above kMaxNestingDepth shares the deepest buffer, and a negative level shares level 0.
  thread_local std::array<Scratch, kMaxNestingDepth + 1> scratch;
  return scratch[static_cast<std::size_t>(std::clamp(level, 0, kMaxNestingDepth))];
}

int& NestedEvaluationsLeft() {
  thread_local int left = kMaxNestedEvaluations;
  return left;
}

}  // namespace formula_detail
