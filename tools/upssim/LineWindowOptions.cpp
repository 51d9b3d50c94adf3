#include "LineWindowOptions.h"

const char* const kLineWindowUsage =
    "  --nominal-voltage 230|120   the unit's nominal line voltage (transfer points 15 % below and\n"
    "                          10 % above it)\n"
    "  --nominal-frequency 50|60   the unit's nominal frequency (its window 3 Hz either side)\n"
    "  --low-transfer-answer TEXT  smart: l answers TEXT in place of the low transfer point (\"000\")\n"
    "  --high-transfer-answer TEXT smart: u answers TEXT in place of the high transfer point\n"
    "  --frequency-answer TEXT     smart: F answers TEXT in place of the frequency (\"00.00\")\n";

int ParseLineWindowOption(const std::vector<std::string>& args, std::size_t& i, const std::string& name,
                          const std::string& inlineValue, bool hasValue, UpsVariant& variant, std::string& error) {
  const bool known = name == "--nominal-voltage" || name == "--nominal-frequency" || name == "--low-transfer-answer" ||
                     name == "--high-transfer-answer" || name == "--frequency-answer";
  if (!known) return 0;
  std::string value = inlineValue;
  if (!hasValue) {
    if (i + 1 >= args.size()) {
      error = name + " needs a value";
      return -1;
    }
    value = args[++i];
  }
  if (name == "--nominal-voltage") {
    if (value != "230" && value != "120") {
      error = "--nominal-voltage must be 230 or 120, not '" + value + "'";
      return -1;
    }
    variant.nominalVolts = value == "230" ? 230 : 120;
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
  if (value.empty() || value.size() > 16 || value.find_first_of("\r\n") != std::string::npos) {
    error = name + " needs the answer's text (1 to 16 characters, no line end)";
    return -1;
  }
  std::string& answer = name == "--low-transfer-answer"    ? variant.lowTransferAnswer
                        : name == "--high-transfer-answer" ? variant.highTransferAnswer
                                                           : variant.frequencyAnswer;
  answer = value;
  return 1;
}
