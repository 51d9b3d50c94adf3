// The installer's start checks, the installation date, the default destination and the
// preparation of the destination.
#include "install/InstallSteps.h"

#include "TestSupport.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace gw::install {
namespace {

class ScriptedPrompter : public Prompter {
 public:
  explicit ScriptedPrompter(bool answer) : m_answer(answer) {}
  bool AskYesNo(const std::string& question) override {
    questions.push_back(question);
    return m_answer;
  }
  void ShowError(const std::string& text) override { errors.push_back(text); }
  std::vector<std::string> questions;
  std::vector<std::string> errors;

 private:
  bool m_answer;
};

std::vector<std::string> Folders(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(InstallSteps, InstallDateIsTodayAsEightDigits) {
  std::tm date{};
  date.tm_year = 2024 - 1900;
  date.tm_mon = 2;
  date.tm_mday = 7;
  EXPECT_EQ(FormatInstallDate(date), "20240307");
  date.tm_year = 1998 - 1900;
  date.tm_mon = 0;
  date.tm_mday = 1;
  EXPECT_EQ(FormatInstallDate(date), "19980101");

  ASSERT_TRUE(ProfileWriteString("Gridwarden", "InstallDate", "19980407"));
  EXPECT_EQ(WriteInstallDate(), InstallDateResult::Written);
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  EXPECT_EQ(ProfileReadString("Gridwarden", "InstallDate"), FormatInstallDate(today));
}

TEST(InstallSteps, AnUnwritableProfileIsReported) {
  test::TempDir dir;
  test::ScopedEnv profile("GRIDWARDEN_PROFILE", dir.File("no/such/folder/profile.ini"));
  fs::create_directories(dir.File("no"));
  ASSERT_EQ(::chmod(dir.File("no").c_str(), 0500), 0);
  if (::geteuid() != 0) {
    EXPECT_EQ(WriteInstallDate(), InstallDateResult::ProfileNotWritten);
    EXPECT_EQ(ProfileWriteErrorText(),
              "Error Writing Profile Information to " + dir.File("no/such/folder/profile.ini") + ".");
  }
  ::chmod(dir.File("no").c_str(), 0700);
}

TEST(InstallSteps, TheProfileMustBeInTheStartFolder) {
  test::TempDir dir;
  EXPECT_FALSE(InstallProfilePresent(dir.Path()));
  dir.Write("install.pro", "");  // only the exact name counts
  EXPECT_FALSE(InstallProfilePresent(dir.Path()));
  dir.Write("INSTALL.PRO", "");
  EXPECT_TRUE(InstallProfilePresent(dir.Path()));
}

TEST(InstallSteps, DefaultDestinationDependsOnWhoInstalls) {
  EXPECT_EQ(DefaultDestination(true, "/root"), "/opt/gridwarden");
  EXPECT_EQ(DefaultDestination(false, "/home/ann"), "/home/ann/gridwarden");
  EXPECT_EQ(DefaultDestination(false, ""), "/opt/gridwarden");
}

TEST(InstallSteps, AnExistingDestinationGetsTheFoldersOfTheChosenComponents) {
  test::TempDir dir;
  fs::create_directories(dir.File("inst/Server"));
  dir.Write("inst/Server/Server.ini", "kept");
  ComponentSelection selection;
  selection.Set(Component::Shutdown, false);
  selection.Set(Component::Drivers, false);
  ScriptedPrompter prompter(false);
  EXPECT_EQ(PrepareDestination(dir.File("inst"), selection, prompter), DestinationOutcome::Ready);
  EXPECT_TRUE(prompter.questions.empty());
  EXPECT_EQ(Folders(dir.File("inst")), (std::vector<std::string>{"Client", "Document", "NETCHIME", "Server"}));
  EXPECT_EQ(dir.Read("inst/Server/Server.ini"), "kept");
}

// The installation's folders are 0755 whatever the umask, also those an earlier installation
// left open to others; a missing destination is made 0755 too.
TEST(InstallSteps, TheInstallationsFoldersAreClosedToOthers) {
  test::TempDir dir;
  fs::create_directories(dir.File("inst/Server"));
  ASSERT_EQ(::chmod(dir.File("inst/Server").c_str(), 02777), 0);
  ComponentSelection selection;
  ScriptedPrompter prompter(true);
  const mode_t umask = ::umask(0);
  const DestinationOutcome existing = PrepareDestination(dir.File("inst"), selection, prompter);
  const DestinationOutcome missing = PrepareDestination(dir.File("new/inst"), selection, prompter);
  ::umask(umask);
  ASSERT_EQ(existing, DestinationOutcome::Ready);
  ASSERT_EQ(missing, DestinationOutcome::Ready);
  for (const std::string root : {"inst", "new/inst"}) {
    for (const char* folder : {"", "/Client", "/Server", "/Shutdown", "/Drivers", "/Document", "/NETCHIME"}) {
      if (root == "inst" && *folder == '\0') continue;  // an existing destination is the administrator's
      struct stat info {};
      ASSERT_EQ(::stat(dir.File(root + folder).c_str(), &info), 0) << root << folder;
      EXPECT_EQ(info.st_mode & 07777, 0755u) << root << folder;
    }
  }
}

// Root's lock in a machine's runtime folder that cannot hold it: said with the path and the
// reason, and the user's lock is not kept either, so a later start is not refused.
TEST(InstallSteps, AnInstallerLockThatCannotBeTakenSaysWhy) {
  test::TempDir dir;
  SystemLocations locations = CurrentSystemLocations(true);
  locations.runtimeFolder = dir.Write("run", "a file, not a folder");
  InstallerLock lock;
  EXPECT_EQ(lock.Acquire(locations),
            "Gridwarden Installation cannot take its lock " + dir.File("run/VLGWInst.lock") +
                ": The mkdir call failed with errno 20 (Not a directory).");
  locations.runtimeFolder = dir.File("machine/run");
  EXPECT_EQ(InstallerLock().Acquire(locations), "");
  EXPECT_EQ(InstallerLock().Acquire(CurrentSystemLocations(false)), "");
}

// "Choosing No for a missing destination directory reselects all four components"
TEST(InstallSteps, ChoosingNoForAMissingDestinationReselectsAllFourComponents) {
  test::TempDir dir;
  ComponentSelection selection;
  selection.Set(Component::Client, false);
  selection.Set(Component::Drivers, false);
  ScriptedPrompter prompter(false);
  EXPECT_EQ(PrepareDestination(dir.File("inst"), selection, prompter), DestinationOutcome::FreshDirectoryDialog);
  EXPECT_EQ(prompter.questions,
            std::vector<std::string>{"The directory " + dir.File("inst") + " does not exist.  Do you want to create it?"});
  for (int i = 0; i < kChoosableComponents; ++i) EXPECT_TRUE(selection.Selected(static_cast<Component>(i)));
  EXPECT_FALSE(fs::exists(dir.File("inst")));
}

TEST(InstallSteps, YesCreatesTheDestinationAndAFailureAsksForAnotherChoice) {
  test::TempDir dir;
  ComponentSelection selection;
  {
    ScriptedPrompter prompter(true);
    EXPECT_EQ(PrepareDestination(dir.File("a/b/inst"), selection, prompter), DestinationOutcome::Ready);
    EXPECT_EQ(Folders(dir.File("a/b/inst")),
              (std::vector<std::string>{"Client", "Document", "Drivers", "NETCHIME", "Server", "Shutdown"}));
    EXPECT_TRUE(prompter.errors.empty());
  }
  dir.Write("file", "not a folder");
  for (const std::string& target : {dir.File("file/inst"), std::string()}) {
    SCOPED_TRACE(target);
    ScriptedPrompter prompter(true);
    EXPECT_EQ(PrepareDestination(target, selection, prompter), DestinationOutcome::DirectoryDialogAgain);
    EXPECT_EQ(prompter.errors, std::vector<std::string>{kCreateFolderFailedText});
  }
  // A destination that is a file: its first folder cannot be made, and is named.
  ScriptedPrompter prompter(true);
  EXPECT_EQ(PrepareDestination(dir.File("file"), selection, prompter), DestinationOutcome::DirectoryDialogAgain);
  EXPECT_EQ(prompter.errors, std::vector<std::string>{FolderNotWritableText(dir.File("file/NETCHIME"), ENOTDIR)});
}

// An upgrade whose installation has a folder that cannot be made or written (here a file where
// the documentation's folder belongs; a read-only mount is refused alike) is refused before
// anything is copied, naming that folder and why, not the destination the user chose.
TEST(InstallSteps, AFolderOfTheInstallationThatCannotBeWrittenIsNamed) {
  test::TempDir dir;
  fs::create_directories(dir.File("inst/Server"));
  dir.Write("inst/Document", "not a folder");
  ComponentSelection selection;
  ScriptedPrompter prompter(true);
  EXPECT_EQ(PrepareDestination(dir.File("inst"), selection, prompter), DestinationOutcome::DirectoryDialogAgain);
  ASSERT_EQ(prompter.errors.size(), 1u);
  EXPECT_EQ(prompter.errors[0].find("Gridwarden Installation cannot write to the folder " + dir.File("inst/Document") +
                                    " of the installation: "),
            0u)
      << prompter.errors[0];
  EXPECT_EQ(FolderNotWritableText("/opt/gridwarden/Document", EROFS),
            "Gridwarden Installation cannot write to the folder /opt/gridwarden/Document of the installation: "
            "Read-only file system. Please ensure that you have write access to it and try again.");
}

// A component folder inside the target that is a link (to a folder elsewhere) is refused: the
// settings files and programs would land outside the installation.
TEST(InstallSteps, AComponentFolderThatIsALinkIsRefused) {
  test::TempDir dir;
  fs::create_directories(dir.File("inst"));
  fs::create_directories(dir.File("elsewhere"));
  fs::create_directory_symlink(dir.File("elsewhere"), dir.File("inst/Server"));
  ComponentSelection selection;
  ScriptedPrompter prompter(true);
  EXPECT_EQ(PrepareDestination(dir.File("inst"), selection, prompter), DestinationOutcome::DirectoryDialogAgain);
  ASSERT_EQ(prompter.errors.size(), 1u);
  EXPECT_NE(prompter.errors[0].find(dir.File("inst/Server") + " in the installation directory is a link"),
            std::string::npos) << prompter.errors[0];
  EXPECT_TRUE(fs::is_empty(dir.File("elsewhere")));
}

}  // namespace
}  // namespace gw::install
