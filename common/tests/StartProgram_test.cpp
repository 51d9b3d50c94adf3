/*
 * Tests that the program starter runs a program in the program's own folder, splits the argument
 * text at blanks and passes ';' and '$(x)' literally, resolves a relative path against the current
 * directory, collects the ended child, and returns zero when there is nothing to start.
 */
#include "common/StartProgram.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

// The started program reports its working directory and arguments through a FIFO, which the
// test reads: the read ends when the program has written everything and closed it.
TEST(StartProgram, RunsInItsOwnDirectoryWithSeparateArguments) {
  gw::test::TempDir dir;
  const std::string fifo = dir.File("report");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string program = dir.Write("SERVER/gwsd",
                                        "#!/bin/sh\n"
                                        "{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" +
                                            fifo + "'\n");
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);

  // The two blanks give no empty argument, and no shell expands the rest, so the expected report
  // is the folder, then SHUTDOWN, then now;$(x), one per line.
  const pid_t pid = StartProgram(program, "SHUTDOWN  now;$(x)", "", 0);
  ASSERT_GT(pid, 0);
  std::ifstream report(fifo);
  std::stringstream text;
  text << report.rdbuf();
  EXPECT_EQ(text.str(), dir.File("SERVER") + "\nSHUTDOWN\nnow;$(x)\n");

  // Once it has ended, its exit status is collected: no zombie stays behind.
  const auto entry = "/proc/" + std::to_string(pid);
  // Polls every 2 milliseconds, for up to 30 seconds, until the /proc entry of the child vanishes,
  // which happens only once its exit status has been collected.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::filesystem::exists(entry) && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_FALSE(std::filesystem::exists(entry));
}

TEST(StartProgram, RelativePathIsTakenFromTheCurrentDirectory) {
  gw::test::TempDir dir;
  const std::string fifo = dir.File("report");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string program = dir.Write("bin/setup", "#!/bin/sh\npwd > '" + fifo + "'\n");
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  const auto previous = std::filesystem::current_path();
  // The current directory is changed only around the call and restored before any assertion can
  // end the test early.
  std::filesystem::current_path(dir.Path());
  const pid_t pid = StartProgram("bin/setup", "", "", 0);
  std::filesystem::current_path(previous);
  ASSERT_GT(pid, 0);
  std::ifstream report(fifo);
  std::string line;
  std::getline(report, line);
  // The script prints its working directory, so dir/bin shows that the relative path was taken
  // from the directory current at the call.
  EXPECT_EQ(line, dir.File("bin"));
}

TEST(StartProgram, MissingProgramGivesZero) {
  gw::test::TempDir dir;
  EXPECT_EQ(StartProgram(dir.File("SERVER/SVCONFIG"), "", "", 0), 0);
  EXPECT_EQ(StartProgram("", "", "", 0), 0);
}

}  // namespace
