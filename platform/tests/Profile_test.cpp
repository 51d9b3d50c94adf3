/*
 * Exercises the INI-style profile store. It covers strings, whole-number integers, bytes stored as
 * hexadecimal text, key deletion, explicit-path variants and how the profile path is chosen from
 * the environment. The fixture points GRIDWARDEN_PROFILE at a file in a fresh temporary folder, so
 * every read and write without a path lands there. Most tests compare the file text byte for byte,
 * which pins down the layout as well as the values.
 */
#include "platform/Profile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using gw::test::ScopedEnv;

// Every test gets a profile of its own in a fresh folder.
class ProfileTest : public testing::Test {
 protected:
  // Returns the raw file so that tests can check the exact layout, not only what reads give back.
  std::string Text() const { return m_dir.Read("profile.ini"); }
  gw::test::TempDir m_dir;
  // Members are built in declaration order, so m_dir exists before its File() is called here. They
  // are destroyed in reverse, so the variable is restored before the folder goes away.
  ScopedEnv m_env{"GRIDWARDEN_PROFILE", m_dir.File("profile.ini")};
};

// With no file, every read gives nullopt or the caller's default. Deleting a key that is not there
// counts as success and does not create the file.
TEST_F(ProfileTest, MissingProfileReadsAsEmpty) {
  EXPECT_EQ(gw::ProfileReadString("Gridwarden", "InstallDirectory"), std::nullopt);
  EXPECT_EQ(gw::ProfileReadInt("Gridwarden", "DirtyShutdown", 7), 7);
  EXPECT_EQ(gw::ProfileReadBinary("Gridwarden", "WindowPos"), std::nullopt);
  EXPECT_TRUE(gw::ProfileDeleteKey("Gridwarden", "DirtyShutdown"));
  EXPECT_FALSE(fs::exists(m_dir.File("profile.ini")));
}

// The expected text shows the layout. Sections appear in the order they were first written and
// keys in insertion order, with one blank line between sections. Bytes become two uppercase hex
// digits each, so {0x00,0x7F,0x80,0xFF,0x10} gives "007F80FF10". An '=' inside a value survives,
// and an empty value reads back as "", not nullopt.
TEST_F(ProfileTest, WritesAndReadsStringsIntegersAndBinary) {
  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "InstallDirectory", "/opt/gw dir=1"));
  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "DirtyShutdown", "1"));
  const std::vector<std::uint8_t> position{0x00, 0x7F, 0x80, 0xFF, 0x10};
  ASSERT_TRUE(gw::ProfileWriteBinary("Gridwarden", "WindowPos", position));
  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden Editor", "Font", "10.Courier"));
  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "Empty", ""));

  EXPECT_EQ(gw::ProfileReadString("Gridwarden", "InstallDirectory"), "/opt/gw dir=1");
  EXPECT_EQ(gw::ProfileReadInt("Gridwarden", "DirtyShutdown", 0), 1);
  EXPECT_EQ(gw::ProfileReadBinary("Gridwarden", "WindowPos"), position);
  EXPECT_EQ(gw::ProfileReadString("Gridwarden Editor", "Font"), "10.Courier");
  EXPECT_EQ(gw::ProfileReadString("Gridwarden", "Empty"), "");
  // Names compare exactly: another case is another key.
  EXPECT_EQ(gw::ProfileReadString("Gridwarden", "installdirectory"), std::nullopt);
  // The section is part of the lookup: the same key under another section is absent.
  EXPECT_EQ(gw::ProfileReadString("Gridwarden Editor", "DirtyShutdown"), std::nullopt);

  EXPECT_EQ(Text(),
            "[Gridwarden]\n"
            "InstallDirectory=/opt/gw dir=1\n"
            "DirtyShutdown=1\n"
            "WindowPos=007F80FF10\n"
            "Empty=\n"
            "\n"
            "[Gridwarden Editor]\n"
            "Font=10.Courier\n");
}

// The ...At calls take their file path directly and ignore GRIDWARDEN_PROFILE, so the two files
// keep separate values. Writing creates the missing "installation" folder, and a key containing
// '=' is refused on read as well.
TEST_F(ProfileTest, AnotherProfileFileIsReadAndWrittenByItsPath) {
  const std::string other = m_dir.File("installation/profile.ini");
  ASSERT_TRUE(gw::ProfileWriteStringAt(other, "Gridwarden Editor", "User Font", "10.Times"));
  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden Editor", "User Font", "12.Courier"));
  EXPECT_EQ(gw::ProfileReadStringAt(other, "Gridwarden Editor", "User Font"), "10.Times");
  EXPECT_EQ(gw::ProfileReadStringAt(m_dir.File("profile.ini"), "Gridwarden Editor", "User Font"), "12.Courier");
  EXPECT_EQ(gw::ProfileReadStringAt(m_dir.File("missing.ini"), "Gridwarden Editor", "User Font"), std::nullopt);
  EXPECT_EQ(gw::ProfileReadStringAt(other, "Gridwarden Editor", "Bad=Key"), std::nullopt);
}

// The input has CRLF endings, a comment line and the section [Gridwarden] twice. The expected
// output shows that reads take the first section of that name. A new key is added at the end of
// that first section, ahead of its blank line. Every line is rewritten with LF, and the comment
// and the later section are kept as they were.
TEST_F(ProfileTest, ChangesOneKeyAndKeepsTheRestOfAHandWrittenFile) {
  m_dir.Write("profile.ini",
              "; written by hand\r\n"
              "[Gridwarden]\r\n"
              "DirtyShutdown=1\r\n"
              "InstallDate=2024-01-02\r\n"
              "\r\n"
              "[Other]\r\n"
              "DirtyShutdown=5\r\n"
              "[Gridwarden]\r\n"
              "Late=x\r\n");
  EXPECT_EQ(gw::ProfileReadInt("Gridwarden", "DirtyShutdown", -1), 1);
  EXPECT_EQ(gw::ProfileReadInt("Other", "DirtyShutdown", -1), 5);

  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "DirtyShutdown", "0"));
  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "WindowPos", "AB"));
  ASSERT_TRUE(gw::ProfileDeleteKey("Gridwarden", "InstallDate"));
  EXPECT_EQ(Text(),
            "; written by hand\n"
            "[Gridwarden]\n"
            "DirtyShutdown=0\n"
            "WindowPos=AB\n"
            "\n"
            "[Other]\n"
            "DirtyShutdown=5\n"
            "[Gridwarden]\n"
            "Late=x\n");
}

// Unlike reads and writes, which use the first matching section, a delete clears the key from both
// [A] sections and leaves [B] alone.
TEST_F(ProfileTest, DeleteRemovesTheKeyFromEverySectionOfThatName) {
  m_dir.Write("profile.ini", "[A]\nk=1\n[B]\nk=2\n[A]\nk=3\n");
  ASSERT_TRUE(gw::ProfileDeleteKey("A", "k"));
  EXPECT_EQ(gw::ProfileReadString("A", "k"), std::nullopt);
  EXPECT_EQ(gw::ProfileReadString("B", "k"), "2");
}

// Only an optional minus sign followed by decimal digits that fit counts as a number. A leading
// space, trailing text, a 0x prefix, an empty value or an overflowing value all give the default
// 99.
TEST_F(ProfileTest, ReadIntAcceptsOnlyWholeDecimalNumbers) {
  const struct {
    const char* text;
    long expected;
  } cases[] = {
      {"12", 12}, {"-3", -3}, {"0", 0},        {"12abc", 99}, {"", 99},
      {" 5", 99}, {"0x10", 99}, {"99999999999999999999999", 99},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(gw::ProfileWriteString("App", "Number", c.text));
    EXPECT_EQ(gw::ProfileReadInt("App", "Number", 99), c.expected) << '"' << c.text << '"';
  }
}

// A value is refused for an odd length ("ABC"), a non-hex digit ("GG"), a prefix ("0x") or spaces.
// Digits may be in either case, as "0aFf" shows. An empty byte vector is stored as "" and reads
// back as an empty vector, not nullopt.
TEST_F(ProfileTest, ReadBinaryRejectsWhatIsNotHexadecimalBytes) {
  for (const char* text : {"ABC", "GG", "0x", "A B "}) {
    ASSERT_TRUE(gw::ProfileWriteString("App", "Data", text));
    EXPECT_EQ(gw::ProfileReadBinary("App", "Data"), std::nullopt) << text;
  }
  ASSERT_TRUE(gw::ProfileWriteString("App", "Data", "0aFf"));
  EXPECT_EQ(gw::ProfileReadBinary("App", "Data"), (std::vector<std::uint8_t>{0x0A, 0xFF}));
  ASSERT_TRUE(gw::ProfileWriteBinary("App", "Data", {}));
  EXPECT_EQ(gw::ProfileReadBinary("App", "Data"), std::vector<std::uint8_t>{});
}

// A write is refused for CR or LF anywhere, for ']' or an empty section, and for a key that is
// empty, holds '=', or starts with '[', ';' or '#'. The final check shows that none of the refused
// calls touched the file.
TEST_F(ProfileTest, RefusesNamesAndValuesALineCannotHold) {
  ASSERT_TRUE(gw::ProfileWriteString("App", "Key", "safe"));
  const std::string before = Text();
  const struct {
    const char* app;
    const char* key;
    const char* value;
  } cases[] = {
      {"App", "Key", "two\nlines"},    {"App", "Key", "cr\rhere"},   {"App", "Key", "x\r\n[Evil]"},
      {"Ap]p", "Key", "v"},            {"A\npp", "Key", "v"},        {"", "Key", "v"},
      {"App", "K=ey", "v"},            {"App", "K\ney", "v"},        {"App", "", "v"},
      {"App", "[Section]", "v"},       {"App", ";comment", "v"},     {"App", "#comment", "v"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(gw::ProfileWriteString(c.app, c.key, c.value)) << c.app << "/" << c.key << "/" << c.value;
  }
  EXPECT_FALSE(gw::ProfileDeleteKey("App", "K=ey"));
  EXPECT_EQ(gw::ProfileReadString("Ap]p", "Key"), std::nullopt);
  EXPECT_EQ(Text(), before);
}

// The directory at the profile path stands for a file that exists but cannot be read. The write
// must fail instead of replacing it, and the directory's contents stay.
TEST_F(ProfileTest, AnUnreadableProfileIsNeverReplaced) {
  // A folder where the file should be: it exists but cannot be read as a file.
  fs::create_directories(m_dir.File("profile.ini/keep"));
  EXPECT_FALSE(gw::ProfileWriteString("App", "Key", "v"));
  EXPECT_EQ(gw::ProfileReadString("App", "Key"), std::nullopt);
  EXPECT_TRUE(fs::exists(m_dir.File("profile.ini/keep")));
}

// This inner ScopedEnv overrides the fixture's for this test only. The write creates both missing
// folders and a file of mode 0600.
TEST_F(ProfileTest, CreatesMissingFoldersAndAPrivateFile) {
  ScopedEnv env("GRIDWARDEN_PROFILE", m_dir.File("a/b/profile.ini"));
  ASSERT_TRUE(gw::ProfileWriteString("App", "Key", "v"));
  EXPECT_EQ(m_dir.Read("a/b/profile.ini"), "[App]\nKey=v\n");
  EXPECT_EQ(fs::status(m_dir.File("a/b/profile.ini")).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

// Parent and child each write 150 keys of their own and keep overwriting one key each in the same
// section. Any write that read the file and then wrote it back over the other process's change
// would lose keys, and the final checks would fail.
TEST_F(ProfileTest, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int kWrites = 150;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  const std::string who = child == 0 ? "child" : "parent";
  bool allWritten = true;
  for (int i = 0; i < kWrites; ++i) {
    // Both write into the same section, and each also rewrites one shared key.
    allWritten = gw::ProfileWriteString("Shared", who + std::to_string(i), std::to_string(i * 7)) && allWritten;
    allWritten = gw::ProfileWriteString("Shared", "last-" + who, std::to_string(i)) && allWritten;
  }
  // The child leaves with _exit, so no destructor runs there and the fixture's folder and variable
  // stay for the parent. Its exit status carries the result.
  if (child == 0) _exit(allWritten ? 0 : 1);
  EXPECT_TRUE(allWritten);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // Only after the child is reaped: all 2 × 150 keys must hold i*7, and each shared key must hold
  // the last index, 149.
  for (const std::string name : {"child", "parent"}) {
    for (int i = 0; i < kWrites; ++i) {
      EXPECT_EQ(gw::ProfileReadString("Shared", name + std::to_string(i)), std::to_string(i * 7)) << name << i;
    }
    EXPECT_EQ(gw::ProfileReadInt("Shared", "last-" + name, -1), kWrites - 1);
  }
}

// The precedence is GRIDWARDEN_PROFILE, then XDG_CONFIG_HOME, then HOME/.config. An unset
// XDG_CONFIG_HOME and a relative one both fall through to HOME, and ScopedEnv with nullopt unsets
// the variable.
TEST(ProfilePath, ComesFromTheEnvironmentInOrder) {
  {
    ScopedEnv profile("GRIDWARDEN_PROFILE", "/x/own.ini");
    ScopedEnv config("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ(gw::ProfilePath(), "/x/own.ini");
  }
  ScopedEnv profile("GRIDWARDEN_PROFILE", std::nullopt);
  ScopedEnv home("HOME", "/home/someone");
  {
    ScopedEnv config("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ(gw::ProfilePath(), "/cfg/gridwarden/profile.ini");
  }
  for (const std::optional<std::string>& config : {std::optional<std::string>{}, std::optional<std::string>{"relative"}}) {
    ScopedEnv env("XDG_CONFIG_HOME", config);
    EXPECT_EQ(gw::ProfilePath(), "/home/someone/.config/gridwarden/profile.ini");
  }
}

}  // namespace
