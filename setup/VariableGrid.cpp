#include "setup/VariableGrid.h"

#include "common/LenientNumbers.h"
#include "common/TranslateText.h"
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
    if (row.type != VALUE_TYPE_DATE) continue;
    const CalendarDay day = DayOfDigits(row.Cell(7));
    row.cells[1] = FormatSetupDate(day.year, day.month, day.day, format);
  }
}

std::optional<std::string> VariableGrid::CheckValue(int row, const std::string& text) const {
  if (!m_active || row < 1 || row > RowCount()) return std::nullopt;
  const GridRow& r = m_rows[static_cast<std::size_t>(row - 1)];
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
        value.value = FixedPointText(LenientDouble(shown), 6);
        break;
      case VALUE_TYPE_ENUM: {
        const std::vector<std::string> names = SplitAt(row.Cell(7), '\n');
        const auto found = std::find(names.begin(), names.end(), shown);
        // A value that is none of the names keeps the line the configuration holds.
        if (found != names.end()) value.value = std::to_string(found - names.begin());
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
