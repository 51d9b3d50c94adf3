// The Event Summary dialog offscreen on the client's templates: the requests before the window,
// the grid's columns and rows, a row rewritten alone, the slot, and the buttons driven by id in
// its modal loop.
#include "client/views/EventSummaryDlg.h"

#include "ClientHarness.h"
#include "PageFixture.h"
#include "client/views/EventSummaryModel.h"
#include "platform/gui/Container.h"
#include "platform/gui/WindowGeometry.h"

#include <QWidget>

namespace {

using EventSummaryTest = gw::test::PageTest;

// The marks of a row as "1" (check mark) and "0" (blank), columns 2 to 8; "?" for anything else.
std::string RowMarks(CContainer& grid, int row) {
  const QImage check = grid.Bitmap(166).toImage();
  const QImage blank = grid.Bitmap(174).toImage();
  std::string marks;
  for (int column = 2; column <= 8; ++column) {
    const gw::CellValue value = grid.GetCellValue(row, column);
    const auto* shown = std::get_if<QPixmap>(&value);
    marks += !shown ? '?' : shown->toImage() == check ? '1' : shown->toImage() == blank ? '0' : '?';
  }
  return marks;
}

void AddThreeEvents(gw::ClientTables& tables) {
  gw::test::AddEvent(tables, "On Battery", "On Utility", 2, 1, 3, 1).ActionMask = "10010001";
  gw::test::AddEvent(tables, "Low Battery", "Battery OK", 1, 1, 3, 0).ActionMask = "01100010";
  gw::test::AddEvent(tables, "Overload", "Load Normal", 1, 1, 3, 0);  // its mask has not arrived
}

TEST_F(EventSummaryTest, AsksForEveryMaskThenShowsOneRowPerEvent) {
  AddThreeEvents(host.tables);
  auto dialog = std::make_unique<CEventSummaryDlg>(host);
  ASSERT_NE(dialog->Handle(), nullptr);
  EXPECT_EQ(host.requests, (std::vector<std::string>{"511,0", "511,1", "511,2"}));
  EXPECT_EQ(host.dialogs.Get(gw::SLOT_EVENT_SUMMARY), dialog.get());
  EXPECT_EQ(gw::QueryWindowText(dialog->Handle()).rfind("Event Summary", 0), 0u) << gw::QueryWindowText(dialog->Handle());

  CContainer& grid = dialog->Grid();
  ASSERT_EQ(grid.GetColumnCount(), 8);
  ASSERT_EQ(grid.GetRecordCount(), 3);
  auto* control = dynamic_cast<gw::Container*>(grid.Window());
  ASSERT_NE(control, nullptr);
  const char* titles[] = {"Event", "Broadcast", "O/S\nShutdown", "UPS\nShutdown", "Remote\nShutdown", "",
                          "Paging", "Execute\nCommand"};
  for (int column = 1; column <= 8; ++column) {
    EXPECT_EQ(control->ColumnTitle(column), titles[column - 1]) << column;
    const unsigned data = control->ColumnDataAttributes(column);
    EXPECT_EQ((data & gw::CFA_INVISIBLE) != 0, column == 6) << column;
    EXPECT_EQ((data & gw::CFA_BITMAPORICON) != 0, column >= 2) << column;
    EXPECT_NE(data & gw::CFA_FIREADONLY, 0u) << column;
    EXPECT_EQ((data & gw::CFA_SEPARATOR) != 0, column != 8) << column;
  }
  EXPECT_EQ(grid.GetCellText(1, 1), "On Battery");  // the set text, though the event is set
  EXPECT_EQ(grid.GetCellText(2, 1), "Low Battery");
  EXPECT_EQ(grid.GetCellText(3, 1), "Overload");
  EXPECT_EQ(RowMarks(grid, 1), "1100000");  // Broadcast and O/S Shutdown; the eighth "1" is not shown
  EXPECT_EQ(RowMarks(grid, 2), "0000111");  // the trap flag (hidden column), Paging, Execute Command
  EXPECT_EQ(RowMarks(grid, 3), "0000000");

  for (const int hidden : {249, 449, 197}) {
    QWidget* button = gw::WindowFromId(dialog->Handle(), hidden);
    ASSERT_NE(button, nullptr) << hidden;
    EXPECT_FALSE(button->isVisibleTo(dialog->Handle())) << hidden;
  }
  for (const int shown : {474, 273, 479}) {
    EXPECT_TRUE(gw::WindowFromId(dialog->Handle(), shown)->isVisibleTo(dialog->Handle())) << shown;
  }
  gw::test::PictureOnFailure picture([&] { return dialog ? dialog->Handle() : nullptr; });
  dialog.reset();
  EXPECT_EQ(host.dialogs.Get(gw::SLOT_EVENT_SUMMARY), nullptr);  // later replies reach no dialog
}

TEST_F(EventSummaryTest, AChangedEventRewritesItsOwnRowOnly) {
  AddThreeEvents(host.tables);
  CEventSummaryDlg dialog(host);
  CContainer& grid = dialog.Grid();
  ASSERT_EQ(RowMarks(grid, 3), "0000000");

  // Both masks change in the table; only the event that is announced is redrawn.
  host.tables.events.Events[2].ActionMask = "11111110";
  host.tables.events.Events[0].ActionMask = "0";
  EXPECT_EQ(dialog.UpdateEvent(2), 1);
  EXPECT_EQ(RowMarks(grid, 3), "1111111");
  EXPECT_EQ(RowMarks(grid, 1), "1100000");
  EXPECT_EQ(RowMarks(grid, 2), "0000111");

  // Masks of odd lengths, and indexes outside the table.
  host.tables.events.Events[1].ActionMask = "001";
  EXPECT_EQ(dialog.UpdateEvent(1), 1);
  EXPECT_EQ(RowMarks(grid, 2), "0000001");
  host.tables.events.Events[1].ActionMask = std::string(300, '1');
  EXPECT_EQ(dialog.UpdateEvent(1), 1);
  EXPECT_EQ(RowMarks(grid, 2), "1111111");
  for (const std::int32_t outside : {-1, 3, 19, 20, 100000}) EXPECT_EQ(dialog.UpdateEvent(outside), 0) << outside;
  EXPECT_EQ(grid.GetRecordCount(), 3);
}

TEST_F(EventSummaryTest, RunModallyItsButtonsActByIdAndTheHiddenOnesDoNothing) {
  AddThreeEvents(host.tables);
  CEventSummaryDlg dialog(host);
  gw::test::WhenDialogShown(gw::kEventSummaryDialog, [&](QWidget* shown) {
    EXPECT_TRUE(gw::test::Click(shown, 474));  // nothing selected: the first event
    dialog.Grid().SelectRow(3);
    EXPECT_TRUE(gw::test::Click(shown, 474));
    for (const int hidden : {249, 449, 197}) {
      gw::SendMsg(shown, gw::WM_COMMAND, gw::MpFrom2Short(static_cast<std::uint16_t>(hidden), 0),
                  gw::MpFrom2Short(gw::CMDSRC_PUSHBUTTON, 0));
      gw::test::Click(shown, hidden);
    }
    EXPECT_TRUE(gw::IsWindow(shown));
    EXPECT_TRUE(gw::test::Click(shown, 273));
  });
  EXPECT_EQ(dialog.Process(), 1);
  EXPECT_EQ(host.openedDialogs, (std::vector<std::string>{"eventmanager 0", "eventmanager 2"}));
  EXPECT_TRUE(host.requests.size() == 3u);  // the hidden buttons sent nothing
}

TEST_F(EventSummaryTest, WithoutEventsTheManagerOpensOnNoEvent) {
  CEventSummaryDlg dialog(host);
  EXPECT_TRUE(host.requests.empty());
  EXPECT_EQ(dialog.Grid().GetRecordCount(), 0);
  gw::test::WhenDialogShown(gw::kEventSummaryDialog, [&](QWidget* shown) {
    EXPECT_TRUE(gw::test::Click(shown, 474));
    gw::SendMsg(shown, gw::WM_COMMAND, gw::MpFrom2Short(gw::DID_CANCEL, 0), gw::MpFrom2Short(gw::CMDSRC_OTHER, 0));
  });
  EXPECT_EQ(dialog.Process(), gw::DID_CANCEL);  // Escape closes it as any dialog
  EXPECT_EQ(host.openedDialogs, (std::vector<std::string>{"eventmanager -1"}));
}

}  // namespace
