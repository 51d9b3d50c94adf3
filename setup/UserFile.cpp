#include "setup/UserFile.h"

#include "platform/TextFile.h"
#include "server/model/AuthFile.h"

#include <cerrno>
#include <sys/stat.h>

namespace gw::setup {

UserFileContent ReadUserFile(const std::string& path) {
  UserFileContent content;
  if (ReadTextLines(path, content.lines)) {
    content.state = UserFileState::Read;
    return content;
  }
  // Only a file that is not there means "no users yet"; anything else that stops the read must
  // not let an edit write a list without the users it could not see.
  struct stat st;
  const bool missing = ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
  content.state = missing ? UserFileState::Missing : UserFileState::Unreadable;
  content.lines.clear();
  return content;
}

std::optional<std::string> UserOfLine(std::string_view line) {
  std::string name;
  scram::Verifier verifier;
  if (!ParseAuthLine(line, name, verifier)) return std::nullopt;
  return name;
}

std::vector<std::string> UserNames(const std::vector<std::string>& lines) {
  std::vector<std::string> names;
  for (const std::string& line : lines) {
    if (auto name = UserOfLine(line)) names.push_back(std::move(*name));
  }
  return names;
}

bool HasUser(const std::vector<std::string>& lines, std::string_view name) {
  for (const std::string& line : lines) {
    const auto user = UserOfLine(line);
    if (user && *user == name) return true;
  }
  return false;
}

std::vector<std::string> WithUserAdded(const std::vector<std::string>& lines, const std::string& userLine) {
  std::vector<std::string> result;
  result.reserve(lines.size() + 1);
  for (const std::string& line : lines) {
    if (!line.empty()) result.push_back(line);
  }
  result.push_back(userLine);
  return result;
}

std::vector<std::string> WithPasswordChanged(const std::vector<std::string>& lines, std::string_view name,
                                             const std::string& userLine, bool& found) {
  found = false;
  std::vector<std::string> result;
  result.reserve(lines.size());
  for (const std::string& line : lines) {
    if (line.empty()) continue;
    const auto user = UserOfLine(line);
    if (user && *user == name) {
      // The server takes the first line of a name; replacing them all leaves no old password.
      result.push_back(userLine);
      found = true;
    } else {
      result.push_back(line);
    }
  }
  return result;
}

std::vector<std::string> WithUserDeleted(const std::vector<std::string>& lines, std::string_view name, bool& found) {
  found = false;
  std::vector<std::string> result;
  result.reserve(lines.size());
  for (const std::string& line : lines) {
    const auto user = UserOfLine(line);
    if (user && *user == name) {
      found = true;
      continue;
    }
    result.push_back(line);
  }
  return result;
}

}  // namespace gw::setup
