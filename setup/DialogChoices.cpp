/*
 * Builds and checks the setup dialogs' choices: language positions and codes, date format lookup,
 * the System ID's character limit, and the serial port list, which joins four fixed COM names to
 * the tty devices found in a folder. SerialDevices uses DeviceOrder both to filter names and to
 * sort them.
 */
#include "setup/DialogChoices.h"

#include "common/AsciiText.h"
#include "common/TranslateText.h"

#include <algorithm>
#include <filesystem>

namespace gw::setup {
namespace {

// "ttyS10" -> ("ttyS", 10): devices of one kind sort by their number.
std::pair<std::string, long> DeviceOrder(const std::string& name) {
  // Walks back over trailing ASCII digits, so "ttyS10" stops at 4, giving prefix "ttyS" and number
  // 10. A name with no trailing digits keeps number -1, and so does one with nine or more, which
  // then sorts first within its kind.
  std::size_t digits = name.size();
  while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
  long number = -1;
  if (digits < name.size() && name.size() - digits < 9) number = std::stol(name.substr(digits));
  return {name.substr(0, digits), number};
}

}  // namespace

std::string LanguageListName(std::size_t index) {
  if (index >= kLanguageNames.size()) return {};
  return TranslateText(kLanguageNames[index], TRANSLATE_SERVER);
}

int LanguageIndex(std::string_view code) {
  for (std::size_t i = 0; i < kLanguageCodes.size(); ++i) {
    if (code == kLanguageCodes[i]) return static_cast<int>(i);
  }
  return -1;
}

std::string LanguageCodeOf(int index) {
  if (index < 0 || index >= static_cast<int>(kLanguageCodes.size())) return kLanguageCodes[0];
  return kLanguageCodes[static_cast<std::size_t>(index)];
}

int FindDateFormat(std::string_view text) {
  for (std::size_t i = 0; i < kDateFormats.size(); ++i) {
    if (gw::SameKey(text, kDateFormats[i])) return static_cast<int>(i);
  }
  return -1;
}

std::string LimitSystemId(std::string_view text) {
  std::size_t characters = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    // A byte 10xxxxxx continues the character before it.
    const auto byte = static_cast<unsigned char>(text[at]);
    // Only a byte that starts a character is counted, and the loop breaks at the start of the
    // fourth one. The third character keeps its continuation bytes, so "ab€d" (€ is three bytes)
    // stops at byte 5 and gives "ab€".
    if ((byte & 0xC0) != 0x80) {
      if (characters == kSystemIdLength) break;
      ++characters;
    }
    ++at;
  }
  return std::string(text.substr(0, at));
}

std::vector<std::string> SerialDevices(const std::string& deviceFolder) {
  std::vector<std::string> names;
  std::error_code error;
  // With the error_code overload, a missing or unreadable folder yields no entries instead of
  // throwing, so the list is empty.
  for (const auto& entry : std::filesystem::directory_iterator(deviceFolder, error)) {
    const std::string name = entry.path().filename().string();
    for (const char* prefix : {"ttyS", "ttyUSB", "ttyACM"}) {
      const std::string_view p(prefix);
      // The prefix must be followed by digits only. "ttyS1a" has no trailing digits, so its prefix
      // is the whole name and it is skipped, while "ttyS" alone fails the length test.
      if (name.size() > p.size() && name.compare(0, p.size(), p) == 0 &&
          DeviceOrder(name).first == p) {
        names.push_back(name);
      }
    }
  }
  // COM-like ports first (ttyS), then USB adapters, then modems; each kind by its number.
  const auto kind = [](const std::string& name) {
    const std::string prefix = DeviceOrder(name).first;
    return prefix == "ttyS" ? 0 : prefix == "ttyUSB" ? 1 : 2;
  };
  std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
    return std::make_pair(kind(a), DeviceOrder(a).second) < std::make_pair(kind(b), DeviceOrder(b).second);
  });
  std::vector<std::string> paths;
  // Adds a separator only where one is missing, so "/dev" and "/dev/" both give "/dev/ttyS0".
  const std::string folder = deviceFolder.empty() || deviceFolder.back() == '/' ? deviceFolder : deviceFolder + "/";
  for (const std::string& name : names) paths.push_back(folder + name);
  return paths;
}

std::vector<std::string> PortChoices(const std::string& deviceFolder) {
  std::vector<std::string> choices = {"COM1", "COM2", "COM3", "COM4"};
  for (std::string& device : SerialDevices(deviceFolder)) choices.push_back(std::move(device));
  return choices;
}

bool IsListeningPortText(std::string_view text) {
  // At most five characters keep the running value well inside a long. Leading zeros pass, so
  // "00080" is port 80, while "0" and "65536" fail the range.
  if (text.empty() || text.size() > 5) return false;
  long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value >= 1 && value <= 65535;
}

bool IsSystemIdText(std::string_view text) {
  return !text.empty() && text.size() <= kSystemIdLength &&
         text.find_first_not_of("0123456789") == std::string_view::npos;
}

bool IsPortText(std::string_view text) { return text.find_first_not_of(" \t") != std::string_view::npos; }

}  // namespace gw::setup
