// Reading, probing and atomically replacing the viewer's files, with their error numbers.
#include "viewer/ViewerFiles.h"
#include "viewer/SaveWay.h"

#include "AsUser.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace gw::viewer {
namespace {

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

int EntriesIn(const std::string& folder) {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++n;
  return n;
}

ino_t InodeOf(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_ino;
}

// A scratch folder the user may enter, with a cache folder of the user's own for the copies of
// the old contents that a save in place keeps.
struct UserFolders {
  UserFolders() {
    GiveToUser(dir.Path(), 0755);
    fs::create_directory(dir.File("cache"));
    GiveToUser(dir.File("cache"), 0700);
  }
  // The folder the copies go to.
  std::string Copies() const { return dir.File("cache/gridwarden/vledit"); }

  test::TempDir dir;
  test::ScopedEnv cache{"XDG_CACHE_HOME", dir.File("cache")};
};

TEST(ViewerFiles, ReadWholeFileReadsEverythingOrSaysWhyNot) {
  test::TempDir dir;
  const std::string big(300 * 1024, 'x');  // far past one 64 KiB read
  const std::string path = dir.Write("big.txt", big);
  std::string bytes = "untouched";
  ASSERT_EQ(ReadWholeFile(path, bytes), 0);
  EXPECT_EQ(bytes, big);

  bytes = "untouched";
  EXPECT_EQ(ReadWholeFile(dir.File("missing.txt"), bytes), ENOENT);
  EXPECT_EQ(ReadWholeFile(dir.Path(), bytes), EISDIR);
  EXPECT_EQ(bytes, "untouched");
}

// A FIFO, a socket's kind or a device is no file to read whole: refused at once, never waited
// on. Read in a child with an alarm, so a read that blocks fails the test instead of hanging it.
TEST(ViewerFiles, ReadWholeFileRefusesWhatIsNoRegularFileAtOnce) {
  test::TempDir dir;
  const std::string fifo = dir.File("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/null"), std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::alarm(5);
      std::string bytes = "untouched";
      const int error = ReadWholeFile(path, bytes);
      ::_exit(error == EINVAL && bytes == "untouched" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "blocked or died: status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

TEST(ViewerFiles, QueryFileExistsNeverCreatesTheFile) {
  test::TempDir dir;
  const std::string file = dir.Write("there.txt", "x");
  bool exists = false;
  ASSERT_EQ(QueryFileExists(file, exists), 0);
  EXPECT_TRUE(exists);
  ASSERT_EQ(QueryFileExists(dir.File("new.txt"), exists), 0);
  EXPECT_FALSE(exists);
  EXPECT_FALSE(fs::exists(dir.File("new.txt")));
  EXPECT_EQ(QueryFileExists(file + "/below.txt", exists), ENOTDIR);
}

TEST(ViewerFiles, ASaveLeavesExactlyTheNewBytesAndKeepsPermissionsAndLinks) {
  test::TempDir dir;
  const std::string path = dir.Write("notes.txt", std::string(5000, 'o'));
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(ReplaceFileContents(path, "short").Ok());
  EXPECT_EQ(dir.Read("notes.txt"), "short");
  EXPECT_EQ(ModeOf(path), 0640u);
  EXPECT_EQ(EntriesIn(dir.Path()), 1);  // no temporary file left

  // A link stays a link; the file it names takes the text.
  fs::create_symlink(path, dir.File("link.txt"));
  ASSERT_TRUE(ReplaceFileContents(dir.File("link.txt"), "through the link").Ok());
  EXPECT_TRUE(fs::is_symlink(dir.File("link.txt")));
  EXPECT_EQ(dir.Read("notes.txt"), "through the link");

  // A new file gets what the umask allows of 0666.
  const mode_t old = ::umask(022);
  ASSERT_TRUE(ReplaceFileContents(dir.File("new.txt"), "new").Ok());
  ::umask(old);
  EXPECT_EQ(ModeOf(dir.File("new.txt")), 0644u);
  EXPECT_EQ(dir.Read("new.txt"), "new");
}

// The user's own file with two names (hard links): the save writes the one file both name, so
// each name shows the new text and the inode stays.
TEST(ViewerFiles, AFileWithTwoNamesIsWrittenInPlaceForBoth) {
  test::TempDir dir;
  const std::string path = dir.Write("notes.txt", "old text");
  ASSERT_EQ(::link(path.c_str(), dir.File("other name.txt").c_str()), 0);
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  ASSERT_TRUE(ReplaceFileContents(path, "new text").Ok());
  EXPECT_EQ(dir.Read("notes.txt"), "new text");
  EXPECT_EQ(dir.Read("other name.txt"), "new text");
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
}

TEST(ViewerFiles, AFailedSaveLeavesTheOldFileWhole) {
  test::TempDir dir;
  const std::string old(4096, 'k');
  const std::string path = dir.Write("keep.txt", old);

  // A folder is never replaced.
  fs::create_directory(dir.File("folder"));
  const SaveResult folder = ReplaceFileContents(dir.File("folder"), "text");
  EXPECT_EQ(folder.stage, SaveStage::Open);
  EXPECT_EQ(folder.error, EISDIR);
  EXPECT_TRUE(fs::is_directory(dir.File("folder")));

  // No folder to write in.
  const SaveResult nowhere = ReplaceFileContents(dir.File("none/x.txt"), "text");
  EXPECT_EQ(nowhere.stage, SaveStage::Open);
  EXPECT_EQ(nowhere.error, ENOENT);

  // A write that fails half-way (the file-size limit of this process) changes nothing.
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
  struct rlimit limit {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
  const struct rlimit small = {1024, limit.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const SaveResult failed = ReplaceFileContents(path, std::string(8192, 'n'));
  ::setrlimit(RLIMIT_FSIZE, &limit);
  ::sigaction(SIGXFSZ, &previous, nullptr);
  EXPECT_EQ(failed.stage, SaveStage::Write);
  EXPECT_EQ(failed.error, EFBIG);
  EXPECT_EQ(dir.Read("keep.txt"), old);
  EXPECT_EQ(EntriesIn(dir.Path()), 2);  // keep.txt and the folder: no temporary file left
}

// A file its user may not write is refused as the open for writing is, even in a folder where
// it could be replaced; nothing changes.
TEST(ViewerFiles, AFileItsUserMayNotWriteIsNeverReplaced) {
  UserFolders folders;
  const std::string path = folders.dir.Write("readonly.txt", "old text\n");
  GiveToUser(path, 0444);
  SaveResult result;
  AsUser([&] { result = ReplaceFileContents(path, "new text\n"); });
  EXPECT_EQ(result.stage, SaveStage::Open);
  EXPECT_EQ(result.error, EACCES);
  EXPECT_EQ(folders.dir.Read("readonly.txt"), "old text\n");
  EXPECT_EQ(ModeOf(path), 0444u);
  EXPECT_EQ(EntriesIn(folders.dir.Path()), 2);  // the file and the cache: no temporary file
}

// In a folder the user may not write, a file the user may write is written where it stands:
// the same file, its permissions kept, longer or shorter; the copy of its old contents goes once
// the new ones are in place. Without a place for that copy, the file is left as it was.
TEST(ViewerFiles, AWritableFileInAFolderThatCannotBeWrittenIsWrittenInPlaceAfterACopyOfItsOldContents) {
  UserFolders folders;
  const std::string path = folders.dir.Write("locked/notes.txt", "the old contents\n");
  const ino_t inode = InodeOf(path);
  GiveToUser(path, 0640);
  GiveToUser(folders.dir.File("locked"), 0555);
  for (const std::string& text : {std::string("short\n"), std::string(100000, 'l') + "\n", std::string()}) {
    SaveResult result;
    AsUser([&] { result = ReplaceFileContents(path, text); });
    ASSERT_TRUE(result.Ok()) << int(result.stage) << " " << result.error;
    EXPECT_EQ(folders.dir.Read("locked/notes.txt"), text);
    EXPECT_EQ(InodeOf(path), inode);
    EXPECT_EQ(ModeOf(path), 0640u);
    EXPECT_EQ(EntriesIn(folders.dir.File("locked")), 1);
    EXPECT_EQ(EntriesIn(folders.Copies()), 0) << "the copy of the old contents stayed";
  }

  // No cache folder to keep the copy in: refused, the file untouched.
  folders.dir.Write("locked-copy", "a file where the cache folder should be");
  {
    test::ScopedEnv noCache("XDG_CACHE_HOME", folders.dir.File("locked-copy"));
    SaveResult result;
    AsUser([&] { result = ReplaceFileContents(path, "never written\n"); });
    EXPECT_EQ(result.stage, SaveStage::Copy);
    EXPECT_NE(result.error, 0);
    EXPECT_EQ(folders.dir.Read("locked/notes.txt"), "");
  }

  // A write that cannot be made whole (the file-size limit) leaves the old contents.
  AsUser([&] { ASSERT_TRUE(ReplaceFileContents(path, "kept\n").Ok()); });
  {
    test::ScopedFileSizeLimit limit(1024);
    SaveResult result;
    AsUser([&] { result = ReplaceFileContents(path, std::string(8192, 'n')); });
    EXPECT_EQ(result.stage, SaveStage::Write);
    EXPECT_EQ(result.error, EFBIG);
    EXPECT_TRUE(result.keptCopy.empty());
  }
  EXPECT_EQ(folders.dir.Read("locked/notes.txt"), "kept\n");
  EXPECT_EQ(EntriesIn(folders.Copies()), 0);

  // A file neither the user may write: refused as any such file.
  GiveToUser(path, 0440);
  SaveResult result;
  AsUser([&] { result = ReplaceFileContents(path, "no\n"); });
  EXPECT_EQ(result.stage, SaveStage::Open);
  EXPECT_EQ(result.error, EACCES);
  GiveToUser(folders.dir.File("locked"), 0755);  // so the scratch folder can be removed
}

// Where the user may write the file but not replace it as its owner would, it is written in
// place as in a folder the user may not write: another user's file in a sticky folder (/tmp),
// whose rename is refused, and another user's file in a folder anyone may write, which a new
// file would take from its owner. The user's own file there is still replaced.
TEST(ViewerFiles, AFileTheUserMayWriteButNotReplaceAsItsOwnerWouldIsWrittenInPlace) {
  if (!AsRoot()) GTEST_SKIP() << "needs a file of another user: run as root";
  UserFolders folders;
  const struct {
    const char* what;
    mode_t folderMode;
    uid_t fileOwner;
    bool inPlace;
  } cases[] = {
      {"another's file in a sticky folder", 01777, 0, true},
      {"another's file in a folder anyone may write", 0777, 0, true},
      {"the user's own file in a sticky folder", 01777, kNobody, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = folders.dir.File("shared");
    fs::remove_all(folder);
    const std::string path = folders.dir.Write("shared/notes.txt", "the old contents\n");
    ASSERT_EQ(::chown(path.c_str(), c.fileOwner, c.fileOwner), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
    const ino_t inode = InodeOf(path);
    SaveResult result;
    AsUser([&] { result = ReplaceFileContents(path, "new\n"); });
    ASSERT_TRUE(result.Ok()) << int(result.stage) << " " << result.error;
    EXPECT_EQ(folders.dir.Read("shared/notes.txt"), "new\n");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, c.fileOwner);
    EXPECT_EQ(info.st_gid, c.fileOwner);
    EXPECT_EQ(info.st_mode & 07777, 0666u);
    EXPECT_EQ(info.st_ino == inode, c.inPlace);
    EXPECT_EQ(EntriesIn(folder), 1);  // no temporary file left
    EXPECT_EQ(EntriesIn(folders.Copies()), 0);
  }
}

TEST(ChooseSaveWay, ReplacesOnlyWhereTheNewFileWouldBeTheOwnersAndTheRenameAllowed) {
  constexpr uid_t kUser = 1000, kOther = 1001;
  const struct {
    const char* what;
    SaveFacts facts;
    SaveWay way;
  } cases[] = {
      // exists, writable, folder writable, user, owner, in the file's group
      {"a new file", {false, false, true, kUser, 0, false}, SaveWay::Replace},
      {"a new file in a folder the user may not write (the make fails and says so)",
       {false, false, false, kUser, 0, false}, SaveWay::Replace},
      {"the user's own file", {true, true, true, kUser, kUser, true}, SaveWay::Replace},
      {"a file the user may not write", {true, false, true, kUser, kUser, true}, SaveWay::Refuse},
      {"nor may another user's", {true, false, false, kUser, kOther, false}, SaveWay::Refuse},
      {"a folder the user may not write", {true, true, false, kUser, kUser, true}, SaveWay::InPlace},
      {"another's file in a sticky or open folder", {true, true, true, kUser, kOther, true}, SaveWay::InPlace},
      {"the user's file of a group the user is not in", {true, true, true, kUser, kUser, false}, SaveWay::InPlace},
      {"root replaces and gives the owner back", {true, true, true, 0, kOther, false}, SaveWay::Replace},
      {"root in a folder it may not write (read-only)", {true, true, false, 0, kOther, false}, SaveWay::InPlace},
      {"the user's own file with a second name", {true, true, true, kUser, kUser, true, 2}, SaveWay::InPlace},
      {"nor does root replace one", {true, true, true, 0, kOther, false, 3}, SaveWay::InPlace},
      {"a second name gives no right to write", {true, false, true, kUser, kUser, true, 2}, SaveWay::Refuse},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ChooseSaveWay(c.facts), c.way);
  }
}

}  // namespace
}  // namespace gw::viewer
