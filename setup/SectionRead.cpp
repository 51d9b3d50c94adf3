/*
 * Loads one section through CIniSection and copies present keys into values the caller holds.
 */
#include "setup/SectionRead.h"

#include "common/LenientNumbers.h"
#include "platform/Paths.h"
#include "setup/SettingsLines.h"

#include <vector>

namespace gw::setup {

int LoadSection(const std::string& path, std::string_view name, CIniSection& section) {
  std::vector<std::string> lines;
  // Any read failure becomes zero lines, so Load runs on nothing and the section ends empty.
  if (ReadSettingsLines(gw::ResolvePath(path), lines) != LinesRead::Read) lines.clear();
  return section.Load(lines, name) ? 1 : 0;
}

void TakeText(const CIniSection& section, std::string_view key, std::string& out) {
  if (const std::string* value = section.Value(key)) out = *value;
}

void TakeInt(const CIniSection& section, std::string_view key, std::int32_t& out) {
  // A present key always overwrites `out`, whatever LenientInt makes of its text.
  if (const std::string* value = section.Value(key)) out = LenientInt(*value);
}

}  // namespace gw::setup
