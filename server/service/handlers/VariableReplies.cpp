#include "VariableReplies.h"

#include "server/model/DriverTables.h"
#include "server/model/IniSectionReader.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

constexpr float kNoThresholds = -1.0f;

// The colour code of character `k` of a variable's colour list: its digit, 0 for any other
// character.
int ColourDigit(const std::string& colours, std::size_t k) {
  const char c = colours[k];
  return c >= '0' && c <= '9' ? c - '0' : 0;
}

std::string VariableGroup(int index) {
  const CUpsVariable& v = DriverTables.Variables[index];
  std::string units = v.Units;
  std::replace(units.begin(), units.end(), ',', '|');
  std::string group = std::to_string(index) + "," + v.Name + "," + std::to_string(v.Type) + "," + v.DisplayMask +
                      "," + std::to_string(v.Digits) + "," + units + ",";
  switch (v.Type) {
    case VALUE_TYPE_INTEGER:
    case VALUE_TYPE_FLOAT:
      return group + v.NewValue + "," + std::to_string(v.Color);
    case VALUE_TYPE_ENUM:
      if (v.Value.empty()) return group + ",0";
      return group + std::to_string(LenientInt(v.Value)) + "," + std::to_string(v.Color);
    default:
      return group + v.Value + ",0";
  }
}

}  // namespace

std::string ThresholdText(float value) {
  char text[64];
  const int length = std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
  if (length >= 0 && static_cast<std::size_t>(length) < sizeof text) return text;
  std::string longer(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(longer.data(), longer.size(), "%f", static_cast<double>(value));
  longer.resize(static_cast<std::size_t>(length));
  return longer;
}

std::string BuildVariableList() {
  std::string list;
  for (int i = 0; i < DriverTables.VariableCount && i < MAX_VARIABLES; ++i) {
    if (i > 0) list += ',';
    list += VariableGroup(i);
  }
  return list;
}

std::string BuildVariableDetail(int index) {
  const CUpsVariable& v = DriverTables.Variables[index];
  const std::string head = std::to_string(index) + "," + std::to_string(v.ScaleMin) + "," + std::to_string(v.ScaleMax);
  if (v.Thresholds[0] == kNoThresholds) return head + ",0,0,0,0,MIN,MAX";

  std::array<std::string, MAX_THRESHOLDS> t;
  for (int k = 0; k < MAX_THRESHOLDS; ++k) t[k] = ThresholdText(v.Thresholds[k]);
  const std::size_t n = v.MeterColors.size();
  // low[c] and high[c]: the range of colour c (1 red, 2 yellow, 3 green); [0] is unused.
  std::array<std::string, 4> low{"", "MIN", "MIN", "MIN"};
  std::array<std::string, 4> high{"", "MAX", "MAX", "MAX"};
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
  return head + "," + low[1] + "," + high[1] + "," + low[2] + "," + high[2] + "," + low[3] + "," + high[3];
}

std::string BuildVariableThresholds(int index) {
  const CUpsVariable& v = DriverTables.Variables[index];
  const std::string head = std::to_string(index) + ",";
  if (v.Thresholds[0] == kNoThresholds) return head + "1,3,,,,,,,,";

  const std::size_t n = v.MeterColors.size();
  if (n < 2 || n > 5) return {};
  std::string record = head + std::to_string(n);
  for (std::size_t k = 0; k < n; ++k) {
    record += "," + std::to_string(ColourDigit(v.MeterColors, k));
    if (k + 1 < n) record += "," + ThresholdText(v.Thresholds[k]);
  }
  // Ten fields follow the index: the count and 2n - 1 band fields, then empty ones.
  record.append(10 - (1 + 2 * n - 1), ',');
  return record;
}
