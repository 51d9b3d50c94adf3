// The substitution stage of the formula language and the evaluation that ties both stages
// together. Each phase works on the text the previous one left; phases that replace calls
// search again from the place where the replaced call stood, which finds exactly what a
// search from the start of the text would find, without rescanning the unchanged prefix.

#include "server/model/CFormula.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "common/CivilDate.h"
#include "server/model/DriverTables.h"
#include "server/model/FormulaSupport.h"
#include "server/model/IniSectionReader.h"

using namespace formula_detail;

namespace {

// Widths of HEX2( and INT( beyond this are cut to it: no driver needs wider numbers, and a
// huge width from a driver file or a response would otherwise become a huge text.
constexpr int kMaxFormatWidth = 255;

// Splits a call's argument text at its commas, one argument after the other; no trimming.
class ArgumentReader {
 public:
  explicit ArgumentReader(std::string_view args) : m_rest(args) {}

  bool HasMore() const { return !m_done; }

  std::string_view Next() {
    if (m_done) return {};
    const std::size_t comma = m_rest.find(',');
    if (comma == std::string_view::npos) {
      m_done = true;
      return m_rest;
    }
    const std::string_view argument = m_rest.substr(0, comma);
    m_rest.remove_prefix(comma + 1);
    return argument;
  }

  // The result at `index` (0-based) among the arguments still to come; when the list ends
  // before it, the last of them; when none is left, empty text.
  std::string_view Result(int index) {
    std::string_view last;
    for (int i = 0; HasMore(); ++i) {
      last = Next();
      if (i == index) break;
    }
    return last;
  }

 private:
  std::string_view m_rest;
  bool m_done = false;
};

// Replaces every `token` by `value`, the first occurrence each time.
void ReplaceToken(std::string& text, std::string_view token, std::string_view value) {
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = text.find(token, from);
    if (at == std::string::npos) return;
    ReplaceRange(text, at, token.size(), value);
    from = at >= token.size() - 1 ? at - (token.size() - 1) : 0;
  }
}

void ReplaceClockTokens(std::string& text) {
  const bool hasDate = text.find("[Date]") != std::string::npos;
  const bool hasTime = text.find("[Time]") != std::string::npos;
  if (!hasDate && !hasTime) return;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::array<char, 32> buffer{};
  if (hasDate) {
    const std::size_t length = std::strftime(buffer.data(), buffer.size(), "%Y%m%d", &local);
    ReplaceToken(text, "[Date]", std::string_view(buffer.data(), length));
  }
  if (hasTime) {
    const std::size_t length = std::strftime(buffer.data(), buffer.size(), "%H:%M:%S", &local);
    ReplaceToken(text, "[Time]", std::string_view(buffer.data(), length));
  }
}

// Appends text without letting out grow past limit.
void AppendCapped(std::string& out, std::string_view text, std::size_t limit) {
  if (out.size() >= limit) return;
  out.append(text.substr(0, limit - out.size()));
}

// The record index written after a reference's letter: decimal digits only, at least one.
// Returns -1 for anything else or for an index beyond every table.
int ReferenceIndex(std::string_view digits) {
  if (digits.empty() || digits.size() > 6) return -1;
  int index = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    index = index * 10 + (c - '0');
  }
  return index;
}

int FilledCount(std::int32_t count, int capacity) { return std::clamp<int>(count, 0, capacity); }

// Appends what the bracketed name stands for and returns true, or returns false when the
// name is no reference to a filled record (the reference then stays as written).
bool AppendReference(std::string_view name, std::string& out, std::size_t limit) {
  if (name.starts_with("V*") || name.starts_with("V")) {
    const bool display = name.starts_with("V*");
    const int index = ReferenceIndex(name.substr(display ? 2 : 1));
    if (index < 0 || index >= FilledCount(DriverTables.VariableCount, MAX_VARIABLES)) return false;
    const CUpsVariable& variable = DriverTables.Variables[static_cast<std::size_t>(index)];
    AppendCapped(out, display ? variable.NewValue : variable.Value, limit);
    return true;
  }
  if (name.starts_with("E")) {
    const int index = ReferenceIndex(name.substr(1));
    if (index < 0 || index >= FilledCount(DriverTables.EventCount, MAX_EVENTS)) return false;
    std::array<char, 16> buffer{};
    const int length = std::snprintf(buffer.data(), buffer.size(), "%d",
                                     static_cast<int>(DriverTables.Events[static_cast<std::size_t>(index)].State));
    AppendCapped(out, std::string_view(buffer.data(), static_cast<std::size_t>(length)), limit);
    return true;
  }
  return false;
}

// A call's value argument and optional width: "v" or "v,w" (split at the first comma).
struct ValueAndWidth {
  std::string_view value;
  bool hasWidth = false;
  int width = 0;
};

ValueAndWidth SplitValueAndWidth(std::string_view args) {
  ValueAndWidth split;
  const std::size_t comma = args.find(',');
  split.value = args.substr(0, comma);
  if (comma != std::string_view::npos) {
    split.hasWidth = true;
    split.width = std::clamp(LenientInt(args.substr(comma + 1)), -kMaxFormatWidth, kMaxFormatWidth);
  }
  return split;
}

}  // namespace

std::string CFormula::Evaluate(std::string_view formula, std::string_view response, int mode) const {
  std::string result;
  EvaluateAtLevel(formula, response, mode, 0, result);
  return result;
}

void CFormula::Evaluate(std::string_view formula, std::string_view response, int mode,
                        std::string& result) const {
  EvaluateAtLevel(formula, response, mode, 0, result);
}

void CFormula::EvaluateAtLevel(std::string_view formula, std::string_view response, int mode,
                               int level, std::string& result) {
  Scratch& scratch = ScratchAt(level);
  std::string& text = scratch.text;
  text.assign(formula.data(), formula.size());

  // Past the bounds of nesting an argument is only calculated, so that a value that refers
  // to itself through a response can neither recurse without end nor multiply its work.
  int& nestedLeft = NestedEvaluationsLeft();
  if (level == 0) nestedLeft = kMaxNestedEvaluations;
  bool substitute = true;
  if (level > 0) {
    substitute = level < kMaxNestingDepth && nestedLeft > 0;
    if (substitute) --nestedLeft;
  }
  if (substitute) {
    ReplaceClockTokens(text);
    SubstituteBracketReferences(text, response, scratch.aux);
    // Every call name ends in "(": text without one has no call to replace.
    if (text.find('(') != std::string::npos) ReplaceFunctionCalls(text, level);
  }

  // The result is written last: it may be a text the formula referred to.
  // Modes are value types: text and date values are the substituted text itself.
  if (mode == VALUE_TYPE_TEXT || mode == VALUE_TYPE_DATE) {
    result.assign(text);
    return;
  }
  const float value = CalculateInPlace(text, scratch.piece);
  result.clear();
  AppendNumberText(result, value);
}

void CFormula::ReplaceFunctionCalls(std::string& text, int level) {
  std::string& piece = ScratchAt(level).piece;
  ReplaceTableCalls(text, level);
  ReplaceTable2Calls(text, level);
  ReplaceTable3Calls(text, level);
  ReplaceCalls(text, "HEX2(", piece, [level](std::string_view args, std::string& out) {
    FormatHex(args, level, out);
  });
  ReplaceCalls(text, "INT(", piece, [level](std::string_view args, std::string& out) {
    FormatInt(args, level, out);
  });
  ReplaceCalls(text, "DAYS(", piece, [](std::string_view args, std::string& out) { DaysBetween(args, out); });
}

void CFormula::SubstituteBracketReferences(std::string& text, std::string_view response,
                                           std::string& out) {
  if (text.find('[') == std::string::npos) return;
  const std::size_t limit = std::max(kMaxWorkingText, text.size());
  out.clear();
  std::size_t pos = 0;
  std::size_t close = 0;  // first "]" after the last "[" looked at, reused while still ahead
  for (;;) {
    const std::size_t open = text.find('[', pos);
    if (open == std::string::npos) {
      AppendCapped(out, std::string_view(text).substr(pos), limit);
      break;
    }
    AppendCapped(out, std::string_view(text).substr(pos, open - pos), limit);
    if (std::string_view(text).substr(open + 1, 2) == "X]") {
      AppendCapped(out, response, limit);  // inserted as it stands, never scanned again
      pos = open + 3;
      continue;
    }
    if (close <= open) close = text.find(']', open + 1);
    if (close == std::string::npos) {  // a "[" without "]": the rest stays as written
      AppendCapped(out, std::string_view(text).substr(open), limit);
      break;
    }
    const std::string_view name(text.data() + open + 1, close - open - 1);
    if (AppendReference(name, out, limit)) {
      pos = close + 1;
    } else {
      // Not a reference: the "[" stays, and scanning goes on after it, so that a reference
      // inside (as in "[[X]]") is still found.
      AppendCapped(out, "[", limit);
      pos = open + 1;
    }
  }
  text.swap(out);
}

template <typename Replace>
void CFormula::ReplaceCalls(std::string& text, std::string_view name, std::string& piece,
                            Replace&& replace) {
  std::size_t from = 0;
  for (;;) {
    const std::size_t call = text.find(name, from);
    if (call == std::string::npos) return;
    const std::size_t argsStart = call + name.size();
    const std::size_t close = text.find(')', argsStart);
    // Without a closing ")" the call stays as written; no later call can have one either.
    if (close == std::string::npos) return;
    piece.clear();
    replace(std::string_view(text.data() + argsStart, close - argsStart), piece);
    ReplaceRange(text, call, close + 1 - call, piece);
    // Every replacement removes the call's ")" and inserts none, so this ends.
    from = call >= name.size() - 1 ? call - (name.size() - 1) : 0;
  }
}

float CFormula::EvaluateNumberArgument(std::string_view argument, int mode, int level) {
  std::string& nested = ScratchAt(level).nested;
  EvaluateAtLevel(argument, std::string_view(), mode, level + 1, nested);
  return LenientFloat(nested);
}

void CFormula::ReplaceTableCalls(std::string& text, int level) {
  ReplaceCalls(text, "Table(", ScratchAt(level).piece, [level](std::string_view argsText, std::string& out) {
    ArgumentReader args(argsText);
    const float value = EvaluateNumberArgument(args.Next(), 1, level);
    const int count = args.HasMore() ? std::max(0, LenientInt(args.Next())) : 0;
    int selected = -1;
    for (int k = 0; k < count && args.HasMore(); ++k) {
      const float threshold = LenientFloat(args.Next());
      if (selected < 0 && value < threshold) selected = k;
    }
    if (selected < 0) selected = count;  // not below any threshold: the last band
    out.append(args.Result(selected));
  });
}

void CFormula::ReplaceTable2Calls(std::string& text, int level) {
  ReplaceCalls(text, "Table2(", ScratchAt(level).piece, [level](std::string_view argsText, std::string& out) {
    ArgumentReader args(argsText);
    const float value = EvaluateNumberArgument(args.Next(), 1, level);
    const int count = args.HasMore() ? std::max(0, LenientInt(args.Next())) : 0;
    int reached = -1;
    for (int k = 0; k < count && args.HasMore(); ++k) {
      if (value >= LenientFloat(args.Next())) reached = k;
    }
    // Below every threshold no result is selected: empty text.
    if (reached >= 0) out.append(args.Result(reached));
  });
}

void CFormula::ReplaceTable3Calls(std::string& text, int level) {
  ReplaceCalls(text, "Table3(", ScratchAt(level).piece, [](std::string_view argsText, std::string& out) {
    ArgumentReader args(argsText);
    const std::string_view key = args.Next();
    const int count = args.HasMore() ? std::max(0, LenientInt(args.Next())) : 0;
    int matched = -1;
    for (int k = 0; k < count && args.HasMore(); ++k) {
      const std::string_view candidate = args.Next();  // read every key, matched or not
      if (matched < 0 && candidate == key) matched = k;
    }
    // No key matched: the default result follows the n results.
    out.append(args.Result(matched >= 0 ? matched : count));
  });
}

void CFormula::FormatHex(std::string_view args, int level, std::string& out) {
  const ValueAndWidth split = SplitValueAndWidth(args);
  const int value = static_cast<int>(EvaluateIntegerArgument(split.value, level));
  const auto bits = static_cast<std::uint32_t>(value);
  std::array<char, kMaxFormatWidth + 16> buffer{};
  if (split.hasWidth) {
    const int length = std::snprintf(buffer.data(), buffer.size(), "%0*X", split.width, bits);
    out.append(buffer.data(), static_cast<std::size_t>(length));
    return;
  }
  if (value < 0) return;  // no width: a negative value gives empty text
  static constexpr char kDigits[] = "0123456789ABCDEF";
  int shift = 24;
  while (shift > 0 && ((bits >> shift) & 0xFF) == 0) shift -= 8;  // drop leading zero bytes
  for (; shift >= 0; shift -= 8) {
    const std::uint32_t byte = (bits >> shift) & 0xFF;
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
  }
}

void CFormula::FormatInt(std::string_view args, int level, std::string& out) {
  const ValueAndWidth split = SplitValueAndWidth(args);
  const int value = static_cast<int>(EvaluateIntegerArgument(split.value, level));
  std::array<char, kMaxFormatWidth + 16> buffer{};
  const int length = split.hasWidth
                         ? std::snprintf(buffer.data(), buffer.size(), "%0*d", split.width, value)
                         : std::snprintf(buffer.data(), buffer.size(), "%d", value);
  out.append(buffer.data(), static_cast<std::size_t>(length));
}

std::int32_t CFormula::EvaluateIntegerArgument(std::string_view argument, int level) {
  std::string& nested = ScratchAt(level).nested;
  EvaluateAtLevel(argument, std::string_view(), 0, level + 1, nested);
  return LenientInt(nested);  // the fraction is cut off: "12.8999996185303" reads 12
}

void CFormula::DaysBetween(std::string_view args, std::string& out) {
  if (args.size() != 17) {
    out += '0';
    return;
  }
  // YYYYMMDD, one separator character that is not examined, YYYYMMDD.
  const std::int64_t first = gw::DaysFromCivil(LenientInt(args.substr(0, 4)), LenientInt(args.substr(4, 2)),
                                           LenientInt(args.substr(6, 2)));
  const std::int64_t second = gw::DaysFromCivil(LenientInt(args.substr(9, 4)), LenientInt(args.substr(13, 2)),
                                            LenientInt(args.substr(15, 2)));
  std::array<char, 32> buffer{};
  const int length = std::snprintf(buffer.data(), buffer.size(), "%lld",
                                   static_cast<long long>(first - second));
  out.append(buffer.data(), static_cast<std::size_t>(length));
}
