// The About box and the Shutdown Clients dialog.
#include "client/views/AboutDlg.h"
#include "client/views/ShutdownClientsDlg.h"

#include "ClientHarness.h"
#include "PageFixture.h"
#include "client/views/AboutModel.h"
#include "client/views/ShutdownClientsModel.h"
#include "client/app/Translate.h"
#include "common/TranslateText.h"
#include "platform/gui/Controls.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

using DialogTest = gw::test::PageTest;

// Collects every entry's text in the list's own display order, so the test checks the order the
// list box shows rather than sorting anything itself; an empty list gives an empty vector.
std::vector<std::string> Items(QWidget* list) {
  std::vector<std::string> items;
  for (int i = 0; i < gw::ListItemCount(list); ++i) items.push_back(gw::ListItemText(list, i));
  return items;
}

TEST_F(DialogTest, TheAboutBoxNamesTheProductTheDriverAndTheLink) {
  host.tables.server = {2, "19990412", "3", "ccnonc.drv", "", "", "", ""};
  // With TCP off, the Communications line reads "Shared Memory".
  host.tcp = false;
  CAboutDlg about(host);
  ASSERT_NE(about.Handle(), nullptr);
  EXPECT_EQ(gw::QueryWindowText(about.Handle()), "About Gridwarden");
  EXPECT_EQ(gw::QueryWindowText(gw::WindowFromId(about.Handle(), 530)), "Gridwarden");
  EXPECT_EQ(gw::QueryWindowText(gw::WindowFromId(about.Handle(), 531)), "Version 10.1");
  // The multi-line control keeps its lines by line feeds.
  EXPECT_EQ(gw::QueryWindowText(gw::WindowFromId(about.Handle(), gw::kAboutSystemInfo)),
            "UPS Type :\tNONC\nDriver :\tccnonc.drv\nDriver Version :\t3\nDriver Date :\t19990412\n"
            "Communications :\tShared Memory\n");
}

// The title, the version line and the button speak the client's language.
TEST_F(DialogTest, TheAboutBoxSpeaksTheClientsLanguage) {
  // Saves the current translation folder so the end of the test can restore it after pointing at
  // the bundled resources.
  const std::string folder = TranslationFolder();
  SetTranslationFolder(std::string(GW_RESOURCES_DIR) + "/gward");
  struct Case {
    const char* language;
    const char* title;
    const char* version;
    const char* ok;
  };
  // Only Spanish translates the version line and the OK button; the product name in control 530
  // stays "Gridwarden" in every language.
  for (const Case& c : {Case{"EN", "About Gridwarden", "Version 10.1", "OK"},
                        Case{"FR", "À propos de Gridwarden", "Version 10.1", "OK"},
                        Case{"GE", "Über Gridwarden", "Version 10.1", "OK"},
                        Case{"SP", "Acerca de Gridwarden", "Versión 10.1", "Aceptar"}}) {
    gw::SetClientLanguage(c.language);
    CAboutDlg about(host);
    EXPECT_EQ(gw::QueryWindowText(about.Handle()), c.title) << c.language;
    EXPECT_EQ(gw::QueryWindowText(gw::WindowFromId(about.Handle(), 531)), c.version) << c.language;
    EXPECT_EQ(gw::QueryWindowText(gw::WindowFromId(about.Handle(), 1)), c.ok) << c.language;
    EXPECT_EQ(gw::QueryWindowText(gw::WindowFromId(about.Handle(), 530)), "Gridwarden") << c.language;
  }
  // Resets the language to English and restores the folder, so later tests start from the
  // defaults.
  gw::SetClientLanguage("EN");
  SetTranslationFolder(folder);
}

// Each value starts at the same x, right of the widest label, in English and in French.
TEST_F(DialogTest, TheAboutBoxLinesUpItsValues) {
  host.tables.server = {0, "20240105", "12", "q1line.drv", "", "", "", ""};
  const std::string folder = TranslationFolder();
  SetTranslationFolder(std::string(GW_RESOURCES_DIR) + "/gward");
  for (const char* language : {"EN", "FR"}) {
    gw::SetClientLanguage(language);
    CAboutDlg about(host);
    auto* info = qobject_cast<QPlainTextEdit*>(gw::WindowFromId(about.Handle(), gw::kAboutSystemInfo));
    ASSERT_NE(info, nullptr);
    info->setLineWrapMode(QPlainTextEdit::NoWrap);  // each line on one row, whatever the box's width
    QTextDocument* document = info->document();
    // The text ends in a line feed, so the document holds the five labelled lines plus an empty
    // sixth block; only the first five are measured.
    ASSERT_EQ(document->blockCount() >= 5, true) << language;
    std::vector<int> valueStarts;
    int labelsEnd = 0;
    // For each line, the cursor's left edge at the tab marks where the label ends, and the widest
    // of these is kept. The left edge just past the tab is where the value starts.
    for (int b = 0; b < 5; ++b) {
      const QTextBlock block = document->findBlockByNumber(b);
      const int tab = static_cast<int>(block.text().indexOf('\t'));
      // A tab at index 0 would mean an empty label, so a positive index is required.
      ASSERT_GT(tab, 0) << language << " line " << b;
      QTextCursor cursor(block);
      cursor.setPosition(block.position() + tab);
      labelsEnd = std::max(labelsEnd, info->cursorRect(cursor).left());
      cursor.setPosition(block.position() + tab + 1);
      valueStarts.push_back(info->cursorRect(cursor).left());
    }
    for (int start : valueStarts) EXPECT_EQ(start, valueStarts.front()) << language;
    EXPECT_GT(valueStarts.front(), labelsEnd) << language;
  }
  gw::SetClientLanguage("EN");
  SetTranslationFolder(folder);
}

// The menu's About while one is open: no second box, the open one comes forward; once it has
// gone, the menu opens a new one.
TEST_F(DialogTest, ASecondAboutFromTheMenuBringsTheOpenOneForward) {
  constexpr int kAboutDialog = 101;
  // A second top-level window gives the About box something to be brought in front of.
  QWidget* other = gw::CreateWindow(nullptr, nullptr, "static", 1, "main", {10, 10, 200, 100});
  ASSERT_NE(other, nullptr);
  // The second round shows that once the first box has closed, the menu opens a fresh box instead
  // of finding a stale one.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    int shown = 0;
    // The callback runs while the box is open. It clicks OK at the end, so by the time
    // OpenFromMenu returns the box is gone and the callback has run exactly once.
    gw::test::WhenDialogShown(kAboutDialog, [&](QWidget* d) {
      ++shown;
      // Each repeated menu choice must raise the existing box; `shown` staying at 1 proves no
      // second box appeared.
      for (int again = 0; again < 2; ++again) {
        gw::test::ExpectChoosingAgainBringsForward(d, kAboutDialog, other, [&] { CAboutDlg::OpenFromMenu(host); });
      }
      EXPECT_TRUE(gw::test::Click(d, gw::DID_OK));
    });
    CAboutDlg::OpenFromMenu(host);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(gw::test::FindDialog(kAboutDialog), nullptr);
  }
  gw::DestroyWindow(other);
}

// Construction alone sends request "120" and registers the dialog in its slot, before any reply
// arrives.
TEST_F(DialogTest, ShutdownClientsAsksAndListsTheNamesInTheListBoxsOrder) {
  auto dialog = std::make_unique<CShutdownClientsDlg>(host);
  ASSERT_NE(dialog->Handle(), nullptr);
  EXPECT_EQ(host.requests, (std::vector<std::string>{"120"}));
  EXPECT_EQ(host.dialogs.Get(gw::kShutdownClientsSlot), dialog.get());
  QWidget* list = gw::WindowFromId(dialog->Handle(), gw::kShutdownClientsList);
  EXPECT_TRUE(Items(list).empty());  // before the reply

  // Reply 101 is not this dialog's answer: it returns false and leaves the list empty. Only 121 is
  // taken.
  EXPECT_FALSE(host.dialogs.Get(gw::kShutdownClientsSlot)->OnReply(101, "WS3"));
  EXPECT_TRUE(Items(list).empty());
  EXPECT_TRUE(host.dialogs.Get(gw::kShutdownClientsSlot)->OnReply(121, "WS3,ALPHA,ws1"));
  // The order ignores case: "WS3,ALPHA,ws1" becomes ALPHA, ws1, WS3, whereas a plain byte order
  // would put WS3 before ws1.
  EXPECT_EQ(Items(list), (std::vector<std::string>{"ALPHA", "ws1", "WS3"}));
  EXPECT_EQ(Items(list), gw::ShutdownClientLines("WS3,ALPHA,ws1"));
  dialog->OnClientList("");  // a second reply refills the list
  // An empty reply shows the single placeholder "(None)", and empty fields between commas are
  // dropped.
  EXPECT_EQ(Items(list), (std::vector<std::string>{"(None)"}));
  dialog->OnClientList(",,beta,,");
  EXPECT_EQ(Items(list), (std::vector<std::string>{"beta"}));

  std::string many;
  // Builds 500 names, ws1000 to ws1499, all the same length, so the sorted list still begins with
  // ws1000.
  for (int i = 0; i < 500; ++i) many += (i ? ",ws" : "ws") + std::to_string(1000 + i);
  dialog->OnClientList(many);
  EXPECT_EQ(gw::ListItemCount(list), 500);
  EXPECT_EQ(gw::ListItemText(list, 0), "ws1000");

  // Destroying the dialog clears its slot in the host's dialog table.
  dialog.reset();
  EXPECT_EQ(host.dialogs.Get(gw::kShutdownClientsSlot), nullptr);  // a later reply reaches no dialog
}

}  // namespace
