/*
 * Reads the line-window options into a UpsVariant. TakeOptionValue fetches a value written inline
 * or taken from the next argument. ParseLineWindowOption checks each value before storing it, and
 * its 1/0/-1 result tells the caller whether the option was its own.
 */
#include "LineWindowOptions.h"

#include <algorithm>
#include <iterator>
#include <string>

const char* const kLineWindowUsage =
    "  --nominal-voltage 230|120   the unit's nominal line voltage (transfer points 15 % below and\n"
    "                          10 % above it)\n"
    "  --nominal-frequency 50|60   the unit's nominal frequency (its window 3 Hz either side)\n"
    "  --answer REQUEST=TEXT   every answer to REQUEST is TEXT, whatever the unit's state (e.g. u=000,\n"
    "                          F=00.00); repeatable\n";

bool TakeOptionValue(const std::vector<std::string>& args, std::size_t& i, const std::string& name,
                     const std::string& inlineValue, bool hasValue, std::string& value, std::string& error) {
  if (hasValue) {
    value = inlineValue;
    return true;
  }
  if (i + 1 >= args.size()) {
    error = name + " needs a value";
    return false;
  }
  // The pre-increment moves `i` onto the consumed value, so the caller's loop steps past it.
  value = args[++i];
  return true;
}

int ParseLineWindowOption(const std::vector<std::string>& args, std::size_t& i, const std::string& name,
                          const std::string& inlineValue, bool hasValue, UpsVariant& variant, std::string& error) {
  const bool known = name == "--nominal-voltage" || name == "--nominal-frequency" || name == "--answer";
  // An unknown name returns before any value is taken, leaving `i` untouched for the next parser.
  if (!known) return 0;
  std::string value;
  if (!TakeOptionValue(args, i, name, inlineValue, hasValue, value, error)) return -1;
  if (name == "--nominal-voltage") {
    // The nominal lines units are sold for.
    const char* const kNominals[] = {"100", "110", "115", "120", "127", "200", "208", "220", "230", "240"};
    if (std::find(std::begin(kNominals), std::end(kNominals), value) == std::end(kNominals)) {
      error = "--nominal-voltage must be one of 100, 110, 115, 120, 127, 200, 208, 220, 230 or 240, not '" + value + "'";
      return -1;
    }
    // stoi cannot fail here, since the value matched one of the listed digit strings.
    variant.nominalVolts = std::stoi(value);
    return 1;
  }
  if (name == "--nominal-frequency") {
    if (value != "50" && value != "60") {
      error = "--nominal-frequency must be 50 or 60, not '" + value + "'";
      return -1;
    }
    variant.nominalHertz = value == "50" ? 50 : 60;
    return 1;
  }
  // The answer goes on the line as it stands: printable text without the line end.
  const std::size_t at = value.find('=');
  // E.g. "G=S": at 1, textLength 1. "=S" fails on at == 0, "G=" fails on textLength 0, and text
  // over 16 characters fails too.
  const std::size_t textLength = at == std::string::npos ? 0 : value.size() - at - 1;
  if (at == std::string::npos || at == 0 || textLength == 0 || textLength > 16 ||
      value.find_first_of("\r\n") != std::string::npos) {
    error = "--answer must be REQUEST=TEXT (the text 1 to 16 characters, no line end), not '" + value + "'";
    return -1;
  }
  // Each --answer adds an entry, so a request given twice is stored twice.
  variant.fixedAnswers.emplace_back(value.substr(0, at), value.substr(at + 1));
  return 1;
}
