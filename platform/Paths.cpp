#include "Paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace gw {
namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : char(c); };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The entry of `directory` whose name equals `name` but for letter case; the first in byte
// order when several do, so the answer does not depend on the directory's internal order.
std::string FindIgnoringCase(const std::string& directory, const std::string& name) {
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (!dir) return {};
  std::string best;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view candidate(entry->d_name);
    if (candidate == "." || candidate == "..") continue;
    if (EqualsIgnoringCase(candidate, name) && (best.empty() || candidate < best)) best = candidate;
  }
  ::closedir(dir);
  return best;
}

std::vector<std::string> Components(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return parts;
}

std::string Join(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

}  // namespace

std::string ToNativePath(std::string_view path) {
  std::string native(path);
  std::replace(native.begin(), native.end(), '\\', '/');
  return native;
}

std::string ResolvePath(std::string_view path, const std::string& base) {
  const std::string native = ToNativePath(path);
  if (native.empty()) return base;
  const bool absolute = native.front() == '/';
  const bool trailingSlash = native.back() == '/';

  // `result` is what we hand back; `lookup` is the same place as the file system sees it
  // (a relative result with an empty base is looked up from the current directory).
  std::string result = absolute ? "/" : base;
  bool matching = true;
  for (const std::string& part : Components(native)) {
    std::string chosen = part;
    if (matching && part != "." && part != "..") {
      const std::string exact = Join(result.empty() ? "." : result, part);
      if (!Exists(exact)) {
        const std::string found = FindIgnoringCase(result.empty() ? "." : result, part);
        if (found.empty()) {
          matching = false;  // nothing below a missing folder can exist
        } else {
          chosen = found;
        }
      }
    }
    result = Join(result, chosen);
  }
  if (trailingSlash && !result.empty() && result.back() != '/') result += '/';
  return result;
}

SplitPath SplitDirectory(std::string_view path) {
  const std::size_t separator = path.find_last_of("/\\");
  if (separator == std::string_view::npos) return {std::string(), std::string(path)};
  const std::size_t directoryLength = separator == 0 ? 1 : separator;
  return {std::string(path.substr(0, directoryLength)), std::string(path.substr(separator + 1))};
}

}  // namespace gw
