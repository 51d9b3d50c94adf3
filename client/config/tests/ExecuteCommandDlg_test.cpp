// The execute command dialog on its template: the command list, the grid by command, editing a
// value, the checks and the confirmation of "Execute", the requests it sends.
#include "ConfigDialogTest.h"

#include "client/config/ExecuteCommandDlg.h"
#include "platform/gui/Container.h"
#include "platform/gui/Controls.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStyle>
#include <QKeyEvent>

namespace gw::test {
namespace {

// Before each test the shared control table is given two commands: Toggle Beeper, which has no
// parameters, and Shutdown UPS. Shutdown UPS has an integer Delay in slot 0 (default 20, limits 10
// to 600) and an enumerated Mode in slot 3; slots 1 and 2 are left empty.
class ExecuteCommandDialog : public ConfigDialogTest {
 protected:
  void SetUp() override {
    ConfigDialogTest::SetUp();
    UserControlTable& controls = app->Tables().controls;
    controls.Count = 2;
    controls.Controls[0].Name = "Toggle Beeper";
    CUserControl& shutdown = controls.Controls[1];
    shutdown.Name = "Shutdown UPS";
    shutdown.DataDesc[0] = "Delay";
    shutdown.DataType[0] = VALUE_TYPE_INTEGER;
    shutdown.Data[0] = "20";
    shutdown.Minimum[0] = 10;
    shutdown.Maximum[0] = 600;
    shutdown.DataDesc[3] = "Mode";
    shutdown.DataType[3] = VALUE_TYPE_ENUM;
    // The default of 7 lies outside the two choices; the grid later shows it as 1.
    shutdown.Data[3] = "7";
    shutdown.EnumValues[3] = "Off,On";
  }
  // Control 188 is the parameter grid and control 432 the command list. dynamic_cast yields null
  // if control 188 is not a Container.
  static Container* Grid(QWidget* d) { return dynamic_cast<Container*>(Control(d, 188)); }
  static void Select(QWidget* d, int index) { ListSelectItem(Control(d, 432), index); }
};

TEST_F(ExecuteCommandDialog, InitiatingAShutdownSendsTypeAndDelay) {
  WhenDialogShown(143, [&](QWidget* d) {
    PictureOnFailure picture([d] { return d; });
    QWidget* list = Control(d, 432);
    // Over TCP the two operating-system shutdown entries come before the table's two commands,
    // which makes four items.
    ASSERT_EQ(ListItemCount(list), 4);
    EXPECT_EQ(ListItemText(list, 0), "Cancel Operating System Shutdown");
    EXPECT_EQ(ListItemText(list, 1), "Initiate Operating System Shutdown");
    EXPECT_EQ(ListItemText(list, 3), "Shutdown UPS");
    // With nothing selected, button 436 is disabled and control 699 is hidden. Selecting the
    // initiate entry enables the button and shows the control.
    EXPECT_FALSE(IsEnabled(d, 436));
    EXPECT_FALSE(Control(d, 699)->isVisible());
    Select(d, 1);
    EXPECT_TRUE(IsEnabled(d, 436));
    EXPECT_TRUE(Control(d, 699)->isVisible());
    // The initiate entry has a single row: the delay in minutes, shown as 10.
    ASSERT_EQ(Grid(d)->RowCount(), 1);
    EXPECT_EQ(Grid(d)->CellText(Grid(d)->RowRecord(1), 1), "Shutdown Delay (minutes)");
    EXPECT_EQ(Grid(d)->CellText(Grid(d)->RowRecord(1), 2), "10");
    ListSelectItem(Control(d, 699), 1);
    // The answer is queued before the click so that the confirmation box raised by Execute
    // consumes it.
    boxes.QueueAnswer(MBID_YES);
    EXPECT_TRUE(Click(d, 436));
  });
  {
    CExecuteCommandDlg dialog(nullptr);
    EXPECT_EQ(dialog.Process(), DID_OK);
  }
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Do you wish to execute the specified UPS command?");
  // The confirmation asks Yes/No with the second button, No, as the default.
  EXPECT_EQ(boxes.Boxes()[0].style, static_cast<unsigned>(MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION | MB_MOVEABLE));
  // Exactly one request with the prefix 600 is sent: command -1, the type picked in control 699
  // (item 1), and the delay 10 from slot 0.
  EXPECT_EQ(Sent("600,"), (std::vector<std::string>{"600,-1,0,1,0,10"}));
}

// A description that lists what each number of a choice means is shown whole: it wraps onto
// lines of its own and its row grows to hold them.
TEST_F(ExecuteCommandDialog, AChoicesDescriptionShowsWholeOnLinesOfItsOwn) {
  UserControlTable& controls = app->Tables().controls;
  controls.Count = 3;
  CUserControl& test = controls.Controls[2];
  test.Name = "Battery Test";
  test.DataDesc[0] = "Test length";
  test.DataType[0] = VALUE_TYPE_ENUM;
  test.Data[0] = "0";
  // Six choices make a description long enough to need several lines.
  test.EnumValues[0] = "10 seconds,Until battery low,1 minute,2 minutes,5 minutes,10 minutes";
  WhenDialogShown(143, [&](QWidget* d) {
    PictureOnFailure picture([d] { return d; });
    Select(d, 4);
    Container* grid = Grid(d);
    ASSERT_EQ(grid->RowCount(), 1);
    const std::string text = grid->CellText(grid->RowRecord(1), 1);
    EXPECT_EQ(text, "Test length (0 = 10 seconds, 1 = Until battery low, 2 = 1 minute, 3 = 2 minutes, "
                    "4 = 5 minutes, 5 = 10 minutes)");
    // The row's height is compared with the height of the text wrapped to the column width. The
    // focus-frame margin plus one pixel is taken off each side, and 1 << 20 only lifts the height
    // limit.
    const QRect row = grid->visualItemRect(grid->RowRecord(1));
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    const QFontMetrics metrics(grid->font());
    const QRect lines = metrics.boundingRect(QRect(0, 0, grid->ColumnWidth(1) - 2 * margin, 1 << 20),
                                             Qt::TextWordWrap, QString::fromStdString(text));
    // Text taller than two lines proves it really wraps, so the next check is meaningful.
    EXPECT_GT(lines.height(), 2 * metrics.height());  // it does take several lines
    EXPECT_GE(row.height(), lines.height()) << "the description is cut";
    // Button 2 closes without executing, which is why Process returns DID_CANCEL.
    EXPECT_TRUE(Click(d, 2));
  });
  CExecuteCommandDlg dialog(nullptr);
  EXPECT_EQ(dialog.Process(), DID_CANCEL);
}

TEST_F(ExecuteCommandDialog, AValueOutsideItsLimitsIsRefusedAndNoSendsNothing) {
  WhenDialogShown(143, [&](QWidget* d) {
    Select(d, 3);
    Container* grid = Grid(d);
    // Shutdown UPS has parameters only in slots 0 and 3, so there are two rows, and row records
    // count from 1. Column 3 of the delay row shows its minimum of 10, and the Mode default of 7
    // is shown as 1.
    ASSERT_EQ(grid->RowCount(), 2);
    EXPECT_EQ(grid->CellText(grid->RowRecord(1), 3), "10");
    EXPECT_EQ(grid->CellText(grid->RowRecord(2), 1), "Mode (0 = Off, 1 = On)");
    EXPECT_EQ(grid->CellText(grid->RowRecord(2), 2), "1");
    // Enter on a row opens its value.
    grid->SelectRecord(grid->RowRecord(1));
    grid->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(grid, &enter);
    EXPECT_TRUE(grid->IsEditing());
    grid->CloseEdit();
    // 5 is below the minimum of 10. Execute then shows the refusal and asks nothing, so no answer
    // is queued for this click.
    grid->SetCell(grid->RowRecord(1), 2, std::string("5"));
    EXPECT_TRUE(Click(d, 436));
    grid->SetCell(grid->RowRecord(1), 2, std::string("30"));
    // Answering No to the confirmation keeps the dialog open and sends nothing; only the later Yes
    // sends.
    boxes.QueueAnswer(MBID_NO);
    EXPECT_TRUE(Click(d, 436));
    EXPECT_NE(FindDialog(143), nullptr) << "No leaves the dialog open";
    boxes.QueueAnswer(MBID_YES);
    EXPECT_TRUE(Click(d, 436));
  });
  {
    CExecuteCommandDlg dialog(nullptr);
    EXPECT_EQ(dialog.Process(), DID_OK);
  }
  // Three boxes appear in order: the refusal with its limits filled in, then the two
  // confirmations.
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Please enter a whole number from 10 to 600 for \"Delay\"",
                                                     "Do you wish to execute the specified UPS command?",
                                                     "Do you wish to execute the specified UPS command?"}));
  // Only the Yes produced a request: command 1 with slot 0 = 30 and slot 3 = 1. No extra type
  // field is sent for this command.
  EXPECT_EQ(Sent("600,"), (std::vector<std::string>{"600,1,0,30,3,1"}));
}

TEST_F(ExecuteCommandDialog, CancellingTheShutdownSendsItsCodeAlone) {
  WhenDialogShown(143, [&](QWidget* d) {
    Select(d, 0);
    // The cancel entry has no parameters, so the grid is empty and disabled, and the request
    // carries the code -2 alone.
    EXPECT_EQ(Grid(d)->RowCount(), 0);
    EXPECT_FALSE(IsWindowEnabled(Control(d, 188)));
    boxes.QueueAnswer(MBID_YES);
    EXPECT_TRUE(Click(d, 436));
  });
  {
    CExecuteCommandDlg dialog(nullptr);
    EXPECT_EQ(dialog.Process(), DID_OK);
  }
  EXPECT_EQ(Sent("600,"), (std::vector<std::string>{"600,-2"}));
}

TEST_F(ExecuteCommandDialog, TheLocalLinkOffersNoShutdownAndAnEmptyTableNothing) {
  // Without TCP the two shutdown entries are left out, leaving only the table's commands.
  app->m_bTcpMode = false;
  WhenDialogShown(143, [&](QWidget* d) {
    ASSERT_EQ(ListItemCount(Control(d, 432)), 2);
    EXPECT_EQ(ListItemText(Control(d, 432), 0), "Toggle Beeper");
    EXPECT_TRUE(Click(d, 2));
  });
  {
    CExecuteCommandDlg dialog(nullptr);
    EXPECT_EQ(dialog.Process(), DID_CANCEL);
  }
  // With an empty table, Process is expected to return DID_CANCEL after the single message box.
  app->Tables().controls.Count = 0;
  {
    CExecuteCommandDlg dialog(nullptr);
    EXPECT_EQ(dialog.Process(), DID_CANCEL);
  }
  // Only the empty-table run shows a box; the first run's Cancel shows none.
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"There are no commands to execute"}));
  // The mode is set back to true, the mode in which the other tests expect the shutdown entries.
  app->m_bTcpMode = true;
}

}  // namespace
}  // namespace gw::test
