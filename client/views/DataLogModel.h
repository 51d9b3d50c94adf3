// What the Data Log viewer decides, without windows: the value names of its enumerated
// columns, the title of each variable column, the order of the rows and what it hands the
// parser. A variable column stands for each listed variable, column 4 for display position 1.
// Pure functions; the translators are the client's (component 0) and the driver's (1).
#pragma once

#include "client/app/ClientTables.h"
#include "client/app/DataLogParser.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace gw {

// Translates `text` through language component 0 (the client's) or 1 (the driver's).
using LogTextTranslator = std::function<std::string(const std::string& text, int component)>;
// The client's own translation (TranslateClientText).
LogTextTranslator ClientTranslator();

inline constexpr std::size_t kDataLogMaxValueNames = 20;

// One entry per display position (entry k - 1 for position k), MAX_VARIABLES in all: an
// enumerated variable's units split at "," into at most 20 value names, each through the
// driver's language; every other listed variable not enumerated.
std::vector<DataLogValueNames> BuildDataLogValueNames(const VariableTable& table, const LogTextTranslator& translate);

// The title of a variable's column: its name (client language) cut before its first "(", then
// " (" units (driver language) ")" unless it is enumerated, text or a date; a title longer
// than 10 characters with a blank breaks its first blank into a new line.
std::string DataLogColumnTitle(const CVariable& variable, const LogTextTranslator& translate);

// The titles of the variable columns in column order (the first for column 4): one per
// listed variable, by display position.
std::vector<std::string> DataLogVariableTitles(const VariableTable& table, const LogTextTranslator& translate);

// Oldest first: the date keys as text, then the time texts as text; negative when row A goes
// first.
int CompareDataLogRows(std::string_view keyA, std::string_view timeA, std::string_view keyB, std::string_view timeB);

// What the parser reads of the viewer.
DataLogView MakeDataLogView(std::int32_t dateFormat, const VariableTable& table,
                            const std::vector<DataLogValueNames>& valueNames);

}  // namespace gw
