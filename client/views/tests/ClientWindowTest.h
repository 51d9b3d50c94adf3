// What the client's window tests share: the client's resources and control classes, an
// application object on a scratch client.ini, a recording message-box sink, and test pages for
// the main dialog's notebook.
#pragma once

#include "ClientHarness.h"
#include "QtTestApp.h"
#include "TestSupport.h"
#include "client/app/Application.h"
#include "client/config/ClientSettings.h"
#include "client/framework/StatusBar.h"
#include "client/views/NotebookPage.h"
#include "platform/gui/Window.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

namespace gw {
// Google Test prints a SystemListEntry this way in failure messages; a description longer than 40
// characters is cut short and ends in "...".
inline void PrintTo(const SystemListEntry& entry, std::ostream* out) {
  *out << "{" << entry.system << ", " << entry.description.substr(0, 40) << (entry.description.size() > 40 ? "..." : "")
       << "}";
}
}  // namespace gw

namespace gw::test {

// Each kind listed has a name; "?" is given only for a value outside the enum.
inline const char* KindName(PageKind kind) {
  switch (kind) {
    case PageKind::SummaryVertical: return "vertical";
    case PageKind::SummaryHorizontal: return "horizontal";
    case PageKind::SummaryAnalog: return "analog";
    case PageKind::Picture: return "picture";
    case PageKind::Variables: return "variables";
    case PageKind::Events: return "events";
    case PageKind::Alarms: return "alarms";
  }
  return "?";
}

// A page that is a plain static window naming its kind, and writes what it is asked into a
// shared log ("vertical Refresh", "events UpdateEvent 3").
class TestPage : public CNotebookPage {
 public:
  TestPage(PageKind kind, QWidget* notebook, std::vector<std::string>& log) : m_kind(kind), m_log(log) {
    // Window id 1000 plus the kind's value gives each kind of test page its own child id.
    m_window = CreateWindow(notebook, nullptr, "static", 1000 + static_cast<int>(kind), KindName(kind),
                            {0, 0, 100, 50}, "center");
  }
  ~TestPage() override {
    // The "<kind> gone" entry lets tests see when a page is destroyed; its window is destroyed
    // along with it.
    m_log.push_back(std::string(KindName(m_kind)) + " gone");
    DestroyWindow(m_window);
  }
  PageKind Kind() const override { return m_kind; }
  QWidget* PageWindow() const override { return m_window; }
  void Refresh() override { Note("Refresh"); }
  bool UpdateVariable(std::int32_t variable, int detail) override {
    Note("UpdateVariable " + std::to_string(variable) + " " + std::to_string(detail));
    // Returning false means no caller treats the variable as found on a test page.
    return false;
  }
  void UpdateEvent(std::int32_t event) override { Note("UpdateEvent " + std::to_string(event)); }
  void InsertAlarm(int position) override { Note("InsertAlarm " + std::to_string(position)); }
  void ClearAlarms() override { Note("ClearAlarms"); }
  void UpdatePicture() override { Note("UpdatePicture"); }

 private:
  void Note(const std::string& what) { m_log.push_back(std::string(KindName(m_kind)) + " " + what); }
  PageKind m_kind;
  std::vector<std::string>& m_log;
  QWidget* m_window = nullptr;
};

// It logs "make <kind>" and shares that log with every page it makes, so creations, calls and
// destructions land in one list in order. The pages keep a reference to the log, so the factory
// must outlive them.
class TestPageFactory : public NotebookPageFactory {
 public:
  std::unique_ptr<CNotebookPage> MakePage(PageKind kind, QWidget* notebook) override {
    log.push_back(std::string("make ") + KindName(kind));
    return std::make_unique<TestPage>(kind, notebook, log);
  }
  std::vector<std::string> log;
};

class ClientWindowTest : public ::testing::Test {
 protected:
  // The resources and status-bar classes are set up before any window exists. The scratch
  // client.ini is written before the application is built, which is then pointed at it, and the
  // computer name is fixed to "HOST".
  void SetUp() override {
    UseClientResources();
    static_cast<void>(RegisterStatusBarClasses());
    m_ini = m_dir.Write("client.ini", IniText());
    app = std::make_unique<CApplication>();
    app->Tables().settingsFile = m_ini;
    app->SetComputerNameSource([] { return std::string("HOST"); });
  }
  void TearDown() override {
    // Any connection a test opened is closed before the application object is destroyed.
    if (app) app->Disconnect(false);
    app.reset();
  }
  // A derived fixture can supply another client.ini. The default has summary layout 1, English,
  // server ALPHA and two listed systems.
  virtual std::string IniText() const {
    return "[Display]\nSummary=1\n\n[Application]\nLanguage=EN\nServer Name=ALPHA\n\n"
           "[System List]\nServer0=ALPHA\nDesc0=the first\nServer1=beta\nDesc1=\n";
  }
  std::string Ini() const { return m_dir.Read("client.ini"); }
  const std::string& IniPath() const { return m_ini; }
  std::string File(const std::string& relative) const { return m_dir.File(relative); }

  // Connects the application to `peer` over TCP.
  void ConnectTo(ScriptedPeer& peer) {
    // TCP mode is set before Connect, and the wait holds until the peer has received the "100,"
    // message, so the test starts after that exchange has begun.
    app->m_bTcpMode = true;
    ASSERT_TRUE(app->Connect("127.0.0.1", peer.Port()));
    ASSERT_TRUE(peer.WaitForMessage("100,"));
  }

  TempDir m_dir;
  std::string m_ini;
  MessageBoxRecorder boxes;
  std::unique_ptr<CApplication> app;
};

}  // namespace gw::test
