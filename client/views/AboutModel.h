// The About box's texts: the product, its version, and the system information the client is
// working with (UPS type, driver, driver version and date, and the kind of link). Pure
// functions of their arguments and of the current language.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gw {

inline constexpr int kAboutDialog = 101;
inline constexpr int kAboutSystemInfo = 536;
inline constexpr const char* kProductName = "Gridwarden";
inline constexpr const char* kProductVersionNumber = "10.1";

// What reply 311 told about the server, and the link in use.
struct AboutFacts {
  std::int32_t upsType = 0;  // the server mode: 0 "Smart", 1..4 the contact-closure kinds
  std::string driver;
  std::string driverVersion;
  std::string driverDate;
  bool tcp = false;
};

// "Version 10.1", the word in the current language.
std::string AboutVersionText();

// 0 "Smart", 1 "NONO", 2 "NONC", 3 "NCNO", 4 "NCNC", any other "Unknown".
std::string UpsTypeName(std::int32_t type);

// The five labels, "UPS Type :" and so on, in the current language (English for "EN").
std::vector<std::string> AboutSystemLabels(std::string_view language);

// Five lines, each ended by CR LF: UPS type, driver, driver version, driver date and
// communications ("Sockets" or "Shared Memory"), each its label (AboutSystemLabels) and a tab
// before the value. The box sets its tab stop past the widest label, so that the values line
// up in any language and font.
std::string AboutSystemText(const AboutFacts& facts, std::string_view language);

}  // namespace gw
