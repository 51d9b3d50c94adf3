/*
 * Turns the user manager's requests into outcomes. Each change reads the user file afresh, checks
 * the request against its lines, builds the new list with the pure edits of UserFile.h and hands
 * the whole list to the writer. Every outcome is a UserChange from Refused or Done, and each
 * refusal carries a UserMessage built by Message. Nothing is kept between calls but the path, the
 * iteration count and the writer. ChangePassword and Delete therefore look their name up again,
 * since the list may have changed since it was shown.
 */
#include "setup/UserManager.h"

#include "server/model/AuthFile.h"
#include "setup/UserFile.h"

namespace gw::setup {

namespace {

// The icon defaults to Warning. The tail is stored apart from the text so that it stays
// untranslated when the box is shown.
UserMessage Message(const char* text, UserMessage::Icon icon = UserMessage::Icon::Warning, std::string tail = {}) {
  UserMessage message;
  message.text = text;
  message.tail = std::move(tail);
  message.icon = icon;
  return message;
}

// `done` stays false, which is how the dialog tells a refusal from a success.
UserChange Refused(UserMessage message) {
  UserChange change;
  change.message = std::move(message);
  return change;
}

UserChange Done() {
  UserChange change;
  change.done = true;
  return change;
}

}  // namespace

// Returns a view into the caller's text, so that text must outlive the result. Empty or all-blank
// input gives an empty view. Example: "  ann\t" gives first 2 and last 4, so the result is "ann"
// (length 3).
std::string_view TrimBlanks(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n\v\f";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

void ForgetSecret(std::string& secret) {
  // A volatile pointer, so the stores are not dropped as dead before the string frees them.
  volatile char* bytes = secret.data();
  for (std::size_t i = 0; i < secret.size(); ++i) bytes[i] = '\0';
  secret.clear();
}

// The order of the checks decides which field gets the focus. The name is checked only in add
// mode. Texts compare as typed, so "abc " and "abc" give NotConfirmed.
PasswordFormStep CheckPasswordForm(bool changeMode, std::string_view name, std::string_view password,
                                   std::string_view confirmation) {
  if (!changeMode && name.empty()) return PasswordFormStep::FocusName;
  if (password.empty()) return PasswordFormStep::FocusPassword;
  if (confirmation.empty()) return PasswordFormStep::FocusConfirmation;
  if (password != confirmation) return PasswordFormStep::NotConfirmed;
  return PasswordFormStep::Ready;
}

UserMessage NotConfirmedMessage() {
  UserMessage message = Message(user_texts::kNotConfirmed);
  message.caption = UserMessage::Caption::Gridwarden;
  return message;
}

UserManager::UserManager(std::string path, int iterations, UserFileWriter writer)
    : m_path(std::move(path)), m_iterations(iterations), m_writer(std::move(writer)) {
  // An empty writer falls back to WriteAuthFile, so a caller may pass its own writer or none.
  if (!m_writer) m_writer = WriteAuthFile;
}

bool UserManager::Write(const std::vector<std::string>& lines) const { return m_writer(m_path, lines); }

UserListView UserManager::List() const {
  UserListView view;
  const UserFileContent content = ReadUserFile(m_path);
  // A missing file and an unreadable one both show the no-users message with no names. A readable
  // file without user lines shows no message and no selection.
  if (content.state != UserFileState::Read) {
    view.message = Message(user_texts::kNoUsers);
    return view;
  }
  view.names = UserNames(content.lines);
  if (!view.names.empty()) {
    view.selected = 0;
    view.deleteAndPasswordEnabled = true;
  }
  return view;
}

UserChange UserManager::Add(std::string_view name, std::string_view password) const {
  const std::string_view user = TrimBlanks(name);
  const std::string_view secret = TrimBlanks(password);
  // Both fields are judged trimmed, and this happens before the file is read.
  if (user.empty() || secret.empty()) return Refused(Message(user_texts::kFillIn, UserMessage::Icon::Information));
  if (!ValidAuthUserName(user)) return Refused(Message(user_texts::kNameNotAllowed));

  const UserFileContent content = ReadUserFile(m_path);
  // A missing file is not refused: its lines are empty, so the add writes a list of one line.
  if (content.state == UserFileState::Unreadable) return Refused(Message(user_texts::kAuthorizationOpen));
  if (HasUser(content.lines, user)) {
    return Refused(Message(user_texts::kDuplicate, UserMessage::Icon::Warning, " : " + std::string(user)));
  }
  const std::string line = MakeAuthLine(user, secret, m_iterations);
  // An empty line from MakeAuthLine is refused like a failed write, so the file is never touched
  // without a verifier.
  if (line.empty() || !Write(WithUserAdded(content.lines, line))) return Refused(Message(user_texts::kTemporaryOpen));
  return Done();
}

UserChange UserManager::ChangePassword(const std::string& user, std::string_view password) const {
  const UserFileContent content = ReadUserFile(m_path);
  // Unlike Add, a missing file is refused too. The file is read before the password is checked, so
  // an unreadable file reports that first.
  if (content.state != UserFileState::Read) return Refused(Message(user_texts::kAuthorizationOpen));
  const std::string_view secret = TrimBlanks(password);
  if (user.empty() || secret.empty()) return Refused(Message(user_texts::kFillIn));
  if (!HasUser(content.lines, user)) {
    UserChange change = Refused(Message(user_texts::kUserGone, UserMessage::Icon::Warning, " : " + user));
    // Tells the dialog its shown list is out of date.
    change.userGone = true;
    return change;
  }
  const std::string line = MakeAuthLine(user, secret, m_iterations);
  bool found = false;
  if (line.empty() || !Write(WithPasswordChanged(content.lines, user, line, found))) {
    return Refused(Message(user_texts::kTemporaryCreate));
  }
  return Done();
}

UserMessage UserManager::DeleteQuestion(const std::string& user) {
  return Message(user_texts::kDelete, UserMessage::Icon::Question, " " + user + "?");
}

UserChange UserManager::Delete(const std::string& user) const {
  // Nothing is read or written for an empty name.
  if (user.empty()) return Done();
  const UserFileContent content = ReadUserFile(m_path);
  if (content.state != UserFileState::Read) return Refused(Message(user_texts::kAuthorizationOpen));
  bool found = false;
  const std::vector<std::string> lines = WithUserDeleted(content.lines, user, found);
  if (!found) return Done();  // someone else took it out meanwhile: nothing to write
  if (!Write(lines)) return Refused(Message(user_texts::kTemporaryCreate));
  return Done();
}

}  // namespace gw::setup
