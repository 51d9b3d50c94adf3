#include "client/views/AboutModel.h"

#include "client/app/Translate.h"

#include <array>

namespace gw {

std::string UpsTypeName(std::int32_t type) {
  static constexpr std::array<const char*, 5> kTypes = {"Smart", "NONO", "NONC", "NCNO", "NCNC"};
  if (type < 0 || type >= static_cast<std::int32_t>(kTypes.size())) return "Unknown";
  return kTypes[static_cast<std::size_t>(type)];
}

std::string AboutSystemText(const AboutFacts& facts, std::string_view language) {
  struct Line {
    const char* label;
    const char* englishSeparator;
    std::string value;
  };
  const std::array<Line, 5> lines = {{
      {"UPS Type", " :\t", UpsTypeName(facts.upsType)},
      {"Driver", " :\t\t", facts.driver},
      {"Driver Version", " :\t", facts.driverVersion},
      {"Driver Date", " :\t", facts.driverDate},
      {"Communications", " :\t", facts.tcp ? "Sockets" : "Shared Memory"},
  }};
  const bool english = language == "EN";
  std::string text;
  for (const Line& line : lines) {
    if (english) text += std::string(line.label) + line.englishSeparator;
    else text += TranslateClientText(line.label) + " :  ";
    text += line.value + "\r\n";
  }
  return text;
}

}  // namespace gw
