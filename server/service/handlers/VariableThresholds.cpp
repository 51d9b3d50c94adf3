#include "VariableThresholds.h"

#include "ProtocolValues.h"
#include "server/model/DriverTables.h"
#include "server/model/IniSectionReader.h"
#include "server/model/SettingsRewrite.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace {

constexpr int kMaxBands = MAX_THRESHOLDS + 1;

std::string FixedText(float value, int decimals) {
  char text[80];
  const int length = std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(value));
  return length >= 0 && static_cast<std::size_t>(length) < sizeof text ? std::string(text) : std::string();
}

bool StartsWith(std::string_view line, char c) { return !line.empty() && line.front() == c; }

// The key of a line as the readers compare it: the text before its first "=", upper-cased.
bool HasKey(std::string_view line, std::string_view key) {
  std::string ignored;
  return IsKeyLine(line, key, ignored);
}

// A threshold as the record carries it: a decimal number with an optional fraction ("90",
// "-12.5", "99.250000"), within single precision. Exponents, hexadecimal, blanks and empty fields
// are refused: "1e39" would otherwise be read as the largest float and written into the driver
// configuration as a 39-digit number.
bool ReadThreshold(std::string_view text, float& value) {
  std::size_t i = text.starts_with('-') ? 1 : 0;
  const std::size_t digits = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  if (i == digits) return false;
  if (i < text.size() && text[i] == '.') {
    const std::size_t fraction = ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == fraction) return false;
  }
  if (i != text.size()) return false;
  double number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  if (std::fabs(number) > static_cast<double>(std::numeric_limits<float>::max())) return false;
  value = static_cast<float>(number);
  return true;
}

}  // namespace

std::string ThresholdFileText(float value) {
  // One decimal as the file has always held; more only when one would change the value read back.
  for (int decimals = 1; decimals <= 9; ++decimals) {
    const std::string text = FixedText(value, decimals);
    if (!text.empty() && LenientFloat(text) == value) return text;
  }
  return FixedText(value, 9);
}

int SetVariableThresholds(std::string_view fields, const std::string& configurationPath, int* rewritten) {
  if (rewritten) *rewritten = 0;
  if (fields.empty() || HoldsForbiddenCharacter(fields)) return 0;

  FieldReader reader(fields);
  bool comma = false;
  const int index = LenientInt(reader.Next(comma));
  if (!comma || index < 0 || index >= DriverTables.VariableCount || index >= MAX_VARIABLES) return 0;
  const int bands = LenientInt(reader.Next(comma));
  if (!comma || bands < 0 || bands > kMaxBands) return 0;

  std::array<int, kMaxBands> colours{};
  std::array<float, MAX_THRESHOLDS> thresholds{};
  for (int k = 0; k < bands; ++k) {
    const std::string_view colourText = reader.Next(comma);
    // Only the fifth band's colour may end the text; every other band needs its threshold field.
    if (!comma && k != kMaxBands - 1) return 0;
    colours[k] = LenientInt(colourText);
    // One digit per band: a longer code would give the colour list more characters than bands.
    if (colours[k] < 0 || colours[k] > 9) return 0;
    if (k < MAX_THRESHOLDS) {
      const std::string_view thresholdText = reader.Next(comma);
      if (!comma) return 0;
      // The last band's threshold is not stored (its field is usually empty): only the stored
      // ones must be numbers.
      if (k < bands - 1 && !ReadThreshold(thresholdText, thresholds[k])) return 0;
    }
  }

  if (bands > 0) {
    CUpsVariable& variable = DriverTables.Variables[index];
    variable.Thresholds.fill(-1.0f);
    variable.MeterColors.clear();
    if (bands >= 2) {
      for (int k = 0; k < bands - 1; ++k) variable.Thresholds[k] = thresholds[k];
      for (int k = 0; k < bands; ++k) variable.MeterColors += std::to_string(colours[k]);
    }
  }
  const int written = WriteVariableThresholds(configurationPath, index);
  if (rewritten) *rewritten = written;
  return 1;
}

int WriteVariableThresholds(const std::string& configurationPath, int index) {
  if (index < 0 || index >= DriverTables.VariableCount || index >= MAX_VARIABLES) return 0;
  const CUpsVariable& variable = DriverTables.Variables[index];
  const std::string name = IniUpper(variable.Name);

  return RewriteSettingsFile(configurationPath, [&](const std::vector<std::string>& oldLines,
                                                    std::vector<std::string>& newLines) {
    std::size_t i = 0;
    while (i < oldLines.size() && !IsIniSectionHeader(oldLines[i], "Variables")) newLines.push_back(oldLines[i++]);
    if (i == oldLines.size()) return false;
    newLines.push_back(oldLines[i++]);

    // The entry begins at the Name line of the variable; the section ends at a "[" line.
    bool found = false;
    for (; i < oldLines.size() && !StartsWith(oldLines[i], '['); ++i) {
      newLines.push_back(oldLines[i]);
      std::string value;
      if (IsKeyLine(oldLines[i], "Name", value) && IniUpper(value) == name) {
        found = true;
        ++i;
        break;
      }
    }
    if (!found) return false;  // the file keeps its content

    // Inside the entry only the two keys written below are dropped. It ends where the readers
    // end it: a section header, an empty line or the next variable's Name line.
    for (; i < oldLines.size(); ++i) {
      const std::string& line = oldLines[i];
      if (StartsWith(line, '[') || line.empty() || HasKey(line, "Name")) break;
      if (HasKey(line, "Thresholds") || HasKey(line, "MeterColors")) continue;
      newLines.push_back(line);
    }

    const std::size_t n = variable.MeterColors.size();
    if (n == 0) {
      // The entry is closed by one empty line, never by one more at each rewrite.
      if (i == oldLines.size() || !oldLines[i].empty()) newLines.emplace_back();
    } else if (n >= 2 && n <= static_cast<std::size_t>(kMaxBands)) {
      std::string line = "Thresholds=";
      for (std::size_t k = 0; k + 1 < n; ++k) {
        if (k > 0) line += ',';
        line += ThresholdFileText(variable.Thresholds[k]);
      }
      newLines.push_back(line);
      newLines.push_back("MeterColors=" + variable.MeterColors);
    }
    for (; i < oldLines.size(); ++i) newLines.push_back(oldLines[i]);
    return true;
  });
}
