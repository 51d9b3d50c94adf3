// The offscreen harness of the client's window tests: the client's real templates as the
// program's resources, a message-box sink that answers and records every box, driving modal
// dialogs (act on a dialog once it is up, click its controls by id, type into its fields), a
// scripted TCP peer that records what a client sends and answers with the test's text, the
// client's tables filled from reply text, and a picture of a window saved when a test fails.
//
// Link gw_testsupport_client (which compiles the client's resources into the test). Everything
// here runs on the GUI thread, except the TCP peer's own thread.
#pragma once

#include "client/app/ClientTables.h"
#include "client/app/ReplyParsers.h"
#include "platform/gui/MessageBox.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class QTimer;
class QWidget;

namespace gw::test {

// Loads the client's resources (resources/gward) as the program's own, once per process.
void UseClientResources();

// Every message box from its construction to its end goes to this sink: each is recorded and
// answered with the next queued answer, else with its default button.
class MessageBoxRecorder {
 public:
  MessageBoxRecorder();
  ~MessageBoxRecorder();
  MessageBoxRecorder(const MessageBoxRecorder&) = delete;
  MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

  void QueueAnswer(int answer);
  // The boxes so far (any thread may show one).
  std::vector<MessageBoxRequest> Boxes() const;
  std::vector<std::string> Texts() const;
  // Runs `action` while the next box is being shown (before it is answered).
  void OnNextBox(std::function<void(const MessageBoxRequest&)> action);

 private:
  mutable std::mutex m_mutex;
  std::vector<MessageBoxRequest> m_boxes;
  std::deque<int> m_answers;
  std::function<void(const MessageBoxRequest&)> m_next;
  MessageBoxSink m_previous;
};

// A visible top-level dialog loaded from template `dialogId`, the most recently shown first;
// null when none is up.
QWidget* FindDialog(int dialogId);
// Waits (processing events) until dialog `dialogId` is up; null after `limitMs`.
QWidget* WaitForDialog(int dialogId, int limitMs = 10000);
// Runs `action` with dialog `dialogId` as soon as it is up, from the event loop (so from inside
// the modal loop that shows it). Fails the test when it does not come up within `limitMs`.
void WhenDialogShown(int dialogId, std::function<void(QWidget* dialog)> action, int limitMs = 10000);

// How many top-level dialogs of template `dialogId` are shown now.
int ShownDialogCount(int dialogId);
// While it lives, ends (as Cancel) every shown dialog of template `dialogId` other than `first`
// and counts them: a test that must see no second dialog of a kind sees one instead of waiting
// in its modal loop.
class OtherDialogsEnded {
 public:
  OtherDialogsEnded(int dialogId, QWidget* first);
  ~OtherDialogsEnded();
  OtherDialogsEnded(const OtherDialogsEnded&) = delete;
  OtherDialogsEnded& operator=(const OtherDialogsEnded&) = delete;
  int Count() const { return m_count; }

 private:
  int m_count = 0;
  QTimer* m_timer;
};

// A second choice of what opened `open` (a dialog of template `dialogId`), made by `chooseAgain`
// while `elsewhere` is the active window, must bring `open` forward: no other dialog of that
// template comes, and `open` becomes the active window. Each miss fails the current test.
void ExpectChoosingAgainBringsForward(QWidget* open, int dialogId, QWidget* elsewhere,
                                      const std::function<void()>& chooseAgain);

// Controls of a dialog by id.
QWidget* Control(QWidget* dialog, int id);
// Clicks a push button, check box or radio button as a user would (its command or
// notification reaches the dialog); false when there is no enabled button with that id.
bool Click(QWidget* dialog, int id);
void SetText(QWidget* dialog, int id, const std::string& text);
std::string Text(QWidget* dialog, int id);
bool IsEnabled(QWidget* dialog, int id);
// The control with the keyboard focus, its id (-1 when none of the dialog's).
int FocusId(QWidget* dialog);

// The ways a user closes a window, by name: "Escape" (the key) and "close" (Alt+F4 and the
// title bar's close button, which the window manager hands to Qt as a close event).
struct CloseGesture {
  const char* name;
  std::function<void(QWidget* window)> close;
};
std::vector<CloseGesture> CloseGestures();

// Fills `tables` from reply text "code,body||code,body||..." through the client's parsers, as
// the dispatcher hands them over (201, 203, 204, 301, 311, 321, 351, 401, 402, 403, 151).
void ApplyReplies(ClientTables& tables, ClientReplyTarget& target, const std::string& replies,
                  const std::string& systemName = "TEST");

// Saves a picture of `window` under test-pictures/<suite>.<test>.png in the working directory
// when the current test has failed by the time this guard goes; `Save` saves one regardless.
class PictureOnFailure {
 public:
  explicit PictureOnFailure(std::function<QWidget*()> window);
  ~PictureOnFailure();
  PictureOnFailure(const PictureOnFailure&) = delete;
  PictureOnFailure& operator=(const PictureOnFailure&) = delete;
  static bool Save(QWidget* window, const std::string& name);

 private:
  std::function<QWidget*()> m_window;
};

// A scripted server: listens on 127.0.0.1 (a free port), takes connections one after another,
// records every message a client sends (without its "||") and sends what the test gives it.
// Its own thread reads; the accessors may be called from any thread.
class ScriptedPeer {
 public:
  ScriptedPeer();
  ~ScriptedPeer();
  ScriptedPeer(const ScriptedPeer&) = delete;
  ScriptedPeer& operator=(const ScriptedPeer&) = delete;

  int Port() const { return m_port; }
  // Sends `text` as it is to the connection now open; false when none is.
  bool Send(const std::string& text);
  // Closes the connection now open (the client sees the end of data).
  void Drop();
  std::vector<std::string> Received() const;
  // Whether a client's connection is open now (false once the client has closed it).
  bool HasConnection() const;
  // Whether a message that begins with `prefix` has come (processing GUI events meanwhile).
  bool WaitForMessage(const std::string& prefix, int limitMs = 10000);
  // Answers every message beginning with `prefix` with `answer` from now on.
  void AnswerWith(const std::string& prefix, const std::string& answer);

 private:
  void Run();

  int m_listen = -1;
  int m_port = 0;
  int m_wake[2] = {-1, -1};
  mutable std::mutex m_mutex;
  int m_client = -1;
  std::string m_pending;
  std::vector<std::string> m_received;
  std::vector<std::pair<std::string, std::string>> m_answers;
  std::thread m_thread;
};

}  // namespace gw::test
