#include "VariableReplies.h"

#include "common/ProtocolCodes.h"
#include "server/model/DriverTables.h"
#include "server/model/IniSectionReader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

namespace {

constexpr float kNoThresholds = -1.0f;

// The colour code of character `k` of a variable's colour list: its digit, 0 for any other
// character.
int ColourDigit(const std::string& colours, std::size_t k) {
  const char c = colours[k];
  return c >= '0' && c <= '9' ? c - '0' : 0;
}

void AppendNumber(std::string& out, long long number) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  out.append(digits, end);
}

// One variable's group of the list, appended to `out` piece by piece: the list is asked for
// often by every monitoring client, so it is built without temporary strings.
void AppendVariableGroup(int index, std::string& out) {
  const CUpsVariable& v = DriverTables.Variables[index];
  AppendNumber(out, index);
  out += ',';
  out += v.Name;
  out += ',';
  AppendNumber(out, v.Type);
  out += ',';
  out += v.DisplayMask;
  out += ',';
  AppendNumber(out, v.Digits);
  out += ',';
  const std::size_t unitsAt = out.size();
  out += v.Units;
  std::replace(out.begin() + static_cast<std::ptrdiff_t>(unitsAt), out.end(), ',', '|');
  out += ',';
  switch (v.Type) {
    case VALUE_TYPE_INTEGER:
    case VALUE_TYPE_FLOAT:
      out += v.NewValue;
      out += ',';
      AppendNumber(out, v.Color);
      return;
    case VALUE_TYPE_ENUM:
      if (v.Value.empty()) {
        out += ",0";
        return;
      }
      if (v.Value == gw::protocol::kValueNotAvailable) {  // no value number to give
        out += v.Value;
        out += ",0";
        return;
      }
      AppendNumber(out, LenientInt(v.Value));
      out += ',';
      AppendNumber(out, v.Color);
      return;
    default:
      out += v.Value;
      out += ",0";
  }
}

}  // namespace

std::string ThresholdText(float value) {
  // Six decimals as "%f" writes them (to_chars rounds the same way), without the formatted
  // output's stream set-up: a detail reply is four of these, asked for under the server lock.
  char text[64];  // the largest float takes 39 digits, the sign and the decimals
  const auto [end, error] = std::to_chars(text, text + sizeof text, static_cast<double>(value),
                                          std::chars_format::fixed, 6);
  if (error != std::errc()) return {};
  return std::string(text, end);
}

std::string BuildVariableList(std::string list) {
  // A group is rarely longer than this: one allocation in place of the string's doublings.
  constexpr std::size_t kTypicalGroup = 64;
  list.reserve(list.size() + kTypicalGroup * static_cast<std::size_t>(std::max(0, DriverTables.VariableCount)));
  for (int i = 0; i < DriverTables.VariableCount && i < MAX_VARIABLES; ++i) {
    if (i > 0) list += ',';
    AppendVariableGroup(i, list);
  }
  return list;
}

std::string BuildVariableDetail(int index) {
  const CUpsVariable& v = DriverTables.Variables[index];
  std::string detail;
  detail.reserve(96);
  AppendNumber(detail, index);
  detail += ',';
  AppendNumber(detail, v.ScaleMin);
  detail += ',';
  AppendNumber(detail, v.ScaleMax);
  if (v.Thresholds[0] == kNoThresholds) return detail + ",0,0,0,0,MIN,MAX";

  std::array<std::string, MAX_THRESHOLDS> t;
  for (int k = 0; k < MAX_THRESHOLDS; ++k) t[k] = ThresholdText(v.Thresholds[k]);
  const std::size_t n = v.MeterColors.size();
  // low[c] and high[c]: the range of colour c (1 red, 2 yellow, 3 green); [0] is unused.
  std::array<std::string_view, 4> low{"", "MIN", "MIN", "MIN"};
  std::array<std::string_view, 4> high{"", "MAX", "MAX", "MAX"};
  auto colour = [&](std::size_t k) {
    const int c = ColourDigit(v.MeterColors, k);
    return c == 1 || c == 2 ? c : 3;
  };

  if (n == 5) {
    low[2] = t[0];
    high[2] = t[3];
    low[3] = t[1];
    high[3] = t[2];
  } else if (n >= 2 && n <= 4) {
    high[colour(0)] = t[0];
    low[colour(1)] = t[0];
    if (n >= 3) high[colour(1)] = t[1];
    if (n == 3 && colour(2) == 3) low[3] = t[1];
    if (n == 4) {
      const int c2 = colour(2);
      if (c2 == 3) low[3] = t[1];
      high[c2] = t[2];
      if (colour(3) == 3) low[3] = t[2];
    }
  } else {
    return {};
  }
  for (int c = 1; c <= 3; ++c) {
    detail += ',';
    detail += low[c];
    detail += ',';
    detail += high[c];
  }
  return detail;
}

std::string BuildVariableThresholds(int index) {
  const CUpsVariable& v = DriverTables.Variables[index];
  const std::string head = std::to_string(index) + ",";
  if (v.Thresholds[0] == kNoThresholds) return head + "1,3,,,,,,,,";

  const std::size_t n = v.MeterColors.size();
  if (n < 2 || n > 5) return {};
  std::string record = head + std::to_string(n);
  for (std::size_t k = 0; k < n; ++k) {
    record += ',';
    AppendNumber(record, ColourDigit(v.MeterColors, k));
    if (k + 1 < n) record.append(1, ',').append(ThresholdText(v.Thresholds[k]));
  }
  // Ten fields follow the index: the count and 2n - 1 band fields, then empty ones.
  record.append(10 - (1 + 2 * n - 1), ',');
  return record;
}
