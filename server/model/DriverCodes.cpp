/*
 * Maps the first letter of a configuration value to a command or value type code, pads masks to
 * eight characters, and builds and searches comma-separated decimal index lists. These functions
 * keep no state of their own.
 */
#include "server/model/DriverCodes.h"

#include "server/model/DriverTables.h"

#include <algorithm>

int CommandTypeFromLetter(std::string_view value, bool allowPause) {
  if (value.empty()) return 0;
  switch (value[0]) {
    case 'I': return COMMAND_TYPE_INIT;
    case 'C': return COMMAND_TYPE_CONTROL;
    case 'F': return COMMAND_TYPE_CONFIG;
    case 'D': return COMMAND_TYPE_DATA;
    case 'P': return allowPause ? COMMAND_TYPE_PAUSE : 0;
    default: return 0;
  }
}

int ValueTypeFromLetter(std::string_view value) {
  if (value.empty()) return -1;
  switch (value[0]) {
    case 'I': return VALUE_TYPE_INTEGER;
    case 'F': return VALUE_TYPE_FLOAT;
    case 'E': return VALUE_TYPE_ENUM;
    case 'S': return VALUE_TYPE_TEXT;
    case 'D': return VALUE_TYPE_DATE;
    default: return -1;
  }
}

std::string ExtendMask(std::string_view value) {
  std::string mask(value);
  if (mask.size() < 8) mask.append(8 - mask.size(), '0');
  return mask;
}

void AppendIndexToList(std::string& list, int index) {
  if (!list.empty()) list += ',';
  list += std::to_string(index);
}

bool IndexListHolds(std::string_view list, int index) {
  const std::string wanted = std::to_string(index);
  std::size_t start = 0;
  // The "<=" lets the loop read the item after the last comma: for "2,4" and index 4 it compares
  // "2", then "4", and returns true. Items are compared as text, so "04" does not hold 4.
  while (start <= list.size()) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    if (list.substr(start, comma - start) == wanted) return true;
    start = comma + 1;
  }
  return false;
}
