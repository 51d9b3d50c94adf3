#include "setup/VariableGrid.h"

#include "common/AsciiText.h"
#include "common/DecimalDigits.h"
#include "common/LenientNumbers.h"
#include "common/TranslateText.h"
#include "server/model/VariablesSection.h"
#include "setup/SetupDates.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace gw::setup {
namespace {

std::vector<std::string> SplitAt(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t begin = 0;
  for (;;) {
    const auto at = text.find(separator, begin);
    parts.emplace_back(text.substr(begin, at == std::string_view::npos ? std::string_view::npos : at - begin));
    if (at == std::string_view::npos) return parts;
    begin = at + 1;
  }
}

std::string Join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += separator;
    text += parts[i];
  }
  return text;
}

std::string EightDigits(int year, int month, int day) {
  char text[48];
  std::snprintf(text, sizeof text, "%04d%02d%02d", year, month, day);
  return text;
}

// Year, month and day of an eight-digit date text: its first four characters, the fifth and
// sixth, and the last two, each read by its leading digits.
CalendarDay DayOfDigits(std::string_view text) {
  CalendarDay day;
  day.year = LenientInt(text.substr(0, 4));
  day.month = text.size() > 4 ? LenientInt(text.substr(4, 2)) : 0;
  day.day = LenientInt(text.size() >= 2 ? text.substr(text.size() - 2) : text);
  return day;
}

// Whether `text` is a valid date written as eight digits, year first.
bool IsEightDigitDate(std::string_view text) {
  if (text.size() != 8 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  const CalendarDay day = DayOfDigits(text);
  return ParseGridDate(FormatSetupDate(day.year, day.month, day.day, 0), 0) == 1;
}

// A number as an integer or fixed-point cell must hold: an optional sign, digits, and an
// optional "." with more digits.
bool IsCellNumber(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  std::size_t i = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  if (i == 0) return false;
  if (i == text.size()) return true;
  if (text[i] != '.' || i + 1 == text.size()) return false;
  for (++i; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A letter of `text` at `i` in upper case, by its UTF-8 bytes: ASCII letters and the two-byte
// letters of Latin-1 (the accented letters of the shipped languages); `length` is 1 or 2.
unsigned FoldedLetterAt(std::string_view text, std::size_t i, std::size_t& length) {
  const auto c = static_cast<unsigned char>(text[i]);
  if (c == 0xC3 && i + 1 < text.size()) {
    length = 2;
    unsigned second = static_cast<unsigned char>(text[i + 1]);
    if (second >= 0xA0 && second <= 0xBE && second != 0xB7) second -= 0x20;  // not the division sign
    return 0xC300u | second;
  }
  length = 1;
  return static_cast<unsigned char>(UpperAscii(static_cast<char>(c)));
}

// Whether two names are the same but for the letter case.
bool SameName(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    std::size_t lengthA = 1;
    std::size_t lengthB = 1;
    if (FoldedLetterAt(a, i, lengthA) != FoldedLetterAt(b, j, lengthB)) return false;
    i += lengthA;
    j += lengthB;
  }
  return i == a.size() && j == b.size();
}

// The position of `name` among `names`, the exact spelling first, else regardless of case.
std::optional<std::size_t> FindName(const std::vector<std::string>& names, std::string_view name) {
  const auto exact = std::find(names.begin(), names.end(), name);
  if (exact != names.end()) return static_cast<std::size_t>(exact - names.begin());
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (SameName(names[i], name)) return i;
  }
  return std::nullopt;
}

// A cell number (IsCellNumber) rounded half away from zero to `decimals` digits, on its decimal
// digits so that no binary fraction tips the last one ("12.25" to one decimal is "12.3").
std::string RoundCellNumber(std::string_view text, int decimals) {
  decimals = std::clamp(decimals, 0, MAX_VARIABLE_DIGITS);
  std::string sign;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    if (text.front() == '-') sign = "-";
    text.remove_prefix(1);
  }
  const auto point = text.find('.');
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  const std::string digits = RoundedDecimalDigits(text.substr(0, point), fraction, static_cast<std::size_t>(decimals));
  const std::size_t whole = digits.size() - static_cast<std::size_t>(decimals);
  std::string rounded = sign + digits.substr(0, whole);
  if (decimals > 0) rounded += "." + digits.substr(whole);
  // The canonical form: no leading zeros, no "-0.0".
  return FixedPointText(LenientDouble(rounded) + 0.0, decimals);  // + 0.0: no "-0.00"
}

bool HoldsLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

std::string RangeMessage(const GridRow& row) {
  return TranslateText("Value must be between", TRANSLATE_CLIENT) + " " + row.Cell(3) + " " +
         TranslateText("and", TRANSLATE_CLIENT) + " " + row.Cell(4);
}

template <typename Number>
bool WithinScale(const GridRow& row, Number value, Number (*read)(std::string_view)) {
  if (!row.Cell(3).empty() && value < read(row.Cell(3))) return false;
  if (!row.Cell(4).empty() && value > read(row.Cell(4))) return false;
  return true;
}

}  // namespace

std::array<std::string, 4> GridColumnTitles() {
  return {TranslateText("Description", TRANSLATE_SERVER), TranslateText("Value", TRANSLATE_SERVER),
          TranslateText("Minimum", TRANSLATE_SERVER), TranslateText("Maximum", TRANSLATE_SERVER)};
}

GridColumnWidths ComputeGridColumnWidths(int viewportLeft, int viewportRight, int screenWidth) {
  GridColumnWidths widths;
  const int width = viewportRight - viewportLeft - (screenWidth > 800 ? 17 : 11) * 4;
  const int rest = width - widths.minimum - widths.maximum;
  // Rounded down, also below zero.
  const int third = rest >= 0 ? rest / 3 : -((-rest + 2) / 3);
  widths.description = std::max(1, third * 2);
  widths.value = std::max(1, rest - third * 2 - 1);
  return widths;
}

void VariableGrid::Clear() {
  m_rows.clear();
  m_active = false;
}

void VariableGrid::Fill(const SetupVariableTable& table, const CalendarDay& today) {
  m_rows.clear();
  m_active = true;
  for (int i = 0; i < table.Count && i < MAX_VARIABLES; ++i) {
    const gw::CVariable& v = table.Variables[static_cast<std::size_t>(i)];
    if (v.CommandType != COMMAND_TYPE_CONFIG) continue;
    const ScaleLimits& limits = table.Limits[static_cast<std::size_t>(i)];
    GridRow row;
    row.type = v.Type;
    row.decimals = v.Decimals;
    row.readOnly = v.Name == kInstallDateName;
    row.loadedValue = table.DefaultValue[static_cast<std::size_t>(i)];
    auto& c = row.cells;
    c[0] = TranslateText(v.Name, TRANSLATE_SERVER);
    c[4] = v.Name;
    c[5] = std::to_string(v.Type);
    switch (v.Type) {
      case VALUE_TYPE_INTEGER:
      case VALUE_TYPE_FLOAT:
        c[1] = v.DisplayText;
        if (limits.hasMinimum) c[2] = std::to_string(v.Minimum);
        if (limits.hasMaximum) c[3] = std::to_string(v.Maximum);
        break;
      case VALUE_TYPE_ENUM: {
        std::vector<std::string> names = SplitAt(v.Units, ',');
        for (std::string& name : names) name = TranslateText(name, TRANSLATE_DRIVER);
        c[6] = Join(names, "\n");
        c[1] = TranslateText(v.DisplayText, TRANSLATE_CLIENT);
        break;
      }
      case VALUE_TYPE_DATE: {
        if (row.readOnly && !IsEightDigitDate(v.DisplayText)) {
          // No installation date is known: the profile's "None", never a made-up date.
          c[1] = v.DisplayText;
          break;
        }
        const std::string text = v.DisplayText.empty() ? EightDigits(today.year, today.month, today.day) : v.DisplayText;
        const CalendarDay day = DayOfDigits(text);
        c[6] = EightDigits(day.year, day.month, day.day);
        c[1] = FormatSetupDate(day.year, day.month, day.day, m_dateFormat);
        break;
      }
      default:
        c[1] = TranslateText(v.DisplayText, TRANSLATE_DRIVER);
        break;
    }
    row.loadedText = c[1];
    m_rows.push_back(std::move(row));
  }
}

void VariableGrid::SetDateFormat(int format) {
  m_dateFormat = format;
  for (GridRow& row : m_rows) {
    if (row.type != VALUE_TYPE_DATE || row.Cell(7).empty()) continue;
    const CalendarDay day = DayOfDigits(row.Cell(7));
    row.cells[1] = FormatSetupDate(day.year, day.month, day.day, format);
  }
}

std::string VariableGrid::NormalValue(int row, const std::string& typed) const {
  if (row < 1 || row > RowCount()) return typed;
  const GridRow& r = m_rows[static_cast<std::size_t>(row - 1)];
  const std::string text(TrimBlanks(typed));
  switch (r.type) {
    case VALUE_TYPE_INTEGER:
      return text;
    case VALUE_TYPE_FLOAT:
      return IsCellNumber(text) ? RoundCellNumber(text, r.decimals) : text;
    case VALUE_TYPE_ENUM: {
      const std::vector<std::string> names = SplitAt(r.Cell(7), '\n');
      const auto found = FindName(names, text);
      return found ? names[*found] : text;
    }
    case VALUE_TYPE_DATE:
      return text;
    default:
      return typed;  // a text keeps its blanks
  }
}

std::optional<std::string> VariableGrid::CheckValue(int row, const std::string& typed) const {
  if (!m_active || row < 1 || row > RowCount()) return std::nullopt;
  const GridRow& r = m_rows[static_cast<std::size_t>(row - 1)];
  const std::string text = NormalValue(row, typed);
  switch (r.type) {
    case VALUE_TYPE_INTEGER:
      if (IsCellNumber(text) && WithinScale<float>(r, LenientFloat(text), &LenientFloat)) return std::nullopt;
      return RangeMessage(r);
    case VALUE_TYPE_FLOAT:
      if (IsCellNumber(text) && WithinScale<double>(r, LenientDouble(text), &LenientDouble)) return std::nullopt;
      return RangeMessage(r);
    case VALUE_TYPE_ENUM: {
      const std::vector<std::string> names = SplitAt(r.Cell(7), '\n');
      if (std::find(names.begin(), names.end(), text) != names.end()) return std::nullopt;
      return TranslateText("Please choose from", TRANSLATE_CLIENT) + " " + Join(names, ", ") + ".";
    }
    case VALUE_TYPE_DATE:
      if (ParseGridDate(text, m_dateFormat) == 1) return std::nullopt;
      return TranslateText("Please enter a valid date.", TRANSLATE_CLIENT);
    default:
      return std::nullopt;
  }
}

void VariableGrid::SetValue(int row, const std::string& text) {
  if (row < 1 || row > RowCount()) return;
  m_rows[static_cast<std::size_t>(row - 1)].cells[1] = text;
}

std::vector<DefaultValue> VariableGrid::DefaultValues() const {
  std::vector<DefaultValue> values;
  values.reserve(m_rows.size());
  for (const GridRow& row : m_rows) {
    DefaultValue value;
    value.name = row.Cell(5);
    const std::string& shown = row.Cell(2);
    switch (row.type) {
      case VALUE_TYPE_INTEGER:
        value.value = std::to_string(LenientInt(shown));
        break;
      case VALUE_TYPE_FLOAT:
        // With the cell's own decimals, so that the next start shows what was written.
        value.value = FixedPointText(LenientDouble(shown), row.decimals);
        break;
      case VALUE_TYPE_ENUM: {
        const std::vector<std::string> names = SplitAt(row.Cell(7), '\n');
        // A value that is none of the names keeps the line the configuration holds.
        if (const auto found = FindName(names, TrimBlanks(shown))) value.value = std::to_string(*found);
        break;
      }
      case VALUE_TYPE_DATE: {
        const ParsedDate date = ReadSetupDate(shown, m_dateFormat);
        if (!date.valid) break;  // a loaded "None": the line stays
        char text[48];
        std::snprintf(text, sizeof text, "%08lld", static_cast<long long>(ParseSetupDate(shown, m_dateFormat)));
        value.value = text;
        break;
      }
      default: {
        // Left as loaded, the value is written as it was read, not in its translation.
        const std::string& text = shown == row.loadedText ? row.loadedValue : shown;
        if (!HoldsLineBreak(text)) value.value = text;
        break;
      }
    }
    values.push_back(std::move(value));
  }
  return values;
}

}  // namespace gw::setup
