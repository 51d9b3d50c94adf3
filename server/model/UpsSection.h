// Reader of the [UPS] section, the identity of a driver file or driver configuration.
// Pure function of the file: any thread.
#pragma once

#include <string>
#include <vector>

// UPS modes ([UPS] Type): a UPS that answers commands, or one of the four contact-closure
// modes read from the serial port's modem-status lines.
constexpr int UPS_MODE_SMART = 0;
constexpr int UPS_MODE_NONO = 1;
constexpr int UPS_MODE_NONC = 2;
constexpr int UPS_MODE_NCNO = 3;
constexpr int UPS_MODE_NCNC = 4;

// Reads Manufacturer, Model, Version and Date into the strings (a string whose key is absent
// keeps what it held) and Type into `type`: set to 0 first, then to the code of "SMART",
// "NONO", "NONC", "NCNO" or "NCNC" (compared upper-cased); any other value leaves 0.
// Returns 1 when the section was found, 0 when the file cannot be read or has no [UPS] line.
[[nodiscard]] int ReadUpsSection(const std::string& path, std::string& manufacturer, std::string& model,
                   std::string& version, std::string& date, int& type);

// The same over the lines of a file already read.
int ReadUpsSection(const std::vector<std::string>& lines, std::string& manufacturer,
                   std::string& model, std::string& version, std::string& date, int& type);
