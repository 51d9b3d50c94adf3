/*
 * Builds the About box's texts from plain arguments: the version line, the UPS type's name, and
 * the five-line system block. AboutSystemText pairs each value with the label AboutSystemLabels
 * gives at the same index, so the order of kLabels must match the order of the values.
 */
#include "client/views/AboutModel.h"

#include "client/app/Translate.h"

#include <array>

namespace gw {

std::string AboutVersionText() { return TranslateClientText("Version") + " " + kProductVersionNumber; }

std::string UpsTypeName(std::int32_t type) {
  static constexpr std::array<const char*, 5> kTypes = {"Smart", "NONO", "NONC", "NCNO", "NCNC"};
  // A type below 0 or past the table, such as -1 or 5, gives "Unknown" rather than indexing out of
  // range.
  if (type < 0 || type >= static_cast<std::int32_t>(kTypes.size())) return "Unknown";
  return kTypes[static_cast<std::size_t>(type)];
}

namespace {

constexpr std::array<const char*, 5> kLabels = {"UPS Type", "Driver", "Driver Version", "Driver Date",
                                                "Communications"};

}  // namespace

std::vector<std::string> AboutSystemLabels(std::string_view language) {
  std::vector<std::string> labels;
  for (const char* label : kLabels) {
    // "EN" skips translation, and any other code goes through TranslateClientText; " :" is
    // appended in both cases.
    labels.push_back((language == "EN" ? std::string(label) : TranslateClientText(label)) + " :");
  }
  return labels;
}

std::string AboutSystemText(const AboutFacts& facts, std::string_view language) {
  // The array is sized by kLabels, so adding a label without a value here fails to compile.
  const std::array<std::string, kLabels.size()> values = {UpsTypeName(facts.upsType), facts.driver,
                                                          facts.driverVersion, facts.driverDate,
                                                          facts.tcp ? "Sockets" : "Shared Memory"};
  const std::vector<std::string> labels = AboutSystemLabels(language);
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) text += labels[i] + "\t" + values[i] + "\r\n";
  return text;
}

}  // namespace gw
