// What the tests of the client's link share: a stand-in main dialog (dialog 103 of a tiny
// resource script) that routes its timers to the application as the program's main dialog
// does, an event pump that waits for a condition, a recorder of message boxes and hooks, and a
// scripted server on the loopback interface that the test drives message by message.
#pragma once

#include "client/app/Application.h"
#include "client/framework/Dialog.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/ResourceScript.h"
#include "platform/gui/Resources.h"
#include "platform/gui/Window.h"

#include "QtTestApp.h"
#include "TestSupport.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace gw::test {

using namespace std::chrono_literals;

// The program's resources: one empty dialog 103 to stand for the main dialog.
inline void UseMainDialogResources() {
  EnsureQtApplication();
  ResourceScript script;
  std::string error;
  ASSERT_TRUE(ParseResourceScript("dialog 103 \"Gridwarden\" 0 0 200 100 titlebar sysmenu dlgborder\nend\n",
                                  "linktest.gwr", script, error))
      << error;
  SetProgramResources(ResourceSet::FromScript(std::move(script)));
}

// Hands its timers to the application and counts the link's notifications.
class TestMainDlg : public CDialog {
 public:
  TestMainDlg() { Create(103, nullptr, nullptr); }
  gw::MResult OnTimer(std::uint16_t timerId, gw::MParam mp2) override {
    if (CApplication* app = CApplication::Instance(); app && app->OnMainTimer(timerId)) return 0;
    return CDialog::OnTimer(timerId, mp2);
  }
  gw::MResult OnNotifyObject(CNotifyObject* object, gw::MParam value) override {
    ++notifications;
    return CDialog::OnNotifyObject(object, value);
  }
  int notifications = 0;
};

// Handles events for `time`.
inline void PumpFor(std::chrono::milliseconds time) {
  PumpUntil([] { return false; }, static_cast<int>(time.count()));
}

// Every message box, answered with its default button; restores the previous sink.
class MessageBoxRecorder {
 public:
  MessageBoxRecorder() {
    m_previous = SetMessageBoxSink([this](const MessageBoxRequest& request) {
      boxes.push_back(request);
      if (onBox) onBox(request);
      return DefaultMessageBoxAnswer(request.style);
    });
  }
  ~MessageBoxRecorder() { SetMessageBoxSink(m_previous); }
  MessageBoxRecorder(const MessageBoxRecorder&) = delete;
  MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& box : boxes) texts.push_back(box.text);
    return texts;
  }

  std::vector<MessageBoxRequest> boxes;
  std::function<void(const MessageBoxRequest&)> onBox;  // runs inside the box, as a modal loop would

 private:
  MessageBoxSink m_previous;
};

// One client connection to a listening socket on 127.0.0.1. Never blocks the GUI thread: the
// test pumps events while it waits (WaitFor).
class ScriptedServer {
 public:
  ScriptedServer() : m_listen(ListenOnLoopback(m_port)) {}
  ~ScriptedServer() {
    CloseClient();
    if (m_listen >= 0) ::close(m_listen);
  }
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  int Port() const { return m_port; }
  bool HasClient() const { return m_client >= 0; }

  // Takes the waiting connection and reads what has come; call while pumping.
  void Poll() {
    if (m_client < 0) {
      pollfd ready{m_listen, POLLIN, 0};
      if (::poll(&ready, 1, 0) == 1) m_client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (m_client < 0) return;
    }
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::recv(m_client, buffer, sizeof buffer, 0);
      if (n <= 0) {
        if (n == 0) m_peerClosed = true;
        return;
      }
      m_pending.append(buffer, static_cast<std::size_t>(n));
      for (std::size_t at; (at = m_pending.find("||")) != std::string::npos;) {
        messages.push_back(m_pending.substr(0, at));
        m_pending.erase(0, at + 2);
      }
    }
  }

  // Pumps events until a message beginning with `prefix` has come after message `from`; its
  // index, or -1.
  int WaitFor(const std::string& prefix, std::size_t from = 0, std::chrono::milliseconds limit = 20s) {
    int found = -1;
    PumpUntil(
        [&] {
          Poll();
          for (std::size_t i = from; i < messages.size(); ++i) {
            if (messages[i].rfind(prefix, 0) == 0) {
              found = static_cast<int>(i);
              return true;
            }
          }
          return false;
        },
        static_cast<int>(limit.count()));
    return found;
  }
  bool WaitForClient(std::chrono::milliseconds limit = 20s) {
    return PumpUntil(
        [&] {
          Poll();
          return HasClient();
        },
        static_cast<int>(limit.count()));
  }
  // Pumps until the client has closed its end.
  bool WaitForClose(std::chrono::milliseconds limit = 20s) {
    return PumpUntil(
        [&] {
          Poll();
          return m_peerClosed;
        },
        static_cast<int>(limit.count()));
  }

  // Sends raw bytes (terminators included) to the client.
  bool SendRaw(const std::string& text) {
    if (m_client < 0) return false;
    std::size_t sent = 0;
    while (sent < text.size()) {
      const ssize_t n = ::send(m_client, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
      if (n < 0 && errno == EAGAIN) {
        std::this_thread::sleep_for(1ms);
        continue;
      }
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }
  void CloseClient() {
    if (m_client >= 0) ::close(m_client);
    m_client = -1;
  }

  std::vector<std::string> messages;  // received, without their "||"

 private:
  int m_port = 0;  // before m_listen, whose initializer sets it
  int m_listen = -1;
  int m_client = -1;
  bool m_peerClosed = false;
  std::string m_pending;
};

}  // namespace gw::test
