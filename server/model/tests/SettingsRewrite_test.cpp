#include "server/model/SettingsRewrite.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "TestSupport.h"
#include "WorkingDirectory.h"
#include "platform/Process.h"
#include "server/model/IniSectionReader.h"
#include "server/model/PagingRecipients.h"

namespace {

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Runs `body` in a forked child and returns its wait status. The child never returns into the
// test framework: it ends with _exit.
int RunInChild(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  EXPECT_GT(pid, 0);
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  return status;
}

SettingsLineChange AppendLine(const std::string& line) {
  return [line](const std::vector<std::string>& oldLines, std::vector<std::string>& newLines) {
    newLines = oldLines;
    newLines.push_back(line);
    return true;
  };
}

// A rewrite keeps the file's own line end, so a diff of the file shows only the change.
TEST(SettingsRewrite, CopiesEveryLineWithTheFilesOwnLineEnd) {
  const struct {
    const char* name;
    const char* before;
    const char* after;
  } cases[] = {
      {"LF, as the system writes", "[A]\nx=1\n\nlast", "[A]\nx=1\n\nlast\nadded=2\n"},
      {"CR LF", "[A]\r\nx=1\r\n\r\nlast\r\n", "[A]\r\nx=1\r\n\r\nlast\r\nadded=2\r\n"},
      {"mostly CR LF, a bare CR kept", "[A]\nx=1\r\nlone\rcr\r\n\nlast\r\n",
       "[A]\r\nx=1\r\nlone\rcr\r\n\r\nlast\r\nadded=2\r\n"},
      {"as many LF as CR LF", "[A]\r\nx=1\n", "[A]\nx=1\nadded=2\n"},
      {"no line end at all", "last", "last\nadded=2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gw::test::TempDir dir;
    const std::string path = dir.Write("a.ini", c.before);
    EXPECT_EQ(RewriteSettingsFile(path, AppendLine("added=2")), 1);
    EXPECT_EQ(dir.Read("a.ini"), c.after);
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"a.ini"});
  }
}

TEST(SettingsRewrite, LeavesTheFileAsItWasWhenTheChangeCannotBeMade) {
  gw::test::TempDir dir;
  const std::string original = "[A]\nx=1\n";
  const std::string path = dir.Write("a.ini", original);

  const SettingsLineChange declines = [](const std::vector<std::string>&,
                                         std::vector<std::string>& newLines) {
    newLines.push_back("half");
    return false;
  };
  EXPECT_EQ(RewriteSettingsFile(path, declines), 0);
  // A line feed inside a new line would split it into two lines of the file.
  EXPECT_EQ(RewriteSettingsFile(path, AppendLine("Name0=x\n[Driver]")), 0);
  EXPECT_EQ(dir.Read("a.ini"), original);

  // A missing file is not created.
  EXPECT_EQ(RewriteSettingsFile(dir.File("missing.ini"), AppendLine("x=1")), 0);
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"a.ini"});
}

// A rewrite never leaves a file the server would refuse to read at its next start: up to the
// limit it is written, past it the file stays as it was.
TEST(SettingsRewrite, NeverTakesAFilePastWhatTheServerReadsAtStart) {
  const std::string added = "added=2";  // written with "\r\n"
  const struct {
    const char* name;
    std::size_t room;  // what the file leaves free before the rewrite
    int rewritten;
  } cases[] = {{"just fits", added.size() + 2, 1}, {"one byte too many", added.size() + 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gw::test::TempDir dir;
    const std::string original = ";" + std::string(kMaxSettingsFileBytes - c.room - 3, 'x') + "\r\n";
    const std::string path = dir.Write("a.ini", original);
    EXPECT_EQ(RewriteSettingsFile(path, AppendLine(added)), c.rewritten);
    EXPECT_EQ(dir.Read("a.ini"), c.rewritten ? original + added + "\r\n" : original);
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"a.ini"});
  }
}

TEST(SettingsRewrite, FindsTheFileInAnyLetterCase) {
  gw::test::TempDir dir;
  dir.Write("server.ini", "[Driver]\n");
  gw::test::ScopedWorkingDirectory cwd(dir.Path());
  EXPECT_EQ(RewriteSettingsFile(".\\Server.ini", AppendLine("DriverFile=X")), 1);
  EXPECT_EQ(dir.Read("server.ini"), "[Driver]\nDriverFile=X\n");
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"server.ini"});
}

TEST(SettingsRewrite, FailedWriteKeepsTheOldFileAndRemovesTheTemporaryOne) {
  gw::test::TempDir dir;
  const std::string original = "[A]\r\n" + std::string(1000, 'x') + "\r\n";
  const std::string path = dir.Write("a.ini", original);
  // In a child whose files may not grow past 512 bytes (writes fail with EFBIG instead of
  // killing it), the rewrite must report failure.
  const int status = RunInChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{512, 512};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    return RewriteSettingsFile(path, AppendLine("added=1")) == 0 ? 0 : 1;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(dir.Read("a.ini"), original);
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"a.ini"});
}

TEST(SettingsRewrite, HelpersRecogniseHeadersKeysAndLineBreaks) {
  EXPECT_TRUE(IsWholeHeaderLine("[scheduledACTIONS]", "[ScheduledActions]"));
  EXPECT_FALSE(IsWholeHeaderLine(" [ScheduledActions]", "[ScheduledActions]"));
  EXPECT_FALSE(IsWholeHeaderLine("[ScheduledActions] ", "[ScheduledActions]"));
  std::string value;
  EXPECT_TRUE(IsKeyLine("frequency=02=x", "Frequency", value));
  EXPECT_EQ(value, "02=x");
  EXPECT_FALSE(IsKeyLine("Frequency =2", "Frequency", value));
  EXPECT_FALSE(IsKeyLine("Frequency", "Frequency", value));
  EXPECT_TRUE(HoldsLineBreak("a\rb"));
  EXPECT_TRUE(HoldsLineBreak("a\n"));
  EXPECT_FALSE(HoldsLineBreak("a b=c"));
}

// A crash in the middle of a rewrite: the old Server.ini must survive whole.
class RewriteCrash : public ::testing::Test {
 protected:
  void SetUp() override {
    // Large enough that a rewrite takes a while and spans many writes.
    std::string content = "[Driver]\r\nDriverFile=SMART\r\n";
    for (int i = 0; i < 40000; ++i) {
      content += "; padding line " + std::to_string(i) + " of a large settings file\r\n";
    }
    content += "[Recipients]\r\nName0=Alice\r\n\r\n";
    content += "[Alice]\r\nPageType=0\r\nPageNumber=111\r\nPageService=999\r\n\r\n";
    m_original = content;
    m_dir.Write("Server.ini", content);
    m_cwd = std::make_unique<gw::test::ScopedWorkingDirectory>(m_dir.Path());
  }
  void TearDown() override { m_cwd.reset(); }

  gw::test::TempDir m_dir;
  std::unique_ptr<gw::test::ScopedWorkingDirectory> m_cwd;
  std::string m_original;
};

TEST_F(RewriteCrash, ChildKilledWhileWritingTheNewFileLeavesTheOldOneWhole) {
  // The child may write 64 KiB per file; the kernel kills it (SIGXFSZ) at the write that
  // crosses that limit, which is in the middle of writing the new file.
  const int status = RunInChild([] {
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    const rlimit limit{64 * 1024, 64 * 1024};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    static_cast<void>(WriteRecipients("Alice,1,222,999"));
    return 3;  // not reached
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGXFSZ);

  EXPECT_EQ(m_dir.Read("Server.ini"), m_original);
  // The half-written file the child left sits beside Server.ini and is not it.
  const std::vector<std::string> files = FilesIn(m_dir.Path());
  ASSERT_EQ(files.size(), 2u);
  const std::string& partial = files[0] == "Server.ini" ? files[1] : files[0];
  EXPECT_EQ(m_dir.Read(partial).size(), 64u * 1024u);
  EXPECT_EQ(ReadRecipients("Alice"), "Alice,0,111,999");

  // The next rewrite works as usual.
  EXPECT_EQ(WriteRecipients("Alice,1,222,999"), 1);
  EXPECT_EQ(ReadRecipients("Alice"), "Alice,1,222,999");
}

TEST_F(RewriteCrash, ChildKilledAtAnyPointOfRepeatedRewritesLeavesAWholeFile) {
  // The two versions the child alternates between.
  ASSERT_EQ(WriteRecipients("Alice,0,111,999"), 1);
  const std::string versionA = m_dir.Read("Server.ini");
  EXPECT_EQ(versionA, m_original);  // rewriting the same values reproduces the file
  ASSERT_EQ(WriteRecipients("Alice,0,222,999"), 1);
  const std::string versionB = m_dir.Read("Server.ini");
  ASSERT_NE(versionA, versionB);

  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(ready[0]);
      for (unsigned i = 0;; ++i) {
        static_cast<void>(WriteRecipients(i % 2 ? "Alice,0,222,999" : "Alice,0,111,999"));
        if (i == 0 && ::write(ready[1], "r", 1) != 1) ::_exit(2);
      }
    }
    ASSERT_GT(pid, 0);
    ::close(ready[1]);
    char byte = 0;
    // After the first rewrite, wait until the child has written into a file of the folder
    // (round + 1 times), so that the kill lands while a new file is being written.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, m_dir.Path().c_str(), IN_MODIFY), 0);
    for (int modified = 0; modified <= round;) {
      alignas(inotify_event) char events[4096];
      const ssize_t got = ::read(watch, events, sizeof events);
      ASSERT_GT(got, 0);
      for (ssize_t at = 0; at < got; ++modified) {
        at += static_cast<ssize_t>(sizeof(inotify_event) +
                                   reinterpret_cast<const inotify_event*>(events + at)->len);
      }
    }
    ::close(watch);
    EXPECT_EQ(gw::CurrentSystemActions().SendSignal(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    const std::string after = m_dir.Read("Server.ini");
    EXPECT_TRUE(after == versionA || after == versionB) << "Server.ini is " << after.size()
                                                        << " bytes, neither version";
  }
}

}  // namespace
