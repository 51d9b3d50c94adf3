/*
 * Turns the server's variable table into what the Data Log viewer shows: value names per display
 * position for enumerated variables, column titles in display-position order, the row comparison,
 * and the view handed to the parser. Both table walks clamp Count to MAX_VARIABLES and place each
 * variable by its DisplayPosition. Table order therefore does not matter, and unlisted variables
 * drop out.
 */
#include "client/views/DataLogModel.h"

#include "client/app/Translate.h"
#include "common/UpsRecords.h"

namespace gw {

namespace {

constexpr std::size_t kLongTitle = 10;

// The display position's entry index, or -1 for a variable that is not listed.
int PositionIndex(const CVariable& variable) {
  // Position 1 maps to entry 0; position 0, a negative position, or one above MAX_VARIABLES counts
  // as unlisted.
  if (variable.DisplayPosition < 1 || variable.DisplayPosition > MAX_VARIABLES) return -1;
  return variable.DisplayPosition - 1;
}

// Characters, not bytes: a translated title may hold multi-byte letters.
std::size_t Utf8Length(std::string_view text) {
  std::size_t length = 0;
  // Continuation bytes (10xxxxxx) are not counted, so a two-byte letter such as "é" counts as one
  // character.
  for (const char c : text) length += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return length;
}

}  // namespace

LogTextTranslator ClientTranslator() {
  return [](const std::string& text, int component) { return TranslateClientText(text, component); };
}

std::vector<DataLogValueNames> BuildDataLogValueNames(const VariableTable& table, const LogTextTranslator& translate) {
  std::vector<DataLogValueNames> entries(MAX_VARIABLES);
  const std::int32_t count = table.Count < MAX_VARIABLES ? table.Count : MAX_VARIABLES;
  for (std::int32_t i = 0; i < count; ++i) {
    const CVariable& variable = table.Variables[static_cast<std::size_t>(i)];
    const int index = PositionIndex(variable);
    if (index < 0) continue;
    DataLogValueNames& entry = entries[static_cast<std::size_t>(index)];
    // Resetting the entry makes a later variable with the same position replace the earlier one
    // rather than add to its names.
    entry = {};
    if (variable.Type != VALUE_TYPE_ENUM) continue;
    entry.enumerated = true;
    std::string_view units = variable.Units;
    // Each comma ends a name, so units "Off,On" give "Off" then "On". Units without a comma give
    // one name, and empty units give one empty name; at most 20 names are kept.
    while (entry.names.size() < kDataLogMaxValueNames) {
      const std::size_t comma = units.find(',');
      entry.names.push_back(translate(std::string(units.substr(0, comma)), kDriverTexts));
      if (comma == std::string_view::npos) break;
      units.remove_prefix(comma + 1);
    }
  }
  return entries;
}

std::string DataLogColumnTitle(const CVariable& variable, const LogTextTranslator& translate) {
  std::string title = translate(variable.Name, kClientTexts);
  // Everything from the first "(" on is dropped, so "Load (%)" becomes "Load " with its blank
  // kept.
  if (const std::size_t bracket = title.find('('); bracket != std::string::npos) title.erase(bracket);
  if (variable.Type != VALUE_TYPE_ENUM && variable.Type != VALUE_TYPE_TEXT && variable.Type != VALUE_TYPE_DATE) {
    title += " (" + translate(variable.Units, kDriverTexts) + ")";
  }
  if (Utf8Length(title) > kLongTitle) {
    // Only the first blank breaks. For example, "Battery Voltage (V)" is 19 characters and becomes
    // "Battery" over "Voltage (V)".
    if (const std::size_t blank = title.find(' '); blank != std::string::npos) title[blank] = '\n';
  }
  return title;
}

std::vector<std::string> DataLogVariableTitles(const VariableTable& table, const LogTextTranslator& translate) {
  // ListedCount is clamped to 0..MAX_VARIABLES. Positions beyond it are skipped, and a position
  // with no variable keeps an empty title.
  const std::int32_t listed = table.ListedCount < 0 ? 0 : table.ListedCount > MAX_VARIABLES ? MAX_VARIABLES : table.ListedCount;
  std::vector<std::string> titles(static_cast<std::size_t>(listed));
  const std::int32_t count = table.Count < MAX_VARIABLES ? table.Count : MAX_VARIABLES;
  for (std::int32_t i = 0; i < count; ++i) {
    const CVariable& variable = table.Variables[static_cast<std::size_t>(i)];
    const int index = PositionIndex(variable);
    if (index < 0 || index >= listed) continue;
    titles[static_cast<std::size_t>(index)] = DataLogColumnTitle(variable, translate);
  }
  return titles;
}

int CompareDataLogRows(std::string_view keyA, std::string_view timeA, std::string_view keyB, std::string_view timeB) {
  // A plain text comparison, so "10:05" sorts before "10:30"; the time decides only between equal
  // keys.
  if (const int byDate = keyA.compare(keyB); byDate != 0) return byDate;
  return timeA.compare(timeB);
}

DataLogView MakeDataLogView(std::int32_t dateFormat, const VariableTable& table,
                            const std::vector<DataLogValueNames>& valueNames) {
  DataLogView view;
  view.dateFormat = dateFormat;
  // The same clamp as for the titles, so the parser's variable columns match the list's.
  view.variableColumns = table.ListedCount < 0 ? 0 : table.ListedCount > MAX_VARIABLES ? MAX_VARIABLES : table.ListedCount;
  view.valueNames = valueNames;
  return view;
}

}  // namespace gw
