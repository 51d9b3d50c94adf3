/*
 * Implements the offscreen window-test helpers: loading the client's resources once, a message-box
 * recorder that swaps the global box sink for its lifetime, lookups and timers that find dialogs
 * among the visible top-level widgets by template id, control helpers, a dispatcher that feeds
 * reply text to the client's parsers, failure pictures and a loopback TCP peer. ScriptedPeer
 * splits its work between a background thread, which polls a wake-up pipe, the listening socket
 * and the open connection, and callers on other threads. Its mutex guards the connection
 * descriptor, the partial input and the received and answer lists that both sides touch.
 */
#include "ClientHarness.h"

#include "QtTestApp.h"
#include "TestSupport.h"
#include "platform/gui/Grab.h"
#include "platform/gui/Resources.h"
#include "platform/gui/Window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace gw::test {

void UseClientResources() {
  EnsureQtApplication();
  // The static initializer runs once per process, so a load failure is reported once and later
  // calls do not retry it.
  static const bool loaded = [] {
    std::string error;
    const bool ok = LoadProgramResources("gward", &error);
    if (!ok) ADD_FAILURE() << error;
    return ok;
  }();
  // The cast only keeps the otherwise unread flag from drawing an unused-variable warning.
  static_cast<void>(loaded);
}

MessageBoxRecorder::MessageBoxRecorder() {
  // The sink captures `this`, so the recorder must outlive the sink's use; the destructor puts the
  // saved previous sink back.
  m_previous = SetMessageBoxSink([this](const MessageBoxRequest& request) {
    std::function<void(const MessageBoxRequest&)> next;
    int answer = DefaultMessageBoxAnswer(request.style);
    {
      std::lock_guard lock(m_mutex);
      m_boxes.push_back(request);
      // Queued answers are used first in, first out: after QueueAnswer(1) and QueueAnswer(2), the
      // first box gets 1, the second 2 and the third its style's default.
      if (!m_answers.empty()) {
        answer = m_answers.front();
        m_answers.pop_front();
      }
      // Moving the action out and clearing it makes it fire for one box only. It is called after
      // the lock is released, so it may call Boxes or QueueAnswer without deadlocking on the
      // non-recursive mutex.
      next = std::move(m_next);
      m_next = {};
    }
    if (next) next(request);
    return answer;
  });
}

MessageBoxRecorder::~MessageBoxRecorder() { SetMessageBoxSink(std::move(m_previous)); }

void MessageBoxRecorder::QueueAnswer(int answer) {
  std::lock_guard lock(m_mutex);
  m_answers.push_back(answer);
}

// Returns a copy so callers iterate without holding the lock while the sink may be appending from
// another thread.
std::vector<MessageBoxRequest> MessageBoxRecorder::Boxes() const {
  std::lock_guard lock(m_mutex);
  return m_boxes;
}

std::vector<std::string> MessageBoxRecorder::Texts() const {
  std::vector<std::string> texts;
  for (const MessageBoxRequest& box : Boxes()) texts.push_back(box.text);
  return texts;
}

void MessageBoxRecorder::OnNextBox(std::function<void(const MessageBoxRequest&)> action) {
  std::lock_guard lock(m_mutex);
  m_next = std::move(action);
}

// Hidden windows are skipped; the first match in topLevelWidgets order is returned.
QWidget* FindDialog(int dialogId) {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible() && IsWindow(window) && QueryWindowId(window) == dialogId) return window;
  }
  return nullptr;
}

QWidget* WaitForDialog(int dialogId, int limitMs) {
  QWidget* found = nullptr;
  // The predicate stores each lookup, so `found` holds the dialog when the wait ends early and
  // stays null when the limit passes.
  PumpUntil([&] { return (found = FindDialog(dialogId)) != nullptr; }, limitMs);
  return found;
}

void WhenDialogShown(int dialogId, std::function<void(QWidget* dialog)> action, int limitMs) {
  // Parented to qApp and polling every 10 ms, the timer fires from whatever event loop runs,
  // including a dialog's modal loop.
  auto* timer = new QTimer(qApp);
  // A shared counter is used because the lambda is not mutable, so a plain captured int could not
  // be incremented. With a 10000 ms limit that is about 1000 ticks.
  auto waited = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, waited, dialogId, limitMs, action = std::move(action)] {
    QWidget* dialog = FindDialog(dialogId);
    if (!dialog) {
      *waited += timer->interval();
      if (*waited < limitMs) return;
      ADD_FAILURE() << "dialog " << dialogId << " did not come up";
    }
    // Stopping before calling `action` keeps the timer from firing again if the action opens its
    // own nested event loop.
    timer->stop();
    timer->deleteLater();
    if (dialog) action(dialog);
  });
  timer->start(10);
}

int ShownDialogCount(int dialogId) {
  int shown = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (IsWindow(w) && w->isVisible() && QueryWindowId(w) == dialogId) ++shown;
  }
  return shown;
}

// The timer has no parent; the destructor deletes it, which also disconnects the lambda that
// captures `this`.
OtherDialogsEnded::OtherDialogsEnded(int dialogId, QWidget* first) : m_timer(new QTimer) {
  // A QPointer becomes null if `first` is destroyed, so then no widget is spared.
  QPointer<QWidget> kept(first);
  QObject::connect(m_timer, &QTimer::timeout, [this, dialogId, kept] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w == kept || !IsWindow(w) || !w->isVisible() || QueryWindowId(w) != dialogId) continue;
      ++m_count;
      SendMsg(w, WM_COMMAND, MpFrom2Short(DID_CANCEL, 0), MpFrom2Short(CMDSRC_OTHER, 0));
    }
  });
  // A zero interval fires whenever the event loop is idle, including inside a second dialog's
  // modal loop, which is then cancelled.
  m_timer->start(0);
}

OtherDialogsEnded::~OtherDialogsEnded() { delete m_timer; }

void ExpectChoosingAgainBringsForward(QWidget* open, int dialogId, QWidget* elsewhere,
                                      const std::function<void()>& chooseAgain) {
  elsewhere->show();
  elsewhere->activateWindow();
  // ASSERT_TRUE returns from this function on failure, so nothing below runs without `elsewhere`
  // active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(elsewhere));
  {
    // The scope deletes the timer before the checks below, so it cannot cancel anything during
    // them.
    OtherDialogsEnded others(dialogId, open);
    chooseAgain();
    // One pass of events lets the zero-interval timer run at least once, catching a dialog shown
    // without a modal loop.
    QCoreApplication::processEvents();
    EXPECT_EQ(others.Count(), 0) << "a second dialog " << dialogId << " came up";
  }
  EXPECT_EQ(ShownDialogCount(dialogId), 1);
  EXPECT_TRUE(QTest::qWaitForWindowActive(open)) << "dialog " << dialogId << " did not come forward";
  EXPECT_EQ(QApplication::activeWindow(), open);
}

QWidget* Control(QWidget* dialog, int id) { return WindowFromId(dialog, id); }

bool Click(QWidget* dialog, int id) {
  // qobject_cast yields null for controls that are not buttons, such as entry fields, so Click
  // returns false for them.
  auto* button = qobject_cast<QAbstractButton*>(Control(dialog, id));
  if (!button || !button->isEnabled()) return false;
  button->click();
  return true;
}

void SetText(QWidget* dialog, int id, const std::string& text) {
  QWidget* control = Control(dialog, id);
  EXPECT_NE(control, nullptr) << "no control " << id;
  SetWindowText(control, text);
}

std::string Text(QWidget* dialog, int id) { return QueryWindowText(Control(dialog, id)); }

bool IsEnabled(QWidget* dialog, int id) { return IsWindowEnabled(Control(dialog, id)); }

int FocusId(QWidget* dialog) {
  QWidget* focus = dialog ? dialog->focusWidget() : nullptr;
  // A control's inner widget (a combination box's entry field) stands for the control.
  while (focus && focus != dialog && QueryParent(focus) != dialog) focus = focus->parentWidget();
  return focus && focus != dialog ? QueryWindowId(focus) : -1;
}

std::vector<CloseGesture> CloseGestures() {
  return {
      {"Escape",
       [](QWidget* window) {
         // sendEvent delivers synchronously to the window itself, not to its focused child.
         QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QApplication::sendEvent(window, &escape);
       }},
      {"close", [](QWidget* window) { window->close(); }},
  };
}

// Empty pieces are skipped: "301,a,b||||201,x" yields "301,a,b" then "201,x".
void ApplyReplies(ClientTables& tables, ClientReplyTarget& target, const std::string& replies,
                  const std::string& systemName) {
  std::size_t start = 0;
  while (start < replies.size()) {
    std::size_t end = replies.find("||", start);
    if (end == std::string::npos) end = replies.size();
    const std::string message = replies.substr(start, end - start);
    // When the last piece ends at the string's end, start passes the size and the loop ends.
    start = end + 2;
    if (message.empty()) continue;
    const std::size_t comma = message.find(',');
    // A message without a comma uses the whole text as the code with an empty body; a non-numeric
    // code parses as 0 and reaches the failure branch.
    const int code = std::atoi(message.substr(0, comma).c_str());
    const std::string body = comma == std::string::npos ? std::string() : message.substr(comma + 1);
    switch (code) {
      case 201: ParseVariables(tables, target, body, false); break;
      case 203: ParseVariableDetail(tables, target, body); break;
      case 204: ParseVariables(tables, target, body, true); break;
      case 301: ParseStatus(tables, target, body); break;
      case 311: OnServerInfoReply(tables, target, body); break;
      case 321: OnDisplayConfigReply(tables, target, body, systemName); break;
      case 351: OnUserControlsReply(tables, body); break;
      case 401: ParseEventDefinitions(tables, body); break;
      case 402: ParseEventState(tables, target, body); break;
      case 403: ParseAlarmUpdate(tables, target, body); break;
      case 151: StoreLoggingSettings(tables, body); break;
      default: ADD_FAILURE() << "no parser for " << message; break;
    }
  }
}

PictureOnFailure::PictureOnFailure(std::function<QWidget*()> window) : m_window(std::move(window)) {}

PictureOnFailure::~PictureOnFailure() {
  // HasFailure covers both fatal and nonfatal failures of the current test up to now.
  if (!::testing::Test::HasFailure()) return;
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "unknown";
  Save(m_window ? m_window() : nullptr, name);
}

bool PictureOnFailure::Save(QWidget* window, const std::string& name) {
  if (!window || !IsWindow(window)) return false;
  QDir().mkpath(QStringLiteral("test-pictures"));
  std::string file = name;
  // Slashes become underscores, so a parameterized name such as "Suite/0" gives the file
  // "Suite_0.png" rather than a subdirectory.
  std::replace(file.begin(), file.end(), '/', '_');
  const std::string path = "test-pictures/" + file + ".png";
  const bool saved = GrabWindowToPng(window, path);
  if (saved) std::fprintf(stderr, "picture of the window: %s/%s\n", QDir::currentPath().toStdString().c_str(), path.c_str());
  return saved;
}

ScriptedPeer::ScriptedPeer() {
  m_listen = ListenOnLoopback(m_port);
  // Without a listening socket no thread starts, so Send returns false and the destructor has
  // nothing to join.
  if (m_listen < 0) return;
  // The pipe wakes the blocking poll in Run: 's' stops the thread and any other byte (Drop writes
  // 'd') closes the open connection.
  if (::pipe2(m_wake, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "the scripted peer has no wake-up pipe: " << errno;
    return;
  }
  // The thread is started last so every descriptor it polls is already set.
  m_thread = std::thread([this] { Run(); });
}

ScriptedPeer::~ScriptedPeer() {
  if (m_thread.joinable()) {
    const char stop = 's';
    // The thread must be joined before the descriptors are closed, so it never polls a closed or
    // reused descriptor.
    static_cast<void>(::write(m_wake[1], &stop, 1));
    m_thread.join();
  }
  for (int fd : {m_listen, m_wake[0], m_wake[1], m_client}) {
    if (fd >= 0) ::close(fd);
  }
}

bool ScriptedPeer::Send(const std::string& text) {
  std::lock_guard lock(m_mutex);
  if (m_client < 0) return false;
  // MSG_NOSIGNAL turns a write to a closed connection into an error instead of SIGPIPE. A partial
  // send returns false. Holding the lock keeps the thread from closing the socket during the send.
  return ::send(m_client, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

void ScriptedPeer::Drop() {
  const char drop = 'd';
  static_cast<void>(::write(m_wake[1], &drop, 1));
  // Waits up to 5000 ms for the thread to close the connection and reset m_client.
  PumpUntil([this] {
    std::lock_guard lock(m_mutex);
    return m_client < 0;
  }, 5000);
}

std::vector<std::string> ScriptedPeer::Received() const {
  std::lock_guard lock(m_mutex);
  return m_received;
}

bool ScriptedPeer::HasConnection() const {
  std::lock_guard lock(m_mutex);
  return m_client >= 0;
}

bool ScriptedPeer::WaitForMessage(const std::string& prefix, int limitMs) {
  // The scan starts from the first message, so one that arrived before this call also counts.
  return PumpUntil([&] {
    const auto received = Received();
    return std::any_of(received.begin(), received.end(),
                       [&](const std::string& m) { return m.rfind(prefix, 0) == 0; });
  }, limitMs);
}

// Only messages that arrive after this call are answered, and every matching prefix sends its
// answer, in order of registration.
void ScriptedPeer::AnswerWith(const std::string& prefix, const std::string& answer) {
  std::lock_guard lock(m_mutex);
  m_answers.emplace_back(prefix, answer);
}

void ScriptedPeer::Run() {
  for (;;) {
    int client = -1;
    {
      std::lock_guard lock(m_mutex);
      // The descriptor is copied under the lock so poll can block without holding it.
      client = m_client;
    }
    pollfd fds[3] = {{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}, {client, POLLIN, 0}};
    // With no client only two entries are polled. The timeout is infinite, so the wake pipe is the
    // only way to stop the thread.
    if (::poll(fds, client >= 0 ? 3 : 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // The wake pipe is checked first, ahead of new connections and data. A failed read also ends
    // the thread.
    if (fds[0].revents) {
      char what = 0;
      if (::read(m_wake[0], &what, 1) != 1 || what == 's') return;
      std::lock_guard lock(m_mutex);
      if (m_client >= 0) ::close(m_client);
      m_client = -1;
      m_pending.clear();
      continue;
    }
    // A new connection replaces any open one, and partial input from the old one is discarded.
    if (fds[1].revents & POLLIN) {
      const int accepted = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
      if (accepted >= 0) {
        std::lock_guard lock(m_mutex);
        if (m_client >= 0) ::close(m_client);
        m_client = accepted;
        m_pending.clear();
      }
      continue;
    }
    if (client >= 0 && fds[2].revents) {
      char buffer[4096];
      const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
      std::lock_guard lock(m_mutex);
      // A result of zero or less means the client closed the connection or the read failed, so the
      // connection is closed and HasConnection turns false.
      if (n <= 0) {
        if (m_client == client) {
          ::close(m_client);
          m_client = -1;
        }
        continue;
      }
      m_pending.append(buffer, static_cast<std::size_t>(n));
      // Complete messages are split off and the tail is kept: pending "100,a||10" records "100,a"
      // and leaves "10" for the next read.
      for (std::size_t end; (end = m_pending.find("||")) != std::string::npos;) {
        const std::string message = m_pending.substr(0, end);
        m_pending.erase(0, end + 2);
        m_received.push_back(message);
        for (const auto& [prefix, answer] : m_answers) {
          if (message.rfind(prefix, 0) == 0) {
            // Answers are sent from this thread while the lock is held; their send results are
            // ignored.
            static_cast<void>(::send(m_client, answer.data(), answer.size(), MSG_NOSIGNAL));
          }
        }
      }
    }
  }
}

}  // namespace gw::test
