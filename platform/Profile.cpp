#include "Profile.h"

#include "Paths.h"
#include "PrivateFolder.h"
#include "TextFile.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gw {
namespace {

// The file format: "[App]" lines open a section, "Key=Value" lines follow (the key ends at
// the first "="; nothing is trimmed). Any other line (blank, or a ";" or "#" comment) is kept as
// it is when the file is rewritten; no key may start with those characters, so none matches one.

bool IsSectionLine(const std::string& line) {
  return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

// What a file line could not hold without changing its meaning is refused.
bool ValidApp(const std::string& app) {
  return !app.empty() && !HasLineBreak(app) && app.find(']') == std::string::npos;
}
bool ValidKey(const std::string& key) {
  return !key.empty() && !HasLineBreak(key) && key.find('=') == std::string::npos && key[0] != '[' &&
         key[0] != ';' && key[0] != '#';
}
bool ValidValue(const std::string& value) { return !HasLineBreak(value); }

bool IsKeyLine(const std::string& line, const std::string& key) {
  return line.size() > key.size() && line[key.size()] == '=' && line.compare(0, key.size(), key) == 0;
}

// Index just past the section that starts at `header` (the next section line or the end).
std::size_t SectionEnd(const std::vector<std::string>& lines, std::size_t header) {
  std::size_t i = header + 1;
  while (i < lines.size() && !IsSectionLine(lines[i])) ++i;
  return i;
}

std::size_t FindSection(const std::vector<std::string>& lines, const std::string& app, std::size_t from = 0) {
  const std::string header = "[" + app + "]";
  for (std::size_t i = from; i < lines.size(); ++i) {
    if (lines[i] == header) return i;
  }
  return lines.size();
}

std::optional<std::string> FindValue(const std::vector<std::string>& lines, const std::string& app,
                                     const std::string& key) {
  const std::size_t header = FindSection(lines, app);
  if (header == lines.size()) return std::nullopt;
  const std::size_t end = SectionEnd(lines, header);
  for (std::size_t i = header + 1; i < end; ++i) {
    if (IsKeyLine(lines[i], key)) return lines[i].substr(key.size() + 1);
  }
  return std::nullopt;
}

// Sets the first occurrence of app/key, adding the key (and the section) where missing.
void SetValue(std::vector<std::string>& lines, const std::string& app, const std::string& key,
              const std::string& value) {
  const std::string line = key + "=" + value;
  const std::size_t header = FindSection(lines, app);
  if (header == lines.size()) {
    if (!lines.empty() && !lines.back().empty()) lines.emplace_back();
    lines.push_back("[" + app + "]");
    lines.push_back(line);
    return;
  }
  const std::size_t end = SectionEnd(lines, header);
  std::size_t insertAt = header + 1;
  for (std::size_t i = header + 1; i < end; ++i) {
    if (IsKeyLine(lines[i], key)) {
      lines[i] = line;
      return;
    }
    if (!lines[i].empty()) insertAt = i + 1;  // new keys go before the blank lines that part sections
  }
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), line);
}

// Removes app/key from every section of that name; true when anything was removed.
bool RemoveValue(std::vector<std::string>& lines, const std::string& app, const std::string& key) {
  bool removed = false;
  for (std::size_t header = FindSection(lines, app); header < lines.size();
       header = FindSection(lines, app, header + 1)) {
    for (std::size_t i = header + 1; i < SectionEnd(lines, header);) {
      if (IsKeyLine(lines[i], key)) {
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
        removed = true;
      } else {
        ++i;
      }
    }
  }
  return removed;
}

// The profile's lines; a missing file is an empty profile. False when the file exists but
// cannot be read: a writer must then leave it alone rather than replace it with less.
bool LoadProfile(const std::string& path, std::vector<std::string>& lines) {
  lines.clear();
  if (ReadTextLines(path, lines)) return true;
  struct stat st;
  return ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
}

// Holds an exclusive flock on "<profile>.lock" for the life of the object. The lock lives
// on its own file because the profile itself is replaced by rename on every write.
class ProfileWriteLock {
 public:
  explicit ProfileWriteLock(const std::string& profile) {
    // The user's configuration folders it makes (~/.config, ~/.config/gridwarden) are the
    // user's alone, whatever the umask: others could plant files there that run as the user.
    const std::string directory = SplitDirectory(profile).directory;
    if (!directory.empty()) MakePrivateFolders(directory);
    m_fd = ::open((profile + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0) return;
    int rc;
    do {
      rc = ::flock(m_fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      ::close(m_fd);
      m_fd = -1;
    }
  }
  ~ProfileWriteLock() {
    if (m_fd >= 0) ::close(m_fd);  // closing releases the flock
  }
  ProfileWriteLock(const ProfileWriteLock&) = delete;
  ProfileWriteLock& operator=(const ProfileWriteLock&) = delete;
  bool Held() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
};

// Re-reads the profile under the lock, applies `change` and replaces the file when it changed.
template <typename Change>
bool UpdateProfileAt(const std::string& path, unsigned mode, Change change) {
  if (path.empty()) return false;
  ProfileWriteLock lock(path);
  if (!lock.Held()) return false;
  std::vector<std::string> lines;
  if (!LoadProfile(path, lines)) return false;
  if (!change(lines)) return true;  // already as asked
  return WriteTextLinesAtomically(path, lines, LineEnd::LF, mode);
}

template <typename Change>
bool UpdateProfile(Change change) {
  return UpdateProfileAt(ProfilePath(), 0600, change);
}

std::optional<std::vector<std::string>> ReadProfileLinesAt(const std::string& path) {
  if (path.empty()) return std::nullopt;
  std::vector<std::string> lines;
  if (!ReadTextLines(path, lines)) return std::nullopt;
  return lines;
}

std::string HomeDirectory() {
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
  passwd entry;
  passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir) {
    return found->pw_dir;
  }
  return {};
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string ProfilePath() {
  if (const char* explicitPath = std::getenv("GRIDWARDEN_PROFILE"); explicitPath && explicitPath[0]) {
    return explicitPath;
  }
  return UserConfigFile("profile.ini");
}

std::string UserConfigFile(const std::string& fileName) {
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/') {
    return std::string(config) + "/gridwarden/" + fileName;
  }
  const std::string home = HomeDirectory();
  if (home.empty()) return {};
  return home + "/.config/gridwarden/" + fileName;
}

std::optional<std::string> ProfileReadString(const std::string& app, const std::string& key) {
  return ProfileReadStringAt(ProfilePath(), app, key);
}

std::optional<std::string> ProfileReadStringAt(const std::string& profile, const std::string& app,
                                               const std::string& key) {
  if (!ValidApp(app) || !ValidKey(key)) return std::nullopt;
  const auto lines = ReadProfileLinesAt(profile);
  if (!lines) return std::nullopt;
  return FindValue(*lines, app, key);
}

long ProfileReadInt(const std::string& app, const std::string& key, long defaultValue) {
  const auto text = ProfileReadString(app, key);
  if (!text || text->empty()) return defaultValue;
  long value = 0;
  const char* first = text->data();
  const char* last = first + text->size();
  const auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end != last) return defaultValue;
  return value;
}

std::optional<std::vector<std::uint8_t>> ProfileReadBinary(const std::string& app, const std::string& key) {
  const auto text = ProfileReadString(app, key);
  if (!text || text->size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text->size() / 2);
  for (std::size_t i = 0; i < text->size(); i += 2) {
    const int high = HexDigit((*text)[i]);
    const int low = HexDigit((*text)[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return bytes;
}

bool ProfileWriteString(const std::string& app, const std::string& key, const std::string& value) {
  if (!ValidApp(app) || !ValidKey(key) || !ValidValue(value)) return false;
  return UpdateProfile([&](std::vector<std::string>& lines) {
    if (FindValue(lines, app, key) == value) return false;
    SetValue(lines, app, key, value);
    return true;
  });
}

bool ProfileWriteStringAt(const std::string& profile, const std::string& app, const std::string& key,
                          const std::string& value, unsigned mode) {
  if (!ValidApp(app) || !ValidKey(key) || !ValidValue(value)) return false;
  return UpdateProfileAt(profile, mode, [&](std::vector<std::string>& lines) {
    if (FindValue(lines, app, key) == value) return false;
    SetValue(lines, app, key, value);
    return true;
  });
}

bool ProfileWriteBinary(const std::string& app, const std::string& key, const std::vector<std::uint8_t>& value) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(value.size() * 2);
  for (const std::uint8_t byte : value) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return ProfileWriteString(app, key, text);
}

bool ProfileDeleteKey(const std::string& app, const std::string& key) {
  if (!ValidApp(app) || !ValidKey(key)) return false;
  return UpdateProfile([&](std::vector<std::string>& lines) { return RemoveValue(lines, app, key); });
}

}  // namespace gw
