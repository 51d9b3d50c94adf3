#include "setup/DriverConfigWriter.h"

#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "server/model/DriverRefresh.h"
#include "server/model/IniSectionReader.h"
#include "setup/SettingsLines.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace gw::setup {
namespace {

struct Line {
  std::string text;
  std::string end;  // "\r\n", "\n", "\r" (a last line) or "" (a last line without a line end)
};

std::vector<Line> SplitKeepingEnds(std::string_view content) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    const auto newline = content.find('\n', start);
    Line line;
    if (newline == std::string_view::npos) {
      line.text.assign(content.substr(start));
      // As the server reads a last line: a CR before its end is no part of it.
      if (!line.text.empty() && line.text.back() == '\r') {
        line.text.pop_back();
        line.end = "\r";
      }
      lines.push_back(std::move(line));
      break;
    }
    std::size_t length = newline - start;
    if (length > 0 && content[newline - 1] == '\r') {
      --length;
      line.end = "\r\n";
    } else {
      line.end = "\n";
    }
    line.text.assign(content.substr(start, length));
    lines.push_back(std::move(line));
    start = newline + 1;
  }
  return lines;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A stray CR at either end counts as a blank too: left at the end of a trimmed line it would
// join the line end and turn the line into another one when the file is read again.
bool IsTrimmed(char c) { return IsBlank(c) || c == '\r'; }

std::string Trimmed(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsTrimmed(text[begin])) ++begin;
  while (end > begin && IsTrimmed(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// The key of a line as the server compares it, or "" without "=".
std::string KeyOf(const std::string& text) {
  CIniEntry entry;
  return SplitIniLine(text, entry) ? entry.Key : std::string();
}

std::string ValueOf(const std::string& text) { return text.substr(text.find('=') + 1); }

// A name as it stands on its trimmed line.
std::string TrailingBlanksTrimmed(const std::string& text) {
  std::size_t end = text.size();
  while (end > 0 && IsTrimmed(text[end - 1])) --end;
  return text.substr(0, end);
}

// The block `block` (its Name line first) with `value` as its one Default line.
void ApplyToBlock(std::vector<Line>& block, const std::string& value, const std::string& fileEnd) {
  const std::string line = "Default=" + value;
  bool replaced = false;
  for (std::size_t i = 1; i < block.size();) {
    if (KeyOf(block[i].text) != "DEFAULT") {
      ++i;
      continue;
    }
    if (!replaced) {
      block[i].text = line;
      replaced = true;
      ++i;
    } else {
      // The server would take the later line.
      block.erase(block.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  if (replaced) return;
  std::size_t at = block.size();
  while (at > 1 && block[at - 1].text.empty()) --at;
  Line added{line, block[at - 1].end};
  if (added.end.empty() || added.end == "\r") {
    // The block's last line was the file's last, without a line end: it gets one now.
    block[at - 1].end = fileEnd;
  }
  block.insert(block.begin() + static_cast<std::ptrdiff_t>(at), std::move(added));
}

std::string Describe(const std::string& what, const std::string& path, int error) {
  std::string text = "Unable to " + what + " " + path;
  if (error != 0) text += ": " + std::string(std::strerror(error));
  return text + ".";
}

}  // namespace

DefaultsApplied ApplyDefaultValues(std::string_view content, const std::vector<DefaultValue>& values) {
  DefaultsApplied applied;
  applied.content.assign(content);
  std::vector<Line> lines = SplitKeepingEnds(content);
  std::size_t header = 0;
  while (header < lines.size() && !IsIniSectionHeader(lines[header].text, "Variables")) ++header;
  if (header == lines.size()) return applied;
  applied.sectionFound = true;

  std::string fileEnd = "\n";
  for (const Line& line : lines) {
    if (line.end == "\r\n" || line.end == "\n") {
      fileEnd = line.end;
      break;
    }
  }

  // The section's lines, trimmed; `after` is the first line past it.
  std::vector<Line> section;
  std::size_t after = header + 1;
  for (; after < lines.size(); ++after) {
    Line line{Trimmed(lines[after].text), lines[after].end};
    if (!line.text.empty() && line.text.front() == '[') {
      lines[after].text = line.text;
      break;
    }
    section.push_back(std::move(line));
  }

  std::vector<Line> out;
  out.reserve(section.size() + values.size());
  std::size_t next = 0;  // the value waiting for its variable
  for (std::size_t i = 0; i < section.size();) {
    const bool isName = KeyOf(section[i].text) == "NAME";
    if (!isName || next >= values.size() || ValueOf(section[i].text) != TrailingBlanksTrimmed(values[next].name)) {
      out.push_back(std::move(section[i]));
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end < section.size() && KeyOf(section[end].text) != "NAME") ++end;
    std::vector<Line> block(std::make_move_iterator(section.begin() + static_cast<std::ptrdiff_t>(i)),
                            std::make_move_iterator(section.begin() + static_cast<std::ptrdiff_t>(end)));
    if (values[next].value) {
      ApplyToBlock(block, *values[next].value, fileEnd);
      ++applied.written;
    }
    for (Line& line : block) out.push_back(std::move(line));
    ++next;
    i = end;
  }

  if (applied.written == 0) return applied;
  std::string text;
  text.reserve(content.size() + 64 * static_cast<std::size_t>(applied.written));
  for (std::size_t i = 0; i <= header; ++i) text += lines[i].text + lines[i].end;
  for (const Line& line : out) text += line.text + line.end;
  for (std::size_t i = after; i < lines.size(); ++i) text += lines[i].text + lines[i].end;
  applied.content = std::move(text);
  return applied;
}

DriverConfigWrite WriteDriverDefaults(const std::string& stem, const std::vector<DefaultValue>& values) {
  DriverConfigWrite write;
  if (!IsPlainDriverName(stem)) return write;
  const std::string path = DriverConfigurationPath(stem);
  std::string content;
  int error = 0;
  LinesRead read = ReadSettingsText(path, content, &error);
  if (read == LinesRead::Failed) {
    write.problem = Describe("read", path, error);
    return write;
  }
  if (read == LinesRead::Missing) {
    const std::string driverPath = DriverFilePath(stem);
    if (ReadSettingsText(driverPath, content, &error) != LinesRead::Read) {
      write.problem = Describe("read", driverPath, error);
      return write;
    }
    struct stat driverInfo {};
    const bool haveInfo = ::stat(driverPath.c_str(), &driverInfo) == 0;
    // The driver's folder may exist already; any other failure shows in the copy.
    ::mkdir(ResolvePath(stem).c_str(), 0755);
    errno = 0;
    if (!ReplaceFileAtomically(path, content, 0644)) {
      write.problem = Describe("write", path, errno != 0 ? errno : EIO);
      return write;
    }
    if (haveInfo) {
      const timespec times[2] = {driverInfo.st_atim, driverInfo.st_mtim};
      ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
    write.created = true;
  }

  const DefaultsApplied applied = ApplyDefaultValues(content, values);
  if (!applied.sectionFound) return write;
  write.result = 1;
  if (applied.written == 0) return write;
  errno = 0;
  if (!ReplaceFileAtomically(path, applied.content, 0644)) {
    write.result = 0;
    write.problem = Describe("write", path, errno != 0 ? errno : EIO);
    return write;
  }
  write.written = applied.written;
  return write;
}

}  // namespace gw::setup
