#include "LockHolder.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <pwd.h>
#include <fstream>
#include <sstream>
#include <string_view>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <vector>

namespace gw {
namespace {

template <typename Number>
bool ParseNumber(std::string_view text, Number& value, int base) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc() && end == text.data() + text.size();
}

// "fe:00:10954421": the device's major and minor number in hexadecimal, then the inode.
bool SameFile(std::string_view field, const struct stat& file) {
  const std::size_t first = field.find(':');
  const std::size_t second = first == std::string_view::npos ? first : field.find(':', first + 1);
  if (second == std::string_view::npos) return false;
  unsigned int major = 0, minor = 0;
  unsigned long long inode = 0;
  return ParseNumber(field.substr(0, first), major, 16) &&
         ParseNumber(field.substr(first + 1, second - first - 1), minor, 16) &&
         ParseNumber(field.substr(second + 1), inode, 10) && major == ::major(file.st_dev) &&
         minor == ::minor(file.st_dev) && inode == file.st_ino;
}

// At most `limit` bytes of a file of /proc.
std::string ReadProcFile(const std::string& path, std::size_t limit) {
  std::ifstream in(path, std::ios::binary);
  std::string text(limit, '\0');
  in.read(text.data(), static_cast<std::streamsize>(limit));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

// The program a process runs, as a full path: its argv[0] when that is one, else the file it
// executes, else argv[0] taken from its working folder; argv[0] as it stands when neither can be
// read (another user's process, for a plain user).
std::string FullProgramPath(const std::string& processFolder, const std::string& first) {
  if (first.empty() || first.front() == '/') return first;
  std::error_code error;
  std::string executable = std::filesystem::read_symlink(processFolder + "/exe", error).string();
  constexpr std::string_view kDeleted = " (deleted)";
  if (!error && executable.ends_with(kDeleted)) executable.resize(executable.size() - kDeleted.size());
  if (!error && !executable.empty() && executable.front() == '/') return executable;
  if (first.find('/') == std::string::npos) return first;  // found on PATH: its name says enough
  const std::filesystem::path folder = std::filesystem::read_symlink(processFolder + "/cwd", error);
  if (error || !folder.is_absolute()) return first;
  return (folder / first).lexically_normal().string();
}

std::string CommandLineOf(const std::string& processFolder) {
  constexpr std::size_t kLimit = 200;
  std::string line = ReadProcFile(processFolder + "/cmdline", 4096);
  while (!line.empty() && line.back() == '\0') line.pop_back();
  const std::size_t firstEnd = std::min(line.find('\0'), line.size());
  line = FullProgramPath(processFolder, line.substr(0, firstEnd)) + line.substr(firstEnd);
  for (char& c : line) {
    if (c == '\0') c = ' ';
    else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  if (line.size() > kLimit) line = line.substr(0, kLimit) + "...";
  return line;
}

// The user a process runs as (its real user id): the account's name, else "uid N"; "" when
// its status cannot be read.
std::string UserOf(const std::string& processFolder) {
  const std::string status = ReadProcFile(processFolder + "/status", 8192);
  const std::size_t at = status.find("\nUid:");
  if (at == std::string::npos) return {};
  std::istringstream fields(status.substr(at + 5, 64));
  uid_t uid = 0;
  if (!(fields >> uid)) return {};
  struct passwd entry {};
  struct passwd* found = nullptr;
  std::vector<char> buffer(4096);
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) return found->pw_name;
  return "uid " + std::to_string(uid);
}

// The systemd service unit the process runs in ("gwserver.service"), "" when none.
std::string ServiceOf(const std::string& processFolder) {
  const std::string groups = ReadProcFile(processFolder + "/cgroup", 4096);
  std::string unit;
  for (std::size_t start = 0; start < groups.size();) {
    std::size_t end = groups.find('\n', start);
    if (end == std::string::npos) end = groups.size();
    const std::string line = groups.substr(start, end - start);
    const std::string last = line.substr(line.rfind('/') + 1);
    if (last.size() > 8 && last.ends_with(".service") && last.find_first_of(" \t") == std::string::npos)
      unit = last;
    start = end + 1;
  }
  return unit;
}

}  // namespace

std::string HolderDescription(pid_t pid, const std::string& procRoot) {
  if (pid <= 0) return {};
  const std::string folder = procRoot + "/" + std::to_string(pid);
  std::string text = "process " + std::to_string(pid);
  if (const std::string user = UserOf(folder); !user.empty()) text += " of the user " + user;
  const std::string command = CommandLineOf(folder);
  if (!command.empty()) text += ": " + command;
  text += ".";
  const std::string service = ServiceOf(folder);
  if (!service.empty()) text += " It runs as the service " + service + ".";
  return text;
}

std::string ServiceUnitOf(pid_t pid, const std::string& procRoot) {
  if (pid <= 0) return {};
  return ServiceOf(procRoot + "/" + std::to_string(pid));
}

pid_t FlockHolder(const std::string& path, const std::string& locksTable) {
  struct stat file;
  if (::stat(path.c_str(), &file) != 0) return 0;
  std::ifstream table(locksTable);
  // A held lock: "1: FLOCK  ADVISORY  WRITE 1234 fe:00:10954421 0 EOF"; a waiter's line has
  // "->" after the number and holds nothing.
  for (std::string line; std::getline(table, line);) {
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string word; fields.size() < 6 && words >> word;) fields.push_back(word);
    if (fields.size() < 6 || fields[1] != "FLOCK" || fields[3] != "WRITE") continue;
    pid_t pid = 0;
    if (ParseNumber(std::string_view(fields[4]), pid, 10) && pid > 0 && SameFile(fields[5], file)) return pid;
  }
  return 0;
}

}  // namespace gw
