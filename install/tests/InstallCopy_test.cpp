// The copying run over whole profiles: what is copied, the progress bar, the answers to a
// failed copy, the stop, and the finishing steps.
#include "install/InstallCopy.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace gw::install {
namespace {

// Records what the run shows and answers failed copies from a list (then Continue).
class RecordingObserver : public CopyObserver {
 public:
  // Keeps every status line in the order shown, so tests can check both the first copies and the
  // last two finishing lines.
  void SetStatus(const std::string& text) override { statuses.push_back(text); }
  void SetCompletion(const std::string& text) override { completion = text; }
  // The position is recorded before onProgress runs, so a hook that sets the stop flag acts after
  // the first file's progress has been counted.
  void SetProgress(int position) override {
    progress.push_back(position);
    if (onProgress) onProgress();
  }
  // Answers are taken from the front of the list, one per failure; once the list is used up every
  // later failure gets Continue. Only the source path and the error code are kept, and the error
  // is compared with errno values such as ENOENT.
  CopyErrorAnswer OnCopyError(const std::string& source, const std::string&, const CopyFailure& failure) override {
    failures.push_back({source, failure.error});
    if (answers.empty()) return CopyErrorAnswer::Continue;
    const CopyErrorAnswer answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
  // Counted rather than flagged, so a test can prove the report came exactly once.
  void OnProfileMissing() override { ++profileMissing; }
  // Keeps only the refusal text, which is expected to name the profile line, counting from 1.
  void OnRefusedLine(const ProfileEntry& entry) override { refusals.push_back(entry.refusal); }

  std::vector<std::string> statuses;
  std::string completion;
  std::vector<int> progress;
  std::vector<std::pair<std::string, int>> failures;
  std::vector<CopyErrorAnswer> answers;
  std::vector<std::string> refusals;
  int profileMissing = 0;
  std::function<void()> onProgress;
};

// Records each target handed to CreateObjectsAndRunSetup. Any call to FinishInstallation fails the
// test without stopping it, so these runs must never reach that step.
class RecordingFinish : public FinishingSteps {
 public:
  void CreateObjectsAndRunSetup(const std::string& target, const ComponentSelection&) override {
    targets.push_back(target);
  }
  void FinishInstallation(const std::string&, const ComponentSelection&) override { ADD_FAILURE(); }
  std::vector<std::string> targets;
};

class InstallCopyTest : public ::testing::Test {
 protected:
  // Each media file sits in a folder named like a component, and the profiles refer to those
  // folders. The target starts out empty but present.
  void SetUp() override {
    m_media.Write("Client/gward", "client program");
    m_media.Write("Client/gward.hlp", "client help");
    m_media.Write("Server/gwserver", "server program");
    m_media.Write("Server/svconfig", "setup program");
    m_media.Write("Shutdown/shutdown", "shutdown client");
    m_media.Write("Drivers/q1line.drv", "driver");
    m_media.Write("Document/README", "readme");
    fs::create_directories(m_target.Path());
  }
  // Every call rewrites INSTALL.PRO on the media, so one fixture can run several profiles in turn.
  // The defaults are no finishing steps, the default component selection and no stop flag.
  CopyOutcome Run(const std::string& profile, RecordingObserver& observer, FinishingSteps* finishing = nullptr,
                  ComponentSelection selection = {}, const std::atomic<bool>* stop = nullptr) {
    m_media.Write("INSTALL.PRO", profile);
    CopyRequest request;
    request.profilePath = m_media.File("INSTALL.PRO");
    request.source = m_media.Path();
    request.target = m_target.Path();
    request.selection = selection;
    request.finishing = finishing;
    request.stop = stop;
    return CopyInstallFiles(request, observer);
  }
  bool Installed(const std::string& relative) const { return fs::exists(m_target.File(relative)); }

  test::TempDir m_media;
  test::TempDir m_target;
};

// Seven files across seven folders, with a leading ';' line and CRLF endings, must all be copied.
// The ';' line adds no progress step and is not counted in the total.
TEST_F(InstallCopyTest, EveryFileOfEveryComponentIsCopiedWithStatusAndFullProgress) {
  RecordingObserver observer;
  RecordingFinish finish;
  const CopyOutcome outcome = Run(
      "; media\r\ngward /%Client\r\ngward.hlp /%CLIENT\r\ngwserver /%Server\r\nsvconfig /%Server\r\n"
      "shutdown /%Shutdown\r\nq1line.drv /%Drivers\r\nREADME /%Document\r\n",
      observer, &finish);
  EXPECT_TRUE(outcome.Complete());
  EXPECT_EQ(outcome.copied, 7);
  EXPECT_EQ(m_target.Read("Client/gward"), "client program");
  EXPECT_EQ(m_target.Read("Client/gward.hlp"), "client help");
  EXPECT_EQ(m_target.Read("Server/gwserver"), "server program");
  EXPECT_EQ(m_target.Read("Server/svconfig"), "setup program");
  EXPECT_EQ(m_target.Read("Shutdown/shutdown"), "shutdown client");
  EXPECT_EQ(m_target.Read("Drivers/q1line.drv"), "driver");
  EXPECT_EQ(m_target.Read("Document/README"), "readme");
  ASSERT_FALSE(observer.statuses.empty());
  // The source side keeps the folder as written in the profile, while the target side uses the
  // component's own spelling, so "/%CLIENT" still lands in Client.
  EXPECT_EQ(observer.statuses[0], "Copying " + m_media.Path() + "/Client to " + m_target.Path() + "/Client");
  EXPECT_EQ(observer.statuses[1], "Copying " + m_media.Path() + "/CLIENT to " + m_target.Path() + "/Client");
  EXPECT_EQ(observer.progress, (std::vector<int>{1, 2, 4, 5, 7, 8, 10}));
  EXPECT_EQ(finish.targets, std::vector<std::string>{m_target.Path()});
  // After the copies come "creating objects" and then the exit prompt as the last two statuses.
  EXPECT_EQ(observer.statuses.back(), kPressExitText);
  EXPECT_EQ(observer.statuses[observer.statuses.size() - 2], kCreatingObjectsText);
  EXPECT_EQ(observer.completion, kCompleteText);
}

// "A profile that starts with the line "*" copies nothing; the objects are still created and
// the installation is marked done"
TEST_F(InstallCopyTest, AProfileStartingWithTheEndMarkCopiesNothingYetFinishesAndIsDone) {
  // Nothing after the "*" line is read, so progress never moves, yet the finishing steps run once
  // and the completion text is set.
  RecordingObserver observer;
  RecordingFinish finish;
  const CopyOutcome outcome = Run("*\ngward /%Client\n", observer, &finish);
  EXPECT_EQ(outcome.copied, 0);
  EXPECT_TRUE(outcome.done);
  EXPECT_FALSE(Installed("Client/gward"));
  EXPECT_TRUE(observer.progress.empty());
  EXPECT_EQ(finish.targets.size(), 1u);
  EXPECT_EQ(observer.completion, kCompleteText);
}

// Without finishing steps wired in, nothing claims to create them.
TEST_F(InstallCopyTest, WithoutFinishingStepsNoObjectsAreAnnounced) {
  // With finishing left null the copy still counts as complete, but the "creating objects" status
  // must not appear at all.
  RecordingObserver observer;
  const CopyOutcome outcome = Run("gward /%Client\n", observer);
  EXPECT_TRUE(outcome.Complete());
  EXPECT_EQ(std::count(observer.statuses.begin(), observer.statuses.end(), kCreatingObjectsText), 0);
}

// The deselected Client line copies nothing but still takes its step. The four lines give 10/4=2,
// 20/4=5, 30/4=7 and 40/4=10.
TEST_F(InstallCopyTest, ADeselectedComponentCopiesNothingButMovesTheProgressBar) {
  RecordingObserver observer;
  ComponentSelection selection;
  selection.Set(Component::Client, false);
  // The "note /A" line has no media file, yet the run still counts as complete.
  const CopyOutcome outcome =
      Run("gward /%Client\ngwserver /%Server\nREADME /%Document\nnote /A\n", observer, nullptr, selection);
  EXPECT_TRUE(outcome.Complete());
  EXPECT_FALSE(Installed("Client/gward"));
  EXPECT_TRUE(Installed("Server/gwserver"));
  EXPECT_TRUE(Installed("Document/README"));
  EXPECT_EQ(observer.progress, (std::vector<int>{2, 5, 7, 10}));
}

// Twenty-five "/A" lines give 25 progress reports, each one taken after a line is handled.
TEST_F(InstallCopyTest, TheProgressBarIsScaledByTheProfilesLength) {
  std::string profile;
  for (int i = 0; i < 25; ++i) profile += "n" + std::to_string(i) + " /A\n";
  RecordingObserver observer;
  Run(profile, observer);
  ASSERT_EQ(observer.progress.size(), 25u);
  EXPECT_EQ(observer.progress[0], 0);
  // Here 11*10/25 is 4.4, which is shown as 4.
  EXPECT_EQ(observer.progress[10], 4);  // after 11 of 25 lines: not yet 100 %
  EXPECT_EQ(observer.progress[24], 10);
  EXPECT_TRUE(std::is_sorted(observer.progress.begin(), observer.progress.end()));

  // The direct cases are written as processed, total, expected position. A zero total gives 10,
  // and processed above total is held at 10. Otherwise they follow processed*10/total rounded
  // down, for example 1 of 11 gives 0.
  const std::vector<std::tuple<int, int, int>> cases = {
      {0, 5, 0}, {1, 1, 10}, {1, 11, 0}, {11, 11, 10}, {5, 10, 5}, {9, 10, 9}, {3, 0, 10}, {12, 11, 10}};
  for (const auto& [processed, total, position] : cases) EXPECT_EQ(ProgressPosition(processed, total), position);
}

// "A failed copy answered with OK leaves that file out and goes on; Exit ends the installer
// at once; what was copied so far stays"
TEST_F(InstallCopyTest, AFailedCopyAnsweredWithOKGoesOnAndExitEndsAtOnceKeepingWhatWasCopied) {
  const std::string profile =
      "gward /%Client\nmissing1 /%Client\ngwserver /%Server\nmissing2 /%Server\nsvconfig /%Server\n";
  {
    // Two Continue answers skip both missing files. The run still counts as done, but with
    // failures it is not complete.
    RecordingObserver observer;
    observer.answers = {CopyErrorAnswer::Continue, CopyErrorAnswer::Continue};
    const CopyOutcome outcome = Run(profile, observer);
    EXPECT_EQ(outcome.copied, 3);
    EXPECT_EQ(outcome.failed, 2);
    EXPECT_TRUE(outcome.done);
    EXPECT_FALSE(outcome.Complete());
    ASSERT_EQ(observer.failures.size(), 2u);
    // The reported source is the media path built from the folder and the file name, and a missing
    // file reports ENOENT.
    EXPECT_EQ(observer.failures[0], std::make_pair(m_media.File("Client/missing1"), ENOENT));
    EXPECT_TRUE(Installed("Server/svconfig"));
    EXPECT_FALSE(Installed("Client/missing1"));
  }
  // The target is wiped so the Exit run's checks see only what that run copied.
  fs::remove_all(m_target.Path());
  fs::create_directories(m_target.Path());
  {
    RecordingObserver observer;
    RecordingFinish finish;
    // Exit at the first failure (missing1) ends the run there. The finishing steps never run and
    // no completion text is set.
    observer.answers = {CopyErrorAnswer::Exit};
    const CopyOutcome outcome = Run(profile, observer, &finish);
    EXPECT_TRUE(outcome.exitChosen);
    EXPECT_FALSE(outcome.done);
    EXPECT_EQ(observer.failures.size(), 1u);
    EXPECT_TRUE(Installed("Client/gward"));     // copied before: stays
    EXPECT_FALSE(Installed("Server/gwserver"));  // after the Exit: never copied
    EXPECT_TRUE(finish.targets.empty());
    EXPECT_TRUE(observer.completion.empty());
  }
}

// A ".." in the file name, or in a folder written with backslashes, is refused. The other lines
// still copy, and every line, refused or not, takes a progress step.
TEST_F(InstallCopyTest, RefusedLinesAreReportedAndNothingLeavesTheInstallation) {
  RecordingObserver observer;
  const CopyOutcome outcome =
      Run("gward /%Client\n../../escape /%Client\npasswd /%Client\\..\\..\\x\ngwserver /%Server\n", observer);
  EXPECT_EQ(outcome.refused, 2);
  EXPECT_EQ(outcome.copied, 2);
  EXPECT_FALSE(outcome.Complete());
  ASSERT_EQ(observer.refusals.size(), 2u);
  // Refusal messages carry the profile line number, and the order of reports follows the profile.
  EXPECT_NE(observer.refusals[0].find("line 2"), std::string::npos);
  EXPECT_NE(observer.refusals[1].find("line 3"), std::string::npos);
  EXPECT_EQ(observer.progress.size(), 4u);
  // Nothing may appear beside the target, where "../../escape" would have led.
  EXPECT_FALSE(fs::exists(fs::path(m_target.Path()).parent_path() / "escape"));
}

// Links: a media entry that is a link (to a file outside the media) is refused, never copied;
// a folder inside the target that is a link is never written through, however deep it stands.
TEST_F(InstallCopyTest, LinksOnTheMediaAndInsideTheTargetAreRefused) {
  // The media's svconfig becomes a symlink to a file outside, and the target's Client/help becomes
  // a symlink to an outside folder.
  test::TempDir outside;
  outside.Write("secret", "not for the installation");
  fs::create_directories(outside.File("elsewhere"));
  fs::remove(m_media.File("Server/svconfig"));
  fs::create_symlink(outside.File("secret"), m_media.File("Server/svconfig"));
  fs::create_directories(m_target.File("Client"));
  fs::create_symlink(outside.File("elsewhere"), m_target.File("Client/help"));
  RecordingObserver observer;
  const CopyOutcome outcome =
      Run("gward /%Client\ngward.hlp /%Client\\help\nsvconfig /%Server\ngwserver /%Server\n", observer);
  EXPECT_EQ(outcome.copied, 2);
  EXPECT_EQ(outcome.refused, 2);
  EXPECT_FALSE(outcome.Complete());
  ASSERT_EQ(observer.refusals.size(), 2u);
  // The target refusal comes first because its line (gward.hlp into Client\help) comes before
  // svconfig in the profile. It names both the linked folder and the file that would have been
  // written.
  EXPECT_EQ(observer.refusals[0], TargetLinkRefusal(m_target.File("Client/help"), m_target.File("Client/help/gward.hlp")));
  EXPECT_EQ(observer.refusals[1], MediaLinkRefusal(m_media.File("Server/svconfig")));
  // The outside folder must stay empty, proving nothing was written through the target link.
  EXPECT_TRUE(fs::is_empty(outside.File("elsewhere")));
  EXPECT_FALSE(fs::exists(m_target.File("Server/svconfig")));
  EXPECT_TRUE(Installed("Server/gwserver"));
  EXPECT_EQ(observer.progress.size(), 4u);
}

// The stop flag is checked between files, not during one, so the file being copied when it is set
// still completes.
TEST_F(InstallCopyTest, StoppingEndsTheRunAfterTheCurrentFile) {
  std::atomic<bool> stop{false};
  RecordingObserver observer;
  // Setting stop from the first progress report stands in for Exit pressed mid-copy. The run then
  // ends with stopped set and done cleared.
  observer.onProgress = [&] { stop = true; };  // Exit pressed while the first file was copied
  const CopyOutcome outcome = Run("gward /%Client\ngwserver /%Server\n", observer, nullptr, {}, &stop);
  EXPECT_TRUE(outcome.stopped);
  EXPECT_FALSE(outcome.done);
  EXPECT_EQ(outcome.copied, 1);
  EXPECT_TRUE(Installed("Client/gward"));
  EXPECT_FALSE(Installed("Server/gwserver"));
}

TEST_F(InstallCopyTest, BadProfilesEndCleanly) {
  // Each case gives the profile text or none, whether the profile should be reported missing, and
  // the expected copy count.
  struct Case {
    const char* what;
    std::optional<std::string> profile;  // nullopt: the file is gone
    bool missing;
    int copied;
  };
  const std::vector<Case> cases = {
      {"empty profile", "", false, 0},
      {"blank lines only", "\n\n   \n\r\n", false, 0},
      {"profile gone", std::nullopt, true, 0},
      {"missing sources only", "nothere /%Client\nnorhere /%Drivers\n", false, 0},
  };
  // A fresh observer and finisher per case keep the counts from adding up across cases.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingObserver observer;
    RecordingFinish finish;
    CopyOutcome outcome;
    if (c.profile) {
      outcome = Run(*c.profile, observer, &finish);
    } else {
      CopyRequest request;
      request.profilePath = m_media.File("GONE.PRO");
      request.source = m_media.Path();
      request.target = m_target.Path();
      request.finishing = &finish;
      outcome = CopyInstallFiles(request, observer);
    }
    EXPECT_EQ(outcome.profileMissing, c.missing);
    // A missing profile is both flagged in the outcome and reported to the observer once.
    EXPECT_EQ(observer.profileMissing, c.missing ? 1 : 0);
    EXPECT_EQ(outcome.copied, c.copied);
    // Even a missing or empty profile, or one whose sources are all absent, ends as done with the
    // finishing steps run exactly once.
    EXPECT_TRUE(outcome.done);  // the finishing steps run in every case
    EXPECT_EQ(finish.targets.size(), 1u);
  }
}

}  // namespace
}  // namespace gw::install
