/*
 * Tests CConsoleLog, which is built from an output descriptor (-1 for none), a log file path (""
 * for none), a clock function and, optionally, a file size limit. Each line it is given gets a
 * time stamp and goes to both the descriptor and the file. The fixture supplies a pipe as the
 * output and a temporary folder for the file. The tests check stamping, line splitting,
 * replacement of control characters, an unopenable file, a closed output, many writing threads,
 * rotation, and writes refused under a file-size limit in a forked child.
 */
#include "server/app/program/ConsoleLog.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// 1998-04-08 14:03:09 in the local time zone.
std::time_t Moment() {
  std::tm local{};
  local.tm_year = 98;
  local.tm_mon = 3;
  local.tm_mday = 8;
  local.tm_hour = 14;
  local.tm_min = 3;
  local.tm_sec = 9;
  // With -1, mktime decides whether summer time applies, so the local stamp reads 14:03:09 in any
  // zone.
  local.tm_isdst = -1;
  return std::mktime(&local);
}

class ConsoleLogTest : public ::testing::Test {
 protected:
  // O_NONBLOCK lets Output stop reading when the pipe is empty (read returns -1) instead of
  // waiting for more.
  void SetUp() override { ASSERT_EQ(::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK), 0); }
  void TearDown() override {
    for (int fd : m_pipe) ::close(fd);
  }
  std::string Output() {
    std::string text;
    char buffer[4096];
    // Output drains only what is already in the pipe, so it must be called after the log has
    // written.
    ssize_t n;
    while ((n = ::read(m_pipe[0], buffer, sizeof buffer)) > 0) text.append(buffer, n);
    return text;
  }

  int m_pipe[2] = {-1, -1};
  gw::test::TempDir m_dir;
};

TEST_F(ConsoleLogTest, EveryLineIsStampedOnTheOutputAndInTheFile) {
  CConsoleLog log(m_pipe[1], m_dir.File("gwserver.log"), Moment);
  ASSERT_TRUE(log.FileOpen());
  // Each call returns 1 whatever number of lines the text splits into, even when empty lines leave
  // nothing to write.
  EXPECT_EQ(log.AppendLogText("LAN Functions Detected (Samba User Shares, LAN Message Command)\n"), 1);
  EXPECT_EQ(log.AppendLogText("First line\r\nsecond line\r\n\r\nthird"), 1);
  EXPECT_EQ(log.AppendLogText("\n"), 1);  // only an empty line: nothing to show
  const std::string expected =
      "1998-04-08 14:03:09 LAN Functions Detected (Samba User Shares, LAN Message Command)\n"
      "1998-04-08 14:03:09 First line\n"
      "1998-04-08 14:03:09 second line\n"
      "1998-04-08 14:03:09 third\n";
  EXPECT_EQ(Output(), expected);
  EXPECT_EQ(m_dir.Read("gwserver.log"), expected);

  // A second log on the same file appends to it.
  CConsoleLog again(-1, m_dir.File("gwserver.log"), Moment);
  again.AppendLogText("more");
  EXPECT_EQ(m_dir.Read("gwserver.log"), expected + "1998-04-08 14:03:09 more\n");
}

TEST_F(ConsoleLogTest, ControlCharactersCannotForgeLinesOrEscapes) {
  CConsoleLog log(m_pipe[1], "", Moment);
  log.AppendLogText(std::string("user \x1b[2Jname\tok\x7f") + '\0' + "end");
  // ESC, DEL and NUL each become '?', so "[2J" remains as plain text; the tab is kept.
  EXPECT_EQ(Output(), "1998-04-08 14:03:09 user ?[2Jname\tok??end\n");
}

TEST_F(ConsoleLogTest, AnUnopenableFileIsReportedOnceAndTheOutputGoesOn) {
  CConsoleLog log(m_pipe[1], m_dir.File("missing/folder/gwserver.log"), Moment);
  EXPECT_FALSE(log.FileOpen());
  log.AppendLogText("still here");
  const std::string output = Output();
  EXPECT_NE(output.find("Cannot open the log file " + m_dir.File("missing/folder/gwserver.log")),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("1998-04-08 14:03:09 still here\n"), std::string::npos);
}

TEST_F(ConsoleLogTest, ClosedOutputLosesLinesButNotTheFile) {
  ::close(m_pipe[0]);
  m_pipe[0] = ::open("/dev/null", O_RDONLY);  // for TearDown
  // Writing to a pipe without reader fails (SIGPIPE is ignored for the test's duration).
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);
  CConsoleLog log(m_pipe[1], m_dir.File("gwserver.log"), Moment);
  EXPECT_EQ(log.AppendLogText("kept"), 1);
  sigaction(SIGPIPE, &previous, nullptr);
  EXPECT_EQ(m_dir.Read("gwserver.log"), "1998-04-08 14:03:09 kept\n");
}

TEST_F(ConsoleLogTest, LinesFromManyThreadsNeverInterleave) {
  // An output of -1 means the lines go only to the file.
  CConsoleLog log(-1, m_dir.File("gwserver.log"), Moment);
  const std::string text(300, 'x');
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) log.AppendLogText(std::to_string(t) + text + "\n" + std::to_string(t) + text);
    });
  }
  for (auto& thread : threads) thread.join();
  const std::string all = m_dir.Read("gwserver.log");
  std::size_t lines = 0;
  std::size_t start = 0;
  while (start < all.size()) {
    const auto end = all.find('\n', start);
    ASSERT_NE(end, std::string::npos);
    const std::string line = all.substr(start, end - start);
    // Each line is the 19-character stamp, a space, the thread's digit and the 300 x's, 321
    // characters in all; any interleaving changes that length.
    ASSERT_EQ(line.size(), 20 + 1 + text.size()) << line;
    EXPECT_EQ(line.substr(20, 1).find_first_not_of("01234567"), std::string::npos);
    EXPECT_EQ(line.substr(21), text);
    ++lines;
    start = end + 1;
  }
  // 8 threads times 50 calls times 2 lines per call gives 800 lines.
  EXPECT_EQ(lines, 8u * 50u * 2u);
}

}  // namespace

namespace {

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ConsoleLogFile, IsRotatedAtItsSizeLimit) {
  gw::test::TempDir dir;
  const std::string path = dir.File("gwserver.log");
  // With a 200-byte limit, the file that is full moves to path + ".1" and a new one is started.
  CConsoleLog log(-1, path, Moment, 200);
  for (int i = 0; i < 20; ++i) log.AppendLogText("line number " + std::to_string(i));
  const std::string current = FileText(path);
  const std::string older = FileText(path + ".1");
  EXPECT_LE(current.size(), 200u);
  EXPECT_LE(older.size(), 200u);
  EXPECT_FALSE(older.empty());
  EXPECT_NE(current.find("line number 19\n"), std::string::npos);
  // The newest lines are in the two files, whole and in order.
  const std::string both = older + current;
  EXPECT_LT(both.find("line number 17\n"), both.find("line number 18\n"));
  EXPECT_EQ(both.back(), '\n');
}

// In a child under a small file-size limit, as the server runs at a full disk: writes past the
// limit fail (the server ignores SIGXFSZ, as main does), no line is left half-written, and the
// next line that fits says how many were lost.
TEST(ConsoleLogFile, AFailedWriteLeavesNoHalfLineAndTheNextSaysWhatWasLost) {
  gw::test::TempDir dir;
  const std::string path = dir.File("gwserver.log");
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipeFds[0]);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit drops to 1000 bytes; the hard limit stays, so the child can raise the
    // soft limit again later.
    const rlimit small{1000, limit.rlim_max};
    // Exit code 2 makes the parent's WEXITSTATUS check fail if the limit could not be set.
    if (::setrlimit(RLIMIT_FSIZE, &small) != 0) ::_exit(2);
    {
      CConsoleLog log(pipeFds[1], path, Moment);
      for (int i = 0; i < 40; ++i) log.AppendLogText("a line of some length, number " + std::to_string(i));
      ::setrlimit(RLIMIT_FSIZE, &limit);  // room again
      log.AppendLogText("after the disk had room again");
    }
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  // The read loop ends only when every write end is closed: the parent closed its own above, and
  // the child's closes when it exits.
  std::string output;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the writer was ended by signal " << WTERMSIG(status);
  ASSERT_EQ(WEXITSTATUS(status), 0);

  const std::string text = FileText(path);
  // Every line of the file is whole: stamped, and no two run together.
  std::stringstream lines(text);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    EXPECT_EQ(line.rfind("1998-04-08 14:03:09 ", 0), 0u) << line;
    // A second stamp inside a line would mean a failed write left a partial line that the next one
    // continued.
    EXPECT_EQ(line.find("1998-04-08", 1), std::string::npos) << line;
  }
  EXPECT_GT(count, 3);
  EXPECT_NE(text.find(" log line(s) could not be written to this file before this one\n"), std::string::npos) << text;
  EXPECT_NE(text.find("after the disk had room again\n"), std::string::npos);
  // Reported once on the output, not once per line.
  const std::string report = "Cannot write the log file";
  ASSERT_NE(output.find(report), std::string::npos) << output;
  // No second occurrence after the first: the write failure is reported once, not once per lost
  // line.
  EXPECT_EQ(output.find(report, output.find(report) + 1), std::string::npos) << output;
}

}  // namespace
