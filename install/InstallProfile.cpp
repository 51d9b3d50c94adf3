/*
 * Turns the installation profile text into entries and answers questions about them.
 * ParseInstallProfile splits the text at LF and hands each line to ParseProfileLine, which sorts
 * it into comment, empty, end mark or entry; for an entry it checks the file name and then the
 * folder before it looks up the component and its installed spelling. ReadInstallProfile loads the
 * whole file before parsing, so callers hold every entry before the copying starts. The path
 * helpers join an entry to the media or installation root, and the size and presence functions
 * walk the Copy entries through them, treating a file they cannot stat as zero bytes or as absent.
 */
#include "install/InstallProfile.h"

#include "platform/Paths.h"
#include "server/model/DriverRefresh.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace gw::install {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Strips any run of CR and LF at the end, so a line from a CR LF file parses the same as one from
// an LF file.
std::string_view TrimLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  return line;
}

// Only space and tab count as blanks; other whitespace stays part of the text.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Why `folder` (already with "/" separators) would lead outside the installation, or "".
std::string FolderRefusal(const std::string& folder) {
  if (!folder.empty() && folder.front() == '/') return "is an absolute path";
  // Any second character ':' ("C:/x") is refused as a drive, whatever the first character is.
  if (folder.size() >= 2 && folder[1] == ':') return "names a drive";
  std::istringstream parts(folder);
  std::string part;
  // Splits at "/" and matches whole parts only: "a/../b" is refused, while "a..b" or "..x" pass.
  while (std::getline(parts, part, '/')) {
    if (part == "..") return "climbs out of its folder with \"..\"";
  }
  return {};
}

// The component's folder in its installed spelling, then the rest as written.
std::string TargetFolderOf(const std::string& folder, Component component) {
  // Replaces the first canonical.size() characters, which ComponentOfDirectory matched ignoring
  // case, with the installed spelling: "CLIENT/help" with "Client" gives rest "/help" and so
  // "Client/help".
  const std::string_view canonical = InfoOf(component).folder;
  std::string rest = folder.substr(canonical.size());
  return std::string(canonical) + rest;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

ProfileLine ParseProfileLine(std::string_view raw, int lineNumber) {
  ProfileLine result;
  const std::string_view line = TrimLineEnd(raw);
  // Tested before any blanks are skipped, so only a ';' in the very first column makes a comment.
  if (!line.empty() && line.front() == ';') {
    result.kind = ProfileLine::Kind::Comment;
    return result;
  }
  std::string_view text = line;
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  // The leading blanks are already gone, so this asks whether only trailing blanks remain.
  if (TrimBlanks(text).empty()) {
    result.kind = ProfileLine::Kind::Empty;
    return result;
  }
  // Compared with the trailing blanks still in place: " *" ends the profile, while "* " goes on to
  // be read as an entry.
  if (text == "*") {
    result.kind = ProfileLine::Kind::End;
    return result;
  }

  result.kind = ProfileLine::Kind::Entry;
  ProfileEntry& entry = result.entry;
  entry.lineNumber = lineNumber;
  std::size_t nameEnd = 0;
  while (nameEnd < text.size() && !IsBlank(text[nameEnd])) ++nameEnd;
  entry.fileName = std::string(text.substr(0, nameEnd));
  const std::string_view options = text.substr(nameEnd);
  const std::size_t marker = options.find("/%");
  if (marker != std::string_view::npos) {
    // Only the first "/%" counts, and the whole rest of the line after it, trimmed of blanks,
    // becomes the folder: "gward /x /%Client/" gives "Client" once the trailing "/" is removed.
    entry.folder = ToNativePath(TrimBlanks(options.substr(marker + 2)));
    while (!entry.folder.empty() && entry.folder.back() == '/') entry.folder.pop_back();
  }

  // The name is checked before the folder, and both checks come before the component lookup, so a
  // refused line carries its message and never gets a component.
  if (!IsPlainDriverName(entry.fileName)) {
    entry.kind = ProfileEntry::Kind::Refused;
    entry.refusal = "The installation profile line " + std::to_string(lineNumber) + " names " +
                    Quoted(entry.fileName) + ", which is not a plain file name. The line is skipped.";
    return result;
  }
  if (const std::string why = FolderRefusal(entry.folder); !why.empty()) {
    entry.kind = ProfileEntry::Kind::Refused;
    entry.refusal = "The installation profile line " + std::to_string(lineNumber) + " names the folder " +
                    Quoted(entry.folder) + ", which " + why + ". The line is skipped.";
    return result;
  }
  // With no "/%" the folder is empty and no lookup is made; such NoFolder entries stay in the
  // profile but copy nothing.
  entry.component = entry.folder.empty() ? std::nullopt : ComponentOfDirectory(entry.folder);
  if (!entry.component) {
    entry.kind = ProfileEntry::Kind::NoFolder;
    return result;
  }
  entry.kind = ProfileEntry::Kind::Copy;
  entry.targetFolder = TargetFolderOf(entry.folder, *entry.component);
  return result;
}

InstallProfile ParseInstallProfile(std::string_view text) {
  InstallProfile profile;
  int lineNumber = 0;
  // Line numbers count from 1 over every line, comments and empty lines included, so a refusal
  // names the line as the user sees it in the file.
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // When no LF is left, substr(0, npos) takes the last line and the loop ends; a text ending in
    // LF yields no extra empty line.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const ProfileLine parsed = ParseProfileLine(line, ++lineNumber);
    // Lines after the first end mark are never parsed.
    if (parsed.kind == ProfileLine::Kind::End) break;
    // Refused and NoFolder entries are kept along with Copy ones, so every counted line shows up
    // in the copying's progress.
    if (parsed.kind == ProfileLine::Kind::Entry) profile.entries.push_back(parsed.entry);
  }
  return profile;
}

bool ReadInstallProfile(const std::string& path, InstallProfile& profile, int& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    // If the failed open left errno at 0, ENOENT is reported, so the caller never receives 0 for a
    // failure.
    error = errno != 0 ? errno : ENOENT;
    return false;
  }
  std::ostringstream text;
  text << file.rdbuf();
  // Only a failure while reading counts as an error; an empty file reads as a profile with no
  // entries.
  if (file.bad()) {
    error = EIO;
    return false;
  }
  profile = ParseInstallProfile(text.str());
  error = 0;
  return true;
}

std::string SourcePathOf(const ProfileEntry& entry, const std::string& sourceRoot) {
  return ResolvePath(entry.folder + "/" + entry.fileName, sourceRoot);
}

std::string TargetPathOf(const ProfileEntry& entry, const std::string& targetRoot) {
  // Plain joining with no lookup of letter case: targetFolder already has the installed spelling.
  return targetRoot + "/" + entry.targetFolder + "/" + entry.fileName;
}

ComponentSizes MeasureComponentSizes(const InstallProfile& profile, const std::string& sourceRoot) {
  ComponentSizes sizes{};
  for (const auto& entry : profile.entries) {
    if (entry.kind != ProfileEntry::Kind::Copy) continue;
    std::error_code error;
    const auto size = std::filesystem::file_size(SourcePathOf(entry, sourceRoot), error);
    // A missing or unreadable source adds nothing; the sum is kept per component, the
    // documentation included.
    if (!error) sizes[static_cast<std::size_t>(*entry.component)] += size;
  }
  return sizes;
}

std::uint64_t SpaceRequiredAt(const InstallProfile& profile, const std::string& sourceRoot,
                              const std::string& targetRoot, const ComponentSelection& selection) {
  const auto sizeOf = [](const std::string& path) -> std::int64_t {
    std::error_code error;
    struct stat info {};
    // lstat means a link or any other non-regular file counts as 0 bytes, not as the size of what
    // it points to.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<std::int64_t>(size);
  };
  std::int64_t growth = 0;  // what the files copied so far added (or, below 0, freed)
  std::int64_t peak = 0;
  for (const auto& entry : profile.entries) {
    if (entry.kind != ProfileEntry::Kind::Copy || !selection.Selected(*entry.component)) continue;
    const std::int64_t fresh = sizeOf(SourcePathOf(entry, sourceRoot));
    // Example: new 100 over old 80, then new 50 over old 60: peak = 100 and growth = 20; then peak
    // = max(100, 20 + 50) = 100 and growth = 10; the result is the base plus 100.
    peak = std::max(peak, growth + fresh);
    growth += fresh - sizeOf(TargetPathOf(entry, targetRoot));
  }
  // Peak starts at 0, so an upgrade in which every file shrinks still needs the base amount and
  // never a negative number.
  return kBaseSpaceRequired + static_cast<std::uint64_t>(std::max(peak, growth));
}

ComponentPresence ComponentsOnMedia(const InstallProfile& profile, const std::string& sourceRoot) {
  ComponentPresence present{};
  for (const auto& entry : profile.entries) {
    // Documentation entries are left out: only choosable components are offered or dropped.
    if (entry.kind != ProfileEntry::Kind::Copy || *entry.component == Component::Document) continue;
    struct stat info {};
    // lstat counts a link as present, as the header promises; a directory under the file's name
    // does not count.
    if (::lstat(SourcePathOf(entry, sourceRoot).c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
      present[static_cast<std::size_t>(*entry.component)] = true;
  }
  return present;
}

std::vector<std::string> KeepOnlyComponentsOnMedia(ComponentSelection& selection, const ComponentPresence& present) {
  std::vector<std::string> dropped;
  // Components are walked by index in enum order, so the dropped titles come out in that order.
  for (int i = 0; i < kChoosableComponents; ++i) {
    const auto component = static_cast<Component>(i);
    if (present[static_cast<std::size_t>(i)] || !selection.Selected(component)) continue;
    selection.Set(component, false);
    dropped.push_back(InfoOf(component).title);
  }
  return dropped;
}

std::uint64_t SpaceNeeded(const std::optional<InstallProfile>& profile, const std::string& sourceRoot,
                          const std::string& targetRoot, const ComponentSelection& selection,
                          const ComponentSizes& sizes) {
  // With the profile, the need is measured against what is already at the target; without it, only
  // the measured media sizes are used.
  return profile ? SpaceRequiredAt(*profile, sourceRoot, targetRoot, selection) : SpaceRequired(selection, sizes);
}

}  // namespace gw::install
