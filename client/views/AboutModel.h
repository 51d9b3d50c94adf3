// The About box's texts: the product, its version, and the system information the client is
// working with (UPS type, driver, driver version and date, and the kind of link). Pure
// functions of their arguments and of the current language.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gw {

inline constexpr int kAboutDialog = 101;
inline constexpr int kAboutSystemInfo = 536;
inline constexpr const char* kProductName = "Gridwarden";
inline constexpr const char* kProductVersion = "Version 10.1";

// What reply 311 told about the server, and the link in use.
struct AboutFacts {
  std::int32_t upsType = 0;  // the server mode: 0 "Smart", 1..4 the contact-closure kinds
  std::string driver;
  std::string driverVersion;
  std::string driverDate;
  bool tcp = false;
};

// 0 "Smart", 1 "NONO", 2 "NONC", 3 "NCNO", 4 "NCNC", any other "Unknown".
std::string UpsTypeName(std::int32_t type);

// Five lines, each ended by CR LF: UPS type, driver, driver version, driver date and
// communications ("Sockets" or "Shared Memory"). In English each label is followed by " :"
// and a tab (two for "Driver", so the values line up); in any other language by the
// translated label, " :  " and the value.
std::string AboutSystemText(const AboutFacts& facts, std::string_view language);

}  // namespace gw
