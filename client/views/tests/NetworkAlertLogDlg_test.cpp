// The Network Alert Log dialog on its template, with the client's application object on a
// scripted server: what it asks when it opens, the retrieval each reply 151 starts (one at a
// time), Apply's refusals and what enables it, what a failed retrieval or the local link says,
// and a dialog that goes while its retrieval runs.
#include "ClientWindowTest.h"

#include "client/app/DialogSlots.h"
#include "client/app/NetworkAlertLogParser.h"
#include "client/app/Translate.h"
#include "common/TranslateText.h"
#include "client/views/NetworkAlertLogDlg.h"
#include "client/app/ClientTexts.h"
#include "client/app/DateTime.h"
#include "platform/gui/Container.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Grab.h"
#include "platform/gui/WindowGeometry.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QStyle>

#include <algorithm>

namespace gw::test {
namespace {

using namespace std::chrono;

constexpr year_month_day kApril7{year(1998), April, day(7)};

// The main window the link's notifications go to.
class MainStandIn : public CDialog {
 public:
  MainStandIn() { Create(106, nullptr, nullptr); }
};

class NetworkAlertLogDialog : public ClientWindowTest {
 protected:
  void SetUp() override {
    ClientWindowTest::SetUp();
    main = std::make_unique<MainStandIn>();
    ASSERT_NE(main->Handle(), nullptr);
    app->SetMainDialog(main.get());
    app->LinkHooks().toDialog = [this](int slot, int code, std::string_view body) {
      if (slot == SLOT_NETWORK_ALERT_LOG && code == 151) ++settingsReplies;
      if (slot == SLOT_TRANSFER_JOB) return app->OpenDialogTable.ReplyToTransferJob(code, body);
      OpenDialog* dialog = app->OpenDialogTable.Get(slot);
      return dialog && dialog->OnReply(code, body);
    };
    ConnectTo(peer);
  }
  void TearDown() override {
    dialog.reset();
    if (app) {
      app->Disconnect(false);
      app->SetMainDialog(nullptr);
    }
    main.reset();
    ClientWindowTest::TearDown();
  }

  // The dialog, opened on 7 April 1998 and shown.
  void Open() {
    dialog = std::make_unique<CNetworkAlertLogDlg>(main->Handle(), kApril7);
    ASSERT_NE(dialog->Handle(), nullptr);
    SetWindowPos(dialog->Handle(), {}, SWP_SHOW);
  }
  QWidget* Window() const { return dialog->Handle(); }
  int Count(const std::string& prefix) const {
    const std::vector<std::string> received = peer.Received();
    return static_cast<int>(std::count_if(received.begin(), received.end(),
                                          [&](const std::string& m) { return m.rfind(prefix, 0) == 0; }));
  }
  bool RetrievalEnded() const { return !dialog->Job() && !dialog->List().IsRedrawHeld(); }
  // Reply 151 as the server sends it; the dialog starts a retrieval and asks for the list.
  // It returns once this retrieval's own request has reached the peer, not an earlier one's.
  void SendLoggingSettings() {
    const int asked = Count("380,2,0");
    ASSERT_TRUE(peer.Send("151,1,15,1,1,ALPHA||"));
    ASSERT_TRUE(PumpUntil([&] { return dialog->Job() != nullptr; }));
    ASSERT_TRUE(PumpUntil([&] { return Count("380,2,0") > asked; }));
  }

  ScriptedPeer peer;
  int settingsReplies = 0;  // replies 151 handed to slot 8
  std::unique_ptr<MainStandIn> main;
  std::unique_ptr<CNetworkAlertLogDlg> dialog;
};

TEST_F(NetworkAlertLogDialog, OpensOnTodayForEverySystemAndAsksForTheLoggingSettings) {
  app->m_nDateFormat = 2;
  Open();
  PictureOnFailure picture([this] { return Window(); });
  EXPECT_EQ(QueryWindowText(Window()), "Network Alert Log - 127.0.0.1");
  EXPECT_EQ(Text(Window(), kAlertLogBegin), "07/04/1998");
  EXPECT_EQ(Text(Window(), kAlertLogEnd), "07/04/1998");
  EXPECT_EQ(Text(Window(), kAlertLogCaption), "April  7, 1998");
  QWidget* systems = Control(Window(), kAlertLogSystems);
  ASSERT_EQ(ListItemCount(systems), 1);
  EXPECT_EQ(ListItemText(systems, 0), "(All)");
  EXPECT_EQ(ListSelection(systems), 0);
  EXPECT_FALSE(IsEnabled(Window(), kAlertLogApply));
  EXPECT_EQ(app->OpenDialogTable.Get(SLOT_NETWORK_ALERT_LOG), dialog.get());
  ASSERT_TRUE(peer.WaitForMessage("150"));
  EXPECT_EQ(dialog->Job(), nullptr);  // the retrieval waits for the reply

  // Seven columns: a lamp, five titled and the hidden key, sized to the viewport.
  const CContainer& list = dialog->List();
  EXPECT_EQ(list.GetColumnCount(), kAlertLogColumns);
  EXPECT_EQ(list.GetRecordCount(), 0);

  dialog.reset();
  EXPECT_EQ(app->OpenDialogTable.Get(SLOT_NETWORK_ALERT_LOG), nullptr);
}

TEST_F(NetworkAlertLogDialog, EachReply151RetrievesOnceAtATimeBehindTheLoadingRow) {
  Open();
  ASSERT_TRUE(peer.WaitForMessage("150"));
  SendLoggingSettings();
  EXPECT_EQ(app->OpenDialogTable.TransferJob(), dialog->Job());
  // The loading row stays on the screen, held, while the rows gather.
  EXPECT_TRUE(dialog->List().IsRedrawHeld());
  EXPECT_EQ(dialog->List().GetRecordCount(), 0);
  EXPECT_EQ(dialog->Job()->m_nFirstDate, 19980407);
  EXPECT_EQ(dialog->Job()->m_nLastDate, 19980407);

  // A further 151 while the retrieval runs starts no second one.
  const CNetworkAlertLogParser* running = dialog->Job();
  ASSERT_TRUE(peer.Send("151,1,15,1,1,ALPHA||"));
  ASSERT_TRUE(PumpUntil([&] { return settingsReplies == 2; }));
  EXPECT_EQ(dialog->Job(), running);
  EXPECT_EQ(Count("380,"), 1);

  // No log files: the loading row goes, nothing is said.
  ASSERT_TRUE(peer.Send("381||"));
  ASSERT_TRUE(PumpUntil([&] { return RetrievalEnded(); }));
  EXPECT_EQ(dialog->List().GetRecordCount(), 0);
  EXPECT_EQ(app->OpenDialogTable.TransferJob(), nullptr);
  EXPECT_TRUE(boxes.Texts().empty());

  // Once it has ended, the next 151 retrieves again.
  SendLoggingSettings();
  EXPECT_EQ(Count("380,"), 2);
  ASSERT_TRUE(peer.Send("381||"));
  ASSERT_TRUE(PumpUntil([&] { return RetrievalEnded(); }));
}

TEST_F(NetworkAlertLogDialog, ARetrievalThatFailsSaysSoOverTheRows) {
  Open();
  SendLoggingSettings();
  // A listed name that is no bare file name ends the job with status 5.
  ASSERT_TRUE(peer.Send("381,../19980401.EVT||"));
  ASSERT_TRUE(PumpUntil([&] { return RetrievalEnded(); }));
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Unable to retrieve the log files"}));
  ASSERT_FALSE(boxes.Boxes().empty());
  EXPECT_EQ(boxes.Boxes().front().caption, "Gridwarden");
  EXPECT_EQ(dialog->List().GetRecordCount(), 0);
}

TEST_F(NetworkAlertLogDialog, OnTheLocalLinkItSaysLogFilesNeedATcpConnection) {
  Open();
  ASSERT_TRUE(peer.WaitForMessage("150"));
  app->m_bTcpMode = false;
  dialog->StartRetrieval();
  EXPECT_EQ(dialog->Job(), nullptr);
  EXPECT_FALSE(dialog->List().IsRedrawHeld());
  EXPECT_EQ(boxes.Texts(),
            (std::vector<std::string>{"Log files can be viewed only over a TCP/IP connection"}));
  app->m_bTcpMode = true;
  EXPECT_EQ(Count("380,"), 0);
}

TEST_F(NetworkAlertLogDialog, ApplyRefusesABadRangeWithItsMessageAndFocus) {
  Open();
  ASSERT_TRUE(peer.WaitForMessage("150"));
  struct Case {
    const char* begin;
    const char* end;
    const char* message;
    int focus;
  };
  const Case cases[] = {
      {"04/31/1998", "04/07/1998", "Invalid beginning date", kAlertLogBegin},
      {"04/01/1998", "1998-04-07", "Invalid ending date", kAlertLogEnd},
      {"04/08/1998", "04/07/1998", "The beginning date must be less than or equal to the ending date",
       kAlertLogBegin},
  };
  for (const Case& c : cases) {
    SetText(Window(), kAlertLogBegin, c.begin);
    SetText(Window(), kAlertLogEnd, c.end);
    EXPECT_TRUE(IsEnabled(Window(), kAlertLogApply)) << "a changed date enables Apply";
    ASSERT_TRUE(Click(Window(), kAlertLogApply));
    const std::vector<std::string> texts = boxes.Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), c.message);
    EXPECT_EQ(FocusId(Window()), c.focus) << c.message;
    EXPECT_EQ(Text(Window(), kAlertLogCaption), "April  7, 1998");
    EXPECT_EQ(dialog->Job(), nullptr);
  }
  EXPECT_EQ(boxes.Boxes().back().caption, "Gridwarden");
  EXPECT_EQ(Count("380,"), 0);

  // A reply 151 now retrieves the last good range, not the refused one.
  SendLoggingSettings();
  EXPECT_EQ(dialog->Job()->m_nFirstDate, 19980407);
  EXPECT_EQ(dialog->Job()->m_nLastDate, 19980407);
  ASSERT_TRUE(peer.Send("381||"));
  ASSERT_TRUE(PumpUntil([&] { return RetrievalEnded(); }));

  // A good range: the caption joins both days, Apply is disabled and the retrieval asks.
  SetText(Window(), kAlertLogBegin, "03/10/1998");
  SetText(Window(), kAlertLogEnd, "04/01/1998");
  ASSERT_TRUE(Click(Window(), kAlertLogApply));
  EXPECT_EQ(Text(Window(), kAlertLogCaption), "March 10, 1998  -  April  1, 1998");
  EXPECT_FALSE(IsEnabled(Window(), kAlertLogApply));
  ASSERT_NE(dialog->Job(), nullptr);
  EXPECT_EQ(dialog->Job()->m_nFirstDate, 19980310);
  EXPECT_EQ(dialog->Job()->m_nLastDate, 19980401);
  ASSERT_TRUE(peer.WaitForMessage("380,2,0"));
  ASSERT_TRUE(peer.Send("381||"));
  ASSERT_TRUE(PumpUntil([&] { return RetrievalEnded(); }));

  // A system chosen in the list enables Apply too.
  QWidget* systems = Control(Window(), kAlertLogSystems);
  ListInsertItem(systems, LIT_SORTASCENDING, "SRV");
  EXPECT_FALSE(IsEnabled(Window(), kAlertLogApply));
  ListSelectItem(systems, 1);
  EXPECT_TRUE(IsEnabled(Window(), kAlertLogApply));
}

TEST_F(NetworkAlertLogDialog, SpeaksTheUsersLanguage) {
  const std::string folder = TranslationFolder();
  SetTranslationFolder(std::string(GW_RESOURCES_DIR) + "/gward");
  SetClientLanguage("FR");
  app->m_nDateFormat = 3;
  Open();
  EXPECT_EQ(QueryWindowText(Window()), "Journal des alertes réseau - 127.0.0.1");
  EXPECT_EQ(Text(Window(), 495), "Filtre de système");
  EXPECT_EQ(Text(Window(), kAlertLogApply), "Appliquer");
  EXPECT_EQ(Text(Window(), kAlertLogCaption), "7 avril 1998");
  EXPECT_EQ(ListItemText(Control(Window(), kAlertLogSystems), 0), "(Tous)");
  SetText(Window(), kAlertLogBegin, "07/04/1998");  // the other layout's separator
  ASSERT_TRUE(Click(Window(), kAlertLogApply));
  SetClientLanguage("EN");
  SetTranslationFolder(folder);
  ASSERT_FALSE(boxes.Boxes().empty());
  EXPECT_EQ(boxes.Boxes().back().text, "Date de début non valide");
  EXPECT_EQ(boxes.Boxes().back().caption, "Gridwarden");
}

// Rows widen the date and time columns to their longest cell in every date and hour layout;
// the columns given by the viewport stay as they are.
TEST_F(NetworkAlertLogDialog, TheDateAndTimeColumnsFitTheirCells) {
  Open();
  auto* list = dynamic_cast<Container*>(dialog->List().Window());
  ASSERT_NE(list, nullptr);
  const int systemWidth = list->ColumnWidth(kAlertSystemColumn);
  const int lampWidth = list->ColumnWidth(kAlertLampColumn);
  const struct {
    const char* date;
    const char* time;
  } rows[] = {{"01/04/1998", "11:59:58 PM"}, {"1998-12-31", "23:59:58"}};
  for (const auto& r : rows) {
    LogTable table;
    table.AddRow();
    table.AddLamp(3);
    table.AddText(r.date);
    table.AddText(r.time);
    table.AddText("SRV");
    table.AddText("Utility Power Failure");
    table.AddText("System");
    table.AddText("19980104235958");
    dialog->ShowRows(table);
  }
  const QFontMetrics metrics(list->font());
  for (const auto& r : rows) {
    EXPECT_GT(list->ColumnWidth(kAlertDateColumn), metrics.horizontalAdvance(QString::fromUtf8(r.date)) + 4) << r.date;
    EXPECT_GT(list->ColumnWidth(kAlertTimeColumn), metrics.horizontalAdvance(QString::fromUtf8(r.time)) + 4) << r.time;
  }
  EXPECT_EQ(list->ColumnWidth(kAlertSystemColumn), systemWidth);
  EXPECT_EQ(list->ColumnWidth(kAlertLampColumn), lampWidth);
}

// The system column fits the longest system name shown, whole, in every language, and the
// events column gives up the room it takes, so that the list keeps its width; Escape ends the
// dialog.
TEST_F(NetworkAlertLogDialog, TheSystemColumnFitsTheLongestNameInEveryLanguage) {
  const std::string folder = TranslationFolder();
  SetTranslationFolder(std::string(GW_RESOURCES_DIR) + "/gward");
  const std::vector<std::string> systems = {"SRV", "BRAVO-STORAGE-01", "alpha"};
  for (const char* language : {"EN", "FR", "GE", "SP"}) {
    SCOPED_TRACE(language);
    SetClientLanguage(language);
    Open();
    PictureOnFailure picture([this] { return dialog ? dialog->Handle() : nullptr; });
    auto* list = dynamic_cast<Container*>(dialog->List().Window());
    ASSERT_NE(list, nullptr);
    const int eventsBefore = list->ColumnWidth(kAlertEventColumn);
    LogTable table;
    for (const std::string& system : systems) {
      table.AddRow();
      table.AddLamp(1);
      table.AddText("04/07/1998");
      table.AddText("13:05:09");
      table.AddText(system);
      table.AddText(TranslateClientText("Utility Power Failure"));
      table.AddText(GetCategoryName(1));
      table.AddText("19980407130509");
    }
    dialog->ShowRows(table);
    QApplication::processEvents();

    // What the item view keeps free either side of a cell's text.
    const int margins = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
    const QFontMetrics metrics(list->font());
    for (const std::string& system : systems) {
      EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(system)) + margins, list->ColumnWidth(kAlertSystemColumn))
          << "\"" << system << "\" is cut";
    }
    int total = 0;
    for (int column = 1; column <= list->ColumnCount(); ++column) {
      if (!list->isColumnHidden(column - 1)) total += list->ColumnWidth(column);
    }
    EXPECT_LE(total, list->viewport()->width()) << "the columns run past the list";
    EXPECT_LT(list->ColumnWidth(kAlertEventColumn), eventsBefore) << "the events column gives way";
    QDir().mkpath(GW_VIEWS_ARTEFACTS);
    EXPECT_TRUE(GrabWindowToPng(Window(), std::string(GW_VIEWS_ARTEFACTS) + "/network-alert-log-" + language + ".png"));

    CloseGestures().front().close(Window());  // Escape
    EXPECT_TRUE(PumpUntil([] { return FindDialog(kNetworkAlertLogDialog) == nullptr; }, 5000)) << "Escape ends it";
    dialog.reset();
  }
  SetClientLanguage("EN");
  SetTranslationFolder(folder);
}

// The logged times show on the clock the user chose.
TEST_F(NetworkAlertLogDialog, LoggedTimesShowOnTheUsersClock) {
  Open();
  for (const bool twentyFourHour : {false, true}) {
    gw::SetTwentyFourHourClock(twentyFourHour);
    LogTable table;
    for (const char* time : {"13:05:09", "00:30:00"}) {
      table.AddRow();
      table.AddLamp(3);
      table.AddText("03/15/1998");
      table.AddText(time);
      table.AddText("SRV");
      table.AddText("Utility Power Failure");
      table.AddText("System");
      table.AddText(std::string("19980315") + time);
    }
    const int before = dialog->List().GetRecordCount();
    dialog->ShowRows(table);
    EXPECT_EQ(dialog->List().GetCellText(before + 1, kAlertTimeColumn), twentyFourHour ? "13:05:09" : "01:05:09 PM");
    EXPECT_EQ(dialog->List().GetCellText(before + 2, kAlertTimeColumn), twentyFourHour ? "00:30:00" : "12:30:00 AM");
  }
}

TEST_F(NetworkAlertLogDialog, ADialogThatGoesWhileItsRetrievalRunsStopsItFirst) {
  int transfers = 0;
  for (const bool closeAll : {false, true}) {
    Open();
    SendLoggingSettings();
    // The file is taken; the worker now waits for the server's connection back.
    ASSERT_TRUE(peer.Send("381,19980401.EVT||"));
    ++transfers;
    ASSERT_TRUE(PumpUntil([&] { return Count("801,") == transfers; }));
    ASSERT_NE(dialog->Job(), nullptr);
    EXPECT_TRUE(dialog->Job()->Running());
    if (closeAll) app->CloseAllDialogs();  // the program's end: the job first, then the dialogs
    dialog.reset();
    EXPECT_EQ(app->OpenDialogTable.TransferJob(), nullptr);
    EXPECT_EQ(app->OpenDialogTable.Get(SLOT_NETWORK_ALERT_LOG), nullptr);
    EXPECT_TRUE(boxes.Texts().empty()) << closeAll;
  }
}

}  // namespace
}  // namespace gw::test
