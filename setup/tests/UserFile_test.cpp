// The user list's lines: which are users, and what each edit keeps, drops and replaces.
#include "setup/UserFile.h"

#include "TestSupport.h"
#include "server/model/AuthFile.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace gw::setup;
using Lines = std::vector<std::string>;

constexpr int kFast = gw::scram::kMinIterations;

// Every case below relies on a real user line, so an empty result from MakeAuthLine fails the
// test, tagged with the name.
std::string Line(const std::string& name, const std::string& password = "pw") {
  std::string line = gw::MakeAuthLine(name, password, kFast);
  EXPECT_FALSE(line.empty()) << name;
  return line;
}

// A line with a good name whose verifier is cut short.
std::string Broken(const std::string& name) {
  const std::string line = Line(name);
  // Dropping the last ten characters keeps the name in front, yet the tests below expect the
  // result to be no user.
  return line.substr(0, line.size() - 10);
}

TEST(UserFile, ReadTellsAMissingFileFromOneThatCannotBeRead) {
  gw::test::TempDir dir;
  // A missing file and a file in a missing folder both count as Missing, never Unreadable.
  EXPECT_EQ(ReadUserFile(dir.File("AuthFile.dat")).state, UserFileState::Missing);
  EXPECT_EQ(ReadUserFile(dir.File("no-such-folder/AuthFile.dat")).state, UserFileState::Missing);

  dir.Write("empty/AuthFile.dat", "");
  const UserFileContent empty = ReadUserFile(dir.File("empty/AuthFile.dat"));
  // An existing empty file is Read with no lines, which keeps it apart from Missing.
  EXPECT_EQ(empty.state, UserFileState::Read);
  EXPECT_TRUE(empty.lines.empty());

  std::filesystem::create_directories(dir.File("folder/AuthFile.dat"));
  // A folder at the path exists but cannot be read as text, so it is Unreadable.
  EXPECT_EQ(ReadUserFile(dir.File("folder/AuthFile.dat")).state, UserFileState::Unreadable);

  // A link to nowhere is not "no file": writing a new list there could hide what it pointed at.
  std::filesystem::create_symlink(dir.File("gone.dat"), dir.File("AuthFile.link"));
  EXPECT_EQ(ReadUserFile(dir.File("AuthFile.link")).state, UserFileState::Unreadable);

  const std::string alice = Line("alice");
  dir.Write("crlf/AuthFile.dat", alice + "\r\n\r\ngarbage\r\n" + Line("bob"));
  const UserFileContent crlf = ReadUserFile(dir.File("crlf/AuthFile.dat"));
  EXPECT_EQ(crlf.state, UserFileState::Read);
  // The content splits into alice, an empty line, "garbage" and bob without a final newline; alice
  // comes back without its CR, and only the two real lines give names.
  ASSERT_EQ(crlf.lines.size(), 4u);
  EXPECT_EQ(crlf.lines[0], alice);
  EXPECT_EQ(UserNames(crlf.lines), (Lines{"alice", "bob"}));
}

TEST(UserFile, OnlyLinesTheServerAcceptsAreUsers) {
  // Each case pairs a line with the name UserOfLine should give, or nullopt; names come back as
  // stored, blanks and all.
  const struct {
    const char* what;
    std::string line;
    std::optional<std::string> user;
  } cases[] = {
      {"a verifier line", Line("alice"), "alice"},
      {"a verifier line ending in CR", Line("bob") + "\r", "bob"},
      {"blanks and punctuation in the name", Line(" a,b=c "), " a,b=c "},
      {"a UTF-8 name", Line("J\xC3\xBCrgen"), "J\xC3\xBCrgen"},
      {"empty", "", std::nullopt},
      {"blanks", "   ", std::nullopt},
      {"a scrambled record of the older form", "Kq7#mZ/xP2vR!s9LdW4nT+e)", std::nullopt},
      {"a name and a broken verifier", Broken("carol"), std::nullopt},
      {"a name and no verifier", "dave:", std::nullopt},
      {"a name with a NUL", std::string("ev\0e", 4) + Line("x").substr(1), std::nullopt},
      {"binary", std::string("\x01\xFF\x7F:SCRAM-SHA-256$", 18), std::nullopt},
  };
  // The NUL case puts four bytes holding a NUL in place of the one-byte name "x" of a real line,
  // so only the name makes it fail.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(UserOfLine(c.line), c.user);
  }
}

TEST(UserFile, NamesAreListedInFileOrderAndFoundExactly) {
  const Lines lines = {Line("zed"), "", "garbage", Line("Alice"), Broken("bob"), Line("ab"), Line("zed", "other")};
  // zed is listed twice because every user line gives its name in file order, duplicates included;
  // the broken bob line gives none.
  EXPECT_EQ(UserNames(lines), (Lines{"zed", "Alice", "ab", "zed"}));
  const struct {
    const char* name;
    bool found;
  } lookups[] = {{"Alice", true}, {"alice", false}, {"ALICE", false},  {"a*", false},  {"a?", false},
                 {"ab", true},    {"a", false},     {"Alice ", false}, {"bob", false}, {"", false}};
  // Lookups match whole names exactly: no letter-case folding, no wildcards, no prefixes, no
  // trimming.
  for (const auto& lookup : lookups) EXPECT_EQ(HasUser(lines, lookup.name), lookup.found) << lookup.name;
}

TEST(UserFile, EditsKeepEveryLineTheyDoNotMean) {
  const std::string alice = Line("alice");
  const std::string alice2 = Line("alice", "second");
  const std::string upper = Line("ALICE");
  const std::string bob = Line("bob");
  const std::string broken = Broken("alice");
  const std::string fresh = Line("alice", "new");
  const Lines lines = {"", alice, "old-form-record", "", upper, broken, bob, alice2, ""};

  // Adding drops every empty line, keeps the old-form and broken lines and appends the new line at
  // the end.
  EXPECT_EQ(WithUserAdded(lines, fresh), (Lines{alice, "old-form-record", upper, broken, bob, alice2, fresh}));
  EXPECT_EQ(WithUserAdded({}, fresh), (Lines{fresh}));

  bool found = false;
  // Both alice lines become the new line, the ALICE and broken lines stay, and empty lines are
  // dropped.
  EXPECT_EQ(WithPasswordChanged(lines, "alice", fresh, found),
            (Lines{fresh, "old-form-record", upper, broken, bob, fresh}));
  EXPECT_TRUE(found);
  // An unknown name still drops the empty lines but reports found as false.
  EXPECT_EQ(WithPasswordChanged(lines, "carol", fresh, found),
            (Lines{alice, "old-form-record", upper, broken, bob, alice2}));
  EXPECT_FALSE(found);

  // Deleting removes only the alice user lines and, unlike the other edits, leaves empty lines
  // where they were.
  EXPECT_EQ(WithUserDeleted(lines, "alice", found), (Lines{"", "old-form-record", "", upper, broken, bob, ""}));
  EXPECT_TRUE(found);
  // Letter case counts, so "Bob" matches nobody and the list comes back unchanged, empty lines
  // included.
  EXPECT_EQ(WithUserDeleted(lines, "Bob", found), lines);
  EXPECT_FALSE(found);
}

}  // namespace
