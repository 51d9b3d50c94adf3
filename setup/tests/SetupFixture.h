// What the setup program's window tests share: an installation folder laid out as the program
// finds it (Server/ as the working directory with the language files, Drivers/ with driver
// files), a recorder of message boxes, and a script of steps that runs inside the program's
// own modal loops: each step waits for its window, checks it and acts.
#pragma once

#include "QtTestApp.h"
#include "TestSupport.h"
#include "WorkingDirectory.h"
#include "common/TranslateText.h"
#include "platform/gui/Container.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "platform/gui/Window.h"
#include "setup/window/SetupDlg.h"
#include "setup/window/SetupIds.h"
#include "winutil/shcommon.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace gw::setup::test {

inline std::string ReadResource(const std::string& relative) {
  std::ifstream in(std::string(GW_RESOURCES_DIR) + "/" + relative, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A driver file of the fixtures.
inline std::string Driver(const std::string& manufacturer, const std::string& model, const std::string& driver,
                          const std::string& type, const std::string& baudRates, int pollInterval, int delay,
                          const std::string& version = "2.0") {
  return "; " + model + "\n[UPS]\nManufacturer=" + manufacturer + "\nModel=" + model + "\nDriver=" + driver +
         "\nVersion=" + version + "\nDate=01/01/2024\nType=" + type + "\n\n[Communications]\nBaudRates=" + baudRates +
         "\nDataBits=8\nParity=None\nStopBits=1\nTimeout=10\nPollInterval=" + std::to_string(pollInterval) +
         "\nDelay=" + std::to_string(delay) + "\n\n[Variables]\nName=Output Voltage\nCommandType=F\nType=I\nDefault=230\n";
}

// Records every message box and answers OK (or No).
class MessageBoxes {
 public:
  MessageBoxes() {
    m_previous = gw::SetMessageBoxSink([this](const gw::MessageBoxRequest& r) {
      boxes.push_back({r.text, r.caption, r.style, VisibleWindows()});
      return (r.style & 0xF) == gw::MB_YESNO ? int(gw::MBID_NO) : int(gw::MBID_OK);
    });
  }
  ~MessageBoxes() { gw::SetMessageBoxSink(m_previous); }
  MessageBoxes(const MessageBoxes&) = delete;
  MessageBoxes& operator=(const MessageBoxes&) = delete;

  static int VisibleWindows() {
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) ++count;
    return count;
  }
  // How many boxes held `part` in their text.
  int Count(const std::string& part) const {
    int count = 0;
    for (const auto& box : boxes)
      if (box.text.find(part) != std::string::npos) ++count;
    return count;
  }

  struct Box {
    std::string text;
    std::string caption;
    unsigned style;
    int visibleWindows;
  };
  std::vector<Box> boxes;

 private:
  gw::MessageBoxSink m_previous;
};

inline QWidget* VisibleDialog(int id) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && gw::QueryWindowId(w) == id) return w;
  return nullptr;
}

// Posts a command as its button or menu item would.
inline void Command(QWidget* dialog, int id, std::uint16_t source = gw::CMDSRC_PUSHBUTTON) {
  gw::PostMsg(dialog, gw::WM_COMMAND, gw::MpFrom2Short(static_cast<std::uint16_t>(id), 0),
              gw::MpFrom2Short(source, 0));
}

inline gw::Container* TreeOf(QWidget* dialog) { return dynamic_cast<gw::Container*>(gw::WindowFromId(dialog, 1001)); }

// The record under `parent` (null: the top level) whose text is `text`.
inline gw::ContainerRecord* Child(gw::Container* tree, gw::ContainerRecord* parent, const std::string& text) {
  const int count = parent ? parent->childCount() : tree->topLevelItemCount();
  for (int i = 0; i < count; ++i) {
    gw::ContainerRecord* record = parent ? parent->child(i) : tree->topLevelItem(i);
    if (tree->RecordText(record) == text) return record;
  }
  return nullptr;
}

inline std::vector<std::string> Texts(gw::Container* tree, gw::ContainerRecord* parent) {
  std::vector<std::string> texts;
  const int count = parent ? parent->childCount() : tree->topLevelItemCount();
  for (int i = 0; i < count; ++i) texts.push_back(tree->RecordText(parent ? parent->child(i) : tree->topLevelItem(i)));
  return texts;
}

inline std::string Text(QWidget* dialog, int id) { return gw::QueryWindowText(gw::WindowFromId(dialog, id)); }
inline void SetText(QWidget* dialog, int id, const std::string& text) {
  gw::SetWindowText(gw::WindowFromId(dialog, id), text);
}

// Steps run one after the other from a timer inside whatever loop the program runs; a step
// answers true when it is done. A script that does not finish in time dismisses every dialog.
class Script {
 public:
  using Step = std::function<bool()>;
  explicit Script(std::vector<Step> steps) : m_steps(steps.begin(), steps.end()) {
    m_deadline = QDeadlineTimer(30000);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
    m_timer.start(20);
  }
  bool Finished() const { return m_steps.empty(); }

  // A step that waits for dialog `id` to show, then runs `act` on it.
  static Step OnDialog(int id, std::function<void(QWidget*)> act) {
    return [id, act] {
      QWidget* dialog = VisibleDialog(id);
      if (dialog == nullptr) return false;
      act(dialog);
      return true;
    };
  }
  // A step that waits until `done` holds.
  static Step Until(std::function<bool()> done) { return done; }

 private:
  void Tick() {
    if (m_busy) return;
    m_busy = true;
    while (!m_steps.empty() && m_steps.front()()) m_steps.pop_front();
    m_busy = false;
    if (!m_steps.empty() && m_deadline.hasExpired()) {
      ADD_FAILURE() << "the script stopped with " << m_steps.size() << " steps left";
      m_steps.clear();
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) gw::DismissDialog(w, gw::DID_CANCEL);
    }
  }
  std::deque<Step> m_steps;
  QTimer m_timer;
  QDeadlineTimer m_deadline;
  bool m_busy = false;
};

// Runs the main dialog with `plugins` while `steps` run; how it ended.
inline int RunMainDialog(std::vector<Script::Step> steps, SetupPlugins plugins = {}) {
  Script script(std::move(steps));
  CSetupDlg dialog(nullptr, plugins);
  const int result = dialog.DoModal();
  EXPECT_TRUE(script.Finished());
  return result;
}

// A step that waits until the main dialog has loaded driver `stem`.
inline Script::Step DriverLoaded(const std::string& stem) {
  return [stem] {
    QWidget* dialog = VisibleDialog(IDD_SETUP);
    auto* self = dialog ? static_cast<CSetupDlg*>(gw::QueryWindowPtr(dialog, 0)) : nullptr;
    return self && self->DriverFile() == stem;
  };
}

// An installation folder: <tmp>/Server (the working directory while the object lives) with
// server.lng and client.lng, <tmp>/Drivers with driver.lng and the driver files a test adds.
class SetupFolder {
 public:
  SetupFolder() {
    gw::test::EnsureQtApplication();
    std::string error;
    EXPECT_TRUE(gw::LoadProgramResources("svconfig", &error)) << error;
    SelectUtilityCopy(UtilityCopy::Setup);
    m_dir.Write("Server/server.lng", ReadResource("server/server.lng"));
    m_dir.Write("Server/client.lng", ReadResource("gward/client.lng"));
    m_dir.Write("Drivers/driver.lng", ReadResource("Drivers/driver.lng"));
    m_previousFolder = TranslationFolder();
    SetTranslationFolder(m_dir.File("Server"));
    m_cwd = std::make_unique<gw::test::ScopedWorkingDirectory>(m_dir.File("Server"));
  }
  ~SetupFolder() {
    m_cwd.reset();
    SetTranslationFolder(m_previousFolder);
    SetCurrentLanguage("EN");
    QApplication::processEvents();
  }
  SetupFolder(const SetupFolder&) = delete;
  SetupFolder& operator=(const SetupFolder&) = delete;

  std::string File(const std::string& relative) const { return m_dir.File(relative); }
  std::string Write(const std::string& relative, const std::string& content) const {
    return m_dir.Write(relative, content);
  }
  std::string Read(const std::string& relative) const { return m_dir.Read(relative); }
  std::string ServerFolder() const { return m_dir.File("Server"); }

 private:
  gw::test::TempDir m_dir;
  std::string m_previousFolder;
  std::unique_ptr<gw::test::ScopedWorkingDirectory> m_cwd;
};

}  // namespace gw::setup::test
