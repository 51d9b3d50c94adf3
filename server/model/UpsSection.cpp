/*
 * Reads the identity strings and the mode code of a driver file's [UPS] section. The path overload
 * only reads the file's lines and hands them to the lines overload, which does the work. Type is
 * reset to the smart mode before the section is searched, so a missing section or unreadable file
 * still leaves it at 0.
 */
#include "server/model/UpsSection.h"

#include "server/model/IniSectionReader.h"

namespace {

// Maps a Type value to its mode code regardless of case, so "nonc" gives 2. It returns -1 for any
// other word so the caller can keep the code it already holds.
int UpsModeOf(const std::string& value) {
  const std::string upper = IniUpper(value);
  if (upper == "SMART") return UPS_MODE_SMART;
  if (upper == "NONO") return UPS_MODE_NONO;
  if (upper == "NONC") return UPS_MODE_NONC;
  if (upper == "NCNO") return UPS_MODE_NCNO;
  if (upper == "NCNC") return UPS_MODE_NCNC;
  return -1;
}

}  // namespace

int ReadUpsSection(const std::vector<std::string>& lines, std::string& manufacturer,
                   std::string& model, std::string& version, std::string& date, int& type) {
  type = UPS_MODE_SMART;
  CIniSection section;
  if (!section.Load(lines, "UPS")) return 0;
  // Every line acts as it comes, so a key met twice keeps its later value; only a known
  // Type value changes the code.
  for (const CIniEntry& entry : section.Entries()) {
    if (entry.Key == "MANUFACTURER") {
      manufacturer = entry.Value;
    } else if (entry.Key == "MODEL") {
      model = entry.Value;
    } else if (entry.Key == "VERSION") {
      version = entry.Value;
    } else if (entry.Key == "DATE") {
      date = entry.Value;
    } else if (entry.Key == "TYPE") {
      const int mode = UpsModeOf(entry.Value);
      if (mode >= 0) type = mode;
    }
  }
  return 1;
}

int ReadUpsSection(const std::string& path, std::string& manufacturer, std::string& model,
                   std::string& version, std::string& date, int& type) {
  std::vector<std::string> lines;
  static_cast<void>(ReadIniLines(path, lines));  // unreadable: no lines, no section
  return ReadUpsSection(lines, manufacturer, model, version, date, type);
}
