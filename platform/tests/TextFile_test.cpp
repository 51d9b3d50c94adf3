/*
 * Tests for the text-file helpers: reading lines or whole files, writing lines, replacing a file
 * atomically and appending one line. Each test works in its own temporary directory. Some fork a
 * child to set a small file-size limit, which stands in for a full disk, or to append from two
 * processes at once. The parent then checks what reached the disk. Small helpers read a file's
 * permission bits, list a directory's names and decode a child's exit status.
 */
#include "platform/TextFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// If stat fails, st stays zero-initialised, so the mode reads as 0 and any comparison with a real
// mode fails.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits, so
  // the result compares directly with literals such as 0600.
  return st.st_mode & 07777;
}

// Names in `dir` other than the ones a test expects: a replace must leave no temporary behind.
std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  // Sorting makes the result independent of directory iteration order, so tests can compare it
  // with a fixed vector.
  std::sort(names.begin(), names.end());
  return names;
}

int ExitStatusOf(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by a signal reports 128 plus the signal number, as shells do; SIGKILL (9) gives
  // 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(ReadTextLines, AcceptsLfAndCrLfAlike) {
  const struct {
    const char* content;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\nb\nc", {"a", "b", "c"}},        // mixed, last line without an end
      {"", {}},
      {"\n\r\n", {"", ""}},                 // empty lines stay lines
      {"x\ry\r\n", {"x\ry"}},               // a lone CR inside a line is data
      {"key=value with = sign\n", {"key=value with = sign"}},
  };
  gw::test::TempDir dir;
  for (const auto& c : cases) {
    const std::string path = dir.Write("f.txt", c.content);
    // The vector starts non-empty, so the expectations prove that ReadTextLines replaces its
    // contents rather than appending to them.
    std::vector<std::string> lines{"stale"};
    ASSERT_TRUE(gw::ReadTextLines(path, lines)) << c.content;
    EXPECT_EQ(lines, c.lines) << c.content;
  }
}

TEST(ReadTextLines, MissingOrUnreadableFileIsAnErrorAndLeavesLinesAlone) {
  gw::test::TempDir dir;
  std::vector<std::string> lines{"kept"};
  // Both outputs are pre-filled so the final checks show that every failed read, whether of a
  // missing file or of a directory, leaves them as they were.
  std::string content = "kept";
  EXPECT_FALSE(gw::ReadTextLines(dir.File("missing.txt"), lines));
  EXPECT_FALSE(gw::ReadTextLines(dir.Path(), lines));  // a folder
  EXPECT_FALSE(gw::ReadTextFile(dir.File("missing.txt"), content));
  EXPECT_FALSE(gw::ReadTextFile(dir.Path(), content));
  EXPECT_EQ(lines, std::vector<std::string>{"kept"});
  EXPECT_EQ(content, "kept");
}

TEST(ReadTextFile, ReadsBinaryContentWhole) {
  gw::test::TempDir dir;
  // Two hundred thousand bytes, with a NUL at 5 and a lone CR at 150000. The read must neither
  // stop at the NUL nor translate the CR, and it must return every byte.
  std::string big(200000, 'x');
  big[5] = '\0';
  big[150000] = '\r';
  const std::string path = dir.Write("big.bin", big);
  std::string content;
  ASSERT_TRUE(gw::ReadTextFile(path, content));
  EXPECT_EQ(content, big);
}

TEST(WriteTextLinesAtomically, WritesTheRequestedLineEnd) {
  gw::test::TempDir dir;
  // Every line gets its terminator, including the last, and an empty line becomes a bare
  // terminator: {"a", "", "b"} with CRLF is "a\r\n\r\nb\r\n". Zero lines give an empty file.
  ASSERT_TRUE(gw::WriteTextLinesAtomically(dir.File("crlf.txt"), {"a", "", "b"}, gw::LineEnd::CRLF));
  EXPECT_EQ(dir.Read("crlf.txt"), "a\r\n\r\nb\r\n");
  ASSERT_TRUE(gw::WriteTextLinesAtomically(dir.File("lf.txt"), {"a", "b"}, gw::LineEnd::LF));
  EXPECT_EQ(dir.Read("lf.txt"), "a\nb\n");
  ASSERT_TRUE(gw::WriteTextLinesAtomically(dir.File("empty.txt"), {}, gw::LineEnd::LF));
  EXPECT_EQ(dir.Read("empty.txt"), "");
}

TEST(ReplaceFileAtomically, CreatesWithModeAndKeepsAnExistingFilesMode) {
  gw::test::TempDir dir;
  ASSERT_TRUE(gw::ReplaceFileAtomically(dir.File("new.ini"), "one", 0600));
  EXPECT_EQ(dir.Read("new.ini"), "one");
  // A file that did not exist takes the requested mode 0600.
  EXPECT_EQ(ModeOf(dir.File("new.ini")), 0600u);

  const std::string existing = dir.Write("old.ini", "old");
  chmod(existing.c_str(), 0640);
  ASSERT_TRUE(gw::ReplaceFileAtomically(existing, "new", 0600));
  EXPECT_EQ(dir.Read("old.ini"), "new");
  // The existing file keeps its 0640 even though 0600 was passed.
  EXPECT_EQ(ModeOf(existing), 0640u);
  // Only the two target names remain, so no temporary file was left beside them.
  EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"new.ini", "old.ini"}));
}

TEST(ReplaceFileAtomically, ReplacesTheTargetOfASymbolicLink) {
  gw::test::TempDir dir;
  const std::string real = dir.Write("real.ini", "old");
  fs::create_symlink(real, dir.File("link.ini"));
  ASSERT_TRUE(gw::ReplaceFileAtomically(dir.File("link.ini"), "new"));
  // The link itself must survive as a link, while the file it points to gets the new content.
  EXPECT_TRUE(fs::is_symlink(dir.File("link.ini")));
  EXPECT_EQ(dir.Read("real.ini"), "new");
}

TEST(ReplaceFileAtomically, RefusesImpossibleTargets) {
  gw::test::TempDir dir;
  fs::create_directories(dir.File("folder"));
  dir.Write("plain", "x");
  // A directory target is refused and must still be a directory afterwards. A missing parent, a
  // parent that is a plain file and an empty path are refused as well.
  EXPECT_FALSE(gw::ReplaceFileAtomically(dir.File("folder"), "x"));
  EXPECT_TRUE(fs::is_directory(dir.File("folder")));
  EXPECT_FALSE(gw::ReplaceFileAtomically(dir.File("missing/f.ini"), "x"));
  EXPECT_FALSE(gw::ReplaceFileAtomically(dir.File("plain/f.ini"), "x"));
  EXPECT_FALSE(gw::ReplaceFileAtomically("", "x"));
}

TEST(ReplaceFileAtomically, AFailedWriteLeavesTheOldFileWhole) {
  gw::test::TempDir dir;
  const std::string path = dir.Write("settings.ini", "[A]\nkey=old\n");
  // A child whose files may not grow beyond 16 bytes: the write of the new content fails
  // half-way, as on a full disk. Neither old content nor a temporary file may suffer.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the child,
    // so ReplaceFileAtomically sees the failure and must report it.
    signal(SIGXFSZ, SIG_IGN);
    // Sixteen bytes cover the 12-byte old content but not the 4096 bytes of new content.
    const rlimit limit{16, 16};
    setrlimit(RLIMIT_FSIZE, &limit);
    const bool replaced = gw::ReplaceFileAtomically(path, std::string(4096, 'n'));
    // The exit status is inverted, so that 0 means the replace correctly reported failure; the
    // parent expects 0.
    _exit(replaced ? 1 : 0);
  }
  EXPECT_EQ(ExitStatusOf(child), 0) << "the replace reported success";
  EXPECT_EQ(dir.Read("settings.ini"), "[A]\nkey=old\n");
  // Only settings.ini remains, so the temporary file was removed after the failed write.
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"settings.ini"});
}

TEST(AppendTextLine, CreatesAndAppendsWithTheRequestedLineEnd) {
  gw::test::TempDir dir;
  // Each call picks its own line end, so one file can hold CRLF and LF lines: the expected text is
  // "first\r\nsecond\r\nthird\n".
  ASSERT_TRUE(gw::AppendTextLine(dir.File("log.txt"), "first", gw::LineEnd::CRLF, false));
  ASSERT_TRUE(gw::AppendTextLine(dir.File("log.txt"), "second", gw::LineEnd::CRLF, true));
  ASSERT_TRUE(gw::AppendTextLine(dir.File("log.txt"), "third", gw::LineEnd::LF, true));
  EXPECT_EQ(dir.Read("log.txt"), "first\r\nsecond\r\nthird\n");
  // A path with a missing parent folder and a path that names a directory both fail.
  EXPECT_FALSE(gw::AppendTextLine(dir.File("missing/log.txt"), "x", gw::LineEnd::LF, false));
  EXPECT_FALSE(gw::AppendTextLine(dir.Path(), "x", gw::LineEnd::LF, false));
}

TEST(AppendTextLine, LinesFromTwoProcessesNeverInterleave) {
  gw::test::TempDir dir;
  const std::string path = dir.File("shared.log");
  constexpr int kLines = 400;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // After fork, both processes run the same loop and are told apart only by the mark they write.
  const char mark = child == 0 ? 'c' : 'p';
  bool allWritten = true;
  for (int i = 0; i < kLines; ++i) {
    // The call comes before `&& allWritten`, so every append still runs after an earlier failure;
    // the reverse order would skip the rest by short-circuit.
    allWritten = gw::AppendTextLine(path, std::string(300, mark), gw::LineEnd::CRLF, false) && allWritten;
  }
  // The child leaves here so that it never reaches the parent's checks or the rest of the test
  // run.
  if (child == 0) _exit(allWritten ? 0 : 1);
  EXPECT_TRUE(allWritten);
  EXPECT_EQ(ExitStatusOf(child), 0);

  std::vector<std::string> lines;
  ASSERT_TRUE(gw::ReadTextLines(path, lines));
  // 800 lines in all, each wholly 300 copies of one mark. Any mixing of the two writers would show
  // up as a mixed line, a wrong length or a wrong count.
  ASSERT_EQ(lines.size(), 2u * kLines);
  int fromChild = 0;
  for (const std::string& line : lines) {
    ASSERT_TRUE(line == std::string(300, 'c') || line == std::string(300, 'p')) << line;
    fromChild += line[0] == 'c';
  }
  EXPECT_EQ(fromChild, kLines);
}

}  // namespace

namespace {

// A full disk as a file-size limit in a child: the line that does not fit is not left in part.
TEST(AppendTextLine, ALineThatDoesNotFitLeavesNothingOfItself) {
  // Each line is 31 characters plus CRLF, 33 bytes. Three lines make 99 bytes under the 100-byte
  // limit, and the fourth would reach 132, so appends four to ten fail.
  gw::test::TempDir dir;
  const std::string path = dir.File("log.txt");
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit small{100, limit.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    int failed = 0;
    for (int i = 0; i < 10; ++i) {
      if (!gw::AppendTextLine(path, "0123456789012345678901234567890", gw::LineEnd::CRLF, false)) ++failed;
    }
    setrlimit(RLIMIT_FSIZE, &limit);
    const bool after = gw::AppendTextLine(path, "after", gw::LineEnd::CRLF, false);
    // Success needs at least one refused append and a working append once the limit is restored.
    _exit(failed > 0 && after ? 0 : 1);
  }
  ASSERT_EQ(ExitStatusOf(pid), 0);
  std::string text;
  ASSERT_TRUE(gw::ReadTextFile(path, text));
  // 33 bytes a line: three fit under 100 bytes, the fourth was undone, then "after".
  std::string expected;
  // Three whole lines followed directly by "after" prove that the failed appends left no partial
  // bytes between them.
  for (int i = 0; i < 3; ++i) expected += "0123456789012345678901234567890\r\n";
  EXPECT_EQ(text, expected + "after\r\n");
}

}  // namespace
