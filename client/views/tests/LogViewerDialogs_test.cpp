// The Data Log and Event Log viewers on their templates: columns, the date fields and Apply,
// the refused ranges' messages, the shared-memory link, and retrievals that a scripted server
// answers with a bad list, an empty list or not at all.
#include "ClientWindowTest.h"
#include "TimeColumnCheck.h"

#include "client/app/DateRange.h"
#include "client/app/DateTime.h"
#include "client/app/TransferJob.h"
#include "client/views/DataLogDlg.h"
#include "client/views/EventLogDlg.h"
#include "client/views/LogViewerRange.h"
#include "common/UpsRecords.h"
#include "platform/gui/Container.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Message.h"
#include "platform/gui/WindowGeometry.h"
#include "platform/gui/WindowText.h"

#include <QApplication>

#include <algorithm>

namespace gw::test {
namespace {

constexpr int kDataLog = 124;
constexpr int kEventLog = 165;
constexpr const char* kNeedTcp = "Log files can be viewed only over a TCP/IP connection";

// The main window as the client has it: the link's notifications reach the application
// through its timers.
class MainStandIn : public CDialog {
 public:
  MainStandIn() { Create(103, nullptr, nullptr); }
  MResult OnTimer(std::uint16_t timerId, MParam mp2) override {
    if (CApplication* app = CApplication::Instance(); app && app->OnMainTimer(timerId)) return 0;
    return CDialog::OnTimer(timerId, mp2);
  }
};

class LogViewerDialogs : public ClientWindowTest {
 protected:
  void TearDown() override {
    if (app) {
      app->Disconnect(false);
      app->SetMainDialog(nullptr);
    }
    main.reset();
    ClientWindowTest::TearDown();
  }

  void SetUp() override {
    ClientWindowTest::SetUp();
    // Load (position 1), Status (2, enumerated), a variable that is not listed, Input Voltage (3).
    VariableTable& table = app->Tables().variables;
    const struct {
      const char* name;
      int type;
      const char* units;
      int position;
    } variables[] = {{"Load", VALUE_TYPE_INTEGER, "%", 1},
                     {"UPS Status", VALUE_TYPE_ENUM, "Online,Bypass,On Battery", 2},
                     {"Hidden", VALUE_TYPE_INTEGER, "", -1},
                     {"Input Voltage", VALUE_TYPE_FLOAT, "V", 3}};
    for (const auto& v : variables) {
      CVariable& entry = table.Variables[static_cast<std::size_t>(table.Count++)];
      entry.Name = v.name;
      entry.Type = v.type;
      entry.Units = v.units;
      entry.DisplayPosition = v.position;
    }
    table.ListedCount = 3;
  }

  // Connects over TCP to the scripted server, with 381 reaching the running retrieval as the
  // program wires it.
  void ConnectForLogs() {
    app->LinkHooks().toDialog = [this](int slot, int code, std::string_view body) {
      return slot == SLOT_TRANSFER_JOB && app->OpenDialogTable.ReplyToTransferJob(code, body);
    };
    main = std::make_unique<MainStandIn>();
    app->SetMainDialog(main.get());
    ConnectTo(peer);
  }

  // Close, also while the progress dialog holds the viewer disabled.
  static void Close(QWidget* dialog) {
    SendMsg(dialog, WM_COMMAND, MpFrom2Short(273, 0), MpFrom2Short(CMDSRC_PUSHBUTTON, 0));
  }

  static std::string Today() { return FormatDateText(LocalToday(), 0); }
  static std::string Cell(CContainer& list, int row, int column) { return list.GetCellText(row, column); }

  ScopedEnv cacheHome{"XDG_CACHE_HOME", m_dir.File("cache")};
  std::unique_ptr<MainStandIn> main;
  ScriptedPeer peer;
};

TEST_F(LogViewerDialogs, TheDataLogOnTheLocalLinkSaysLogsNeedTcpAndChecksTheTypedRange) {
  CDataLogDlg dialog;
  WhenDialogShown(kDataLog, [&](QWidget* d) {
    PictureOnFailure picture([d] { return d; });
    EXPECT_EQ(app->OpenDialogTable.Get(SLOT_DATA_LOG), &dialog);
    EXPECT_EQ(app->OpenDialogTable.TransferJob(), nullptr);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{kNeedTcp}));
    // Columns: the hidden key, Date, Time and the three listed variables by position.
    auto* list = dynamic_cast<Container*>(Control(d, 481));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->ColumnCount(), 6);
    EXPECT_TRUE(list->ColumnDataAttributes(1) & CFA_INVISIBLE);
    const std::vector<std::string> titles = {"Date", "Time", "Load (%)", "UPS Status", "Input\nVoltage (V)"};
    for (int c = 2; c <= 6; ++c) EXPECT_EQ(list->ColumnTitle(c), titles[static_cast<std::size_t>(c - 2)]) << c;
    EXPECT_TRUE(list->ColumnDataAttributes(4) & CFA_CENTER);
    EXPECT_TRUE(list->ColumnDataAttributes(5) & CFA_SEPARATOR);
    EXPECT_FALSE(list->ColumnDataAttributes(6) & CFA_SEPARATOR);
    // The "Loading..." row was emptied.
    ASSERT_EQ(dialog.List().GetRecordCount(), 1);
    EXPECT_EQ(Cell(dialog.List(), 1, 2), "");
    EXPECT_EQ(QueryWindowText(d), "Data Log - (Local System)");
    EXPECT_EQ(Text(d, 475), Today());
    EXPECT_EQ(Text(d, 476), Today());
    EXPECT_EQ(Text(d, 469), DateRangeCaption(LocalToday(), LocalToday()));
    EXPECT_FALSE(IsEnabled(d, 448));

    // A refused begin: the message, the focus on the field, Apply disabled until an edit.
    SetText(d, 475, "1998-03-10");
    EXPECT_TRUE(IsEnabled(d, 448));
    EXPECT_TRUE(Click(d, 448));
    EXPECT_EQ(boxes.Texts().back(), "Invalid beginning date");
    EXPECT_EQ(FocusId(d), 475);
    EXPECT_FALSE(IsEnabled(d, 448));
    SetText(d, 475, "03/20/1998");
    SetText(d, 476, "03/10/1998");
    EXPECT_TRUE(Click(d, 448));
    EXPECT_EQ(boxes.Texts().back(), "The beginning date must be less than or equal to the ending date");
    EXPECT_EQ(FocusId(d), 475);
    SetText(d, 476, "3/40/1998");
    EXPECT_TRUE(Click(d, 448));
    EXPECT_EQ(boxes.Texts().back(), "Invalid ending date");
    EXPECT_EQ(FocusId(d), 476);

    // A good range becomes the label; the dates stay as typed and Apply stays disabled.
    SetText(d, 475, "03/10/1998");
    SetText(d, 476, "03/20/1998");
    EXPECT_TRUE(Click(d, 448));
    EXPECT_EQ(Text(d, 469), "March 10, 1998  -  March 20, 1998");
    EXPECT_EQ(Text(d, 475), "03/10/1998");
    EXPECT_FALSE(IsEnabled(d, 448));
    EXPECT_EQ(boxes.Texts().back(), kNeedTcp);
    SetText(d, 476, "03/10/1998");
    EXPECT_TRUE(Click(d, 448));
    EXPECT_EQ(Text(d, 469), "March 10, 1998");
    EXPECT_TRUE(Click(d, 273));
  });
  EXPECT_EQ(dialog.Process(), DID_CANCEL);
  EXPECT_EQ(app->OpenDialogTable.Get(SLOT_DATA_LOG), &dialog);  // until the object goes
}

// On the 12-hour clock the time column holds the afternoon's "05:41:56 p. m." whole in every
// language; the Events and Category columns give up the room it takes.
TEST_F(LogViewerDialogs, TheEventLogsTimeColumnFitsEveryTimeInEveryLanguage) {
  test::TwelveHourClockInLanguages clock;
  for (const char* language : clock.kLanguages) {
    SetClientLanguage(language);
    CEventLogDlg dialog;
    WhenDialogShown(kEventLog, [&](QWidget* d) {
      dialog.List().SetCellText(3, 1, FormatTimeText(std::chrono::seconds(17 * 3600 + 41 * 60 + 56)));
      test::ExpectEveryTimeFits(dialog.List(), 3, std::string("event log ") + language);
      test::SaveTimeColumnPicture(d, "eventlog", language);
      EXPECT_TRUE(Click(d, 273));
    });
    EXPECT_EQ(dialog.Process(), DID_CANCEL);
  }
}

TEST_F(LogViewerDialogs, TheEventLogsColumnsSwitchesAndApply) {
  {
    CEventLogDlg dialog;
    WhenDialogShown(kEventLog, [&](QWidget* d) {
      PictureOnFailure picture([d] { return d; });
      EXPECT_EQ(app->OpenDialogTable.Get(SLOT_EVENT_LOG), &dialog);
      auto* list = dynamic_cast<Container*>(Control(d, 478));
      ASSERT_NE(list, nullptr);
      ASSERT_EQ(list->ColumnCount(), 6);
      const std::vector<std::string> titles = {"", "Date", "Time", "Events", "Category"};
      for (int c = 1; c <= 5; ++c) EXPECT_EQ(list->ColumnTitle(c), titles[static_cast<std::size_t>(c - 1)]) << c;
      EXPECT_TRUE(list->ColumnDataAttributes(6) & CFA_INVISIBLE);
      EXPECT_FALSE(list->ColumnDataAttributes(5) & CFA_SEPARATOR);
      Rect viewport;
      dialog.List().QueryViewportRect(viewport);
      const EventLogWidths widths = EventLogColumnWidths(ScreenWidth(), viewport.Width());
      const int expected[] = {20, 70, 70, widths.events, widths.category};
      // The lamp column keeps room for its bitmap, the last shown column takes what is left.
      EXPECT_GE(list->ColumnWidth(1), expected[0]);
      for (int c = 2; c <= 4; ++c) EXPECT_EQ(list->ColumnWidth(c), expected[c - 1]) << c;
      EXPECT_GE(list->ColumnWidth(5), expected[4]);
      EXPECT_EQ(Cell(dialog.List(), 1, 4), " ");  // the loading row's blank
      for (int box : {222, 214, 466, 467}) EXPECT_EQ(QueryCheck(Control(d, box)), 1) << box;
      EXPECT_FALSE(IsEnabled(d, 448));

      EXPECT_TRUE(Click(d, 466));  // Threshold off
      EXPECT_TRUE(IsEnabled(d, 448));
      EXPECT_TRUE(Click(d, 448));
      EXPECT_FALSE(IsEnabled(d, 448));
      EXPECT_FALSE(dialog.Switches().threshold);
      EXPECT_TRUE(dialog.Switches().power);
      EXPECT_EQ(QueryCheck(Control(d, 466)), 0);

      SetText(d, 475, "10.03.1998");
      EXPECT_TRUE(Click(d, 448));
      EXPECT_EQ(boxes.Texts().back(), "Invalid begining date");
      EXPECT_EQ(FocusId(d), 475);
      EXPECT_FALSE(IsEnabled(d, 448));
      EXPECT_TRUE(Click(d, 467));
      EXPECT_TRUE(IsEnabled(d, 448));
      EXPECT_TRUE(Click(d, 273));
    });
    EXPECT_EQ(dialog.Process(), DID_CANCEL);
  }
  EXPECT_EQ(app->OpenDialogTable.Get(SLOT_EVENT_LOG), nullptr);
  std::vector<std::string> texts = boxes.Texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), kNeedTcp), 2);  // at the open and the good Apply
}

// A listed name without "." fails the retrieval: the viewer says so over an empty list.
TEST_F(LogViewerDialogs, ABadListSaysTheLogsCouldNotBeRetrievedAnEmptyOneSaysNothing) {
  ConnectForLogs();
  peer.AnswerWith("380,0,0", "381,19980315||");
  peer.AnswerWith("380,1,0", "381||");
  {
    CDataLogDlg dialog;
    WhenDialogShown(kDataLog, [&](QWidget* d) {
      EXPECT_TRUE(PumpUntil([&] { return dialog.RunningJob() == nullptr; }));
      EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Unable to retrieve the log files"}));
      EXPECT_EQ(dialog.List().GetRecordCount(), 0);
      EXPECT_EQ(app->OpenDialogTable.TransferJob(), nullptr);
      Close(d);
    });
    dialog.Process();
  }
  {
    CEventLogDlg dialog;
    WhenDialogShown(kEventLog, [&](QWidget* d) {
      EXPECT_TRUE(PumpUntil([&] { return dialog.RunningJob() == nullptr; }));
      EXPECT_EQ(boxes.Texts().size(), 1u);
      EXPECT_EQ(dialog.List().GetRecordCount(), 0);
      Close(d);
    });
    dialog.Process();
  }
}

// Closing a viewer whose server has not answered: the job leaves slot 30 and goes with it.
TEST_F(LogViewerDialogs, ClosingAViewerWhileItsRetrievalWaitsEndsTheRetrieval) {
  ConnectForLogs();
  for (int dialogId : {kDataLog, kEventLog}) {
    std::unique_ptr<CDialog> dialog;
    if (dialogId == kDataLog) {
      dialog = std::make_unique<CDataLogDlg>();
    } else {
      dialog = std::make_unique<CEventLogDlg>();
    }
    WhenDialogShown(dialogId, [&](QWidget* d) {
      PictureOnFailure picture([d] { return d; });
      EXPECT_NE(app->OpenDialogTable.TransferJob(), nullptr);
      auto& list = dialogId == kDataLog ? static_cast<CDataLogDlg&>(*dialog).List()
                                        : static_cast<CEventLogDlg&>(*dialog).List();
      ASSERT_EQ(list.GetRecordCount(), 1);
      EXPECT_EQ(Cell(list, 1, dialogId == kDataLog ? 2 : 4), "Loading...");
      EXPECT_TRUE(peer.WaitForMessage(dialogId == kDataLog ? "380,0,0" : "380,1,0"));
      Close(d);
    });
    dialog->Process();
    dialog.reset();
    EXPECT_EQ(app->OpenDialogTable.TransferJob(), nullptr) << dialogId;
  }
  EXPECT_TRUE(boxes.Texts().empty());
}

}  // namespace
}  // namespace gw::test
