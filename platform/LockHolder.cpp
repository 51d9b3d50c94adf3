#include "LockHolder.h"

#include <charconv>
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

}  // namespace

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
