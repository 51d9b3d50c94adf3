// The server's main window and about dialog under the offscreen platform: their layout, menu,
// status line and icon, the commands, and pictures of both.
#include "server/app/program/window/ServerWindow.h"
#include "server/app/program/window/WindowPosition.h"

#include "QtTestApp.h"
#include "TestSupport.h"
#include "platform/Process.h"
#include "platform/Profile.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/Frame.h"
#include "platform/gui/Grab.h"
#include "platform/gui/Menu.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "platform/gui/Window.h"
#include "server/engine/LanFunctions.h"
#include "server/engine/ProcessInfo.h"
#include "server/app/program/ServerStrings.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Records every message box and answers with `answer`.
class MessageBoxes {
 public:
  explicit MessageBoxes(int answer) : m_answer(answer) {
    m_previous = gw::SetMessageBoxSink([this](const gw::MessageBoxRequest& r) {
      boxes.push_back(r);
      return m_answer;
    });
  }
  ~MessageBoxes() { gw::SetMessageBoxSink(m_previous); }
  MessageBoxes(const MessageBoxes&) = delete;
  MessageBoxes& operator=(const MessageBoxes&) = delete;

  std::vector<gw::MessageBoxRequest> boxes;

 private:
  int m_answer;
  gw::MessageBoxSink m_previous;
};

// The share of the dark pixels of `image` that are also dark in `other` (same size): how much
// of one picture shows in the other.
double Likeness(const QImage& image, const QImage& other) {
  if (image.size() != other.size() || image.isNull()) return 0.0;
  int same = 0;
  int counted = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor a = image.pixelColor(x, y);
      const QColor b = other.pixelColor(x, y);
      if (a.alpha() < 128) continue;
      ++counted;
      if (std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 && std::abs(a.blue() - b.blue()) < 40) {
        ++same;
      }
    }
  }
  return counted == 0 ? 0.0 : double(same) / counted;
}

// What the status button shows, as the icon of `iconId` would be drawn at its size.
QImage ButtonIcon(QWidget* button) {
  auto* push = qobject_cast<QPushButton*>(button);
  if (push == nullptr) return {};
  return push->icon().pixmap(push->iconSize()).toImage().convertToFormat(QImage::Format_ARGB32);
}
QImage ResourceIcon(int iconId, QSize size) {
  return gw::ProgramResources().Icon(iconId).pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
}

class ServerWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gw::test::EnsureQtApplication();
    std::string error;
    ASSERT_TRUE(gw::LoadProgramResources("gwserver", &error)) << error;
  }
  void SetUp() override {
    ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "InstallDirectory", m_dir.File("install")));
    fs::create_directories(m_dir.File("install/Server"));
    fs::create_directories(m_dir.File("install/NETCHIME"));
    SetLanLibraryName(m_dir.File("no/libgwlan.so"));  // the LAN software is absent
    m_window = CreateServerWindow();
    ASSERT_NE(m_window.frame, nullptr);
  }
  void TearDown() override {
    gw::DestroyWindow(m_window.frame);
    QApplication::processEvents();
    SetLanLibraryName("libgwlan.so");
    for (const char* key : {"InstallDirectory", "WindowPos"}) gw::ProfileDeleteKey("Gridwarden", key);
  }

  void Show() {
    gw::SetWindowPos(m_window.frame, {}, gw::SWP_SHOW);
    QApplication::processEvents();
  }
  QWidget* Child(int id) { return gw::WindowFromId(m_window.client, id); }
  QWidget* OptionsMenu() { return gw::QuerySubmenu(gw::QueryMenuBar(m_window.frame), IDM_OPTIONS); }

  gw::test::TempDir m_dir;
  CServerWindow m_window;
};

TEST_F(ServerWindowTest, FrameMenuAndChildrenAreLaidOutAsDesigned) {
  QWidget* frame = m_window.frame;
  EXPECT_FALSE(frame->isVisible());  // made invisible; shown once the program has set it up
  EXPECT_EQ(gw::QueryWindowText(frame), "Gridwarden Server");
  EXPECT_EQ(gw::QueryWindowId(m_window.client), gw::FID_CLIENT);
  const int w = gw::ScreenWidth();
  const int h = gw::ScreenHeight();
  EXPECT_EQ(gw::QueryWindowPos(frame), (gw::WindowPos{w / 8, h / 4, 6 * (w / 8), 3 * (h / 4)}));
  EXPECT_FALSE(frame->windowIcon().isNull());

  // The Options menu and its accelerators.
  QWidget* options = OptionsMenu();
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(gw::QueryMenuItemText(gw::QueryMenuBar(frame), IDM_OPTIONS), "~Options");
  const std::vector<std::pair<int, std::string>> items = {
      {IDM_SERVER_SETUP, "~Server Setup..."},        {IDM_SAVE_POSITION, "Save ~Window Position"},
      {-1, ""},                                      {IDM_ABOUT, "~About Gridwarden Server...\tF5"},
      {IDM_EXIT, "E~xit Gridwarden Server"}};
  ASSERT_EQ(gw::MenuItemCount(options), static_cast<int>(items.size()));
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    EXPECT_EQ(gw::MenuItemIdAt(options, i), items[i].first);
    if (items[i].first > 0) {
      EXPECT_EQ(gw::QueryMenuItemText(options, items[i].first), items[i].second);
    }
  }

  Show();
  const gw::Rect client = gw::QueryWindowRect(m_window.client);
  QWidget* log = Child(ID_LOG_WINDOW);
  ASSERT_EQ(log, m_window.log);
  auto* edit = qobject_cast<QPlainTextEdit*>(log);
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(edit->isReadOnly());
  EXPECT_EQ(gw::QueryWindowFont(log), "8.Courier");
  EXPECT_EQ(gw::QueryWindowPos(log), (gw::WindowPos{0, 25, client.Width(), client.Height() - 80}));

  QWidget* text = Child(ID_STATUS_TEXT);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(gw::QueryWindowText(text), "Server Version 10.1");
  EXPECT_EQ(gw::QueryWindowPos(text), (gw::WindowPos{0, 0, w, 20}));

  QWidget* icon = Child(ID_STATUS_ICON);
  ASSERT_NE(icon, nullptr);
  EXPECT_TRUE(icon->isVisible());
  EXPECT_EQ(gw::QueryWindowPos(icon), (gw::WindowPos{client.Width() - 50, client.Height() - 50, 50, 50}));
  EXPECT_GT(Likeness(ButtonIcon(icon), ResourceIcon(ICON_COMMUNICATIONS_OK, qobject_cast<QPushButton*>(icon)->iconSize())), 0.99);

  // A new size moves the icon to the new corner and sizes the log window with it.
  gw::SetWindowPos(frame, {w / 8, h / 4, 500, 400}, gw::SWP_SIZE | gw::SWP_MOVE);
  QApplication::processEvents();
  const gw::Rect smaller = gw::QueryWindowRect(m_window.client);
  EXPECT_EQ(gw::QueryWindowPos(icon), (gw::WindowPos{smaller.Width() - 50, smaller.Height() - 50, 50, 50}));
  EXPECT_EQ(gw::QueryWindowPos(log), (gw::WindowPos{0, 25, smaller.Width(), smaller.Height() - 80}));
}

// The service mode carries no resources and says the second-copy text of its own: the string
// table's entry, word for word.
TEST_F(ServerWindowTest, TheServiceModeSaysTheStringTablesSecondCopyText) {
  EXPECT_EQ(gw::ProgramResources().String(STRING_SECOND_COPY).value_or("(none)"), kSecondCopyText);
}

// The picture of the main window: the status icon in its corner shows icon 600 while the UPS
// answers and icon 601 while it does not; the log text shows in the log window.
TEST_F(ServerWindowTest, PictureShowsTheStatusIconAndTheLog) {
  Show();
  CWindowLog log;
  log.Attach(m_window.log);
  log.AppendLogText("LAN Functions Detected (Samba User Shares, LAN Message Command)");
  QApplication::processEvents();

  const QImage picture = gw::GrabWindow(m_window.frame);
  ASSERT_FALSE(picture.isNull());
  ASSERT_TRUE(picture.save(QString::fromStdString(m_dir.File("gwserver-main.png"))));
  QWidget* icon = Child(ID_STATUS_ICON);
  const QPoint corner = icon->mapTo(m_window.frame, QPoint(0, 0));
  const QSize size = qobject_cast<QPushButton*>(icon)->iconSize();
  const QPoint inset((icon->width() - size.width()) / 2, (icon->height() - size.height()) / 2);
  const QImage shown = picture.copy(QRect(corner + inset, size)).convertToFormat(QImage::Format_ARGB32);
  const double ok = Likeness(ResourceIcon(ICON_COMMUNICATIONS_OK, size), shown);
  const double lost = Likeness(ResourceIcon(ICON_COMMUNICATIONS_LOST, size), shown);
  EXPECT_GT(ok, 0.9);
  EXPECT_GT(ok, lost);

  const std::string text = "Server Version 10.1 - UPS Communications Failed";
  gw::SendMsg(m_window.client, WM_SERVER_STATUS, gw::MpFromPtr(&text), 1);
  QApplication::processEvents();
  const QImage after = gw::GrabWindow(m_window.frame);
  const QImage shownLost = after.copy(QRect(corner + inset, size)).convertToFormat(QImage::Format_ARGB32);
  EXPECT_GT(Likeness(ResourceIcon(ICON_COMMUNICATIONS_LOST, size), shownLost), 0.9);
  EXPECT_LT(Likeness(ResourceIcon(ICON_COMMUNICATIONS_OK, size), shownLost),
            Likeness(ResourceIcon(ICON_COMMUNICATIONS_LOST, size), shownLost));
  EXPECT_EQ(gw::QueryWindowText(m_window.log), "LAN Functions Detected (Samba User Shares, LAN Message Command)");
}

TEST_F(ServerWindowTest, StatusMessageChangesTheTextAndTheIconByItsFlag) {
  Show();
  QWidget* icon = Child(ID_STATUS_ICON);
  const QSize size = qobject_cast<QPushButton*>(icon)->iconSize();
  auto shows = [&](int id) { return Likeness(ButtonIcon(icon), ResourceIcon(id, size)) > 0.99; };

  struct Step {
    std::string text;
    int flag;
    int iconAfter;
  };
  for (const Step& step : {Step{"Server Version 10.1 - UPS Communications Failed", 1, ICON_COMMUNICATIONS_LOST},
                           Step{"text alone", 2, ICON_COMMUNICATIONS_LOST},
                           Step{"Server Version 10.1 - UPS Communications OK", 0, ICON_COMMUNICATIONS_OK},
                           Step{"text alone again", 7, ICON_COMMUNICATIONS_OK}}) {
    SCOPED_TRACE(step.text);
    EXPECT_EQ(gw::SendMsg(m_window.client, WM_SERVER_STATUS, gw::MpFromPtr(&step.text), step.flag), 0);
    EXPECT_EQ(gw::QueryWindowText(Child(ID_STATUS_TEXT)), step.text);
    EXPECT_TRUE(shows(step.iconAfter));
    EXPECT_TRUE(icon->isVisible());
  }

  // From another thread, through the status display; it arrives on the GUI thread.
  CWindowStatus status;
  status.Attach(m_window.client);
  std::thread([&] { status.PostStatus("Server Version 10.1 - UPS Communications Failed", 1); }).join();
  QApplication::processEvents();
  EXPECT_EQ(gw::QueryWindowText(Child(ID_STATUS_TEXT)), "Server Version 10.1 - UPS Communications Failed");
  EXPECT_TRUE(shows(ICON_COMMUNICATIONS_LOST));

  // Ctrl+V: the version string.
  gw::SendMsg(m_window.client, gw::WM_COMMAND, gw::MpFrom2Short(IDM_SHOW_VERSION, 0),
              gw::MpFrom2Short(gw::CMDSRC_ACCELERATOR, 0));
  EXPECT_EQ(gw::QueryWindowText(Child(ID_STATUS_TEXT)), "Version 10.1 - Internal Revision Date Dec 30, 1998");
}

TEST_F(ServerWindowTest, LogLinesFromAnyThreadAndCtrlSStartsTheLogAfresh) {
  CWindowLog log;
  log.Attach(m_window.log);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&log, t] {
      for (int i = 0; i < 25; ++i) log.AppendLogText("line " + std::to_string(t) + "." + std::to_string(i));
    });
  }
  for (auto& thread : threads) thread.join();
  QApplication::processEvents();
  EXPECT_EQ(qobject_cast<QPlainTextEdit*>(m_window.log)->document()->blockCount(), 100);

  // Ctrl+S clears the log and reports the LAN, which is absent here: the log stays empty.
  gw::SendMsg(m_window.client, gw::WM_COMMAND, gw::MpFrom2Short(IDM_REPORT_LAN, 0),
              gw::MpFrom2Short(gw::CMDSRC_ACCELERATOR, 0));
  QApplication::processEvents();
  EXPECT_EQ(gw::QueryWindowText(m_window.log), "");

  // A window that is gone takes no more lines, and nothing breaks.
  QWidget* gone = m_window.log;
  gw::DestroyWindow(gone);
  QApplication::processEvents();
  EXPECT_EQ(log.AppendLogText("late"), 1);
  QApplication::processEvents();
  EXPECT_EQ(AppendLogText(gone, "late"), 0);
}

TEST_F(ServerWindowTest, AboutDialogFromTheMenuTheKeyAndTheIcon) {
  Show();
  for (const int command : {IDM_ABOUT, ID_STATUS_ICON}) {
    SCOPED_TRACE(command);
    QWidget* seen = nullptr;
    std::string title, text;
    bool bitmap = false;
    std::vector<int> systemMenu;
    QImage picture;
    gw::WindowPos pos;
    QTimer::singleShot(0, [&] {
      for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && gw::QueryWindowId(top) == ID_ABOUT_DIALOG) seen = top;
      }
      if (seen == nullptr) return;
      title = gw::QueryWindowText(seen);
      for (QLabel* label : seen->findChildren<QLabel*>()) {
        if (!label->pixmap().isNull()) bitmap = true;
        if (!label->text().isEmpty()) text = label->text().toStdString();
      }
      if (QMenu* menu = gw::QuerySystemMenu(seen)) {
        for (int i = 0; i < gw::MenuItemCount(menu); ++i) systemMenu.push_back(gw::MenuItemIdAt(menu, i));
      }
      picture = gw::GrabWindow(seen);
      pos = gw::QueryWindowPos(seen);
      QWidget* ok = gw::WindowFromId(seen, gw::DID_OK);
      if (auto* button = qobject_cast<QPushButton*>(ok)) button->click();
    });
    gw::SendMsg(m_window.client, gw::WM_COMMAND, gw::MpFrom2Short(static_cast<std::uint16_t>(command), 0),
                gw::MpFrom2Short(gw::CMDSRC_MENU, 0));
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(title, "About Gridwarden");
    EXPECT_EQ(text, "Gridwarden Server");
    EXPECT_TRUE(bitmap);
    EXPECT_EQ(systemMenu, (std::vector<int>{gw::SC_MOVE, gw::SC_CLOSE}));
    EXPECT_EQ(pos.x, (gw::ScreenWidth() - pos.cx) / 2);
    EXPECT_EQ(pos.y, (gw::ScreenHeight() - pos.cy) / 2);
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(QString::fromStdString(m_dir.File("about.png"))));
    EXPECT_FALSE(gw::IsWindow(seen));  // dismissed and gone
  }
}

TEST_F(ServerWindowTest, ExitAsksFirstAndEndsTheProgramOnlyOnYes) {
  struct Case {
    const char* name;
    int answer;
    std::function<void()> ask;
  };
  const std::vector<Case> cases = {
      {"close, no", gw::MBID_NO, [&] { gw::SendMsg(m_window.client, gw::WM_CLOSE); }},
      {"exit item, no", gw::MBID_NO,
       [&] { gw::SendMsg(m_window.client, gw::WM_COMMAND, gw::MpFrom2Short(IDM_EXIT, 0), gw::MpFrom2Short(gw::CMDSRC_MENU, 0)); }},
      {"close, yes", gw::MBID_YES, [&] { gw::SendMsg(m_window.client, gw::WM_CLOSE); }},
      {"exit item, yes", gw::MBID_YES,
       [&] { gw::SendMsg(m_window.client, gw::WM_COMMAND, gw::MpFrom2Short(IDM_EXIT, 0), gw::MpFrom2Short(gw::CMDSRC_MENU, 0)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessageBoxes boxes(c.answer);
    c.ask();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text,
              "Exiting the Gridwarden Server will no longer allow you to monitor your UPS.\n\n"
              "Are you sure you want to exit?\n");
    EXPECT_EQ(boxes.boxes[0].caption, "Gridwarden Server");
    EXPECT_EQ(boxes.boxes[0].style & 0x000F, static_cast<unsigned>(gw::MB_YESNO));
    // A quit the answer queued is delivered before anything posted after it, and ends the loop
    // in that same pass; only then is the marker's timer started, so that it cannot come due in
    // the pass that ends the loop however late the loop begins. Without a quit the timer ends the
    // loop with its marker.
    QTimer marker;
    marker.setSingleShot(true);
    QObject::connect(&marker, &QTimer::timeout, [] { QCoreApplication::exit(42); });
    QTimer::singleShot(0, &marker, [&marker] { marker.start(200); });
    EXPECT_EQ(gw::RunMessageLoop(), c.answer == gw::MBID_YES ? 0 : 42);
    EXPECT_TRUE(gw::IsWindow(m_window.frame));
  }
}

TEST_F(ServerWindowTest, SetupItemIsGreyedWhileTheSetupProgramRuns) {
  // A stand-in for the setup program: a copy of sleep under the installed name.
  const std::string setup = m_dir.File("install/Server/svconfig");
  fs::copy_file("/bin/sleep", setup);
  fs::permissions(setup, fs::perms::owner_all);
  QWidget* options = OptionsMenu();
  auto initMenu = [&] {
    gw::SendMsg(m_window.client, gw::WM_INITMENU, gw::MpFrom2Short(IDM_OPTIONS, 0), gw::MpFromPtr(options));
    return gw::IsMenuItemEnabled(options, IDM_SERVER_SETUP);
  };
  EXPECT_TRUE(initMenu());
  // The menu asks the process-information library; without it the item is never greyed.
  ASSERT_EQ(QueryProcInstance(setup), std::optional<unsigned short>(0));

  std::string program = setup;
  std::string argument = "600";
  char* argv[] = {program.data(), argument.data(), nullptr};
  // The child holds the write end of a close-on-exec pipe: the end of file on the read end is
  // its exec of the program (the kernel closes such descriptors after switching the image).
  int execed[2];
  ASSERT_EQ(::pipe2(execed, O_CLOEXEC), 0);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, setup.c_str(), nullptr, nullptr, argv, environ);
  ::close(execed[1]);
  ASSERT_EQ(spawned, 0);
  char byte = 0;
  ssize_t n;
  while ((n = ::read(execed[0], &byte, 1)) < 0 && errno == EINTR) {
  }
  ::close(execed[0]);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(pid) + "/exe"), fs::path(setup));
  EXPECT_FALSE(initMenu());

  EXPECT_EQ(gw::CurrentSystemActions().SendSignal(pid, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(initMenu());
}

TEST_F(ServerWindowTest, ServerSetupSaysSoWhenTheSetupProgramCannotBeStarted) {
  auto setupCommand = [&] {
    gw::SendMsg(m_window.client, gw::WM_COMMAND, gw::MpFrom2Short(IDM_SERVER_SETUP, 0),
                gw::MpFrom2Short(gw::CMDSRC_MENU, 0));
  };
  const std::string setup = m_dir.File("install/Server/svconfig");
  {
    MessageBoxes boxes(gw::MBID_OK);
    setupCommand();  // not installed
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "The Server Setup program " + setup + " could not be started.");
    EXPECT_EQ(boxes.boxes[0].caption, "Gridwarden Server");
  }
  {
    // There but not executable.
    std::ofstream(setup) << "not a program\n";
    fs::permissions(setup, fs::perms::owner_read | fs::perms::owner_write);
    MessageBoxes boxes(gw::MBID_OK);
    setupCommand();
    EXPECT_EQ(boxes.boxes.size(), 1u);
  }
  {
    // A stand-in that starts (and ends at once) is started without a word.
    fs::remove(setup);
    fs::copy_file("/bin/true", setup);
    fs::permissions(setup, fs::perms::owner_all);
    MessageBoxes boxes(gw::MBID_OK);
    setupCommand();
    EXPECT_TRUE(boxes.boxes.empty());
  }
}

TEST_F(ServerWindowTest, TheFrameIsPlacedByItsOuterEdgeWithItsTitleBarOnTheScreen) {
  // The window manager draws the title bar and border around the window: the frame's position
  // is that of its outer edge, so the title bar lies on the screen and the window can be moved
  // by it.
  Show();
  const int w = gw::ScreenWidth();
  const int h = gw::ScreenHeight();
  QWidget* frame = m_window.frame;
  ASSERT_GT(frame->frameGeometry().height(), frame->geometry().height()) << "a frame with decorations";
  EXPECT_EQ(frame->frameGeometry().topLeft(), QPoint(w / 8, h - h / 4 - 3 * (h / 4)));
  EXPECT_GE(frame->frameGeometry().top(), 0);
  EXPECT_EQ(frame->size(), QSize(6 * (w / 8), 3 * (h / 4)));
  // Moved by the program, it stays placed by its outer edge, and reads back as placed.
  const gw::WindowPos placed{40, 60, 520, 380};
  gw::SetWindowPos(frame, placed, gw::SWP_MOVE | gw::SWP_SIZE);
  QApplication::processEvents();
  EXPECT_EQ(frame->frameGeometry().topLeft(), QPoint(40, h - 60 - 380));
  EXPECT_EQ(gw::QueryWindowPos(frame), placed);
}

TEST_F(ServerWindowTest, WindowPositionIsSavedOnYesAndRestored) {
  Show();
  EXPECT_FALSE(RestoreWindowPosition(m_window.frame));  // nothing saved yet
  const gw::WindowPos placed{40, 60, 520, 380};
  gw::SetWindowPos(m_window.frame, placed, gw::SWP_MOVE | gw::SWP_SIZE);
  QApplication::processEvents();
  const gw::WindowPos before = gw::QueryWindowPos(m_window.frame);
  {
    MessageBoxes no(gw::MBID_NO);
    gw::SendMsg(m_window.client, gw::WM_COMMAND, gw::MpFrom2Short(IDM_SAVE_POSITION, 0), gw::MpFrom2Short(gw::CMDSRC_MENU, 0));
    ASSERT_EQ(no.boxes.size(), 1u);
    EXPECT_EQ(no.boxes[0].text, "Save Window Position?");
    EXPECT_FALSE(gw::ProfileReadBinary("Gridwarden", "WindowPos").has_value());
  }
  {
    MessageBoxes yes(gw::MBID_YES);
    gw::SendMsg(m_window.client, gw::WM_COMMAND, gw::MpFrom2Short(IDM_SAVE_POSITION, 0), gw::MpFrom2Short(gw::CMDSRC_MENU, 0));
    EXPECT_TRUE(gw::ProfileReadBinary("Gridwarden", "WindowPos").has_value());
  }
  // A new frame opens where the old one was saved.
  gw::DestroyWindow(m_window.frame);
  m_window = CreateServerWindow();
  ASSERT_TRUE(RestoreWindowPosition(m_window.frame));
  QApplication::processEvents();
  EXPECT_TRUE(m_window.frame->isVisible());
  EXPECT_EQ(gw::QueryWindowPos(m_window.frame), before);

  // A value of the wrong length or a size that is not positive is not used.
  for (const std::vector<std::uint8_t>& bad : {std::vector<std::uint8_t>(19, 1), std::vector<std::uint8_t>(20, 0)}) {
    ASSERT_TRUE(gw::ProfileWriteBinary("Gridwarden", "WindowPos", bad));
    EXPECT_FALSE(RestoreWindowPosition(m_window.frame));
  }
}

}  // namespace
