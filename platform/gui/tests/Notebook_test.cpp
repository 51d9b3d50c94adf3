/*
 * Exercises a notebook control taken from dialog 200 of the test resources, where control 203 must
 * be a Notebook. The fixture builds four pages: a tabbed summary1, two tabless pages after it, and
 * a tabbed variables page. It also installs a recorder handler that copies each page-selection
 * notification from control 203 into turns. Tests drive the book through its own calls, its Next
 * and Previous buttons and its tab bar. They then compare page order, top page, tab state and the
 * recorded turns, and TearDown destroys the dialog after each test.
 */
#include "GuiTestSupport.h"

#include "platform/gui/Notebook.h"

#include <QTabBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace gw {
namespace {

using test::Recorder;

class NotebookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::UseTestResources();
    dialog = LoadDialog(nullptr, nullptr, test::RecordingDialogProc, 200, &recorder);
    ASSERT_NE(dialog, nullptr);
    dialog->show();
    // A null result means id 203 is missing or is not a Notebook, and the fixture stops there.
    book = dynamic_cast<Notebook*>(WindowFromId(dialog, 203));
    ASSERT_NE(book, nullptr);
    // The handler is set before any page is inserted, so turns caused by the inserts would be
    // recorded too. The notification is copied by value, so turns keeps its fields after the
    // message is handled.
    recorder.handle = [this](QWidget*, Msg msg, MParam mp1, MParam mp2, MResult&) {
      if (msg == WM_CONTROL && Short1FromMp(mp1) == 203 && Short2FromMp(mp1) == BKN_PAGESELECTED) {
        turns.push_back(*PtrFromMp<PageSelectNotify>(mp2));
      }
      return false;
    };
    // Summary (tab) with two more pages without tabs, then Variables (tab).
    summary1 = book->InsertPage(0, Notebook::Order::Last, true);
    // A nonzero page id with Order::Next places the new page right after that page, while 0 with
    // Order::Last appends it to the end.
    summary2 = book->InsertPage(summary1, Notebook::Order::Next, false);
    summary3 = book->InsertPage(summary2, Notebook::Order::Next, false);
    variables = book->InsertPage(0, Notebook::Order::Last, true);
    book->SetTabText(summary1, "~Summary");
    book->SetTabText(variables, "Variables");
  }
  void TearDown() override { DestroyWindow(dialog); }

  Recorder recorder;
  QWidget* dialog = nullptr;
  Notebook* book = nullptr;
  // Page ids come from InsertPage, and 0 stands for no page, as the failed insert and the
  // previousPage after a deletion show.
  unsigned long summary1 = 0, summary2 = 0, summary3 = 0, variables = 0;
  std::vector<PageSelectNotify> turns;
};

TEST_F(NotebookTest, PagesWithoutTabsBelongToTheTabBeforeThem) {
  EXPECT_EQ(book->Pages(), (std::vector<unsigned long>{summary1, summary2, summary3, variables}));
  // Only the two pages inserted with a tab get one, so four pages share two tabs.
  EXPECT_EQ(book->TabBar()->count(), 2);
  EXPECT_EQ(book->TabBar()->tabText(0), "&Summary");
  EXPECT_EQ(book->TopPage(), summary1);  // the first page came up by itself
  // An empty turns here shows the first page came up without a notification.
  EXPECT_TRUE(turns.empty());
  // An unknown reference page, here 4711, makes InsertPage fail with 0.
  EXPECT_EQ(book->InsertPage(4711, Notebook::Order::Next, false), 0u);

  ASSERT_TRUE(book->TurnToPage(summary3));
  ASSERT_EQ(turns.size(), 1u);
  EXPECT_EQ(turns[0].notebook, book);
  EXPECT_EQ(turns[0].previousPage, summary1);
  EXPECT_EQ(turns[0].newPage, summary3);
  EXPECT_EQ(book->TabBar()->currentIndex(), 0);  // still the Summary tab

  book->NextButton()->click();
  EXPECT_EQ(book->TopPage(), variables);
  EXPECT_EQ(book->TabBar()->currentIndex(), 1);
  // From summary3 the next page is variables, the last one, so Next is disabled there.
  EXPECT_FALSE(book->NextButton()->isEnabled());
  book->PreviousButton()->click();
  EXPECT_EQ(book->TopPage(), summary3);

  // Choosing a tab turns to the first page of its section.
  book->TabBar()->setCurrentIndex(1);
  EXPECT_EQ(book->TopPage(), variables);
  book->TabBar()->setCurrentIndex(0);
  EXPECT_EQ(book->TopPage(), summary1);
  // Five turns: TurnToPage, Next, Previous and the two tab choices.
  ASSERT_EQ(turns.size(), 5u);
  EXPECT_EQ(turns.back().previousPage, variables);
  EXPECT_EQ(turns.back().newPage, summary1);
}

// Every major tab takes the size given, as often as it is given, in the notebook's own font;
// size 0 lets each tab fit its text again.
TEST_F(NotebookTest, MajorTabsTakeTheGivenSizeInTheNotebooksFont) {
  QTabBar* bar = book->TabBar();
  // This is taken before any size is set, so that size 0 can be checked against it.
  const QSize natural = bar->tabRect(0).size();
  for (int round = 1; round <= 3; ++round) {
    book->SetMajorTabSize(150, 30 + round);
    for (int tab = 0; tab < bar->count(); ++tab) {
      EXPECT_EQ(bar->tabRect(tab).size(), QSize(150, 30 + round)) << "round " << round << " tab " << tab;
    }
    EXPECT_EQ(bar->font().toString().toStdString(), book->font().toString().toStdString()) << "round " << round;
    EXPECT_EQ(bar->font().toString().toStdString(), dialog->font().toString().toStdString()) << "round " << round;
  }
  book->SetMajorTabSize(0, 0);
  EXPECT_EQ(bar->tabRect(0).size(), natural);
  EXPECT_EQ(bar->font().toString().toStdString(), book->font().toString().toStdString());
}

TEST_F(NotebookTest, APageShowsItsWindowFittedToThePageArea) {
  QWidget* page = LoadDialog(book, book, DefDialogProc, 210);
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->isWindow());
  ASSERT_TRUE(book->SetPageWindow(summary2, page));
  EXPECT_EQ(book->PageWindow(summary2), page);
  book->TurnToPage(summary2);
  EXPECT_TRUE(page->isVisible());
  // The page fills its parent, the page area, rather than the whole book.
  EXPECT_EQ(page->size(), page->parentWidget()->size());
  // Its controls keep their distance from the page's bottom edge.
  QWidget* text = WindowFromId(page, 211);
  ASSERT_NE(text, nullptr);
  // Qt's bottom() is inclusive, so height - bottom - 1 is the gap below the control. Window y
  // counts up from the parent's bottom, so it must equal that gap. For example, a page height of
  // 100 and a bottom of 89 give a gap of 10 and a y of 10.
  EXPECT_EQ(page->height() - text->geometry().bottom() - 1, QueryWindowPos(text).y);
}

TEST_F(NotebookTest, DeletingTheTopPageTurnsToItsNeighbour) {
  book->TurnToPage(summary2);
  turns.clear();
  ASSERT_TRUE(book->DeletePage(summary2));
  EXPECT_EQ(book->Pages(), (std::vector<unsigned long>{summary1, summary3, variables}));
  EXPECT_EQ(book->TopPage(), summary3);
  ASSERT_EQ(turns.size(), 1u);
  // The deleted page no longer exists, so the notice names no previous page.
  EXPECT_EQ(turns[0].previousPage, 0u);
  EXPECT_FALSE(book->DeletePage(summary2));
  ASSERT_TRUE(book->DeletePage(variables));
  // Deleting variables, the only page of its section, also removes its tab.
  EXPECT_EQ(book->TabBar()->count(), 1);
}

}  // namespace
}  // namespace gw
