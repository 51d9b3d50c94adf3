/*
 * Tests the window layer through a recording window class, whose procedure logs every message into
 * a Recorder and may answer some through its handle. The fixture registers that class once per
 * suite, creates windows that report to recorders kept in a list, and destroys its top-level
 * windows after each test. The tests cover creation and refusal, timers, posting and sending
 * across threads, destruction, bottom-left coordinates, mouse messages passed up to the parent,
 * window words, owners, the message loop and enabling.
 */
#include "GuiTestSupport.h"

#include "platform/gui/Controls.h"

#include <QMouseEvent>
#include <QTimer>

#include <atomic>
#include <thread>

#include <list>

#include <gtest/gtest.h>

namespace gw {
namespace {

using test::Recorder;
using test::RecordingWindowProc;

class WindowTest : public ::testing::Test {
 protected:
  // Runs once for all tests in the suite, so every test can create "TestRecorder" windows.
  static void SetUpTestSuite() {
    test::UseTestResources();
    RegisterWindowClass("TestRecorder", RecordingWindowProc);
  }
  void TearDown() override {
    // Only windows listed here are destroyed; children and windows a test destroys itself are not
    // listed.
    for (QWidget* w : m_windows) DestroyWindow(w);
  }
  // Passes the parent as both parent and owner, with id 42 and text "text". Only top-level windows
  // are recorded for TearDown.
  QWidget* Make(Recorder& recorder, QWidget* parent, const WindowPos& pos, const char* styles = "") {
    QWidget* w = CreateWindow(parent, parent, "TestRecorder", 42, "text", pos, styles, &recorder);
    if (w && !parent) m_windows.push_back(w);
    return w;
  }
  // Recorders outlive the windows that report to them (TearDown destroys the windows first).
  Recorder& Rec() { return m_recorders.emplace_back(); }
  // A list, so the reference Rec hands out stays valid as more recorders are added; a vector could
  // move them.
  std::list<Recorder> m_recorders;
  std::vector<QWidget*> m_windows;
};

TEST_F(WindowTest, ARegisteredClassGetsWmCreateWithItsPlaceAndStyle) {
  Recorder& recorder = Rec();
  QWidget* w = Make(recorder, nullptr, {10, 20, 120, 80}, "style=0x4");
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(recorder.Count(WM_CREATE), 1);
  EXPECT_EQ(QueryWindowId(w), 42);
  // The rect is the window's own area starting at 0,0, while the position keeps its place (10, 20)
  // within the parent.
  EXPECT_EQ(QueryWindowRect(w), (Rect{0, 0, 120, 80}));
  EXPECT_EQ(QueryWindowPos(w), (WindowPos{10, 20, 120, 80}));

  // A procedure that answers WM_CREATE with nonzero refuses the window.
  Recorder& refusing = Rec();
  // Answering true only for WM_CREATE, with result 1, makes creation fail. The procedure still got
  // exactly one WM_CREATE.
  refusing.handle = [](QWidget*, Msg msg, MParam, MParam, MResult& result) {
    result = 1;
    return msg == WM_CREATE;
  };
  EXPECT_EQ(Make(refusing, nullptr, {0, 0, 10, 10}), nullptr);
  EXPECT_EQ(refusing.Count(WM_CREATE), 1);
}

TEST_F(WindowTest, WmCreateSeesTheNumericStyleAndSize) {
  Recorder& recorder = Rec();
  std::uint32_t style = 0;
  int cx = 0;
  recorder.handle = [&](QWidget*, Msg msg, MParam, MParam mp2, MResult&) {
    if (msg == WM_CREATE) {
      // The style text "style=0x4" reaches WM_CREATE as the number 4 in the CreateStruct carried
      // by mp2.
      style = PtrFromMp<CreateStruct>(mp2)->style;
      cx = PtrFromMp<CreateStruct>(mp2)->pos.cx;
    }
    return false;
  };
  ASSERT_NE(Make(recorder, nullptr, {0, 0, 77, 30}, "style=0x4"), nullptr);
  EXPECT_EQ(style, 4u);
  EXPECT_EQ(cx, 77);
}

TEST_F(WindowTest, ATimerDeliversItsId) {
  Recorder& recorder = Rec();
  QWidget* w = Make(recorder, nullptr, {0, 0, 10, 10});
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(StartTimer(w, 1965, 5));
  ASSERT_TRUE(StartTimer(w, 32766, 5));
  auto seen = [&](int id) {
    for (const auto& r : recorder.log) {
      // The timer id comes back in the low short of mp1.
      if (r.msg == WM_TIMER && Short1FromMp(r.mp1) == id) return true;
    }
    return false;
  };
  EXPECT_TRUE(test::PumpUntil([&] { return seen(1965) && seen(32766); }));
  EXPECT_TRUE(StopTimer(w, 1965));
  // Stopping a timer twice, or an id that was never started, is refused.
  EXPECT_FALSE(StopTimer(w, 1965));
  EXPECT_FALSE(StopTimer(w, 5));
  // After the stop only the other timer keeps coming.
  recorder.log.clear();
  // The log is cleared so that three fresh WM_TIMERs, none of them 1965, show the stopped timer is
  // gone while 32766 keeps firing.
  EXPECT_TRUE(test::PumpUntil([&] { return recorder.Count(WM_TIMER) >= 3; }));
  EXPECT_FALSE(seen(1965));
}

TEST_F(WindowTest, AMessagePostedFromAWorkerRunsOnTheGuiThread) {
  Recorder& recorder = Rec();
  QWidget* w = Make(recorder, nullptr, {0, 0, 10, 10});
  ASSERT_NE(w, nullptr);
  const Qt::HANDLE gui = QThread::currentThreadId();
  Qt::HANDLE worker = nullptr;
  std::atomic<bool> posted{false};
  std::thread thread([&] {
    worker = QThread::currentThreadId();
    // PostMsg only queues the message and answers at once; nothing runs on this thread.
    posted = PostMsg(w, WM_USER + 1, 11, 22);
  });
  // The worker is joined before the comparisons, so its thread id is already stored when read.
  thread.join();
  EXPECT_TRUE(posted);
  EXPECT_EQ(recorder.Count(WM_USER + 1), 0);  // queued, not run on the worker
  ASSERT_TRUE(test::PumpUntil([&] { return recorder.Count(WM_USER + 1) == 1; }));
  const test::Received* r = recorder.Last(WM_USER + 1);
  EXPECT_EQ(r->thread, gui);
  EXPECT_NE(r->thread, worker);
  EXPECT_EQ(r->mp1, 11);
  EXPECT_EQ(r->mp2, 22);
}

TEST_F(WindowTest, ASendFromAWorkerWaitsForTheGuiThreadsAnswer) {
  Recorder& recorder = Rec();
  recorder.handle = [](QWidget*, Msg msg, MParam mp1, MParam, MResult& result) {
    if (msg != WM_USER + 2) return false;
    result = mp1 * 2;
    return true;
  };
  QWidget* w = Make(recorder, nullptr, {0, 0, 10, 10});
  ASSERT_NE(w, nullptr);
  std::atomic<MResult> answer{-1};
  std::thread thread([&] { answer = SendMsg(w, WM_USER + 2, 21); });
  // The GUI thread must pump here, because the send waits for its answer. Joining first would
  // leave both threads waiting on each other. -1 marks "no answer yet".
  ASSERT_TRUE(test::PumpUntil([&] { return answer.load() != -1; }));
  thread.join();
  // The handler doubles mp1: 21 gives 42.
  EXPECT_EQ(answer.load(), 42);
  EXPECT_EQ(recorder.Last(WM_USER + 2)->thread, QThread::currentThreadId());
}

TEST_F(WindowTest, MessagesToADestroyedWindowAreRefused) {
  Recorder& recorder = Rec();
  QWidget* w = CreateWindow(nullptr, nullptr, "TestRecorder", 1, "", {0, 0, 10, 10}, "", &recorder);
  ASSERT_NE(w, nullptr);
  // This message is still queued when the window is destroyed, and it must never reach the
  // procedure.
  ASSERT_TRUE(PostMsg(w, WM_USER + 3));  // pending when the window goes
  ASSERT_TRUE(DestroyWindow(w));
  EXPECT_EQ(recorder.Count(WM_DESTROY), 1);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(DestroyWindow(w));
  EXPECT_FALSE(PostMsg(w, WM_USER + 4));
  // A send to a stale handle answers 0 without calling the procedure.
  EXPECT_EQ(SendMsg(w, WM_USER + 5), 0);
  std::atomic<bool> sent{false};
  std::thread thread([&] {
    SendMsg(w, WM_USER + 6);
    sent = true;
  });
  thread.join();  // returns at once instead of waiting for a window that is gone
  EXPECT_TRUE(sent);
  // Lets anything still queued be delivered, so the sum below shows all four messages were
  // dropped.
  QApplication::processEvents();
  EXPECT_EQ(recorder.Count(WM_USER + 3) + recorder.Count(WM_USER + 4) + recorder.Count(WM_USER + 5) +
                recorder.Count(WM_USER + 6),
            0);
  // The window words of a stale handle read as null.
  EXPECT_EQ(QueryWindowPtr(w, 0), nullptr);
}

TEST_F(WindowTest, AWindowDestroyedByItsOwnProcedureGoesAfterwards) {
  Recorder& recorder = Rec();
  QPointer<QWidget> guard;
  recorder.handle = [](QWidget* self, Msg msg, MParam, MParam, MResult&) {
    if (msg != WM_USER + 7) return false;
    // Destroying a window from inside its own procedure succeeds at once for every caller, while
    // the widget stays usable until the handler returns.
    EXPECT_TRUE(DestroyWindow(self));
    EXPECT_FALSE(IsWindow(self));  // gone for every caller at once
    EXPECT_FALSE(self->isVisible());
    return true;
  };
  QWidget* w = CreateWindow(nullptr, nullptr, "TestRecorder", 1, "", {0, 0, 10, 10}, "", &recorder);
  ASSERT_NE(w, nullptr);
  w->show();
  guard = w;
  // WM_DESTROY is delivered during this send, not later.
  SendMsg(w, WM_USER + 7);
  EXPECT_EQ(recorder.Count(WM_DESTROY), 1);
  // The widget object itself is deleted only once the event loop runs, which is when the QPointer
  // turns null.
  ASSERT_TRUE(test::PumpUntil([&] { return guard.isNull(); }));
  // Deleting the widget later does not send WM_DESTROY again.
  EXPECT_EQ(recorder.Count(WM_DESTROY), 1);
}

TEST_F(WindowTest, ChildrenKeepTheirDistanceFromTheBottomEdge) {
  Recorder& parentRecorder = Rec();
  Recorder& childRecorder = Rec();
  QWidget* parent = Make(parentRecorder, nullptr, {0, 0, 200, 100});
  ASSERT_NE(parent, nullptr);
  QWidget* child = CreateWindow(parent, parent, "TestRecorder", 7, "", {5, 0, 50, 20}, "", &childRecorder);
  QWidget* label = CreateWindow(parent, parent, "static", 8, "status", {0, 10, 100, 12});
  ASSERT_TRUE(child && label);
  // Positions count from the parent's bottom edge. A child at y 0 and 20 high in a parent 100 high
  // sits at Qt's y = 100 - 0 - 20 = 80.
  EXPECT_EQ(child->y(), 80);  // Qt's top-left origin
  // The parent is resized before it is shown. After the resize the child is at 300 - 20 = 280, and
  // its bottom-based position is unchanged.
  SetWindowPos(parent, {0, 0, 200, 300}, SWP_SIZE);
  parent->show();
  EXPECT_EQ(QueryWindowPos(child), (WindowPos{5, 0, 50, 20}));
  EXPECT_EQ(QueryWindowPos(label), (WindowPos{0, 10, 100, 12}));
  EXPECT_EQ(child->y(), 280);
  // WM_SIZE carries the new width and height in the two shorts of mp2.
  const test::Received* size = parentRecorder.Last(WM_SIZE);
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(Short1FromMp(size->mp2), 200);
  EXPECT_EQ(Short2FromMp(size->mp2), 300);
}

TEST_F(WindowTest, MouseButtonsArriveInWindowCoordinatesAndPassUpWhenUnhandled) {
  Recorder& parentRecorder = Rec();
  Recorder& childRecorder = Rec();
  QWidget* parent = Make(parentRecorder, nullptr, {0, 0, 200, 100});
  QWidget* child = CreateWindow(parent, parent, "TestRecorder", 7, "", {20, 10, 50, 20}, "", &childRecorder);
  ASSERT_TRUE(parent && child);
  parent->show();
  // A press 5 pixels from the child's left and 3 from its top: y = 20 - 1 - 3 = 16.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 3), child->mapToGlobal(QPointF(5, 3)), Qt::RightButton,
                    Qt::RightButton, Qt::ControlModifier);
  QApplication::sendEvent(child, &press);
  const test::Received* down = childRecorder.Last(WM_BUTTON2DOWN);
  ASSERT_NE(down, nullptr);
  EXPECT_EQ(SShort1FromMp(down->mp1), 5);
  EXPECT_EQ(SShort2FromMp(down->mp1), 16);
  // The key state rides in the second short of mp2, so the Ctrl press is tested by masking with
  // KC_CTRL.
  EXPECT_EQ(Short2FromMp(down->mp2) & KC_CTRL, KC_CTRL);
  // The child left it to the default procedure, so the parent got it in its own coordinates.
  const test::Received* passed = parentRecorder.Last(WM_BUTTON2DOWN);
  ASSERT_NE(passed, nullptr);
  // In parent coordinates the press lands at x = 20 + 5 = 25 and y = 10 + 16 = 26, adding the
  // child's bottom-based offset.
  EXPECT_EQ(SShort1FromMp(passed->mp1), 25);
  EXPECT_EQ(SShort2FromMp(passed->mp1), 26);
  EXPECT_EQ(ChildFromPoint(parent, {25, 26}), child);
  // 150, 90 lies outside the child's span of 20 to 70 across, so no child is found.
  EXPECT_EQ(ChildFromPoint(parent, {150, 90}), nullptr);

  // A child that handles the press keeps it.
  parentRecorder.log.clear();
  // The child now answers WM_BUTTON1DOWN itself, so it is not passed to the default procedure.
  childRecorder.handle = [](QWidget*, Msg msg, MParam, MParam, MResult&) { return msg == WM_BUTTON1DOWN; };
  QMouseEvent left(QEvent::MouseButtonPress, QPointF(5, 3), child->mapToGlobal(QPointF(5, 3)), Qt::LeftButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(child, &left);
  EXPECT_EQ(childRecorder.Count(WM_BUTTON1DOWN), 1);
  EXPECT_EQ(parentRecorder.Count(WM_BUTTON1DOWN), 0);
}

TEST_F(WindowTest, WindowWordsAndOwnersAreKeptPerWindow) {
  Recorder& a = Rec();
  Recorder& b = Rec();
  QWidget* first = Make(a, nullptr, {0, 0, 10, 10});
  QWidget* second = CreateWindow(first, first, "TestRecorder", 3, "", {0, 0, 5, 5}, "", &b);
  ASSERT_TRUE(first && second);
  int x = 0;
  EXPECT_TRUE(SetWindowPtr(second, 1, &x));
  // Window words are kept per window: setting word 1 on the second leaves the first's word 1 null.
  EXPECT_EQ(QueryWindowPtr(second, 1), &x);
  EXPECT_EQ(QueryWindowPtr(second, 0), &b);  // word 0 set by the recorder at WM_CREATE
  EXPECT_EQ(QueryWindowPtr(first, 1), nullptr);
  // Valid word indexes stop below kWindowWords, so that index is refused.
  EXPECT_FALSE(SetWindowPtr(second, kWindowWords, &x));
  EXPECT_EQ(QueryOwner(second), first);
  // The second window was created with the first as both parent and owner.
  EXPECT_EQ(QueryParent(second), first);
  EXPECT_EQ(QueryParent(first), nullptr);
  EXPECT_EQ(WindowFromId(first, 3), second);
}

TEST_F(WindowTest, WmQuitEndsTheMessageLoop) {
  Recorder& recorder = Rec();
  QWidget* w = Make(recorder, nullptr, {0, 0, 10, 10});
  ASSERT_NE(w, nullptr);
  // A single shot sends WM_CLOSE from inside the loop; a send made before RunMessageLoop would not
  // test that the loop ends.
  QTimer::singleShot(0, [w] { SendMsg(w, WM_CLOSE); });  // the default procedure posts WM_QUIT
  // The loop returns 0 once WM_QUIT arrives.
  EXPECT_EQ(RunMessageLoop(), 0);
  EXPECT_EQ(recorder.Count(WM_CLOSE), 1);
}

TEST_F(WindowTest, DisablingAWindowLeavesTheWindowsItOwnsAlone) {
  Recorder& ownerRecorder = Rec();
  Recorder& ownedRecorder = Rec();
  QWidget* owner = test::RecorderDialog(ownerRecorder, nullptr);
  ASSERT_NE(owner, nullptr);
  // Only the owner is listed for TearDown; the owned dialog is destroyed by the test itself.
  m_windows.push_back(owner);
  QWidget* owned = test::RecorderDialog(ownedRecorder, owner);
  ASSERT_NE(owned, nullptr);
  QWidget* ownerButton = WindowFromId(owner, 1);
  QWidget* ownedButton = WindowFromId(owned, 1);

  EXPECT_TRUE(EnableWindow(owner, false));
  EXPECT_FALSE(IsWindowEnabled(owner));
  EXPECT_FALSE(ownerButton->isEnabled());  // its children go with it
  EXPECT_TRUE(IsWindowEnabled(owned));     // its dialog does not
  EXPECT_TRUE(ownedButton->isEnabled());
  EXPECT_TRUE(EnableWindow(owner, true));
  EXPECT_TRUE(ownerButton->isEnabled());
  EXPECT_TRUE(IsWindowEnabled(owned));

  // An owned window disabled by itself stays so through its owner's changes.
  EnableWindow(owned, false);
  EnableWindow(owner, false);
  EnableWindow(owner, true);
  // Enabling the owner does not re-enable a window that was disabled on its own account.
  EXPECT_FALSE(IsWindowEnabled(owned));
  EXPECT_TRUE(IsWindowEnabled(owner));
  DestroyWindow(owned);
  // After destruction, enabling is refused and the handle reads as disabled.
  EXPECT_FALSE(EnableWindow(owned, true));  // a stale handle is refused
  EXPECT_FALSE(IsWindowEnabled(owned));
}

}  // namespace
}  // namespace gw
