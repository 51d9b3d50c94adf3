// The user manager without its windows: what the list shows, what OK of the user dialog
// checks, and the three changes of the user list with their messages, on real files.
#include "setup/UserManager.h"

#include "TestSupport.h"
#include "platform/TextFile.h"
#include "server/model/AuthFile.h"
#include "setup/UserFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace gw::setup;
using Lines = std::vector<std::string>;
using Icon = UserMessage::Icon;

constexpr int kFast = gw::scram::kMinIterations;

std::string Line(const std::string& name, const std::string& password = "pw") {
  return gw::MakeAuthLine(name, password, kFast);
}

// Whether `line` is the user line of `name` and lets `password` log in.
bool Verifies(const std::string& line, const std::string& name, const std::string& password) {
  // Recomputing the verifier from the candidate password with the salt and iteration count stored
  // in the line lets a test check a password without knowing that salt; a wrong name fails before
  // any hashing.
  std::string parsed;
  gw::scram::Verifier verifier;
  if (!gw::ParseAuthLine(line, parsed, verifier) || parsed != name) return false;
  const gw::scram::Verifier again = gw::scram::MakeVerifier(password, verifier.salt, verifier.iterations);
  return gw::scram::KeysEqual(again.storedKey, verifier.storedKey);
}

// The defaults match most expected messages below: a Warning icon and no tail.
UserMessage Msg(const char* text, Icon icon = Icon::Warning, std::string tail = {}) {
  UserMessage message;
  message.text = text;
  message.tail = std::move(tail);
  message.icon = icon;
  return message;
}

unsigned ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  // The 07777 mask drops the file-type bits, so the result compares directly with 0600.
  return st.st_mode & 07777;
}

class UserManagerTest : public ::testing::Test {
 protected:
  std::string Path() const { return m_dir.File("AuthFile.dat"); }
  // Each call makes a fresh manager on the same path, so nothing carries over between calls except
  // the file itself.
  UserManager Users() const { return UserManager(Path(), kFast); }
  // A manager whose every replacement of the list fails, as a full disk would make it.
  UserManager FailingUsers() const {
    // Every replacement here returns false, which drives the failure path without filling a disk.
    return UserManager(Path(), kFast, [](const std::string&, const Lines&) { return false; });
  }
  void WriteFile(const std::string& content, unsigned mode = 0600) {
    m_dir.Write("AuthFile.dat", content);
    // Setting the mode explicitly gives the mode tests a known start, whatever the process umask.
    ASSERT_EQ(::chmod(Path().c_str(), mode), 0);
  }
  std::string Content() const { return m_dir.Read("AuthFile.dat"); }
  Lines FileLines() const {
    Lines lines;
    EXPECT_TRUE(gw::ReadTextLines(Path(), lines));
    return lines;
  }

  gw::test::TempDir m_dir;
};

TEST_F(UserManagerTest, TheListShowsUsersInFileOrderWithTheFirstSelected) {
  // No file: the message, nothing to delete or change.
  UserListView view = Users().List();
  EXPECT_EQ(view.message, Msg(user_texts::kNoUsers));
  EXPECT_TRUE(view.names.empty());
  // -1 stands for no selection.
  EXPECT_EQ(view.selected, -1);
  EXPECT_FALSE(view.deleteAndPasswordEnabled);

  // A file whose users were all deleted: an empty list and no message.
  WriteFile("\n\n");
  view = Users().List();
  // Empty lines alone still make a list that exists, so no message is shown; the message marks
  // only a list that is missing or cannot be read.
  EXPECT_FALSE(view.message.has_value());
  EXPECT_TRUE(view.names.empty());
  EXPECT_FALSE(view.deleteAndPasswordEnabled);

  // Lines that are no users are not listed.
  WriteFile("garbage\r\n" + Line("zed") + "\r\n\r\n" + Line("Alice") + "\r\nKq7#mZ/xP2vR!s9LdW4nT+e)\r\n");
  view = Users().List();
  EXPECT_FALSE(view.message.has_value());
  EXPECT_EQ(view.names, (Lines{"zed", "Alice"}));
  // Garbage, empty and old-form lines are skipped, names keep file order and letter case, and
  // index 0 is selected.
  EXPECT_EQ(view.selected, 0);
  EXPECT_TRUE(view.deleteAndPasswordEnabled);

  // Only lines that are no users: an empty list.
  WriteFile("only garbage\n");
  view = Users().List();
  EXPECT_FALSE(view.message.has_value());
  EXPECT_TRUE(view.names.empty());
  EXPECT_FALSE(view.deleteAndPasswordEnabled);

  // A list that is there but cannot be read says so, like a missing one.
  std::filesystem::remove(Path());
  std::filesystem::create_directories(Path());
  // A folder in the list's place gets the same message as a missing list.
  EXPECT_EQ(Users().List().message, Msg(user_texts::kNoUsers));
}

TEST_F(UserManagerTest, OkChecksTheFieldsInTheirOrder) {
  const struct {
    bool changeMode;
    const char* name;
    const char* password;
    const char* confirmation;
    PasswordFormStep step;
  } cases[] = {
      {false, "", "", "", PasswordFormStep::FocusName},
      {false, "", "pw", "pw", PasswordFormStep::FocusName},
      {true, "", "pw", "pw", PasswordFormStep::Ready},  // the name is given in change mode
      {false, "bob", "", "pw", PasswordFormStep::FocusPassword},
      {true, "bob", "", "", PasswordFormStep::FocusPassword},
      {false, "bob", "pw", "", PasswordFormStep::FocusConfirmation},
      {false, "   ", "pw", "pw", PasswordFormStep::Ready},  // refused by the change, with its message
      {false, "bob", "Secret", "secret", PasswordFormStep::NotConfirmed},
      {false, "bob", "secret", "secreT", PasswordFormStep::NotConfirmed},
      {false, "bob", "secret", "secret ", PasswordFormStep::NotConfirmed},
      {false, "bob", "secret", "secre", PasswordFormStep::NotConfirmed},
      {true, "bob", "s*", "st", PasswordFormStep::NotConfirmed},
      {true, "bob", "secret", "secret", PasswordFormStep::Ready},
  };
  // The name is checked first except in change mode, then the password, then the confirmation,
  // then exact equality; a name of blanks passes here and is refused later by Add, while letter
  // case, a trailing blank, a prefix or "*" all count as mismatches.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "/" + c.password + "/" + c.confirmation);
    EXPECT_EQ(CheckPasswordForm(c.changeMode, c.name, c.password, c.confirmation), c.step);
  }
  UserMessage notConfirmed = Msg(user_texts::kNotConfirmed);
  // The not-confirmed message also sets a caption, which Msg leaves unset.
  notConfirmed.caption = UserMessage::Caption::Gridwarden;
  EXPECT_EQ(NotConfirmedMessage(), notConfirmed);
}

TEST_F(UserManagerTest, AddingTheFirstUserCreatesTheListMode0600) {
  const UserChange change = Users().Add("operator", "battery backup");
  EXPECT_TRUE(change.done);
  EXPECT_FALSE(change.message.has_value());
  const Lines lines = FileLines();
  ASSERT_EQ(lines.size(), 1u);
  // The stored line verifies the exact password; a change of letter case fails.
  EXPECT_TRUE(Verifies(lines[0], "operator", "battery backup"));
  EXPECT_FALSE(Verifies(lines[0], "operator", "Battery backup"));
  // The file ends with a newline, is created with mode 0600 and holds no plain text of the
  // password.
  EXPECT_EQ(Content().back(), '\n');
  EXPECT_EQ(ModeOf(Path()), 0600u);
  EXPECT_EQ(Content().find("battery backup"), std::string::npos);
}

TEST_F(UserManagerTest, AddComparesNamesExactlyAndTrimsBlanks) {
  ASSERT_TRUE(Users().Add("ab", "pw-ab").done);
  ASSERT_TRUE(Users().Add("Alice", "pw-alice").done);

  // Another letter case is another user; "*" and "?" mean themselves.
  for (const char* name : {"AB", "aB", "a*", "a?", "alice"}) {
    const UserChange change = Users().Add(name, "pw");
    EXPECT_TRUE(change.done) << name;
    EXPECT_FALSE(change.message.has_value()) << name;
  }
  EXPECT_EQ(UserNames(FileLines()), (Lines{"ab", "Alice", "AB", "aB", "a*", "a?", "alice"}));

  // The same name, also typed with blanks around it, is a duplicate; the file stays as it was.
  const std::string before = Content();
  for (const char* name : {"ab", "  ab", "ab\t ", "a*"}) {
    const UserChange change = Users().Add(name, "other");
    EXPECT_FALSE(change.done) << name;
    // The tail names the trimmed input, so "  ab" reports " : ab", and "a*" matches only the
    // literal user a*.
    EXPECT_EQ(change.message,
              Msg(user_texts::kDuplicate, Icon::Warning, std::string(" : ") + std::string(TrimBlanks(name))));
  }
  EXPECT_EQ(Content(), before);

  // Blanks around the name and the password are not part of the record.
  ASSERT_TRUE(Users().Add("  carol \t", "\t secret  ").done);
  const Lines lines = FileLines();
  // The record keeps the trimmed name and password: "secret" logs in, the untrimmed text does not.
  EXPECT_TRUE(Verifies(lines.back(), "carol", "secret"));
  EXPECT_FALSE(Verifies(lines.back(), "carol", "\t secret  "));
}

TEST_F(UserManagerTest, AddRefusesWhatTheListCannotHoldAndChangesNothing) {
  WriteFile("keep me\n" + Line("ab") + "\n");
  const std::string before = Content();
  const struct {
    const char* what;
    std::string name;
    std::string password;
    UserMessage message;
  } cases[] = {
      {"a name of blanks", "   ", "pw", Msg(user_texts::kFillIn, Icon::Information)},
      {"a password of blanks", "dave", " \t ", Msg(user_texts::kFillIn, Icon::Information)},
      {"both empty", "", "", Msg(user_texts::kFillIn, Icon::Information)},
      {"a colon", "da:ve", "pw", Msg(user_texts::kNameNotAllowed)},
      {"a vertical bar", "da|ve", "pw", Msg(user_texts::kNameNotAllowed)},
      {"a control character", "da\x01ve", "pw", Msg(user_texts::kNameNotAllowed)},
      {"a tab inside", "da\tve", "pw", Msg(user_texts::kNameNotAllowed)},
      {"DEL", "dave\x7F", "pw", Msg(user_texts::kNameNotAllowed)},
  };
  // Blank fields, judged after trimming, get the fill-in message with an Information icon; a
  // colon, a vertical bar, control characters, an inner tab and DEL are refused as names with a
  // Warning, since trimming removes blanks only at the ends.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const UserChange change = Users().Add(c.name, c.password);
    EXPECT_FALSE(change.done);
    EXPECT_EQ(change.message, c.message);
  }
  // No refusal touches the file, so "keep me" and ab survive byte for byte.
  EXPECT_EQ(Content(), before);
}

TEST_F(UserManagerTest, AFailedReplacementLeavesTheListAsItWas) {
  const std::string content = "\n" + Line("alice") + "\nold-form-record\n";
  WriteFile(content);
  const struct {
    const char* what;
    std::function<UserChange(const UserManager&)> change;
    const char* message;
  } cases[] = {
      {"add", [](const UserManager& users) { return users.Add("bob", "pw"); }, user_texts::kTemporaryOpen},
      {"password", [](const UserManager& users) { return users.ChangePassword("alice", "new"); },
       user_texts::kTemporaryCreate},
      {"delete", [](const UserManager& users) { return users.Delete("alice"); }, user_texts::kTemporaryCreate},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Adding reports kTemporaryOpen and the other two report kTemporaryCreate; in every case the
    // content stays byte for byte as written.
    const UserChange change = c.change(FailingUsers());
    EXPECT_FALSE(change.done);
    EXPECT_EQ(change.message, Msg(c.message));
    EXPECT_EQ(Content(), content);
  }
}

TEST_F(UserManagerTest, AListThatCannotBeReadIsNeverOverwritten) {
  // A folder in the list's place stands for any list that is there but cannot be read: adding
  // must not start a new list without the users it could not see.
  std::filesystem::create_directories(Path());
  // All three changes refuse with the same message and leave the folder in place.
  EXPECT_EQ(Users().Add("bob", "pw").message, Msg(user_texts::kAuthorizationOpen));
  EXPECT_EQ(Users().ChangePassword("bob", "pw").message, Msg(user_texts::kAuthorizationOpen));
  EXPECT_EQ(Users().Delete("bob").message, Msg(user_texts::kAuthorizationOpen));
  EXPECT_TRUE(std::filesystem::is_directory(Path()));

  // Without a list there is nothing to change or delete.
  std::filesystem::remove(Path());
  // With no list at all, changing and deleting give that message too and create no file; only Add
  // starts a list.
  EXPECT_EQ(Users().ChangePassword("bob", "pw").message, Msg(user_texts::kAuthorizationOpen));
  EXPECT_EQ(Users().Delete("bob").message, Msg(user_texts::kAuthorizationOpen));
  EXPECT_FALSE(std::filesystem::exists(Path()));
}

TEST_F(UserManagerTest, ChangingAPasswordReplacesEveryLineOfTheUserAndDropsEmptyLines) {
  const std::string other = Line("alice2", "pw2");
  WriteFile("\r\n" + Line("alice", "old") + "\r\nold-form-record\r\n\r\n" + other + "\r\n" + Line("alice", "older") +
            "\r\n" + Line("ALICE", "old") + "\r\n");
  // The file holds two empty lines, two alice lines, alice2 and ALICE; five lines remain: both
  // alice lines carry the trimmed new password, alice2 is no prefix match and ALICE is another
  // user.
  const UserChange change = Users().ChangePassword("alice", "  new one ");
  EXPECT_TRUE(change.done);
  EXPECT_FALSE(change.message.has_value());
  const Lines lines = FileLines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_TRUE(Verifies(lines[0], "alice", "new one"));
  EXPECT_FALSE(Verifies(lines[0], "alice", "old"));
  EXPECT_EQ(lines[1], "old-form-record");
  EXPECT_EQ(lines[2], other);
  EXPECT_TRUE(Verifies(lines[3], "alice", "new one"));
  EXPECT_TRUE(Verifies(lines[4], "ALICE", "old"));  // another user
  // The rewritten list has LF endings only, whatever endings it was read with.
  EXPECT_EQ(Content().find('\r'), std::string::npos);
}

TEST_F(UserManagerTest, ChangingThePasswordOfAUserNoLongerThereSaysSo) {
  WriteFile("\n" + Line("bob") + "\n");
  const std::string before = Content();
  const UserChange gone = Users().ChangePassword("alice", "new");
  EXPECT_FALSE(gone.done);
  // userGone tells the caller the chosen user is no longer in the file, with the name in the tail;
  // the file is untouched.
  EXPECT_TRUE(gone.userGone);
  EXPECT_EQ(gone.message, Msg(user_texts::kUserGone, Icon::Warning, " : alice"));
  EXPECT_EQ(Content(), before);

  const UserChange blank = Users().ChangePassword("bob", "   ");
  EXPECT_FALSE(blank.done);
  EXPECT_FALSE(blank.userGone);
  // A blank password warns when changing, where Add shows the same text with an Information icon.
  EXPECT_EQ(blank.message, Msg(user_texts::kFillIn, Icon::Warning));  // a warning when changing
  EXPECT_EQ(Content(), before);
}

TEST_F(UserManagerTest, DeletingLeavesEmptyLinesInPlaceAddingAndChangingDropThem) {
  const std::string alice = Line("alice");
  const std::string bob = Line("bob");
  WriteFile("\n" + alice + "\n\nold-form-record\n" + bob + "\n" + alice + "\n\n");

  EXPECT_EQ(UserManager::DeleteQuestion("alice"), Msg(user_texts::kDelete, Icon::Question, " alice?"));
  EXPECT_TRUE(Users().Delete("alice").done);
  // Delete removes both alice lines and keeps all else in place: "", alice, "", old, bob, alice,
  // "" becomes "", "", old, bob, "".
  EXPECT_EQ(Content(), "\n\nold-form-record\n" + bob + "\n\n");

  // Nobody of that name (letter case counts): the file is not touched.
  EXPECT_TRUE(Users().Delete("BOB").done);
  EXPECT_TRUE(Users().Delete("").done);
  EXPECT_EQ(Content(), "\n\nold-form-record\n" + bob + "\n\n");

  ASSERT_TRUE(Users().ChangePassword("bob", "new").done);
  Lines lines = FileLines();
  // Changing bob's password drops the three empty lines, leaving the old-form record and bob's new
  // line.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "old-form-record");
  EXPECT_TRUE(Verifies(lines[1], "bob", "new"));

  WriteFile("\n" + bob + "\n\n");
  // Adding drops empty lines the same way: bob and then carol remain.
  ASSERT_TRUE(Users().Add("carol", "pw").done);
  lines = FileLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], bob);
  EXPECT_TRUE(Verifies(lines[1], "carol", "pw"));
}

TEST_F(UserManagerTest, EveryChangeLeavesTheList0600AndItsOwner) {
  const struct {
    const char* what;
    std::function<UserChange(const UserManager&)> change;
  } cases[] = {
      {"add", [](const UserManager& users) { return users.Add("bob", "pw"); }},
      {"password", [](const UserManager& users) { return users.ChangePassword("alice", "new"); }},
      {"delete", [](const UserManager& users) { return users.Delete("alice"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from mode 0644, which every change must tighten to 0600.
    WriteFile(Line("alice") + "\n", 0644);
    // Root runs the setup program for an installation of another owner: the list stays theirs.
    const bool root = ::geteuid() == 0;
    if (root) {
      // Only root can hand the file to other ids; the change must keep both of these.
      ASSERT_EQ(::chown(Path().c_str(), 4321, 4322), 0);
    }
    ASSERT_TRUE(c.change(Users()).done);
    EXPECT_EQ(ModeOf(Path()), 0600u);
    if (root) {
      struct stat st {};
      ASSERT_EQ(::stat(Path().c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, 4321u);
      EXPECT_EQ(st.st_gid, 4322u);
    }
    // No temporary file is left beside it.
    int entries = 0;
    // Exactly one entry, the list itself, shows no temporary file is left behind.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_dir.Path())) ++entries;
    EXPECT_EQ(entries, 1);
  }
}

TEST_F(UserManagerTest, AHugeListIsListedAndKeptWhole) {
  // 100,000 lines of every kind, with long lines of garbage among them.
  std::string content;
  const std::string alice = Line("alice");
  const std::string broken = alice.substr(0, alice.size() - 5);
  const std::string longGarbage(100000, 'x');
  Lines expectedNames;
  // Each round writes four lines: garbage (100,000 x's every 1000th round), an empty line, a
  // broken line and a user or "x"; that gives 100,000 lines with users at rounds 0, 5000, 10000,
  // 15000 and 20000.
  for (int i = 0; i < 25000; ++i) {
    content += (i % 1000 == 0 ? longGarbage : "garbage " + std::to_string(i)) + "\r\n";
    content += "\r\n";
    content += broken + "\n";
    if (i % 5000 == 0) {
      const std::string name = "u" + std::to_string(i);
      content += Line(name) + "\n";
      expectedNames.push_back(name);
    } else {
      content += "x\n";
    }
  }
  WriteFile(content);
  EXPECT_EQ(Users().List().names, expectedNames);

  ASSERT_TRUE(Users().Delete("u0").done);
  Lines lines = FileLines();
  // Deleting u0 removes one line and keeps the 25,000 empty ones, so round 0 leaves longGarbage,
  // an empty line and the broken line.
  EXPECT_EQ(lines.size(), 100000u - 1);
  EXPECT_EQ(lines[0], longGarbage);
  EXPECT_EQ(lines[2], broken);

  ASSERT_TRUE(Users().Add("bob", "pw").done);
  lines = FileLines();
  // 99,999 lines minus 25,000 empty ones plus bob gives 75,000.
  EXPECT_EQ(lines.size(), 75000u - 1 + 1);  // the 25,000 empty lines dropped, bob added
  EXPECT_TRUE(Verifies(lines.back(), "bob", "pw"));
  expectedNames.erase(expectedNames.begin());
  expectedNames.push_back("bob");
  EXPECT_EQ(Users().List().names, expectedNames);
}

TEST(UserManagerSecrets, ForgetSecretOverwritesAndEmpties) {
  std::string secret = "a password long enough for the heap";
  const char* bytes = secret.data();
  const std::size_t size = secret.size();
  // Reading through the saved pointer checks that ForgetSecret emptied the string without giving
  // up its buffer and left only zero bytes there.
  gw::setup::ForgetSecret(secret);
  EXPECT_TRUE(secret.empty());
  // The buffer stays the string's own after clear(), so it can be read back.
  EXPECT_EQ(secret.data(), bytes);
  EXPECT_EQ(std::string(bytes, size), std::string(size, '\0'));
}

TEST(UserManagerTrim, BlanksGoFromBothEndsOnly) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"", ""}, {"   ", ""}, {" a b ", "a b"}, {"\t\r\na\n", "a"}, {"a", "a"}, {"\xC2\xA0x", "\xC2\xA0x"}};
  // Space, tab, CR and LF go from both ends and inner blanks stay; the two-byte no-break space is
  // not a blank.
  for (const auto& c : cases) EXPECT_EQ(TrimBlanks(c.in), c.out) << c.in;
}

}  // namespace
