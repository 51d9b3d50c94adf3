/*
 * Tests the menu layer against dialog 100, menu 10 and accelerator table 10 of the test resources.
 * Menu bars, popups and accelerators route their choices to the owner as WM_COMMAND, and items are
 * read and changed by id. The system menu and a standard frame send their own messages. The
 * fixture registers a recording client class once per suite and keeps each Recorder in a
 * std::list. Each test waits for commands with PumpUntil rather than checking right after a
 * trigger.
 */
#include "GuiTestSupport.h"

#include "platform/gui/Frame.h"
#include "platform/gui/Menu.h"

#include <QShortcut>
#include <QTimer>

#include <cctype>
#include <list>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace gw {
namespace {

using test::Recorder;
using test::RecordingDialogProc;
using test::RecordingWindowProc;

class MenuTest : public ::testing::Test {
 protected:
  // Runs once per suite; TestClient is the class name that CreateStdWindow asks for below.
  static void SetUpTestSuite() {
    test::UseTestResources();
    RegisterWindowClass("TestClient", RecordingWindowProc);
  }
  // Destroys every window that Dialog or a test tracked, while the recorders bound to them still
  // exist, since members outlive TearDown.
  void TearDown() override {
    for (QWidget* w : m_windows) DestroyWindow(w);
  }
  // The recorder goes in as the creation parameter, so RecorderProc binds it on WM_INITDLG; a
  // failed load is not tracked and yields null.
  QWidget* Dialog(Recorder& r) {
    QWidget* d = LoadDialog(nullptr, nullptr, RecordingDialogProc, 100, &r);
    if (d) m_windows.push_back(d);
    return d;
  }
  // emplace_back on a std::list never moves earlier elements, so recorders already bound to
  // windows keep their addresses.
  Recorder& Rec() { return m_recorders.emplace_back(); }
  std::list<Recorder> m_recorders;
  std::vector<QWidget*> m_windows;
};

// The isValid check matters because toInt on an invalid variant yields 0, which would match an
// action with no id when searching for id 0.
QAction* ActionOf(QWidget* menu, int id) {
  for (QAction* a : menu->findChildren<QAction*>()) {
    if (a->property("_gw_item_id").isValid() && a->property("_gw_item_id").toInt() == id) return a;
  }
  return nullptr;
}

TEST_F(MenuTest, AMenuBarFromATemplateReportsItsCommandsToTheDialog) {
  Recorder& r = Rec();
  QWidget* dialog = Dialog(r);
  ASSERT_NE(dialog, nullptr);
  const WindowPos field = QueryWindowPos(WindowFromId(dialog, 105));
  const int height = dialog->height();
  QMenuBar* bar = LoadMenuBar(dialog, 10);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(QueryMenuBar(dialog), bar);
  // The dialog grew by the bar; its controls kept their places from the bottom edge.
  EXPECT_EQ(dialog->height(), height + bar->height());
  EXPECT_EQ(QueryWindowPos(WindowFromId(dialog, 105)), field);

  EXPECT_EQ(MenuItemCount(bar), 2);
  EXPECT_EQ(QueryMenuItemText(bar, 21), "~Open...");
  EXPECT_FALSE(IsMenuItemEnabled(bar, 22));
  EXPECT_TRUE(IsMenuItemEnabled(bar, 21));
  EXPECT_TRUE(IsMenuItemChecked(bar, 31));
  QMenu* file = QuerySubmenu(bar, 20);
  ASSERT_NE(file, nullptr);
  // Positions count the separator, so item 23, which follows it, is at index 3.
  EXPECT_EQ(MenuItemIdAt(file, 2), -1);  // the separator
  EXPECT_EQ(MenuItemIdAt(file, 3), 23);

  ActionOf(bar, 21)->trigger();
  ASSERT_TRUE(test::PumpUntil([&] { return r.Count(WM_COMMAND) == 1; }));
  EXPECT_EQ(Short1FromMp(r.Last(WM_COMMAND)->mp1), 21);
  // The low short of mp2 names the command's source: CMDSRC_MENU here, CMDSRC_ACCELERATOR for a
  // key below.
  EXPECT_EQ(Short1FromMp(r.Last(WM_COMMAND)->mp2), CMDSRC_MENU);
  EXPECT_TRUE(IsWindow(dialog));

  // Choosing a checked item leaves the check to the owner.
  ActionOf(bar, 31)->trigger();
  EXPECT_TRUE(IsMenuItemChecked(bar, 31));
  // Only an explicit CheckMenuItem changes the mark, and a later trigger leaves it cleared.
  ASSERT_TRUE(CheckMenuItem(bar, 31, false));
  ActionOf(bar, 31)->trigger();
  EXPECT_FALSE(IsMenuItemChecked(bar, 31));

  // A submenu about to open asks its owner first.
  emit file->aboutToShow();
  const test::Received* init = r.Last(WM_INITMENU);
  ASSERT_NE(init, nullptr);
  // WM_INITMENU carries the submenu's id in mp1 and the QMenu itself as a pointer in mp2.
  EXPECT_EQ(Short1FromMp(init->mp1), 20);
  EXPECT_EQ(PtrFromMp<QMenu>(init->mp2), file);
}

TEST_F(MenuTest, ItemsAreChangedById) {
  Recorder& r = Rec();
  QWidget* dialog = Dialog(r);
  QMenuBar* bar = LoadMenuBar(dialog, 10);
  ASSERT_NE(bar, nullptr);
  QMenu* file = QuerySubmenu(bar, 20);
  EXPECT_TRUE(SetMenuItemText(bar, 23, "~Quit"));
  EXPECT_EQ(QueryMenuItemText(file, 23), "~Quit");
  EXPECT_TRUE(EnableMenuItem(bar, 22, true));
  EXPECT_TRUE(IsMenuItemEnabled(bar, 22));
  // Position 0 inserts before the first item; -1 appends at the end.
  EXPECT_TRUE(InsertMenuItem(file, 0, 24, "~New"));
  EXPECT_EQ(MenuItemIdAt(file, 0), 24);
  EXPECT_TRUE(InsertMenuItem(file, -1, 25, "Last", MIA_DISABLED | MIA_CHECKED));
  EXPECT_EQ(MenuItemIdAt(file, MenuItemCount(file) - 1), 25);
  EXPECT_FALSE(IsMenuItemEnabled(bar, 25));
  EXPECT_TRUE(IsMenuItemChecked(bar, 25));
  // Calls made on the bar find items inside its submenus, and removing 24 brings 21 back to the
  // front.
  EXPECT_TRUE(DeleteMenuItem(bar, 24));
  EXPECT_EQ(MenuItemIdAt(file, 0), 21);
  EXPECT_TRUE(DeleteMenuItem(bar, 30));  // a whole submenu
  EXPECT_EQ(MenuItemCount(bar), 1);
  EXPECT_EQ(QuerySubmenu(bar, 30), nullptr);
  // Item 31 went away with its submenu 30, so deleting it again fails.
  EXPECT_FALSE(DeleteMenuItem(bar, 31));
  EXPECT_FALSE(SetMenuItemText(bar, 999, "x"));
  // An ampersand in a text stays an ampersand.
  EXPECT_TRUE(SetMenuItemText(bar, 21, "Save & ~Close"));
  EXPECT_EQ(QueryMenuItemText(bar, 21), "Save & ~Close");
}

// Texts made from the template's own, into submenus; a second call starts from the template
// again, and an item given no text keeps the one it has.
TEST_F(MenuTest, TheTemplatesTextsAreSetAnewOnEachCall) {
  Recorder& r = Rec();
  QWidget* dialog = Dialog(r);
  QMenuBar* bar = LoadMenuBar(dialog, 10);
  ASSERT_NE(bar, nullptr);
  // The callback gets each item's id and template text, and returning nullopt, as for 22, keeps
  // the item's current text.
  const auto upper = [](int id, const std::string& text) -> std::optional<std::string> {
    if (id == 22) return std::nullopt;
    std::string out = text;
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
  };
  // Set first, so the test can tell that the nullopt for 22 keeps this text rather than the
  // template's.
  ASSERT_TRUE(SetMenuItemText(bar, 22, "kept"));
  ASSERT_TRUE(SetMenuTextsFromTemplate(bar, 10, upper));
  EXPECT_EQ(QueryMenuItemText(bar, 20), "~FILE");  // a submenu's title
  EXPECT_EQ(QueryMenuItemText(bar, 21), "~OPEN...");  // an item inside it
  EXPECT_EQ(QueryMenuItemText(bar, 22), "kept");
  ASSERT_TRUE(SetMenuTextsFromTemplate(bar, 10, [](int, const std::string& text) {
    return std::optional<std::string>("<" + text + ">");
  }));
  EXPECT_EQ(QueryMenuItemText(bar, 21), "<~Open...>") << "from the template, not from the last call";
  EXPECT_FALSE(SetMenuTextsFromTemplate(bar, 999, upper)) << "no such template";
}

TEST_F(MenuTest, APopupMenuBuiltByCodeReportsToItsOwner) {
  Recorder& r = Rec();
  QWidget* dialog = Dialog(r);
  dialog->show();
  QMenu* popup = CreatePopupMenu(dialog);
  ASSERT_NE(popup, nullptr);
  // InsertSubmenu returns the new QMenu, so items go straight into it; checking 582 through the
  // top popup finds it inside.
  QMenu* variables = InsertSubmenu(popup, -1, 684, "Select ~Variable");
  ASSERT_NE(variables, nullptr);
  InsertMenuItem(variables, -1, 581, "Input Voltage");
  InsertMenuItem(variables, -1, 582, "Output Load");
  CheckMenuItem(popup, 582, true);
  InsertMenuItem(popup, -1, 579, "Set ~Thresholds...");
  EXPECT_TRUE(PopupMenu(dialog, popup, {10, 10}));
  EXPECT_TRUE(popup->isVisible());
  // The item sits in a submenu, yet its command still reaches the dialog that owns the popup.
  ActionOf(popup, 582)->trigger();
  ASSERT_TRUE(test::PumpUntil([&] { return r.Count(WM_COMMAND) == 1; }));
  EXPECT_EQ(Short1FromMp(r.Last(WM_COMMAND)->mp1), 582);
  popup->hide();
  EXPECT_TRUE(DestroyMenu(popup));
}

TEST_F(MenuTest, AcceleratorsPostCommandsAndASecondSpellingOfAKeyIsOneShortcut) {
  Recorder& r = Rec();
  QWidget* dialog = Dialog(r);
  ASSERT_TRUE(LoadAccelTable(dialog, 10));
  // Only direct children are read, which are the shortcuts that LoadAccelTable made on the dialog
  // itself.
  const QList<QShortcut*> shortcuts = dialog->findChildren<QShortcut*>(Qt::FindDirectChildrenOnly);
  std::vector<QString> keys;
  for (QShortcut* s : shortcuts) keys.push_back(s->key().toString());
  EXPECT_NE(std::find(keys.begin(), keys.end(), "F5"), keys.end());
  // The table gives Ctrl+S a second spelling, and both must merge into a single shortcut.
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "Ctrl+S"), 1);
  for (QShortcut* s : shortcuts) {
    // Emitting activated acts as a press of F5, which table 10 binds to command 21.
    if (s->key().toString() == "F5") emit s->activated();
  }
  ASSERT_TRUE(test::PumpUntil([&] { return r.Count(WM_COMMAND) == 1; }));
  EXPECT_EQ(Short1FromMp(r.Last(WM_COMMAND)->mp1), 21);
  EXPECT_EQ(Short1FromMp(r.Last(WM_COMMAND)->mp2), CMDSRC_ACCELERATOR);
  EXPECT_FALSE(LoadAccelTable(dialog, 999));

  ResourceScript script;
  std::string error;
  // The script parses, but its one entry names a key that does not exist, so loading the table
  // must fail.
  ASSERT_TRUE(ParseResourceScript("accelerators 1\n  Ctrl+NoSuchKey 5\nend\n", "k.gwr", script, error));
  const auto set = ResourceSet::FromScript(std::move(script));
  // The third argument loads the table from this set instead of the program's resources.
  EXPECT_FALSE(LoadAccelTable(dialog, 1, set.get()));
}

TEST_F(MenuTest, TheSystemMenuSendsSystemCommands) {
  Recorder& r = Rec();
  QWidget* dialog = Dialog(r);
  QMenu* system = QuerySystemMenu(dialog);
  ASSERT_NE(system, nullptr);
  std::vector<int> ids;
  for (int i = 0; i < MenuItemCount(system); ++i) ids.push_back(MenuItemIdAt(system, i));
  // The -1 is the separator before Close.
  EXPECT_EQ(ids, (std::vector<int>{SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, -1, SC_CLOSE}));
  EXPECT_FALSE(IsMenuItemEnabled(system, SC_SIZE));  // the template's dialog border is fixed
  // Triggered from the event loop once ProcessDialog is running, so the close goes out as
  // WM_SYSCOMMAND and then WM_CLOSE, and the dialog ends with DID_CANCEL.
  QTimer::singleShot(0, [&] { ActionOf(system, SC_CLOSE)->trigger(); });
  EXPECT_EQ(ProcessDialog(dialog), DID_CANCEL);
  EXPECT_EQ(r.Count(WM_SYSCOMMAND), 1);
  EXPECT_EQ(r.Count(WM_CLOSE), 1);
}

TEST_F(MenuTest, AFrameGivesItsMessagesToItsClient) {
  Recorder& r = Rec();
  // Answering WM_CLOSE itself keeps the default procedure from closing the frame.
  r.handle = [](QWidget*, Msg msg, MParam, MParam, MResult&) { return msg == WM_CLOSE; };  // stays open
  QWidget* client = nullptr;
  QWidget* frame = CreateStdWindow(FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_MINMAX |
                                       FCF_ACCELTABLE,
                                   "TestClient", "Frame Title", 10, &client);
  ASSERT_NE(frame, nullptr);
  m_windows.push_back(frame);
  ASSERT_NE(client, nullptr);
  // The client's control data was null; the recorder is bound by hand.
  SetWindowPtr(client, 0, &r);
  EXPECT_EQ(QueryClient(frame), client);
  // The client carries the frame's client id.
  EXPECT_EQ(QueryWindowId(client), FID_CLIENT);
  EXPECT_EQ(QueryWindowText(frame), "Frame Title");
  EXPECT_NE(QuerySystemMenu(frame), nullptr);
  frame->show();

  // FCF_MENU put menu 10 on the frame, and its command reaches the client.
  ActionOf(QueryMenuBar(frame), 23)->trigger();
  ASSERT_TRUE(test::PumpUntil([&] { return r.Count(WM_COMMAND) == 1; }));
  EXPECT_EQ(Short1FromMp(r.Last(WM_COMMAND)->mp1), 23);

  frame->close();
  EXPECT_EQ(r.Count(WM_CLOSE), 1);
  EXPECT_TRUE(frame->isVisible());  // the client's procedure kept it

  // Creation fails as a whole when a requested menu is missing or the client class is not
  // registered.
  EXPECT_EQ(CreateStdWindow(FCF_MENU, "TestClient", "x", 4711, nullptr), nullptr);  // no menu 4711
  EXPECT_EQ(CreateStdWindow(0, "NoSuchClass", "x", 10, nullptr), nullptr);
}

TEST_F(MenuTest, ADialogsFrameControlsGoAndComeBack) {
  Recorder& r = Rec();
  QWidget* dialog = Dialog(r);
  dialog->show();
  const Qt::WindowFlags flags = dialog->windowFlags();
  // A dialog from the template starts with a title bar and a system menu.
  EXPECT_EQ(QueryFrameControls(dialog), static_cast<unsigned>(FCF_TITLEBAR | FCF_SYSMENU));
  ASSERT_TRUE(SetFrameControls(dialog, FCF_TITLEBAR, false));
  EXPECT_TRUE(dialog->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(QueryFrameControls(dialog), static_cast<unsigned>(FCF_SYSMENU));
  // In Qt, changing window flags hides a widget, so the visibility check shows that the dialog is
  // shown again with its original flags.
  ASSERT_TRUE(SetFrameControls(dialog, FCF_TITLEBAR, true));
  EXPECT_EQ(dialog->windowFlags(), flags);
  EXPECT_TRUE(dialog->isVisible());
}

}  // namespace
}  // namespace gw
