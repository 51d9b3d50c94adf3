/*
 * Rewrites Server.ini key by key in memory, then replaces the file in one step. WriteIniKeys
 * checks every write with IsWritable first, so one bad write stops them all. It then reads the
 * file and splits it into lines. Apply edits those lines for each write in turn, so later writes
 * see the changes of earlier ones. The result is written with the file's dominant line end.
 */
#include "setup/IniWrites.h"

#include "common/AsciiText.h"
#include "platform/TextFile.h"
#include "server/model/IniSectionReader.h"
#include "server/model/SettingsRewrite.h"
#include "setup/SettingsLines.h"

#include <cerrno>
#include <cstring>
#include <string_view>

namespace gw::setup {
namespace {

// Any line that begins with "[" ends the section, whether or not it is a valid header.
bool BeginsSection(const std::string& line) { return !line.empty() && line.front() == '['; }

// Whether `line` is a key line of `key`: the text before its first "=" equals `key` but for
// letter case.
bool IsKeyOf(const std::string& line, const std::string& key) {
  // Only the first "=" splits the line, and a line without "=" is never a key line.
  const auto equals = line.find('=');
  return equals != std::string::npos && gw::SameKey(std::string_view(line).substr(0, equals), key);
}

void Apply(std::vector<std::string>& lines, const IniWrite& write) {
  std::size_t header = 0;
  while (header < lines.size() && !IsIniSectionHeader(lines[header], write.section)) ++header;
  if (header == lines.size()) {
    // An empty line parts the new section from a non-empty last line; an empty file gets no such
    // line.
    if (!lines.empty() && !lines.back().empty()) lines.emplace_back();
    lines.push_back("[" + write.section + "]");
    lines.push_back(write.key + "=" + write.value);
    return;
  }
  std::size_t end = header + 1;
  while (end < lines.size() && !BeginsSection(lines[end])) ++end;

  std::size_t found = end;
  for (std::size_t i = header + 1; i < end; ++i) {
    if (IsKeyOf(lines[i], write.key)) {
      found = i;
      break;
    }
  }
  // With "[A]", "x=1", "", "[B]", a new key goes in at index 2, before the empty line.
  if (found == end) {
    std::size_t at = end;
    while (at > header + 1 && lines[at - 1].empty()) --at;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), write.key + "=" + write.value);
    return;
  }
  std::string& line = lines[found];
  // The key's spelling and the blanks before "=" stay: "Port = 1" written with "2" becomes "Port
  // =2".
  line = line.substr(0, line.find('=') + 1) + write.value;
  // Later lines of the same key would win when the server reads the section.
  for (std::size_t i = end; i-- > found + 1;) {
    if (IsKeyOf(lines[i], write.key)) lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

}  // namespace

bool IsWritable(const IniWrite& write) {
  // A key beginning with "[" would start a section of its own and hide the lines after it.
  return !HoldsLineBreak(write.section) && !HoldsLineBreak(write.key) && !HoldsLineBreak(write.value) &&
         write.section.find(']') == std::string::npos && !write.key.empty() && write.key.front() != '[' &&
         write.key.find('=') == std::string::npos;
}

std::vector<std::string> ApplyIniWrites(std::vector<std::string> lines, const std::vector<IniWrite>& writes) {
  for (const IniWrite& write : writes) Apply(lines, write);
  return lines;
}

std::string IniWriteResult::Describe() const {
  if (written) return {};
  if (refusedValue) return "A value for " + path + " holds a line break and cannot be written.";
  std::string text = "Unable to write " + path;
  if (error != 0) text += ": " + std::string(std::strerror(error));
  return text + ". Nothing was changed.";
}

IniWriteResult WriteIniKeys(const std::string& path, const std::vector<IniWrite>& writes) {
  IniWriteResult result;
  result.path = path;
  for (const IniWrite& write : writes) {
    if (!IsWritable(write)) {
      result.refusedValue = true;
      return result;
    }
  }
  std::string old;
  int error = 0;
  // A missing file reads as empty; only a failed read stops the write.
  if (ReadSettingsText(path, old, &error) == LinesRead::Failed) {
    result.error = error;
    return result;
  }
  const std::vector<std::string> lines = ApplyIniWrites(SplitSettingsLines(old), writes);
  // Cleared so that a failure which sets no errno is reported as EIO.
  errno = 0;
  if (!gw::WriteTextLinesAtomically(path, lines, gw::DominantLineEnd(old), 0644)) {
    result.error = errno != 0 ? errno : EIO;
    return result;
  }
  result.written = true;
  return result;
}

}  // namespace gw::setup
