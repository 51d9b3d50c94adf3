/*
 * The file is split into lines and passed to the change; the new lines are checked, then written
 * back with the old file's dominant line end. The three helpers below are the line tests that the
 * changes use.
 */
#include "server/model/SettingsRewrite.h"

#include <algorithm>

#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "server/model/IniSectionReader.h"

int RewriteSettingsFile(const std::string& path, const SettingsLineChange& change) {
  const std::string resolved = gw::ResolvePath(path);
  std::string content;
  if (!gw::ReadTextFile(resolved, content)) return 0;
  std::vector<std::string> oldLines;
  // A final line feed adds no empty last line: "a\nb\n" gives {"a","b"}, "a\n\nb" gives
  // {"a","","b"}, and an empty file gives no lines.
  for (std::size_t start = 0; start < content.size();) {
    std::size_t end = content.find('\n', start);
    const std::size_t next = end == std::string::npos ? content.size() : end + 1;
    if (end == std::string::npos) end = content.size();
    // Only one carriage return, the one right before the line feed or the end of the file, is
    // stripped.
    if (end > start && content[end - 1] == '\r') --end;
    oldLines.emplace_back(content, start, end - start);
    start = next;
  }

  std::vector<std::string> newLines;
  if (!change(oldLines, newLines)) return 0;
  // Old lines never hold a line feed; a new one that does would break the file's structure.
  const bool splitsALine = std::any_of(newLines.begin(), newLines.end(), [](const std::string& l) {
    return l.find('\n') != std::string::npos;
  });
  if (splitsALine) return 0;
  // A file the server would refuse to read at its next start is never written.
  const gw::LineEnd lineEnd = gw::DominantLineEnd(content);
  std::size_t newSize = 0;
  // Each line counts its text plus 1 or 2 bytes for its line end, matching what will be written.
  for (const std::string& line : newLines) newSize += line.size() + (lineEnd == gw::LineEnd::CRLF ? 2 : 1);
  if (newSize > kMaxSettingsFileBytes) return 0;

  return gw::WriteTextLinesAtomically(resolved, newLines, lineEnd) ? 1 : 0;
}

bool HoldsLineBreak(std::string_view value) {
  return value.find_first_of("\r\n") != std::string_view::npos;
}

bool IsWholeHeaderLine(std::string_view line, std::string_view header) {
  // Lengths are compared first, so a header with trailing text or spaces never matches.
  return line.size() == header.size() && IniUpper(line) == IniUpper(header);
}

bool IsKeyLine(std::string_view line, std::string_view key, std::string& value) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return false;
  if (IniUpper(line.substr(0, equals)) != IniUpper(key)) return false;
  // Only the first "=" splits the line, so the value may itself contain "=".
  value.assign(line.substr(equals + 1));
  return true;
}
