// Copying one file into place: through a temporary file and a rename, with the modes of an
// installation whatever the media carry, and nothing half-written after a failure.
#include "install/FileCopy.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

namespace fs = std::filesystem;

namespace gw::install {
namespace {

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// The names in `folder`, hidden ones included.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FileCopy, ReplacesTheTargetWithoutTruncatingTheOldFile) {
  test::TempDir dir;
  const std::string source = dir.Write("media/gward", "new program");
  const std::string target = dir.Write("inst/Client/gward", "old program, still running");
  // A running program holds its file open; it must keep reading the old content.
  const int held = ::open(target.c_str(), O_RDONLY);
  ASSERT_GE(held, 0);

  EXPECT_FALSE(ReplaceFile(source, target));
  EXPECT_EQ(dir.Read("inst/Client/gward"), "new program");
  char buffer[64] = {};
  ASSERT_GT(::pread(held, buffer, sizeof buffer - 1, 0), 0);
  EXPECT_STREQ(buffer, "old program, still running");
  ::close(held);
  EXPECT_EQ(Names(dir.File("inst/Client")), std::vector<std::string>{"gward"});
}

// A program (any execute bit on the media) is installed 0755, any other file 0644: no setuid,
// setgid, sticky or group/world write bit survives, and the owner can replace it later.
TEST(FileCopy, InstalledFilesGetTheModesOfAnInstallation) {
  test::TempDir dir;
  const std::vector<std::pair<mode_t, mode_t>> cases = {
      {0755, 0755}, {0555, 0755}, {0777, 0755}, {04777, 0755}, {06755, 0755}, {02711, 0755}, {0100, 0755},
      {0644, 0644}, {0444, 0644}, {0666, 0644}, {0600, 0644}, {0400, 0644}, {01666, 0644}, {02644, 0644}};
  for (const auto& [sourceMode, installed] : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << sourceMode);
    const std::string source = dir.Write("media/f", "x");
    ASSERT_EQ(::chmod(source.c_str(), sourceMode), 0);
    const std::string target = dir.File("inst/Server/f");
    EXPECT_FALSE(ReplaceFile(source, target));
    EXPECT_EQ(ModeOf(target), installed);
    EXPECT_EQ(InstalledFileMode(sourceMode), installed);
    ::chmod(source.c_str(), 0644);
  }
}

// Folders the copy makes are 0755 whatever the umask; one that exists keeps its mode.
TEST(FileCopy, CreatesMissingFoldersWithTheModeOfAnInstallation) {
  test::TempDir dir;
  const std::string source = dir.Write("media/gward.hlp", "help");
  fs::create_directories(dir.File("inst"));
  ASSERT_EQ(::chmod(dir.File("inst").c_str(), 0700), 0);
  const mode_t umask = ::umask(0);
  const bool copied = !ReplaceFile(source, dir.File("inst/Client/Help/En/gward.hlp"));
  ::umask(umask);
  EXPECT_TRUE(copied);
  EXPECT_EQ(dir.Read("inst/Client/Help/En/gward.hlp"), "help");
  for (const char* folder : {"inst/Client", "inst/Client/Help", "inst/Client/Help/En"})
    EXPECT_EQ(ModeOf(dir.File(folder)), 0755u) << folder;
  EXPECT_EQ(ModeOf(dir.File("inst")), 0700u);
  EXPECT_EQ(MakeFolders(dir.File("media/gward.hlp")), ENOTDIR);
}

TEST(FileCopy, FailuresLeaveTheTargetAsItWasAndNoTemporaryFile) {
  test::TempDir dir;
  dir.Write("inst/Client/gward", "old");
  dir.Write("media/gward", "new");
  fs::create_directories(dir.File("media/folder"));
  ASSERT_EQ(::mkfifo(dir.File("media/pipe").c_str(), 0600), 0);

  struct Case {
    const char* what;
    std::string source;
    const char* call;
    int error;
  };
  const std::vector<Case> cases = {
      {"missing source", dir.File("media/missing"), "open", ENOENT},
      {"source is a folder", dir.File("media/folder"), "open", EISDIR},
      {"source is a pipe", dir.File("media/pipe"), "open", EINVAL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CopyFailure failure = ReplaceFile(c.source, dir.File("inst/Client/gward"));
    EXPECT_TRUE(failure);
    EXPECT_STREQ(failure.call, c.call);
    EXPECT_EQ(failure.error, c.error);
    EXPECT_EQ(dir.Read("inst/Client/gward"), "old");
    EXPECT_EQ(Names(dir.File("inst/Client")), std::vector<std::string>{"gward"});
  }

  if (::geteuid() != 0) {  // root writes anywhere
    ASSERT_EQ(::chmod(dir.File("inst/Client").c_str(), 0555), 0);
    const CopyFailure failure = ReplaceFile(dir.File("media/gward"), dir.File("inst/Client/gward"));
    EXPECT_TRUE(failure);
    EXPECT_EQ(failure.error, EACCES);
    ::chmod(dir.File("inst/Client").c_str(), 0755);
    EXPECT_EQ(dir.Read("inst/Client/gward"), "old");
    EXPECT_EQ(Names(dir.File("inst/Client")), std::vector<std::string>{"gward"});
  }
}

// A target that fills up while the file is written: a child limited in file size stands in
// for a full disk.
TEST(FileCopy, AFullTargetLeavesNoHalfFile) {
  test::TempDir dir;
  dir.Write("inst/Client/gward", "old");
  const std::string source = dir.Write("media/gward", std::string(256 * 1024, 'p'));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit = {64 * 1024, 64 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const CopyFailure failure = ReplaceFile(source, dir.File("inst/Client/gward"));
    ::_exit(failure.error == EFBIG && std::string(failure.call) == "write" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(dir.Read("inst/Client/gward"), "old");
  EXPECT_EQ(Names(dir.File("inst/Client")), std::vector<std::string>{"gward"});
}

TEST(FileCopy, FailureTextNamesTheCallAndErrno) {
  EXPECT_EQ(DescribeFailure({"rename", ENOSPC}), "The rename call failed with errno 28 (No space left on device).");
}

}  // namespace
}  // namespace gw::install
