// The readme viewer's windows under the offscreen platform, with a recording message-box sink
// and scripted file and font dialogs: start-up, layout, menus, saving, searching, fonts,
// leaving, and files that are no text.
#include "viewer/ViewerWindow.h"

#include "QtTestApp.h"
#include "TestSupport.h"
#include "platform/Profile.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/Frame.h"
#include "platform/gui/Menu.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "platform/gui/Window.h"
#include "viewer/EditorSession.h"
#include "viewer/FontSetting.h"
#include "viewer/ViewerTexts.h"
#include "winutil/shcommon.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace gw::viewer {
namespace {

// Records every message box; questions take their answers from a queue (No when it is empty),
// other boxes answer OK.
class MessageBoxes {
 public:
  // Installs the recording sink for this object's life and keeps the sink it replaced. A box whose
  // style has anything but the yes/no value in its low four bits is answered OK at once. A yes/no
  // question takes the next queued answer, or No when the queue is empty, so a test that queues
  // nothing declines every save question.
  MessageBoxes() {
    m_previous = SetMessageBoxSink([this](const MessageBoxRequest& r) {
      boxes.push_back(r);
      if ((r.style & 0x000F) != MB_YESNO) return int(MBID_OK);
      if (answers.empty()) return int(MBID_NO);
      const int answer = answers.front();
      answers.pop_front();
      return answer;
    });
  }
  // Puts back the sink that was in place before. The installed lambda captures this, so boxes
  // shown after this object is gone must no longer reach it.
  ~MessageBoxes() { SetMessageBoxSink(m_previous); }
  // Copying is deleted because the installed sink points at this one object; a copy would record
  // nothing and would restore a sink it never replaced.
  MessageBoxes(const MessageBoxes&) = delete;
  MessageBoxes& operator=(const MessageBoxes&) = delete;

  // Only the texts, in the order the boxes appeared, so a whole run of messages can be compared
  // with one expected list.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& b : boxes) texts.push_back(b.text);
    return texts;
  }

  // Every request in order, with style, caption and text. Tests clear it between cases.
  std::vector<MessageBoxRequest> boxes;
  // Answers for yes/no questions only, used front first; other boxes never take from it.
  std::deque<int> answers;

 private:
  // The sink that was installed before construction, restored by the destructor.
  MessageBoxSink m_previous;
};

// The file and font dialogs, answering from queues (cancelled when empty).
struct ScriptedDialogs {
  // Answers for file dialogs, used front first. A nullopt entry cancels, the same as an empty
  // queue.
  std::deque<std::optional<std::string>> files;
  // Each file dialog request as the viewer made it, so tests can check its mode, title, button
  // text and overwrite flag, and count how often a dialog was shown.
  std::vector<FileDialogRequest> fileRequests;
  // Answers for the font dialog. A nullopt entry, or an empty queue, cancels it.
  std::deque<std::optional<FontSpec>> fonts;
  // The font each font dialog opened with, which tests compare with the font in use.
  std::vector<FontSpec> fontPresets;

  // Builds the two callbacks the viewer calls instead of real dialogs. Both capture this, so this
  // object must outlive the viewer's use of them. The fixture keeps it as a member and clears the
  // viewer's dialogs in TearDown.
  ViewerDialogs Dialogs() {
    ViewerDialogs d;
    d.file = [this](QWidget*, const FileDialogRequest& request) -> std::optional<std::string> {
      fileRequests.push_back(request);
      if (files.empty()) return std::nullopt;
      auto answer = files.front();
      files.pop_front();
      return answer;
    };
    // The title argument is ignored; only the preset is recorded, then the next queued font is
    // returned.
    d.font = [this](QWidget*, std::string_view, const FontSpec& preset) -> std::optional<FontSpec> {
      fontPresets.push_back(preset);
      if (fonts.empty()) return std::nullopt;
      auto answer = fonts.front();
      fonts.pop_front();
      return answer;
    };
    return d;
  }
};

class ViewerWindowTest : public ::testing::Test {
 protected:
  // Runs once for all tests: the Qt application, the program's resources (menus, keys and dialog
  // templates) and the viewer's copy of the utility. If the resources cannot be loaded, the suite
  // stops with the loader's error text.
  static void SetUpTestSuite() {
    test::EnsureQtApplication();
    std::string error;
    ASSERT_TRUE(LoadProgramResources("vledit", &error)) << error;
    SelectUtilityCopy(UtilityCopy::Viewer);
  }
  // Each test starts in its own temporary directory, with scripted dialogs, no stored font and an
  // empty clipboard. Font, clipboard and readme tests therefore never see what an earlier test
  // left behind.
  void SetUp() override {
    m_oldDirectory = fs::current_path();
    fs::current_path(dir.Path());  // where the viewer looks for "readme.txt"
    SetViewerDialogs(dialogs.Dialogs());
    ProfileDeleteKey(kProfileApp, kFontKey);
    QGuiApplication::clipboard()->clear();
  }
  // The windows are destroyed and their pending events processed before the dialogs are cleared,
  // so no late event reaches the scripted callbacks. The font key is deleted so the next test
  // starts from the default, and the old directory is restored before the temporary one is
  // removed.
  void TearDown() override {
    DestroyViewerWindows();
    QApplication::processEvents();
    SetViewerDialogs({});
    ProfileDeleteKey(kProfileApp, kFontKey);
    fs::current_path(m_oldDirectory);
  }

  // An empty argument list is the plain start, which looks for the readme in the working
  // directory. The assertion ends only this helper, not the calling test.
  void Start(const std::vector<std::string>& arguments = {}) {
    windows = CreateViewerWindows(arguments);
    ASSERT_NE(windows.frame, nullptr);
  }
  // The edit window is held as a plain widget handle; the cast gives null if it is not a
  // QPlainTextEdit.
  QPlainTextEdit* Edit() const { return qobject_cast<QPlainTextEdit*>(windows.mle); }
  std::string Text() const { return Edit()->toPlainText().toStdString(); }
  // Replaces the whole text as the user would (one typed edit: the text counts as changed).
  void TypeOver(const QString& text) {
    // Inserting through a cursor on the document is one edit the user could undo, and it marks the
    // text as changed. The save question and the undo tests rely on that.
    QTextCursor cursor(Edit()->document());
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
  }
  // Sends the command as if chosen from a menu: the id and the menu source are packed into the one
  // message parameter.
  void Command(int id) { SendMsg(windows.client, WM_COMMAND, MpFrom2Short(static_cast<std::uint16_t>(id), CMDSRC_MENU)); }
  std::string Status() const { return QueryWindowText(windows.status); }
  // True when the viewer asked its message loop to end: its quit message ends the loop at once,
  // long before the marker would.
  bool QuitRequested() {
    QTimer marker;
    marker.setSingleShot(true);
    QObject::connect(&marker, &QTimer::timeout, [] { QCoreApplication::exit(77); });
    marker.start(2000);
    return RunMessageLoop() != 77;
  }

  // A fresh temporary directory for each test. Files are written and read through it, and it is
  // the working directory while the test runs.
  test::TempDir dir;
  MessageBoxes messages;
  ScriptedDialogs dialogs;
  // Handles of the frame, client, edit and status windows, set again by each Start.
  ViewerWindows windows;

 private:
  fs::path m_oldDirectory;
};

// "Starting without "readme.txt" in the working directory shows an empty text without a message"
TEST_F(ViewerWindowTest, StartingWithoutReadmeTxtInTheWorkingDirectoryShowsAnEmptyTextWithoutAMessage) {
  // No arguments and no readme in the directory.
  Start();
  EXPECT_EQ(Text(), "");
  EXPECT_TRUE(messages.boxes.empty());
  EXPECT_EQ(QueryWindowText(windows.frame), "Velmora Gridwarden Readme");
  EXPECT_EQ(windows.frame->windowIconText(), "Velmora Gridwarden Readme");
  // Starting with nothing loaded must not mark the text as changed, or leaving would ask to save.
  EXPECT_FALSE(Edit()->document()->isModified());
}

TEST_F(ViewerWindowTest, StartingWithReadmeTxtShowsItAndTheFrameIsLaidOutAsDesigned) {
  // The file ends its lines with CR LF; the edit shows each one as a single line feed.
  dir.Write("readme.txt", "Read me first.\r\nSecond line.\r\n");
  Start();
  EXPECT_EQ(Text(), "Read me first.\nSecond line.\n");
  EXPECT_TRUE(messages.boxes.empty());
  EXPECT_FALSE(windows.frame->isVisible());  // shown once the program has set it up
  // The frame is one eighth of the screen width in and one quarter of the height up, six eighths
  // wide and three quarters high. For a 1024 by 768 screen that is 128, 192, 768, 576.
  const int w = ScreenWidth() / 8;
  const int h = ScreenHeight() / 4;
  EXPECT_EQ(QueryWindowPos(windows.frame), (WindowPos{w, h, 6 * w, 3 * h}));
  // An empty position with only the show flag makes the frame visible without moving or sizing it.
  SetWindowPos(windows.frame, {}, SWP_SHOW);
  QApplication::processEvents();
  EXPECT_EQ(QueryWindowId(windows.client), FID_CLIENT);
  EXPECT_FALSE(windows.frame->windowIcon().isNull());
  const Rect client = QueryWindowRect(windows.client);
  // The edit takes the client's full width and all but 25 pixels of its height, starting 25 pixels
  // in. The 20-pixel status line sits in that strip.
  EXPECT_EQ(QueryWindowPos(windows.mle), (WindowPos{0, 25, client.Width(), client.Height() - 25}));
  EXPECT_EQ(QueryWindowId(windows.mle), ID_MLE);
  EXPECT_EQ(Edit()->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(QueryWindowId(windows.status), ID_STATUS);
  EXPECT_EQ(QueryWindowPos(windows.status).cy, 20);
  // Both windows use the default font because SetUp deleted the stored one.
  EXPECT_EQ(QueryWindowFont(windows.status), "8.Courier");
  EXPECT_EQ(QueryWindowFont(windows.mle), "8.Courier");
  EXPECT_FALSE(Status().empty());

  // The edit window follows the frame's size.
  SetWindowPos(windows.frame, {w, h, 500, 400}, SWP_SIZE);
  // Processing events lets the resize reach the client, which lays out the edit again before the
  // check.
  QApplication::processEvents();
  const Rect resized = QueryWindowRect(windows.client);
  EXPECT_EQ(QueryWindowPos(windows.mle), (WindowPos{0, 25, resized.Width(), resized.Height() - 25}));

  // The menu bar as the menus show it.
  QMenuBar* bar = QueryMenuBar(windows.frame);
  // Item texts keep the tilde before the mnemonic letter and, after a tab, the key that gives the
  // same command.
  ASSERT_NE(bar, nullptr);
  const std::vector<std::pair<int, std::string>> items = {
      {IDM_EDIT, "~Edit"}, {IDM_CUT, "Cu~t\tShift+Delete"}, {IDM_COPY, "~Copy\tCtrl+Insert"},
      {IDM_PASTE, "~Paste\tShift+Insert"}, {IDM_CLEAR, "Cl~ear\tDelete"}, {IDM_SELECT_ALL, "Select ~All"},
      {IDM_OPTIONS, "~Options"}, {IDM_SEARCH, "Search...\tCtrl+S"}, {IDM_FONT, "Change ~Font...\tCtrl+F"},
  };
  for (const auto& [id, text] : items) EXPECT_EQ(QueryMenuItemText(bar, id), text) << id;
  QMenu* edit = QuerySubmenu(bar, IDM_EDIT);
  ASSERT_NE(edit, nullptr);
  std::vector<int> order;
  for (int i = 0; i < MenuItemCount(edit); ++i) order.push_back(MenuItemIdAt(edit, i));
  // The two -1 entries sit between Paste and Clear and between Clear and Select All.
  EXPECT_EQ(order, (std::vector<int>{IDM_CUT, IDM_COPY, IDM_PASTE, -1, IDM_CLEAR, -1, IDM_SELECT_ALL}));
}

TEST_F(ViewerWindowTest, TheKeysGiveTheCommandsTheMenusShow) {
  // Read from the loaded resources, so no window is needed. Font and Search are each bound twice,
  // once with the upper-case and once with the lower-case letter. The whole table is compared in
  // resource order.
  const AcceleratorTable* keys = ProgramResources().Accelerators(ID_MAIN);
  ASSERT_NE(keys, nullptr);
  std::vector<std::pair<std::string, int>> table;
  for (const auto& key : keys->keys) table.emplace_back(key.key, key.command);
  const std::vector<std::pair<std::string, int>> expected = {
      {"F3", IDM_EXIT}, {"Ctrl+F", IDM_FONT}, {"Ctrl+f", IDM_FONT}, {"F2", IDM_SAVE},
      {"F5", IDM_OPEN}, {"F8", IDM_SAVE_AS},  {"Ctrl+S", IDM_SEARCH}, {"Ctrl+s", IDM_SEARCH},
  };
  EXPECT_EQ(table, expected);
}

TEST_F(ViewerWindowTest, TheRightButtonOpensThePopUpMenuWhoseItemsReachTheWindow) {
  Start();
  // A mouse context-menu event on the edit's viewport at 10,10, with the matching screen point,
  // stands in for the right button.
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), Edit()->viewport()->mapToGlobal(QPoint(10, 10)));
  QApplication::sendEvent(Edit()->viewport(), &event);
  // The pop-up can appear only after events are processed, so events are pumped until it is the
  // active pop-up.
  ASSERT_TRUE(test::PumpUntil([] { return QApplication::activePopupWidget() != nullptr; }));
  auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(popup, nullptr);
  const std::vector<std::pair<int, std::string>> items = {
      {IDM_NEW, "~New"}, {IDM_OPEN, "~Open a File...\tF5"}, {IDM_SAVE, "~Save\tF2"}, {IDM_SAVE_AS, "Save ~as...\tF8"},
      {IDM_SEARCH, "Search...\tCtrl+S"}, {IDM_PRODUCT_INFO, "~Product Information"},
  };
  for (const auto& [id, text] : items) EXPECT_EQ(QueryMenuItemText(popup, id), text) << id;
  // Six commands plus three separators make nine items.
  EXPECT_EQ(MenuItemCount(popup), 9);  // with three separators
  // The pop-up uses the same font as the status line.
  EXPECT_EQ(FontSpecText(SpecFromFont(popup->font())), QueryWindowFont(windows.status));  // "8.Courier"
  popup->hide();

  // New from the pop-up: an untitled text.
  TypeOver("x");
  messages.answers = {MBID_NO};
  for (QAction* action : popup->actions()) {
    // The menu shows the resource's tilde mnemonic as an ampersand, so the action is found by the
    // text "&New".
    if (action->text() == "&New") action->trigger();
  }
  // Events are pumped until the status line shows "Untitled", the name of a new text.
  ASSERT_TRUE(test::PumpUntil([&] { return Status() == "Untitled"; }));
  EXPECT_EQ(Text(), "");
}

// "Saving a text that got shorter than the file on disk leaves exactly the new text in the file"
TEST_F(ViewerWindowTest, SavingATextThatGotShorterThanTheFileOnDiskLeavesExactlyTheNewTextInTheFile) {
  // The file has 10,001 bytes and the new text has 6. The file must end after those 6 bytes, with
  // none of the old bytes left behind.
  const std::string path = dir.Write("long.txt", std::string(10000, 'L') + "\n");
  Start({path});
  TypeOver("short\n");
  // The text already has a file, so Save asks no dialog and shows no box.
  Command(IDM_SAVE);
  EXPECT_EQ(dir.Read("long.txt"), "short\n");
  EXPECT_EQ(Status(), "File has been saved");
  EXPECT_EQ(QueryWindowText(windows.frame), "VLEDIT - " + path);
  EXPECT_EQ(windows.frame->windowIconText().toStdString(), path);
  EXPECT_FALSE(Edit()->document()->isModified());
  EXPECT_TRUE(dialogs.fileRequests.empty());
  EXPECT_TRUE(messages.boxes.empty());
}

// "Answering No to the overwrite question and then cancelling the second file dialog saves nothing"
TEST_F(ViewerWindowTest, AnsweringNoToTheOverwriteQuestionAndThenCancellingTheSecondFileDialogSavesNothing) {
  const std::string existing = dir.Write("existing.txt", "keep me");
  Start();
  TypeOver("new text");
  // The first file dialog picks the existing file and the second one is cancelled.
  dialogs.files = {existing, std::nullopt};
  // Declining the overwrite brings the save dialog back instead of ending the save.
  messages.answers = {MBID_NO};
  Command(IDM_SAVE_AS);
  ASSERT_EQ(messages.boxes.size(), 1u);
  EXPECT_EQ(messages.boxes[0].text,
            "A file with the same name already exists in the specified directory.  Do you wish to overwrite the file?");
  EXPECT_EQ(messages.boxes[0].caption, "Velmora Gridwarden Readme");
  ASSERT_EQ(dialogs.fileRequests.size(), 2u);
  EXPECT_EQ(dialogs.fileRequests[0].mode, FileDialogRequest::Mode::Save);
  EXPECT_EQ(dialogs.fileRequests[0].title, "Saving a File");
  EXPECT_EQ(dialogs.fileRequests[0].okButton, "~Save");
  // The viewer's own question is the only one: the file dialog does not ask first.
  EXPECT_FALSE(dialogs.fileRequests[0].confirmOverwrite);
  // The old file is unchanged and is still the only entry in the directory, so no temporary or
  // partial file was left.
  EXPECT_EQ(dir.Read("existing.txt"), "keep me");
  EXPECT_EQ(fs::directory_iterator(dir.Path())->path().filename(), "existing.txt");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
  EXPECT_TRUE(Edit()->document()->isModified());

  // The declined file did not become the text's file: Save asks for a name again.
  Command(IDM_SAVE);
  EXPECT_EQ(dialogs.fileRequests.size(), 3u);
  EXPECT_EQ(dir.Read("existing.txt"), "keep me");
}

// "Cut, Copy and Clear are greyed when nothing is selected; Paste is greyed when the clipboard holds no text"
TEST_F(ViewerWindowTest, CutCopyAndClearAreGreyedWhenNothingIsSelectedPasteIsGreyedWhenTheClipboardHoldsNoText) {
  dir.Write("readme.txt", "some words here");
  Start();
  QMenu* edit = QuerySubmenu(QueryMenuBar(windows.frame), IDM_EDIT);
  ASSERT_NE(edit, nullptr);
  // Emitting aboutToShow lets the viewer set the items as it does before the menu opens. The order
  // is Cut, Copy, Clear, then Paste.
  const auto states = [&] {
    emit edit->aboutToShow();
    return std::vector<bool>{IsMenuItemEnabled(edit, IDM_CUT), IsMenuItemEnabled(edit, IDM_COPY),
                             IsMenuItemEnabled(edit, IDM_CLEAR), IsMenuItemEnabled(edit, IDM_PASTE)};
  };
  // Nothing is selected, and SetUp cleared the clipboard, so all four items are greyed.
  EXPECT_EQ(states(), (std::vector<bool>{false, false, false, false}));

  QTextCursor cursor = Edit()->textCursor();
  // Characters 5 up to 10 of "some words here" are "words".
  cursor.setPosition(5);
  cursor.setPosition(10, QTextCursor::KeepAnchor);
  Edit()->setTextCursor(cursor);
  EXPECT_EQ(states(), (std::vector<bool>{true, true, true, false}));

  Command(IDM_COPY);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "words");
  EXPECT_EQ(states(), (std::vector<bool>{true, true, true, true}));

  // Clear deletes the selection but leaves the clipboard alone, so Paste stays enabled while the
  // other three grey out.
  Command(IDM_CLEAR);
  EXPECT_EQ(Text(), "some  here");
  EXPECT_EQ(states(), (std::vector<bool>{false, false, false, true}));

  // Pasting "words" at the cursor, which is where the cleared word was, gives the original text
  // back.
  Command(IDM_PASTE);
  EXPECT_EQ(Text(), "some words here");
  Command(IDM_SELECT_ALL);
  EXPECT_EQ(Edit()->textCursor().selectedText(), "some words here");
  EXPECT_FALSE(Edit()->document()->isUndoAvailable());
  Command(IDM_CUT);
  EXPECT_EQ(Text(), "");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "some words here");
}

// "A font chosen in the font dialog is used again at the next start"
TEST_F(ViewerWindowTest, AFontChosenInTheFontDialogIsUsedAgainAtTheNextStart) {
  // The first start uses the default font, which is what the dialog is preset with.
  Start();
  FontSpec chosen;
  ASSERT_TRUE(ParseFontSpec("12.Helvetica.Bold.Italic", chosen));
  dialogs.fonts = {chosen};
  Command(IDM_FONT);
  ASSERT_EQ(dialogs.fontPresets.size(), 1u);
  // Only the size is checked in the preset, and it is the default 8.
  EXPECT_EQ(FontSpecText(dialogs.fontPresets[0]).substr(0, 2), "8.");
  // The chosen font is stored in the profile as its font text.
  EXPECT_EQ(ProfileReadString(kProfileApp, kFontKey), "12.Helvetica.Bold.Italic");
  const std::string shown = QueryWindowFont(windows.mle);
  // Only the size and the attributes are checked in the shown font text; the face part is not
  // compared.
  EXPECT_EQ(shown.substr(0, 3), "12.");
  EXPECT_NE(shown.find(".Bold.Italic"), std::string::npos);

  // Starting again reads the stored font, so the new edit window must show exactly what the first
  // one did.
  DestroyViewerWindows();
  Start();
  EXPECT_EQ(QueryWindowFont(windows.mle), shown);

  // A cancelled font dialog changes nothing.
  Command(IDM_FONT);
  // With the font queue now empty the dialog is cancelled, and both the font in use and the stored
  // value stay as they were.
  EXPECT_EQ(QueryWindowFont(windows.mle), shown);
  EXPECT_EQ(ProfileReadString(kProfileApp, kFontKey), "12.Helvetica.Bold.Italic");
}

// A font no profile takes is used for this run, and the user is told that it is not kept.
TEST_F(ViewerWindowTest, AFontThatCannotBeKeptIsUsedAndSaidSo) {
  // Both profile locations point below /proc, where no file can be created, so storing the font
  // fails.
  test::ScopedEnv profile("GRIDWARDEN_PROFILE", "/proc/gridwarden-none/profile.ini");
  test::ScopedEnv config("XDG_CONFIG_HOME", "/proc/gridwarden-none");
  Start();
  FontSpec chosen;
  ASSERT_TRUE(ParseFontSpec("12.Helvetica", chosen));
  dialogs.fonts = {chosen};
  Command(IDM_FONT);
  // The font is still applied to the edit window for this run.
  EXPECT_EQ(QueryWindowFont(windows.mle).substr(0, 3), "12.");
  ASSERT_EQ(messages.boxes.size(), 1u);
  // The message names the first of the profile paths currently in use.
  EXPECT_EQ(messages.boxes[0].text, FontNotKeptText(CurrentFontProfiles().first));
  EXPECT_EQ(FontNotKeptText("/p/profile.ini"),
            "The font cannot be kept: /p/profile.ini cannot be written. It is used until the viewer ends.");
}

TEST_F(ViewerWindowTest, ABadUserFontGivesTheDefaultFont) {
  // Each stored value is rejected: an empty one, a size that is not a number, an unknown attribute
  // and a zero size. None of them shows a message.
  for (const char* stored : {"", "big.Courier", "10.Courier.Bold.Shiny", "0.Courier"}) {
    SCOPED_TRACE(stored);
    // Written fresh in each round, so each start reads only this round's value.
    ASSERT_TRUE(ProfileWriteString(kProfileApp, kFontKey, stored));
    Start();
    EXPECT_EQ(QueryWindowFont(windows.mle), "8.Courier");
    EXPECT_TRUE(messages.boxes.empty());
    // Destroyed in each round so that the next Start builds new windows that read the profile
    // again.
    DestroyViewerWindows();
  }
}

class SearchTest : public ViewerWindowTest {
 protected:
  // Every search test starts with a two-line readme loaded and the search dialog created, owned by
  // the frame but not shown.
  void SetUp() override {
    ViewerWindowTest::SetUp();
    // Positions: BETA starts at 6, beta at 11, the line feed is at 15, and the second line holds x
    // at 16, X at 18 and x at 20.
    dir.Write("readme.txt", "alpha BETA beta\nx X x\n");
    Start();
    search = LoadDialog(nullptr, windows.frame, FileSearchDlgProc, ID_SEARCH_DIALOG);
    ASSERT_NE(search, nullptr);
  }
  void TearDown() override {
    // The dialog is destroyed before the base TearDown destroys the viewer windows that own it.
    DestroyWindow(search);
    ViewerWindowTest::TearDown();
  }
  // Fills both fields and both boxes, then sends the button's command as if it had been pushed, so
  // the dialog never needs to be visible.
  void Ask(const std::string& find, const std::string& replace, bool caseSensitive, int button, bool all = false) {
    SetWindowText(WindowFromId(search, ID_SEARCH_FOR), find);
    SetWindowText(WindowFromId(search, ID_REPLACE_WITH), replace);
    SetCheck(WindowFromId(search, ID_CASE_SENSITIVE), caseSensitive ? 1 : 0);
    SetCheck(WindowFromId(search, ID_REPLACE_ALL), all ? 1 : 0);
    SendMsg(search, WM_COMMAND, MpFrom2Short(static_cast<std::uint16_t>(button), CMDSRC_PUSHBUTTON));
  }
  // Moves the cursor and leaves no selection; Find and Replace start from the cursor.
  void CursorAt(int position) {
    QTextCursor cursor = Edit()->textCursor();
    cursor.setPosition(position);
    Edit()->setTextCursor(cursor);
  }
  QString Selected() const { return Edit()->textCursor().selectedText(); }

  QWidget* search = nullptr;
};

TEST_F(SearchTest, TheDialogStartsWithItsLimitsTheLastTextsAndItsCloseItem) {
  // The search field takes at most 80 characters, and the dialog's system menu holds two items.
  EXPECT_EQ(QueryTextLimit(WindowFromId(search, ID_SEARCH_FOR)), 80);
  QMenu* system = QuerySystemMenu(search);
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(QueryMenuItemText(system, SC_CLOSE), "~Close Search Facility\tAlt+F4");
  EXPECT_EQ(MenuItemCount(system), 2);

  // Find keeps the texts it was given, so a newly loaded dialog starts with them.
  Ask("beta", "gamma", false, ID_FIND);
  DestroyWindow(search);
  search = LoadDialog(nullptr, windows.frame, FileSearchDlgProc, ID_SEARCH_DIALOG);
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(QueryWindowText(WindowFromId(search, ID_SEARCH_FOR)), "beta");
  EXPECT_EQ(QueryWindowText(WindowFromId(search, ID_REPLACE_WITH)), "gamma");
}

// "Find with the case box cleared also finds the search text written in capitals"
TEST_F(SearchTest, FindWithTheCaseBoxClearedAlsoFindsTheSearchTextWrittenInCapitals) {
  // Ignoring case, the first match after position 0 is BETA at 6. The second Find starts after
  // that selection and finds beta at 11.
  Ask("beta", "", false, ID_FIND);
  EXPECT_EQ(Selected(), "BETA");
  EXPECT_EQ(Edit()->textCursor().selectionStart(), 6);
  EXPECT_TRUE(IsWindow(search));  // the dialog stays for the next one
  Ask("beta", "", false, ID_FIND);
  EXPECT_EQ(Edit()->textCursor().selectionStart(), 11);
  EXPECT_TRUE(messages.boxes.empty());

  // With the case box set the capitals do not match.
  CursorAt(0);
  // From 0, with case respected, BETA is skipped and beta at 11 is found. The next Find has
  // nothing after it.
  Ask("beta", "", true, ID_FIND);
  EXPECT_EQ(Edit()->textCursor().selectionStart(), 11);
  Ask("beta", "", true, ID_FIND);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Search text not found."});
  EXPECT_EQ(Edit()->textCursor().selectionStart(), 11);  // the match stays selected

  // An empty search text finds nothing.
  messages.boxes.clear();
  CursorAt(0);
  // An empty search text reports not found and selects nothing.
  Ask("", "", false, ID_FIND);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Search text not found."});
  EXPECT_FALSE(Edit()->textCursor().hasSelection());
}

TEST_F(SearchTest, ReplaceAllChangesEveryOccurrenceFromTheCursorAsTheCaseBoxSays) {
  struct Case {
    const char* name;
    int cursor;
    std::string find;
    std::string replace;
    bool caseSensitive;
    std::string text;
    std::vector<std::string> messages;
  };
  // With the cursor at 17 the x at 16 lies before it, so only the X at 18 and the x at 20 change.
  // Searching goes on after each inserted text, so every a becomes aa exactly once, including the
  // one at the end of "beta". When there is nothing to replace, the text stays as it was and one
  // error box is shown.
  const std::vector<Case> cases = {
      {"case box set", 0, "x", "y", true, "alpha BETA beta\ny X y\n", {}},
      {"case box cleared", 0, "x", "y", false, "alpha BETA beta\ny y y\n", {}},
      {"from the cursor on", 17, "x", "y", false, "alpha BETA beta\nx y y\n", {}},
      {"longer replacement ends", 0, "a", "aa", false, "aalphaa BETaa betaa\nx X x\n", {}},
      {"nothing to replace", 0, "zeta", "y", false, "alpha BETA beta\nx X x\n", {"Error Replacing Text"}},
      {"empty search text", 0, "", "y", false, "alpha BETA beta\nx X x\n", {"Error Replacing Text"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the same text with no boxes recorded.
    Edit()->setPlainText("alpha BETA beta\nx X x\n");
    messages.boxes.clear();
    CursorAt(c.cursor);
    Ask(c.find, c.replace, c.caseSensitive, ID_REPLACE, true);
    EXPECT_EQ(Text(), c.text);
    EXPECT_EQ(messages.Texts(), c.messages);
  }
  // One replace is one step to undo.
  Edit()->setPlainText("a a a");
  Ask("a", "b", false, ID_REPLACE, true);
  EXPECT_EQ(Text(), "b b b");
  // A single undo brings back all three replaced letters.
  Edit()->undo();
  EXPECT_EQ(Text(), "a a a");
}

// Find and Replace move the cursor: the status line follows to its line.
TEST_F(SearchTest, FindAndReplaceShowTheCursorsLineInTheStatusLine) {
  // Five lines and a closing line feed make six blocks, hence "of 6".
  Edit()->setPlainText("one\ntwo\nthree beta\nfour\nfive beta\n");
  CursorAt(0);
  Ask("beta", "", false, ID_FIND);
  EXPECT_EQ(Status(), "Line 3 of 6");
  Ask("beta", "", false, ID_FIND);
  EXPECT_EQ(Status(), "Line 5 of 6");
  CursorAt(0);
  // Brings the status line up to the new cursor place before Replace moves the cursor.
  UpdateLineNumbers();
  Ask("two", "2\n2", false, ID_REPLACE);
  EXPECT_EQ(Status(), "Line 3 of 7");
}

// The dialog as the user works it, with the mouse and the keys: without " Replace All" each
// Replace changes the next match and selects the one after it; with the box checked, Replace
// changes every match left.
TEST_F(SearchTest, ReplaceChangesTheNextMatchUnlessReplaceAllIsChecked) {
  Edit()->setPlainText("beta one\nBeta two\nbeta three\nbeta four\n");
  CursorAt(0);
  search->show();
  search->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(search));
  // Clicks 4 pixels in from the left edge, halfway down, so the click lands inside the control.
  const auto click = [this](int id) {
    QWidget* control = WindowFromId(search, id);
    ASSERT_NE(control, nullptr);
    QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, QPoint(4, control->height() / 2));
  };
  // Clicking a field must give it the focus before the keys are typed into it.
  const auto type = [&](int id, const char* text) {
    click(id);
    ASSERT_EQ(QApplication::focusWidget(), WindowFromId(search, id));
    QTest::keyClicks(QApplication::focusWidget(), text);
  };
  type(ID_SEARCH_FOR, "beta");
  type(ID_REPLACE_WITH, "gamma");
  ASSERT_EQ(QueryCheck(WindowFromId(search, ID_REPLACE_ALL)), 0);

  click(ID_REPLACE);
  EXPECT_EQ(Text(), "gamma one\nBeta two\nbeta three\nbeta four\n");
  EXPECT_EQ(Selected(), "Beta");  // the next match, ready for the next Replace
  EXPECT_EQ(Status(), "Line 2 of 5");
  click(ID_REPLACE);
  EXPECT_EQ(Text(), "gamma one\ngamma two\nbeta three\nbeta four\n");
  // "gamma one\n" and "gamma two\n" are 10 characters each, so the next match, "beta three",
  // starts at 20.
  EXPECT_EQ(Edit()->textCursor().selectionStart(), 20);

  // Clicking the Replace All box checks it.
  click(ID_REPLACE_ALL);
  ASSERT_EQ(QueryCheck(WindowFromId(search, ID_REPLACE_ALL)), 1);
  // With the box checked, Replace changes both remaining matches and leaves no selection.
  click(ID_REPLACE);
  EXPECT_EQ(Text(), "gamma one\ngamma two\ngamma three\ngamma four\n");
  EXPECT_FALSE(Edit()->textCursor().hasSelection());
  EXPECT_TRUE(messages.boxes.empty());

  // Nothing left to replace.
  click(ID_REPLACE);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Error Replacing Text"});
  EXPECT_TRUE(IsWindow(search));
}

TEST_F(SearchTest, CancelClosesTheDialog) {
  // Cancel hides the dialog; the fixture's TearDown still destroys it.
  SendMsg(search, WM_COMMAND, MpFrom2Short(ID_CANCEL, CMDSRC_PUSHBUTTON));
  EXPECT_FALSE(search->isVisible());
}

TEST_F(ViewerWindowTest, TheSearchDialogOpensCentredOnTheViewer) {
  Start();
  // Only the move and show flags are given, so the zero size is ignored.
  ASSERT_TRUE(SetWindowPos(windows.frame, {10, 20, 0, 0}, SWP_MOVE | SWP_SHOW));
  QWidget* search = LoadDialog(nullptr, windows.frame, FileSearchDlgProc, ID_SEARCH_DIALOG);
  ASSERT_NE(search, nullptr);
  // CentreMismatch returns an empty text when the dialog is centred on the frame.
  EXPECT_EQ(test::CentreMismatch(search, windows.frame), "");
  DestroyWindow(search);
}

TEST_F(ViewerWindowTest, TheProductInformationDialogIsCentredWithMoveAndClose) {
  Start();
  QWidget* about = LoadDialog(nullptr, windows.frame, ProductInfoDlgProc, ID_PRODUCT_DIALOG);
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(QueryWindowText(about), "Product Information");
  const WindowPos pos = QueryWindowPos(about);
  // This dialog is centred on the screen, not on the frame.
  EXPECT_EQ(pos.x, (ScreenWidth() - pos.cx) / 2);
  EXPECT_EQ(pos.y, (ScreenHeight() - pos.cy) / 2);
  QMenu* system = QuerySystemMenu(about);
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(MenuItemCount(system), 2);
  // OK hides the dialog, and the test destroys it after that.
  SendMsg(about, WM_COMMAND, MpFrom2Short(DID_OK, CMDSRC_PUSHBUTTON));
  EXPECT_FALSE(about->isVisible());
  DestroyWindow(about);
}

TEST_F(ViewerWindowTest, TheStatusLineCountsLinesAfterKeysAndClicks) {
  dir.Write("readme.txt", "one\ntwo\nthree");
  Start();
  // The key is sent to the edit directly, and the status line changes only after events are
  // processed, so the test pumps until the expected text appears.
  Edit()->setFocus();
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QApplication::sendEvent(Edit(), &down);
  ASSERT_TRUE(test::PumpUntil([&] { return Status() == "Line 2 of 3"; }));
  QApplication::sendEvent(Edit(), &down);
  ASSERT_TRUE(test::PumpUntil([&] { return Status() == "Line 3 of 3"; }));
}

TEST_F(ViewerWindowTest, LeavingWithChangesAsksAndNoLeavesTheFileUntouched) {
  const std::string path = dir.Write("notes.txt", "original");
  Start({path});

  // Unchanged: leaves without a question.
  SendMsg(windows.client, WM_CLOSE);
  EXPECT_TRUE(QuitRequested());
  EXPECT_TRUE(messages.boxes.empty());

  // Changed, No: leaves, the file as it was.
  TypeOver("changed");
  // The queued No lets the viewer quit without saving.
  messages.answers = {MBID_NO};
  Command(IDM_EXIT);
  EXPECT_TRUE(QuitRequested());
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Do you want to save changes?"});
  EXPECT_EQ(dir.Read("notes.txt"), "original");

  // Changed, Yes: saved, then leaves.
  messages.answers = {MBID_YES};
  SendMsg(windows.client, WM_CLOSE);
  EXPECT_TRUE(QuitRequested());
  // The Yes answer saves to the text's file before the viewer quits.
  EXPECT_EQ(dir.Read("notes.txt"), "changed");
}

// The real question, answered as the user would: Escape (pressed on the box's focused button)
// and closing the box's window go back to the text with nothing lost; only No gives it up.
TEST_F(ViewerWindowTest, EscapeOrClosingTheRealSaveQuestionKeepsTheTextOnlyNoLeaves) {
  const std::string path = dir.Write("readme.txt", "readme");
  Start({path});
  TypeOver("readme X");
  // An empty sink installs the standard one, so the real QMessageBox is shown. The recording sink
  // it returns is put back at the end of the test.
  MessageBoxSink recording = SetMessageBoxSink({});  // the standard sink: a real QMessageBox
  struct Case {
    const char* name;
    std::function<void(QMessageBox*)> answer;
    bool leaves;
  };
  const std::vector<Case> cases = {
      {"Escape",
       [](QMessageBox* box) {
         QWidget* focused = box->focusWidget() != nullptr ? box->focusWidget() : box;
         QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QApplication::sendEvent(focused, &press);
       },
       false},
      {"Close", [](QMessageBox* box) { box->close(); }, false},
      {"No", [](QMessageBox* box) { box->button(QMessageBox::No)->click(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QString asked;
    // A zero-delay timer fires inside the modal box's own event loop and answers the box there. If
    // no modal box is active, asked stays empty and the next check fails.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      asked = box->text();
      c.answer(box);
    });
    Command(IDM_EXIT);
    EXPECT_EQ(asked, "Do you want to save changes?");
    // Escape and closing the box must not quit; only No quits.
    EXPECT_EQ(QuitRequested(), c.leaves);
    EXPECT_EQ(Text(), "readme X");
    // In every case the text is kept in the window and the file is never written.
    EXPECT_EQ(dir.Read("readme.txt"), "readme");
  }
  SetMessageBoxSink(std::move(recording));
}

TEST_F(ViewerWindowTest, ACancelledSaveWhenLeavingKeepsTheProgramAndItsText) {
  Start();
  TypeOver("unsaved work");
  // Yes leads to the save dialog, which the queued nullopt cancels.
  messages.answers = {MBID_YES};
  dialogs.files = {std::nullopt};
  Command(IDM_EXIT);
  EXPECT_FALSE(QuitRequested());
  EXPECT_EQ(Text(), "unsaved work");
  EXPECT_TRUE(Edit()->document()->isModified());

  messages.answers = {MBID_YES};
  SendMsg(windows.client, WM_CLOSE);
  // Every attempt to leave with the text changed asks again, so the save dialog has now been shown
  // twice.
  EXPECT_FALSE(QuitRequested());
  EXPECT_EQ(dialogs.fileRequests.size(), 2u);
}

TEST_F(ViewerWindowTest, A200KibCrLfFileOpensAndSavesBackByteForByte) {
  struct Case {
    const char* name;
    std::string line;
  };
  // Each case is the same file built from a different line: one written as UTF-8, one as Latin-1.
  for (const Case& c : {Case{"UTF-8", "Zeile mit Umlauten \xC3\xA4\xC3\xB6\xC3\xBC, \xE2\x82\xAC und \xC2\xA0 Leerzeichen\t."},
                        Case{"Latin-1", "Zeile mit Umlauten \xE4\xF6\xFC und \xA0 Leerzeichen\t."}}) {
    SCOPED_TRACE(c.name);
    std::string bytes;
    // Numbered CR LF lines are added until the text reaches at least 204,800 bytes, and a last
    // line without a line end follows.
    for (int i = 0; bytes.size() < 200 * 1024; ++i) bytes += std::to_string(i) + " " + c.line + "\r\n";
    bytes += "last line without an end";
    const std::string path = dir.Write("big.txt", bytes);
    Start({path});
    // One block per line feed plus one for the unterminated last line, which shows that each CR LF
    // became a single line break.
    EXPECT_EQ(Edit()->document()->blockCount(), std::count(bytes.begin(), bytes.end(), '\n') + 1);
    // Adding one character and undoing it leaves the loaded text, so Save writes exactly what was
    // read.
    TypeOver(Edit()->toPlainText() + "!");  // changed and changed back
    Edit()->undo();
    Command(IDM_SAVE);
    EXPECT_EQ(Status(), "File has been saved");
    // Compared with == so that a mismatch does not print 200 KiB twice.
    EXPECT_TRUE(dir.Read("big.txt") == bytes);
    DestroyViewerWindows();
  }
}

TEST_F(ViewerWindowTest, AFileThatIsNoTextOrCannotBeReadIsReportedAndLeftAsItWas) {
  // The length is given so the string keeps its zero bytes.
  const std::string binary = dir.Write("tool.bin", std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10));
  fs::create_directory(dir.File("folder"));
  struct Case {
    std::string argument;
    int error;
  };
  // A FIFO with no writer is refused at once instead of blocking before any window.
  ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
  // Each argument goes with the code the viewer must report for it. The folder and the missing
  // file each give their own code; the other three share one.
  for (const Case& c : {Case{binary, 22}, Case{dir.File("folder"), 21}, Case{dir.File("missing.txt"), 2},
                        Case{dir.File("pipe"), 22}, Case{"/dev/null", 22}}) {
    SCOPED_TRACE(c.argument);
    messages.boxes.clear();
    Start({c.argument});
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].text, "An error occurred opening the file.  The return code was " + std::to_string(c.error));
    EXPECT_EQ(messages.boxes[0].caption, "Velmora Gridwarden Readme");
    // After a failed open the text is empty and the frame keeps its plain caption.
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(QueryWindowText(windows.frame), "Velmora Gridwarden Readme");
    DestroyViewerWindows();
  }
  // Opening the file that is no text did not change a byte of it.
  EXPECT_EQ(dir.Read("tool.bin"), std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10));
}

TEST_F(ViewerWindowTest, AnInvalidUtf8FileOpensAsLatin1AndIsSavedUnchanged) {
  // These bytes are not valid UTF-8, so the text is read as Latin-1, one character per byte.
  const std::string bytes = "caf\xE9 \xC3 \xFF\n";
  const std::string path = dir.Write("odd.txt", bytes);
  Start({path});
  EXPECT_EQ(Edit()->toPlainText(), QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())));
  // Saving writes the text back in that encoding, giving the same bytes as before.
  Command(IDM_SAVE);
  EXPECT_EQ(dir.Read("odd.txt"), bytes);
}

TEST_F(ViewerWindowTest, OpenAsksForAFileAndReportsOneThatCannotBeRead) {
  const std::string path = dir.Write("chosen.txt", "chosen text");
  Start();
  // The first dialog picks a missing file and the second picks a real one.
  dialogs.files = {dir.File("missing.txt"), path};
  Command(IDM_OPEN);
  // The missing file gives the same error text as a failed start, with its code.
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"An error occurred opening the file.  The return code was 2"});
  Command(IDM_OPEN);
  EXPECT_EQ(Text(), "chosen text");
  EXPECT_EQ(QueryWindowText(windows.frame), "VLEDIT - " + path);
  ASSERT_EQ(dialogs.fileRequests.size(), 2u);
  EXPECT_EQ(dialogs.fileRequests[0].title, "Open a Text File");
  EXPECT_EQ(dialogs.fileRequests[0].okButton, "~Open");
  EXPECT_EQ(dialogs.fileRequests[0].mode, FileDialogRequest::Mode::Open);
}

}  // namespace
}  // namespace gw::viewer
