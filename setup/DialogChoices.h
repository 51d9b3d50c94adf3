// What the main and modem dialogs offer in their lists and what they accept from their fields:
// the languages, the six date formats, the System ID, the serial ports and the network port.
// Pure functions (SerialDevices reads a folder, LanguageListName the server's language file):
// any thread.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace gw::setup {

// The languages the setup program offers, by list position: their codes and names.
inline constexpr std::array<const char*, 4> kLanguageCodes = {"EN", "FR", "GE", "SP"};
inline constexpr std::array<const char*, 4> kLanguageNames = {"English", "French", "German", "Spanish"};
// The name the list shows at a position: the language's name in the language the program speaks
// now ("Allemand" in French), from the server's language file; "" out of range.
std::string LanguageListName(std::size_t index);
// The list position of a code (exact comparison), -1 for any other code.
int LanguageIndex(std::string_view code);
// The code of a list position; "EN" for none (-1) or one out of range.
std::string LanguageCodeOf(int index);

// The six date formats, by index (also the variables grid's date format).
inline constexpr std::array<const char*, 6> kDateFormats = {"MM/DD/YYYY", "MM-DD-YYYY", "DD/MM/YYYY",
                                                            "DD-MM-YYYY", "YYYY/MM/DD", "YYYY-MM-DD"};
// The index of the format that equals `text` but for ASCII letter case, -1 for none.
int FindDateFormat(std::string_view text);

// The System ID as the field keeps it: its first three characters (UTF-8 characters, never a
// part of one).
inline constexpr std::size_t kSystemIdLength = 3;
std::string LimitSystemId(std::string_view text);

// The serial ports the port lists offer: "COM1" to "COM4" (which the server maps to
// /dev/ttyS0..3), then the serial devices present in `deviceFolder`.
std::vector<std::string> PortChoices(const std::string& deviceFolder = "/dev");
// The entries ttyS<n>, ttyUSB<n> and ttyACM<n> of `deviceFolder`, as full paths, each kind in
// the order of its numbers (ttyS2 before ttyS10).
std::vector<std::string> SerialDevices(const std::string& deviceFolder);

// Whether `text` may stand as the TCP port of the client protocol: digits only, 1 to 65535.
bool IsListeningPortText(std::string_view text);
// Whether `text` may stand as the System ID, which the server reads as a number: one to three
// digits (0 to 999), nothing else.
bool IsSystemIdText(std::string_view text);
// Whether a port field's text names a port at all (not empty, not only blanks).
bool IsPortText(std::string_view text);

}  // namespace gw::setup
