/*
 * Tests CDialog as driven through the message calls: creation and the binding of window to object,
 * the modal loop Process runs, and how commands split between the dialog, the application object
 * and the push-button default. They also cover the splitting of each message into handler
 * arguments, notify objects posted from another thread, the shared help window, item texts and
 * checks, and teardown. The fixture sends every message box to a recording sink that answers OK,
 * so a test can check what would have been shown. TearDown drops the help instance, so each test
 * starts without one.
 */
#include "client/framework/Dialog.h"

#include "FrameworkTestSupport.h"
#include "client/framework/ControlBinding.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/Help.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

namespace {

using namespace gw;

// The dialog template id of the framework test resources; 4711, used further down, is an id the
// resources do not hold.
constexpr int kTestDialog = 900;

// Records what reaches the handlers it overrides; Apply (910) ends the dialog with 2.
class TestDialog : public CDialog {
 public:
  // Fields a handler leaves out stay 0, so an expected entry that names fewer arguments still
  // compares equal field by field.
  struct Call {
    std::string handler;
    long a = 0, b = 0, c = 0, d = 0;
  };

  MResult OnInitDialog(QWidget* focus, void* creationData) override {
    // True only if the window handle is set and already maps back to this object when the init
    // handler runs.
    boundAtInit = Handle() != nullptr && ControlObject<CDialog>(Handle()) == this;
    // b holds 1 when the creation data arrived non-null and 0 otherwise.
    initCalls.push_back({"init", reinterpret_cast<long>(focus), creationData != nullptr});
    return 1;
  }
  MResult OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) override {
    calls.push_back({"command", command, source, pointerFlag});
    // 910 is handled here and never reaches the base, so the application object does not record
    // it.
    if (command == 910) {
      EndDialog(2);
      return 0;
    }
    // Every other command goes to the base, which hands it to the current application object, and
    // a push button the application does not serve ends the dialog with its id.
    return CDialog::OnCommand(command, source, pointerFlag);
  }
  MResult OnSysCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) override {
    calls.push_back({"syscommand", command, source, pointerFlag});
    return 0;
  }
  MResult OnControl(std::uint16_t id, std::uint16_t code, MParam mp2) override {
    calls.push_back({"control", id, code, static_cast<long>(mp2)});
    return 0;
  }
  MResult OnButton1Down(std::uint16_t hit, std::uint16_t flags, std::int16_t x, std::int16_t y) override {
    calls.push_back({"button1", hit, flags, x, y});
    return 0;
  }
  MResult OnButton2Down(std::uint16_t hit, std::uint16_t flags, std::int16_t x, std::int16_t y) override {
    calls.push_back({"button2", hit, flags, x, y});
    return 0;
  }
  MResult OnTimer(std::uint16_t id, MParam mp2) override {
    calls.push_back({"timer", id, static_cast<long>(mp2)});
    return 0;
  }
  MResult OnTransferDone(CTransferJob* job) override {
    calls.push_back({"transfer", reinterpret_cast<long>(job)});
    return 0;
  }
  MResult OnTransferData(CTransferJob* job) override {
    calls.push_back({"transferdata", reinterpret_cast<long>(job)});
    return 0;
  }
  MResult OnClose() override {
    calls.push_back({"close"});
    // The close is recorded before the base default runs, so a test can tell whether OnClose was
    // reached at all.
    return CDialog::OnClose();
  }

  // Set once in OnInitDialog; initCalls holds that single call apart from the later handler calls.
  bool boundAtInit = false;
  std::vector<Call> initCalls;
  std::vector<Call> calls;
};

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::UseFrameworkResources();
    // The sink records each request and answers OK as if the user had pressed it, so no box blocks
    // the test.
    m_previousSink = SetMessageBoxSink([this](const MessageBoxRequest& r) {
      boxes.push_back(r);
      return MBID_OK;
    });
  }
  void TearDown() override {
    // Restores the sink that was in place before, so tests outside this fixture get the earlier
    // behaviour back.
    SetMessageBoxSink(m_previousSink);
    // Drops the help window, so the help tests can expect that none exists at their start.
    DestroyHelpInstance();
  }

  // Two dialogs of the test template; false unless both came up.
  static bool CreateBoth(TestDialog& a, TestDialog& b) {
    a.Create(kTestDialog, nullptr, nullptr);
    b.Create(kTestDialog, nullptr, nullptr);
    return a.Handle() != nullptr && b.Handle() != nullptr;
  }

  test::RecordingApplication app;  // the current application object for the test's dialogs
  std::vector<MessageBoxRequest> boxes;

 private:
  MessageBoxSink m_previousSink;
};

TEST_F(DialogTest, CreateBindsTheWindowBeforeOnInitDialogAndCentresIt) {
  TestDialog dialog;
  EXPECT_EQ(dialog.Create(kTestDialog, nullptr, nullptr), 0);
  ASSERT_NE(dialog.Handle(), nullptr);
  EXPECT_TRUE(dialog.boundAtInit);
  ASSERT_EQ(dialog.initCalls.size(), 1u);
  EXPECT_EQ(dialog.initCalls[0].b, 1);  // the creation data came along
  const WindowPos pos = QueryWindowPos(dialog.Handle());
  // Centred: for example, on a 1920-wide screen a 400-wide dialog stands at x = (1920 - 400) / 2 =
  // 760.
  EXPECT_EQ(pos.x, (ScreenWidth() - pos.cx) / 2);
  EXPECT_EQ(pos.y, (ScreenHeight() - pos.cy) / 2);
}

TEST_F(DialogTest, AMissingTemplateLeavesNoWindow) {
  TestDialog dialog;
  // Create still reports 0 with no template, so Handle and Process are what show the failure.
  EXPECT_EQ(dialog.Create(4711, nullptr, nullptr), 0);
  EXPECT_EQ(dialog.Handle(), nullptr);
  EXPECT_EQ(dialog.Process(), DID_ERROR);
  EXPECT_TRUE(boxes.empty());  // nothing is shown
}

TEST_F(DialogTest, ProcessReturnsTheValueEndDialogGave) {
  TestDialog dialog;
  dialog.Create(kTestDialog, nullptr, nullptr);
  ASSERT_NE(dialog.Handle(), nullptr);
  // Apply (910) is handled by the dialog itself, which ends with 2 (Cancel).
  PostMsg(dialog.Handle(), WM_COMMAND, MpFrom2Short(910, 0), MpFrom2Short(CMDSRC_PUSHBUTTON, 0));
  EXPECT_EQ(dialog.Process(), 2);
  EXPECT_FALSE(dialog.Handle()->isVisible());
  // 910 never reached the base, so the application object saw nothing.
  EXPECT_TRUE(app.passedOn.empty());
}

// Notes each time a window is shown or hidden, with its modality when shown.
class ShowRecorder : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* window = qobject_cast<QWidget*>(watched);
    if (window && event->type() == QEvent::Show) {
      events.push_back(window->windowModality() == Qt::WindowModal ? "show modal" : "show");
    }
    if (window && event->type() == QEvent::Hide) events.push_back("hide");
    // Returning false lets each event go on to the window unchanged.
    return false;
  }
  std::vector<std::string> events;
};

TEST_F(DialogTest, AModalDialogIsShownOnceAndAlreadyModal) {
  // Shown, withdrawn and shown again to take its modality, a window reaches the window
  // manager three times in a row; a manager that does not follow leaves it unpainted.
  TestDialog owner;
  owner.Create(kTestDialog, nullptr, nullptr);
  ASSERT_NE(owner.Handle(), nullptr);
  TestDialog dialog;
  dialog.Create(kTestDialog, nullptr, owner.Handle());
  ASSERT_NE(dialog.Handle(), nullptr);
  ShowRecorder recorder;
  dialog.Handle()->installEventFilter(&recorder);
  bool blocksItsOwner = false;
  // A zero-delay timer fires only once Process's loop is running, so the check sees the dialog as
  // it stands while modal.
  QTimer::singleShot(0, [&] {
    blocksItsOwner = dialog.Handle()->isVisible() && dialog.Handle()->windowModality() == Qt::WindowModal;
    PostMsg(dialog.Handle(), WM_COMMAND, MpFrom2Short(910, 0), MpFrom2Short(CMDSRC_PUSHBUTTON, 0));
  });
  EXPECT_EQ(dialog.Process(), 2);
  EXPECT_TRUE(blocksItsOwner);
  // A single show that is already modal, then the hide as it ends.
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"show modal", "hide"}));
  dialog.Handle()->removeEventFilter(&recorder);
}

TEST_F(DialogTest, AnUnhandledPushButtonEndsTheDialogWithItsIdThroughTheApplication) {
  TestDialog dialog;
  dialog.Create(kTestDialog, nullptr, nullptr);
  ASSERT_NE(dialog.Handle(), nullptr);
  auto* ok = qobject_cast<QPushButton*>(WindowFromId(dialog.Handle(), 1));
  ASSERT_NE(ok, nullptr);
  // The click is made from inside the modal loop, with the button as the timer's context object.
  QTimer::singleShot(0, ok, [ok] { ok->click(); });
  // The button (id 1) is not handled by TestDialog, so the base passes it to the application and
  // the dialog ends with 1.
  EXPECT_EQ(dialog.Process(), 1);
  ASSERT_EQ(app.passedOn.size(), 1u);
  EXPECT_EQ(app.passedOn[0].dialog, dialog.Handle());
  EXPECT_EQ(app.passedOn[0].command, 1);
  EXPECT_EQ(app.passedOn[0].source, CMDSRC_PUSHBUTTON);
}

TEST_F(DialogTest, MenuCommandsReachTheApplicationAndLeaveTheDialogOpen) {
  TestDialog dialog;
  dialog.Create(kTestDialog, nullptr, nullptr);
  ASSERT_NE(dialog.Handle(), nullptr);
  QWidget* window = dialog.Handle();
  QTimer::singleShot(0, window, [window] {
    // 560 lies in the application's served range 546 to 577, and 682 is served on its own.
    SendMsg(window, WM_COMMAND, MpFrom2Short(560, 0), MpFrom2Short(CMDSRC_MENU, 0));  // served
    SendMsg(window, WM_COMMAND, MpFrom2Short(682, 0), MpFrom2Short(CMDSRC_ACCELERATOR, 0));  // served
    // 600 is outside the served range: it is passed on, and as a menu command it does not end the
    // dialog.
    SendMsg(window, WM_COMMAND, MpFrom2Short(600, 0), MpFrom2Short(CMDSRC_MENU, 0));  // stray menu command
    // Still open after all three: end it with a button the application does not serve.
    SendMsg(window, WM_COMMAND, MpFrom2Short(2, 0), MpFrom2Short(CMDSRC_PUSHBUTTON, 0));
  });
  EXPECT_EQ(dialog.Process(), 2);
  ASSERT_EQ(app.served.size(), 2u);
  EXPECT_EQ(app.served[0].command, 560);
  EXPECT_EQ(app.served[0].dialog, window);
  EXPECT_EQ(app.served[0].source, CMDSRC_MENU);
  EXPECT_EQ(app.served[1].command, 682);
  ASSERT_EQ(app.passedOn.size(), 2u);
  EXPECT_EQ(app.passedOn[0].command, 600);
  EXPECT_EQ(app.passedOn[1].command, 2);
}

TEST_F(DialogTest, TheRoutingSplitsEachMessageIntoItsHandlersArguments) {
  TestDialog dialog;
  dialog.Create(kTestDialog, nullptr, nullptr);
  // Each case below is sent synchronously, so its handler has run by the time SendMsg returns.
  QWidget* w = dialog.Handle();
  ASSERT_NE(w, nullptr);
  // Its address goes out through MpFromPtr and must come back unchanged as the transfer handlers'
  // job pointer.
  int job = 0;
  struct Case {
    Msg msg;
    MParam mp1, mp2;
    TestDialog::Call expected;
  };
  const Case cases[] = {
      {WM_COMMAND, MpFrom2Short(12, 0), MpFrom2Short(CMDSRC_MENU, 1), {"command", 12, CMDSRC_MENU, 1}},
      {WM_SYSCOMMAND, MpFrom2Short(SC_MOVE, 0), MpFrom2Short(CMDSRC_MENU, 0), {"syscommand", SC_MOVE, CMDSRC_MENU, 0}},
      {WM_CONTROL, MpFrom2Short(903, BN_CLICKED), 77, {"control", 903, BN_CLICKED, 77}},
      {WM_TIMER, MpFrom2Short(5, 0), 9, {"timer", 5, 9}},
      // Points are signed: a press left of and below the window keeps its sign.
      {WM_BUTTON1DOWN, MpFrom2Short(static_cast<std::uint16_t>(-3), 40), MpFrom2Short(1, KC_SHIFT),
       {"button1", 1, KC_SHIFT, -3, 40}},
      {WM_BUTTON2DOWN, MpFrom2Short(20, static_cast<std::uint16_t>(-7)), MpFrom2Short(2, 0), {"button2", 2, 0, 20, -7}},
      {WM_TRANSFERDONE, MpFromPtr(&job), 0, {"transfer", reinterpret_cast<long>(&job)}},
      {WM_TRANSFERDATA, MpFromPtr(&job), 0, {"transferdata", reinterpret_cast<long>(&job)}},
  };
  for (const Case& c : cases) {
    dialog.calls.clear();
    SendMsg(w, c.msg, c.mp1, c.mp2);
    // Exactly one handler call per message: none missed, none doubled.
    ASSERT_EQ(dialog.calls.size(), 1u) << c.expected.handler;
    const TestDialog::Call& got = dialog.calls[0];
    EXPECT_EQ(got.handler, c.expected.handler);
    EXPECT_EQ(got.a, c.expected.a) << c.expected.handler;
    EXPECT_EQ(got.b, c.expected.b) << c.expected.handler;
    EXPECT_EQ(got.c, c.expected.c) << c.expected.handler;
    EXPECT_EQ(got.d, c.expected.d) << c.expected.handler;
  }

  // The close message is not routed to OnClose: it gets the default processing (Cancel).
  dialog.calls.clear();
  SendMsg(w, WM_CLOSE);
  // The Cancel command arrives only after events are pumped, so the test waits for the first
  // recorded call.
  ASSERT_TRUE(test::PumpUntil([&] { return !dialog.calls.empty(); }));
  EXPECT_EQ(dialog.calls[0].handler, "command");
  EXPECT_EQ(dialog.calls[0].a, DID_CANCEL);
}

class Notified : public CNotifyObject {
 public:
  void OnReadable(MParam value) override {
    thread = QThread::currentThread();
    values.push_back(value);
  }
  QThread* thread = nullptr;
  std::vector<MParam> values;
};

TEST_F(DialogTest, ANotifyObjectPostedFromAWorkerRunsOnTheGuiThread) {
  TestDialog dialog;
  dialog.Create(kTestDialog, nullptr, nullptr);
  ASSERT_NE(dialog.Handle(), nullptr);
  Notified object;
  std::atomic<bool> posted{false};
  std::thread worker([&] {
    // Converted to CNotifyObject* first, so the message carries a base-class pointer rather than a
    // Notified one.
    posted = PostMsg(dialog.Handle(), WM_NOTIFYOBJECT, MpFromPtr(static_cast<CNotifyObject*>(&object)), 42);
  });
  // Joined before the checks, so posted is final and the GUI thread has not yet pumped the
  // message.
  worker.join();
  EXPECT_TRUE(posted);
  EXPECT_TRUE(object.values.empty());  // posted, not run on the worker
  ASSERT_TRUE(test::PumpUntil([&] { return !object.values.empty(); }));
  // The handler ran on the thread that owns the QApplication, not on the worker.
  EXPECT_EQ(object.thread, QApplication::instance()->thread());
  EXPECT_EQ(object.values, std::vector<MParam>{42});
}

TEST_F(DialogTest, TheFirstHelpRequestMakesTheHelpWindowAndLaterOnesReuseIt) {
  // TearDown of the tests before destroyed any help instance, so none exists yet.
  ASSERT_FALSE(HelpInstanceExists());
  TestDialog first, second;
  ASSERT_TRUE(CreateBoth(first, second));

  // The Help push button of the template sends the help message.
  auto* help = qobject_cast<QPushButton*>(WindowFromId(first.Handle(), 906));
  ASSERT_NE(help, nullptr);
  // A synchronous click; the help window exists as soon as it returns.
  help->click();
  ASSERT_TRUE(HelpInstanceExists());
  QWidget* window = HelpWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(CurrentHelpPanel(), 100);
  EXPECT_EQ(window->windowTitle().toStdString(), "Gridwarden");  // the translated product name
  EXPECT_TRUE(window->isVisible());

  window->hide();
  // Asked for from the other dialog, with the help window hidden.
  SendMsg(second.Handle(), WM_HELP, MpFrom2Short(901, 0), MpFrom2Short(CMDSRC_ACCELERATOR, 0));
  EXPECT_EQ(HelpWindow(), window);  // the same help window, not a second one
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(CurrentHelpPanel(), 100);
  EXPECT_TRUE(boxes.empty());
}

// Help comes up centred on the dialog that asked for it, whichever that is, and Escape puts it
// away as it ends a dialog; help already up stays where the user put it.
TEST_F(DialogTest, HelpOpensCentredOnTheAskingDialogAndEscapePutsItAway) {
  TestDialog first, second;
  ASSERT_TRUE(CreateBoth(first, second));
  // Two dialogs away from the screen's centre and from each other.
  const WindowPos size = QueryWindowPos(first.Handle());
  // The first dialog stands left of the centre and the second at it; on a 1920 by 1080 screen with
  // a 400 by 300 dialog, that puts the first at (560, 390) and the second at (960, 540).
  SetWindowPos(first.Handle(), {ScreenWidth() / 2 - size.cx, ScreenHeight() / 2 - size.cy / 2, 0, 0}, SWP_MOVE | SWP_SHOW);
  SetWindowPos(second.Handle(), {ScreenWidth() / 2, ScreenHeight() / 2, 0, 0}, SWP_MOVE | SWP_SHOW);

  // Where the help window's middle should stand over `dialog`: on the dialog's middle, as far
  // as the screen lets it.
  const auto expectCentredOn = [](QWidget* help, QWidget* dialog, const char* which) {
    const QRect around = dialog->geometry();
    const QRect at = help->geometry();
    // Clamps a start into the screen: with a 1920 screen and a 600-wide window, a start of 1500
    // becomes 1320 and -50 becomes 0.
    const auto onScreen = [](int start, int size, int screen) { return std::max(0, std::min(start, screen - size)); };
    // One pixel is allowed for the halving of odd sizes.
    EXPECT_NEAR(at.x(), onScreen(around.center().x() - at.width() / 2, at.width(), ScreenWidth()), 1) << which;
    EXPECT_NEAR(at.y(), onScreen(around.center().y() - at.height() / 2, at.height(), ScreenHeight()), 1) << which;
  };
  const auto pressEscape = [](QWidget* help) {
    // The key reaches the panel's text first, as the focus lies there.
    QWidget* focus = help->focusWidget() ? help->focusWidget() : help;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(focus, &escape);
  };

  SendMsg(first.Handle(), WM_HELP, MpFrom2Short(901, 0), MpFrom2Short(CMDSRC_ACCELERATOR, 0));
  QWidget* help = HelpWindow();
  ASSERT_NE(help, nullptr);
  ASSERT_TRUE(help->isVisible());
  expectCentredOn(help, first.Handle(), "first");
  pressEscape(help);
  EXPECT_FALSE(help->isVisible()) << "Escape puts help away";
  // Hidden, not destroyed: the next request shows the same window.
  EXPECT_EQ(HelpWindow(), help) << "and keeps it for the next request";

  SendMsg(second.Handle(), WM_HELP, MpFrom2Short(901, 0), MpFrom2Short(CMDSRC_ACCELERATOR, 0));
  ASSERT_TRUE(help->isVisible());
  expectCentredOn(help, second.Handle(), "second");
  // Moved by the user and asked for again: it stays.
  help->move(help->x() + 7, help->y() + 5);
  const QPoint moved = help->pos();
  // Help that is already placed keeps its position when asked for from the other dialog.
  SendMsg(first.Handle(), WM_HELP, MpFrom2Short(901, 0), MpFrom2Short(CMDSRC_ACCELERATOR, 0));
  EXPECT_EQ(help->pos(), moved);
  EXPECT_TRUE(help->isVisible());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(DialogTest, WithoutHelpPanelsEachRequestSaysHelpIsNotAvailable) {
  // The same dialogs, but a program set without help panels.
  ResourceScript script = ProgramResources().Script();
  // The copy loses every help panel before it replaces the program resources.
  script.help.clear();
  SetProgramResources(ResourceSet::FromScript(std::move(script), ProgramResources().Root()));
  TestDialog dialog;
  dialog.Create(kTestDialog, nullptr, nullptr);
  ASSERT_NE(dialog.Handle(), nullptr);
  for (int request = 1; request <= 2; ++request) {
    dialog.calls.clear();
    SendMsg(dialog.Handle(), WM_HELP, MpFrom2Short(906, 0), MpFrom2Short(CMDSRC_PUSHBUTTON, 0));
    // One box for each request, so the missing help is reported each time and not only once.
    ASSERT_EQ(boxes.size(), static_cast<size_t>(request));
    EXPECT_EQ(boxes.back().text, "Help is not available");
    EXPECT_EQ(boxes.back().caption, "Gridwarden");
    EXPECT_EQ(boxes.back().style, MB_OK | MB_NOICON | MB_MOVEABLE);
    EXPECT_FALSE(HelpInstanceExists());
  }
  EXPECT_TRUE(dialog.calls.empty());  // the request went no further
  // Puts the full resources back for the tests that follow.
  test::UseFrameworkResources();
}

TEST_F(DialogTest, AMessageForAnotherWindowIsReportedAndStillHandled) {
  TestDialog owner, other;
  ASSERT_TRUE(CreateBoth(owner, other));
  // From here on, messages for the other window find the owner object.
  BindControlObject(other.Handle(), &owner);  // the other window now names the wrong object
  SendMsg(other.Handle(), WM_TIMER, MpFrom2Short(3, 0), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Mismatched Window Handle");
  // The mismatch is reported through a message box and then handled all the same, by the object
  // the window is bound to.
  EXPECT_EQ(boxes[0].caption, "CDialog - Internal Error");
  EXPECT_EQ(boxes[0].style, MB_OK | MB_ERROR | MB_MOVEABLE);
  ASSERT_EQ(owner.calls.size(), 1u);
  EXPECT_EQ(owner.calls[0].handler, "timer");
  EXPECT_TRUE(other.calls.empty());
  // Restores the binding before both objects are destroyed at the end of the test.
  BindControlObject(other.Handle(), &other);
}

TEST_F(DialogTest, ItemTextsAndChecks) {
  TestDialog dialog;
  dialog.Create(kTestDialog, nullptr, nullptr);
  ASSERT_NE(dialog.Handle(), nullptr);
  std::string text = "stale";
  // Returns 1 and overwrites the text, so an empty field leaves "" and not the stale value.
  EXPECT_EQ(dialog.GetItemText(901, text), 1);
  EXPECT_EQ(text, "");
  EXPECT_EQ(dialog.GetItemText(902, text), 1);
  EXPECT_EQ(text, "preset text");
  dialog.SetItemText(901, "typed");
  dialog.SetItemString(902, std::string("Grüße"));
  dialog.GetItemText(901, text);
  EXPECT_EQ(text, "typed");
  dialog.GetItemText(902, text);
  EXPECT_EQ(text, "Grüße");
  // A null text empties the field.
  dialog.SetItemText(901, nullptr);
  dialog.GetItemText(901, text);
  EXPECT_EQ(text, "");
  // Even an id with no item returns 1 and leaves the text empty.
  EXPECT_EQ(dialog.GetItemText(4711, text), 1);
  EXPECT_EQ(text, "");

  // SetCheck returns the state before the change: 0 when 903 was clear, then 1 when it is cleared
  // again.
  EXPECT_EQ(dialog.SetCheck(903, 1), 0);
  EXPECT_EQ(QueryCheck(WindowFromId(dialog.Handle(), 903)), 1);
  EXPECT_EQ(dialog.SetCheck(903, 0), 1);
  EXPECT_EQ(dialog.SetCheck(905, 1), 0);
  // After 905 is checked, QueryCheckIndex asked through 904 reports index 1.
  EXPECT_EQ(QueryCheckIndex(WindowFromId(dialog.Handle(), 904)), 1);
  EXPECT_EQ(dialog.SetCheck(901, 1), 0);  // an entry field is no button
}

TEST_F(DialogTest, DestroyingTheObjectDestroysItsWindowQuietly) {
  QWidget* window = nullptr;
  {
    TestDialog dialog;
    dialog.Create(kTestDialog, nullptr, nullptr);
    window = dialog.Handle();
    ASSERT_TRUE(IsWindow(window));
  }
  // The window is gone once the object is destroyed at the end of the block, and no box was raised
  // for it.
  EXPECT_FALSE(IsWindow(window));
  EXPECT_TRUE(boxes.empty());
}

TEST(DialogWithoutApplication, AnUnhandledButtonStillEndsTheDialog) {
  test::UseFrameworkResources();
  // With no fixture, no application object is current.
  ASSERT_EQ(CApplicationBase::Current(), nullptr);
  CDialog dialog;
  dialog.Create(kTestDialog, nullptr, nullptr);
  ASSERT_NE(dialog.Handle(), nullptr);
  PostMsg(dialog.Handle(), WM_COMMAND, MpFrom2Short(910, 0), MpFrom2Short(CMDSRC_PUSHBUTTON, 0));
  // A plain CDialog does not handle 910, so the push-button default ends it with its own id 910.
  EXPECT_EQ(dialog.Process(), 910);
}

}  // namespace
