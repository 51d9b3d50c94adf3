/*
 * Tests CProgressDlg against a shown owner dialog. Create disables the owner and Close or the
 * destructor gives it back. The position moves in steps kept within the range, and the bar counts
 * from the range minimum. A cancel request from the button, Escape or a queued command is reported
 * once by CheckCancel. The title and Cancel text follow the current language. The fixture routes
 * message boxes into `boxes` so a test can check that none appeared, and TearDown restores the
 * previous sink.
 */
#include "client/framework/ProgressDlg.h"

#include "FrameworkTestSupport.h"
#include "TestSupport.h"
#include "client/framework/Dialog.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Window.h"
#include "common/TranslateText.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QProgressBar>

#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using namespace gw;

class ProgressDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::UseFrameworkResources();
    // SetMessageBoxSink hands back the sink it replaces, and TearDown puts it back. Each box's
    // text is recorded and answered with MBID_OK, so no box waits for a user.
    m_previousSink = SetMessageBoxSink([this](const MessageBoxRequest& r) {
      boxes.push_back(r.text);
      return MBID_OK;
    });
    owner.Create(900, nullptr, nullptr);  // the dialog that runs the long operation
    ASSERT_NE(owner.Handle(), nullptr);
    owner.Handle()->show();
  }
  void TearDown() override { SetMessageBoxSink(m_previousSink); }

  // Reads the bar control (id 201) as the window shows it, which counts from the range minimum,
  // unlike GetPos.
  static std::optional<int> Arm(const CProgressDlg& progress) {
    return QuerySliderPosition(WindowFromId(progress.Handle(), 201));
  }
  static std::string Text(const CProgressDlg& progress) { return QueryWindowText(WindowFromId(progress.Handle(), 216)); }

  CDialog owner;
  std::vector<std::string> boxes;

 private:
  MessageBoxSink m_previousSink;
};

TEST_F(ProgressDlgTest, CreateShowsTheDialogAndKeepsTheOwnerDisabledUntilClose) {
  CProgressDlg progress;
  // Create answers 1 when the window opened and 0 when it did not, as the missing-template test
  // shows.
  ASSERT_EQ(progress.Create(owner.Handle()), 1);
  QWidget* window = progress.Handle();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(IsWindowEnabled(window));  // the owner's state is not the progress window's
  EXPECT_FALSE(IsWindowEnabled(owner.Handle()));
  EXPECT_EQ(QueryOwner(window), owner.Handle());
  EXPECT_EQ(QueryWindowText(window), "Processing...");
  EXPECT_EQ(Arm(progress), 0);
  EXPECT_EQ(QuerySliderPosition(WindowFromId(window, 201)), 0);

  progress.Close();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(progress.Handle(), nullptr);
  EXPECT_TRUE(IsWindowEnabled(owner.Handle()));
  EXPECT_TRUE(boxes.empty());  // closing went quietly
}

TEST_F(ProgressDlgTest, AnOwnerThatWasDisabledAlreadyStaysDisabled) {
  EnableWindow(owner.Handle(), false);
  {
    CProgressDlg progress;
    ASSERT_EQ(progress.Create(owner.Handle()), 1);
    progress.Close();
    EXPECT_FALSE(IsWindowEnabled(owner.Handle()));
  }
  EXPECT_FALSE(IsWindowEnabled(owner.Handle()));
}

TEST_F(ProgressDlgTest, TheDestructorClosesAWindowStillOpen) {
  QWidget* window = nullptr;
  {
    CProgressDlg progress;
    ASSERT_EQ(progress.Create(owner.Handle()), 1);
    window = progress.Handle();
  }
  EXPECT_FALSE(IsWindow(window));
  EXPECT_TRUE(IsWindowEnabled(owner.Handle()));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ProgressDlgTest, WithoutItsTemplateCreateFailsAndGivesTheOwnerBack) {
  ResourceScript script = ProgramResources().Script();
  // Without dialog 106 in the program resources, Create has no template to load.
  script.dialogs.erase(106);
  SetProgramResources(ResourceSet::FromScript(std::move(script), ProgramResources().Root()));
  CProgressDlg progress;
  EXPECT_EQ(progress.Create(owner.Handle()), 0);
  EXPECT_EQ(progress.Handle(), nullptr);
  EXPECT_TRUE(IsWindowEnabled(owner.Handle()));
  // Puts the framework resources back so later tests find dialog 106 again.
  test::UseFrameworkResources();
}

TEST_F(ProgressDlgTest, TwelveStepsOfTenStopAtTheTop) {
  CProgressDlg progress;
  ASSERT_EQ(progress.Create(owner.Handle()), 1);
  std::vector<int> arms;
  for (int i = 0; i < 12; ++i) {
    progress.StepIt();
    arms.push_back(Arm(progress).value_or(-1));
  }
  EXPECT_EQ(progress.GetPos(), 100);
  // With the default range 0..100 and step 10, each StepIt adds 10 until 100, after which further
  // steps stay at 100.
  EXPECT_EQ(arms, (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 100, 100}));
}

TEST_F(ProgressDlgTest, PositionsOutsideTheRangeAreRefused) {
  CProgressDlg progress;
  ASSERT_EQ(progress.Create(owner.Handle()), 1);
  // SetPos answers the previous position, or -1 when the value is outside the range. Here 0
  // becomes 40, then 150 and -1 are refused and leave 40, and SetPos(100) answers 40.
  EXPECT_EQ(progress.SetPos(40), 0);
  EXPECT_EQ(progress.SetPos(150), -1);
  EXPECT_EQ(progress.SetPos(-1), -1);
  EXPECT_EQ(progress.GetPos(), 40);
  EXPECT_EQ(Arm(progress), 40);
  EXPECT_EQ(progress.SetPos(100), 40);
  EXPECT_EQ(Arm(progress), 100);
}

TEST_F(ProgressDlgTest, TheBarCountsFromTheRangesMinimum) {
  CProgressDlg progress;
  ASSERT_EQ(progress.Create(owner.Handle()), 1);
  // A progress bar (nothing to drag) that shows its percentage.
  auto* slider = qobject_cast<QProgressBar*>(WindowFromId(progress.Handle(), 201));
  ASSERT_NE(slider, nullptr);
  EXPECT_TRUE(slider->isTextVisible());
  // The bar's maximum is the span of the range: 260 - 200 = 60.
  progress.SetRange(200, 260);
  EXPECT_EQ(slider->maximum(), 60);
  progress.SetStep(25);
  // Position 210 shows as 210 - 200 = 10 on the bar.
  EXPECT_EQ(progress.SetPos(210), 0);
  EXPECT_EQ(slider->value(), 10);
  progress.StepIt();
  EXPECT_EQ(slider->value(), 35);
  // StepIt adds 25 to make position 235, which is bar value 35; 35 of 60 is 58.3%, shown as 58%.
  EXPECT_EQ(slider->text(), "58%");  // 35 of 60
  progress.StepIt();
  progress.StepIt();
  // A second step reaches 260, and a third would make 285, which stops at 260, so the bar shows
  // 60.
  EXPECT_EQ(progress.GetPos(), 260);
  EXPECT_EQ(slider->value(), 60);
  // A new range that leaves the position outside it does not move the arm.
  progress.SetRange(0, 100);
  EXPECT_EQ(slider->maximum(), 100);
  EXPECT_EQ(slider->value(), 60);
}

TEST_F(ProgressDlgTest, CancelIsReportedOnce) {
  CProgressDlg progress;
  ASSERT_EQ(progress.Create(owner.Handle()), 1);
  EXPECT_EQ(progress.CheckCancel(), 0);
  auto* cancel = qobject_cast<QPushButton*>(WindowFromId(progress.Handle(), 2));
  ASSERT_NE(cancel, nullptr);
  cancel->click();
  EXPECT_TRUE(progress.Handle()->isVisible());  // Cancel only asks; the owner closes it
  // CheckCancel answers the pending request and clears it, so the next call answers 0 until a new
  // request.
  EXPECT_EQ(progress.CheckCancel(), 1);
  EXPECT_EQ(progress.CheckCancel(), 0);

  // Escape and closing the window ask the same, once each time.
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(progress.Handle(), &escape);
  EXPECT_EQ(progress.CheckCancel(), 1);
  PostMsg(progress.Handle(), WM_COMMAND, MpFrom2Short(1, 0), MpFrom2Short(CMDSRC_PUSHBUTTON, 0));  // OK: nothing
  EXPECT_EQ(progress.CheckCancel(), 0);
  // Neither Escape nor OK closed the window.
  EXPECT_TRUE(IsWindow(progress.Handle()));
}

TEST_F(ProgressDlgTest, CheckCancelRunsTheWaitingEventsFirst) {
  CProgressDlg progress;
  ASSERT_EQ(progress.Create(owner.Handle()), 1);
  // The click is still waiting in the queue when CheckCancel is called.
  PostMsg(progress.Handle(), WM_COMMAND, MpFrom2Short(DID_CANCEL, 0), MpFrom2Short(CMDSRC_PUSHBUTTON, 0));
  // CheckCancel handles the waiting events before it reads the request, so the posted DID_CANCEL
  // counts in this same call.
  EXPECT_EQ(progress.CheckCancel(), 1);
}

TEST_F(ProgressDlgTest, AWorkerMovesTheBarSetsTheTextAndSeesCancel) {
  CProgressDlg progress;
  ASSERT_EQ(progress.Create(owner.Handle()), 1);
  std::atomic<int> cancelSeen{0};
  std::atomic<bool> stepped{false};
  std::atomic<bool> stop{false};
  // The worker calls the setters and CheckCancel off the GUI thread, while the main thread pumps
  // events in PumpUntil so the window is updated and the click is delivered.
  std::thread worker([&] {
    progress.SetRange(0, 50);
    progress.SetStep(5);
    for (int i = 0; i < 4; ++i) progress.StepIt();
    progress.SetText("Retrieving 19990131.dat");
    stepped = true;
    while (!stop) {
      if (progress.CheckCancel()) {
        ++cancelSeen;
        break;
      }
      std::this_thread::yield();
    }
  });
  ASSERT_TRUE(test::PumpUntil([&] { return stepped && Text(progress) == "Retrieving 19990131.dat"; }));
  // Range 0..50 with step 5: four steps give 20.
  EXPECT_EQ(Arm(progress), 20);
  qobject_cast<QPushButton*>(WindowFromId(progress.Handle(), 2))->click();
  const bool seen = test::PumpUntil([&] { return cancelSeen.load() == 1; });
  // The worker is stopped whether or not the cancel was seen, so join cannot hang.
  stop = true;
  worker.join();
  EXPECT_TRUE(seen);
  // The worker's CheckCancel already took the request.
  EXPECT_EQ(progress.CheckCancel(), 0);
}

// The title and the Cancel button, in the user's language.
TEST_F(ProgressDlgTest, TheTitleComesFromTheStringTableThroughTheLanguageFile) {
  // A titleId of 0 gives the default title; 950 names a string of its own.
  struct Case {
    int titleId;
    std::string english;
    std::string french;
  };
  const Case cases[] = {{0, "Processing...", "Traitement..."}, {950, "Retrieving Logs", "Lecture des journaux"}};
  test::TempDir dir;
  // Each section is the English text in capitals, and its FR key gives the French.
  dir.Write("client.lng",
            "[PROCESSING...]\nFR=Traitement...\n[RETRIEVING LOGS]\nFR=Lecture des journaux\n[CANCEL]\nFR=Annuler\n");
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  // The working directory is switched to where client.lng was written, and switched back at the
  // end.
  ASSERT_EQ(chdir(dir.Path().c_str()), 0);
  for (const Case& c : cases) {
    for (const char* language : {"EN", "FR"}) {
      SetCurrentLanguage(language);
      // A fresh dialog for each language and title; leaving the loop body destroys it and gives
      // the owner back.
      CProgressDlg progress(c.titleId);
      ASSERT_EQ(progress.Create(owner.Handle()), 1);
      EXPECT_EQ(QueryWindowText(progress.Handle()), std::string(language) == "EN" ? c.english : c.french)
          << c.titleId << " " << language;
      EXPECT_EQ(QueryWindowText(WindowFromId(progress.Handle(), DID_CANCEL)),
                std::string(language) == "EN" ? "Cancel" : "Annuler")
          << language;
    }
  }
  // Back to English so later tests see English texts.
  SetCurrentLanguage("EN");
  ASSERT_EQ(chdir(here), 0);
}

TEST_F(ProgressDlgTest, WithoutAWindowTheSettersChangeOnlyTheNumbers) {
  CProgressDlg progress;
  progress.SetText("nothing to show it");
  // With no window, SetPos still keeps the number and answers the previous 0. StepIt then adds the
  // default step of 10, giving 40.
  EXPECT_EQ(progress.SetPos(30), 0);
  progress.StepIt();
  EXPECT_EQ(progress.GetPos(), 40);
  EXPECT_EQ(progress.CheckCancel(), 0);
  progress.Close();  // nothing open: nothing happens
  EXPECT_EQ(progress.Handle(), nullptr);
}

}  // namespace
