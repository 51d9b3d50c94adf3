// What the user manager and its password dialog decide, without a window: what the user list
// shows, what OK of the password dialog checks before it changes anything, and the three
// changes of the user list (add a user, change a password, delete a user), each with the
// message the dialog shows. The dialogs (setup/window/UserListDlg.h, PasswordDlg.h) only map
// their controls to these calls.
//
// Every change reads the whole list afresh and replaces it in one step (the writer, by default
// WriteAuthFile: a temporary file renamed over the list, mode 0600, the owner kept), so the
// server, which reads the list at every login, sees either the old list or the new one; a
// failed change leaves the list as it was. Passwords go into the verifier and nowhere else.
//
// The calls block on the file and on the key derivation (a few milliseconds at the default
// iteration count, bench/user_manager_bench); any thread, one change at a time.
#pragma once

#include "server/model/Scram.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gw::setup {

// What the fields of the password dialog hold at most. Names stay short for the lists that
// show them; the password is bounded only by what people type.
inline constexpr int kUserNameLimit = 11;
inline constexpr int kPasswordLimit = 64;

// A message box of the user manager. The box's text is TranslateText(text) + tail: the tail
// carries the user's name and its joining text, which are never translated.
struct UserMessage {
  enum class Icon { Warning, Information, Question };
  enum class Caption { Setup, Gridwarden };  // "Gridwarden Server Setup" or "Gridwarden"
  std::string text;
  std::string tail;
  Icon icon = Icon::Warning;
  Caption caption = Caption::Setup;
  bool operator==(const UserMessage&) const = default;
};

// The English texts, each translated with the client's language file where it is shown.
namespace user_texts {
inline constexpr const char* kNoUsers = "No users currently available.";
inline constexpr const char* kFillIn = "Please fill in username and password.";
inline constexpr const char* kNotConfirmed = "Password not confirmed, please retry.";
inline constexpr const char* kTemporaryOpen = "Unable to open temporary file.";
inline constexpr const char* kAuthorizationOpen = "Unable to open authorization file.";
inline constexpr const char* kTemporaryCreate = "Unable to create temporary file.";
inline constexpr const char* kDuplicate = "Cannot add duplicate username";
inline constexpr const char* kDelete = "Delete";
inline constexpr const char* kNameNotAllowed =
    "A user name cannot hold a colon, a vertical bar or a control character.";
inline constexpr const char* kUserGone = "This user is no longer in the authorization file";
}  // namespace user_texts

// What the user list shows.
struct UserListView {
  std::vector<std::string> names;  // in file order
  int selected = -1;               // the first name, -1 when there is none
  bool deleteAndPasswordEnabled = false;
  std::optional<UserMessage> message;  // "No users currently available." when the list cannot be read
};

// Where OK of the password dialog goes before it changes anything. The fields are checked as
// typed (a name of blanks passes here and is refused by the change).
enum class PasswordFormStep {
  FocusName,          // add mode with an empty name: the focus to the name field
  FocusPassword,      // an empty password
  FocusConfirmation,  // an empty confirmation
  NotConfirmed,       // the two differ: the message, both emptied, the focus to the password field
  Ready,              // go on with the change
};
PasswordFormStep CheckPasswordForm(bool changeMode, std::string_view name, std::string_view password,
                                   std::string_view confirmation);
// The message of NotConfirmed.
UserMessage NotConfirmedMessage();

// The outcome of a change: done, or refused with the message to show.
struct UserChange {
  bool done = false;
  std::optional<UserMessage> message;
  bool userGone = false;  // the password's user was no longer in the list: the list is out of date
};

// Replaces the list at `path` with `lines`; false when it could not (the list is then as it was).
using UserFileWriter = std::function<bool(const std::string& path, const std::vector<std::string>& lines)>;

class UserManager {
 public:
  explicit UserManager(std::string path, int iterations = scram::kDefaultIterations, UserFileWriter writer = {});

  UserListView List() const;

  // A new user. `name` and `password` are the fields' texts; blanks at either end are not part
  // of the record. Refused when either is empty once trimmed, when the list cannot hold the
  // name, when the list exists but cannot be read, when the name is there already (exactly),
  // or when the list cannot be replaced.
  UserChange Add(std::string_view name, std::string_view password) const;

  // A new password for `user`, a name as the list shows it. Refused when the password is empty
  // once trimmed, when the list cannot be read or replaced, and when `user` is no longer in it.
  UserChange ChangePassword(const std::string& user, std::string_view password) const;

  // The question asked before a delete; Yes goes on with Delete.
  static UserMessage DeleteQuestion(const std::string& user);
  // Leaves every line of `user` out. An empty name does nothing; a user no longer there leaves
  // the list untouched.
  UserChange Delete(const std::string& user) const;

 private:
  bool Write(const std::vector<std::string>& lines) const;

  std::string m_path;
  int m_iterations;
  UserFileWriter m_writer;
};

// Blanks (space, tab, line ends) taken from both ends.
std::string_view TrimBlanks(std::string_view text);

// Overwrites a secret's characters before the string lets go of them, and empties it.
void ForgetSecret(std::string& secret);

}  // namespace gw::setup
