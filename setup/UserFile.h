// The user list "AuthFile.dat" as the user manager sees it: its lines, which of them are users,
// and the three edits it makes. A user line is what MakeAuthLine writes (server/model/AuthFile.h)
// and its name is what ParseAuthLine reads; every other line (an older form, a damaged verifier,
// text typed by hand) belongs to nobody, is never listed and passes through every edit as it
// stands. Names compare exactly: whole, case-sensitive, no wildcards.
//
// Reading is a file read; the edits are pure functions of the lines. Any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gw::setup {

// The file's name in the server folder, the setup program's working directory.
inline constexpr const char* kUserFileName = "AuthFile.dat";

enum class UserFileState {
  Read,        // `lines` holds the file (an empty file has no lines)
  Missing,     // there is no file: no users yet
  Unreadable,  // it is there but cannot be read (a folder, no permission, an I/O error)
};

struct UserFileContent {
  UserFileState state = UserFileState::Missing;
  std::vector<std::string> lines;  // without their line ends (LF or CR LF)
};

UserFileContent ReadUserFile(const std::string& path);

// The user a line stands for, or nullopt for a line that is not a user line.
std::optional<std::string> UserOfLine(std::string_view line);

// The users of the lines in file order; a name on two lines is listed twice.
std::vector<std::string> UserNames(const std::vector<std::string>& lines);

bool HasUser(const std::vector<std::string>& lines, std::string_view name);

// `userLine` appended at the end; empty lines are dropped.
std::vector<std::string> WithUserAdded(const std::vector<std::string>& lines, const std::string& userLine);

// Every line of `name` replaced by `userLine`; empty lines are dropped. `found` tells whether
// there was a line of that name.
std::vector<std::string> WithPasswordChanged(const std::vector<std::string>& lines, std::string_view name,
                                             const std::string& userLine, bool& found);

// Every line of `name` left out; empty lines stay where they are. `found` as above.
std::vector<std::string> WithUserDeleted(const std::vector<std::string>& lines, std::string_view name, bool& found);

}  // namespace gw::setup
