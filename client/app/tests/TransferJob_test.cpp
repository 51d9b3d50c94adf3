// The retrieval job against a scripted server: the course of a retrieval and its messages, the
// date choice of files, progress and Cancel, and the hostile and broken cases: a name that
// climbs out of the copy folder, a caller that is not the server, a cut file, no connection,
// no report, a link that goes, and an owner that goes while the worker runs.
#include <gtest/gtest.h>

#include "LogFixtures.h"
#include "QtTestApp.h"
#include "ScriptedLogServer.h"
#include "TestSupport.h"
#include "client/app/CalendarParsers.h"
#include "client/app/DataLogParser.h"
#include "client/framework/Dialog.h"
#include "client/framework/ProgressDlg.h"
#include "platform/PrivateFolder.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "platform/gui/Window.h"

#include <QApplication>

#include <filesystem>
#include <memory>

namespace {

using namespace std::chrono_literals;
using gw::test::PumpUntil;
using gw::test::ScriptedLink;
using gw::test::ScriptedLogServer;

// A viewer as the log views are: it keeps the job in slot 30, takes the rows of each file as it
// arrives, and at the end reads the status, deletes the job and clears the slot.
class ViewerStandIn : public CDialog {
 public:
  explicit ViewerStandIn(CTransferJob** slot) : m_slot(slot) {}
  ~ViewerStandIn() override {
    // A viewer that goes while its job runs stops the job first.
    if (*m_slot) {
      delete *m_slot;
      *m_slot = nullptr;
    }
  }

  gw::MResult OnTransferData(CTransferJob* job) override {
    ++dataMessages;
    if (auto* parser = dynamic_cast<CDataLogParser*>(job)) {
      const gw::LogTable rows = parser->TakeRows();
      for (std::size_t row = 0; row < rows.RowCount(); ++row) this->rows.push_back(rows.RowText(row));
    }
    if (onData) onData(job);
    return 0;
  }
  gw::MResult OnTransferDone(CTransferJob* job) override {
    ++doneMessages;
    status = job->m_nStatus;
    if (job->m_pProgressDlg) progressAtEnd = job->m_pProgressDlg->GetPos();
    EXPECT_EQ(job, *m_slot);
    if (keepJob) {
      job->CloseProgress();
    } else {
      delete job;
    }
    *m_slot = nullptr;
    if (onDone) onDone();
    return 0;
  }

  int dataMessages = 0;
  int doneMessages = 0;
  std::int32_t status = -1;
  int progressAtEnd = -1;
  std::vector<std::string> rows;
  bool keepJob = false;
  std::function<void(CTransferJob*)> onData;
  std::function<void()> onDone;

 private:
  CTransferJob** m_slot;
};

class TransferJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gw::test::EnsureQtApplication();
    std::string error;
    ASSERT_TRUE(gw::LoadProgramResources("clientapptest", &error)) << error;
    m_previousSink = gw::SetMessageBoxSink([this](const gw::MessageBoxRequest& box) {
      boxes.push_back(box.text);
      return gw::MBID_OK;
    });
    server = std::make_unique<ScriptedLogServer>(&slot);
    link = std::make_shared<ScriptedLink>(*server);
    for (const char* name : {"19980301.DAT", "19980302.DAT", "19980309.DAT", "19980315.DAT"}) {
      std::string content;
      ASSERT_TRUE(gw::ReadTextFile(gw::test::FixtureLog(std::string("Data/") + name), content));
      server->AddFile(name, content);
    }
  }
  void TearDown() override {
    viewer.reset();
    server.reset();
    gw::SetMessageBoxSink(m_previousSink);
  }

  // A data-log job of the range 10 March 1998 to 20 March 1998 for the viewer, in slot 30.
  CDataLogParser& StartDataLog(std::shared_ptr<gw::RetrievalLink> through = nullptr,
                               const CTransferJob::Limits& limits = {}) {
    auto* parser = new CDataLogParser(LOG_DATA, viewer.get());
    DataLogView view;
    view.variableColumns = 4;
    parser->SetView(view);
    parser->SetLink(through ? through : link);
    parser->SetLimits(limits);
    CTransferJob::Timeouts timeouts;
    timeouts.connection = 1500ms;
    timeouts.report = 1500ms;
    timeouts.idle = 3000ms;
    parser->SetTimeouts(timeouts);
    slot = parser;
    parser->SetDateRange("03/10/1998", "03/20/1998", 0);
    EXPECT_EQ(parser->Start(), TRANSFER_OK);
    return *parser;
  }
  bool WaitForEnd() { return PumpUntil([&] { return viewer->doneMessages > 0; }); }
  // The files left in the copy folder.
  std::vector<std::string> Copies() const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(cache.File("gridwarden/temp"), error)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  gw::test::TempDir cache;
  gw::test::ScopedEnv cacheHome{"XDG_CACHE_HOME", cache.Path()};
  CTransferJob* slot = nullptr;
  std::unique_ptr<ViewerStandIn> viewer = std::make_unique<ViewerStandIn>(&slot);
  std::unique_ptr<ScriptedLogServer> server;
  std::shared_ptr<ScriptedLink> link;
  std::vector<std::string> boxes;

 private:
  gw::MessageBoxSink m_previousSink;
};

TEST_F(TransferJobTest, FetchesAndAnalysesEachFileOfTheRangeInListOrder) {
  server->SetList("19980301.DAT,19980302.DAT,19980309.DAT,19980315.DAT");
  const std::int32_t before = CTransferJob::LastTransferNumber();
  CDataLogParser& job = StartDataLog();
  CProgressDlg* progress = job.m_pProgressDlg.get();
  ASSERT_NE(progress, nullptr);
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(viewer->status, TRANSFER_OK);
  EXPECT_EQ(slot, nullptr);
  // One message per analysed file; the rows in file order.
  EXPECT_EQ(viewer->dataMessages, 3);
  ASSERT_EQ(viewer->rows.size(), 9u);
  EXPECT_EQ(viewer->rows.front(), "19980310|03/10/1998|00:00:00|118.5|2|100|27.4");
  EXPECT_EQ(viewer->rows.back(), "19980315|03/15/1998|23:59:45|118.3|0|38|25.0");

  // The list by the normal path, then per accepted file 801 on the link and the client's own
  // report after the server's; numbers count on for the process.
  const auto requests = server->Requests();
  ASSERT_EQ(requests.front(), "380,0,0");
  const auto transfers = server->RequestsOf("801");
  ASSERT_EQ(transfers.size(), 3u);
  const char* names[] = {"19980301.DAT", "19980309.DAT", "19980315.DAT"};
  for (int i = 0; i < 3; ++i) {
    const std::string number = std::to_string(before + 1 + i);
    EXPECT_NE(transfers[i].find("," + number + "," + names[i] + ",0"), std::string::npos) << transfers[i];
  }
  EXPECT_EQ(server->RequestsOf("803"),
            (std::vector<std::string>{"803," + std::to_string(before + 1) + ",1,19980301.DAT",
                                      "803," + std::to_string(before + 2) + ",1,19980309.DAT",
                                      "803," + std::to_string(before + 3) + ",1,19980315.DAT"}));
  EXPECT_EQ(CTransferJob::LastTransferNumber(), before + 3);
  // Every copy was deleted after its analysis; nothing was shown.
  EXPECT_TRUE(Copies().empty());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(TransferJobTest, ProgressRunsThreeStepsPerListedFileAndTheOwnerIsDisabledMeanwhile) {
  viewer->Create(106, nullptr, nullptr);  // any window stands for the viewer's
  ASSERT_NE(viewer->Handle(), nullptr);
  server->SetList("19980301.DAT,19980302.DAT");
  CDataLogParser& job = StartDataLog();
  EXPECT_FALSE(gw::IsWindowEnabled(viewer->Handle()));
  int positionAtData = -1;
  bool enabledAtEnd = false;
  viewer->onData = [&](CTransferJob* running) { positionAtData = running->m_pProgressDlg->GetPos(); };
  viewer->keepJob = true;
  viewer->onDone = [&] { enabledAtEnd = gw::IsWindowEnabled(viewer->Handle()); };
  ASSERT_TRUE(WaitForEnd());
  // The accepted file has stepped once when chosen and once when fetched; its third step
  // follows its data message. The file not accepted takes its three steps at once.
  EXPECT_EQ(positionAtData, 2);
  EXPECT_EQ(viewer->progressAtEnd, 6);
  EXPECT_TRUE(enabledAtEnd);  // closing the progress dialog enabled the owner again
  delete &job;
}

TEST_F(TransferJobTest, AnEmptyListEndsTheJobAtOnceWithoutAWorker) {
  server->SetList("");
  StartDataLog();
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(viewer->status, TRANSFER_NO_FILES);
  EXPECT_EQ(viewer->dataMessages, 0);
  EXPECT_TRUE(server->RequestsOf("801").empty());
}

TEST_F(TransferJobTest, ANameThatIsNoBareFileNameEndsTheJobAndWritesNothing) {
  struct Case {
    const char* list;
    int analysed;  // files analysed before the bad name
  };
  const Case cases[] = {
      {"19980315.DAT,../evil.DAT,19980309.DAT", 1},
      {"../../19980315.DAT", 0},
      {"19980315.DAT,19980316", 1},  // no "."
      {"sub/19980315.DAT", 0},
      {".19980315.DAT", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    viewer = std::make_unique<ViewerStandIn>(&slot);
    server->SetList(c.list);
    server->AddFile("../evil.DAT", "1998,03,15,00:00:00,1\n");
    StartDataLog();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(viewer->status, TRANSFER_BAD_NAME);
    EXPECT_EQ(viewer->dataMessages, c.analysed);
    EXPECT_FALSE(std::filesystem::exists(cache.File("gridwarden/evil.DAT")));
    EXPECT_FALSE(std::filesystem::exists(cache.File("evil.DAT")));
    EXPECT_TRUE(Copies().empty());
  }
  for (const std::string& request : server->RequestsOf("801")) {
    EXPECT_EQ(request.find(".."), std::string::npos) << request;
  }
}

TEST_F(TransferJobTest, ACallerThatIsNotTheServerIsTurnedAway) {
  // A connect from 127.0.0.2 before the real one from 127.0.0.1.
  server->SetList("19980315.DAT");
  ScriptedLogServer::Transfer script;
  script.impostors = {"127.0.0.2"};
  server->SetTransfers({script});
  StartDataLog();
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(viewer->status, TRANSFER_OK);
  ASSERT_EQ(viewer->rows.size(), 3u);
  for (const std::string& row : viewer->rows) EXPECT_EQ(row.find("evil"), std::string::npos) << row;
}

TEST_F(TransferJobTest, AFileTheServerReportsAsFailedIsNotAnalysed) {
  // The server ends the data after a failed send as it ends a whole file: only its report
  // ("803,<n>,0,...") tells a cut file, which is then deleted unread.
  server->SetList("19980301.DAT,19980315.DAT");
  ScriptedLogServer::Transfer cut;
  cut.cutAfter = 50;
  cut.report = 0;
  server->SetTransfers({cut});
  StartDataLog();
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(viewer->status, TRANSFER_RECEIVE_FAILED);
  EXPECT_EQ(viewer->dataMessages, 0);
  EXPECT_TRUE(viewer->rows.empty());
  EXPECT_TRUE(Copies().empty());
  EXPECT_TRUE(server->RequestsOf("803").empty());  // nothing claims success
  EXPECT_EQ(server->RequestsOf("801").size(), 1u);  // the next file is not fetched
}

// A file beyond what one file may bring, or one that takes the retrieval beyond what it may
// bring, is refused as a failed receive: its copy is deleted unread, the server is told, and
// only the files before it are shown.
TEST_F(TransferJobTest, FilesBeyondTheRetrievalsLimitsAreRefused) {
  std::string first;
  std::string second;
  ASSERT_TRUE(gw::ReadTextFile(gw::test::FixtureLog("Data/19980315.DAT"), first));
  ASSERT_TRUE(gw::ReadTextFile(gw::test::FixtureLog("Data/19980309.DAT"), second));
  const std::uint64_t ample = std::uint64_t(1) << 30;
  const struct {
    const char* name;
    CTransferJob::Limits limits;
    int shownFiles;
  } cases[] = {
      {"the second file beyond a file's limit", {second.size() - 1, ample}, 1},
      {"the second file beyond the retrieval's limit", {ample, first.size() + second.size() - 1}, 1},
      {"both within the limits", {second.size(), first.size() + second.size()}, 2},
  };
  ASSERT_GT(second.size(), first.size());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    viewer = std::make_unique<ViewerStandIn>(&slot);
    boxes.clear();
    server->SetList("19980315.DAT,19980309.DAT");
    const std::size_t reportsBefore = server->RequestsOf("803").size();
    const std::int32_t before = CTransferJob::LastTransferNumber();
    StartDataLog(nullptr, c.limits);
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(viewer->dataMessages, c.shownFiles);
    EXPECT_TRUE(Copies().empty());
    const auto reports = server->RequestsOf("803");
    ASSERT_EQ(reports.size(), reportsBefore + 2);
    if (c.shownFiles == 2) {
      EXPECT_EQ(viewer->status, TRANSFER_OK);
      EXPECT_TRUE(boxes.empty());
      continue;
    }
    EXPECT_EQ(viewer->status, TRANSFER_RECEIVE_FAILED);
    EXPECT_EQ(boxes, std::vector<std::string>{"Error receiving file - 27"});
    EXPECT_EQ(reports.back(), "803," + std::to_string(before + 2) + ",0,Error receiving file - 27");
  }
}

TEST_F(TransferJobTest, AReportThatOvertakesTheDataCountsAndNoReportFails) {
  server->SetList("19980315.DAT,19980309.DAT");
  ScriptedLogServer::Transfer early;
  early.reportBeforeData = true;
  ScriptedLogServer::Transfer silent;
  silent.report = -1;
  server->SetTransfers({early, silent});
  StartDataLog();
  ASSERT_TRUE(WaitForEnd());
  // The first file counts; the second's data ended without a report within the wait.
  EXPECT_EQ(viewer->dataMessages, 1);
  EXPECT_EQ(viewer->status, TRANSFER_RECEIVE_FAILED);
  EXPECT_TRUE(Copies().empty());
}

TEST_F(TransferJobTest, NoConnectionFromTheServerEndsAfterTheWaitWithAMessage) {
  server->SetList("19980315.DAT");
  ScriptedLogServer::Transfer none;
  none.connect = false;
  server->SetTransfers({none});
  StartDataLog();
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(viewer->status, TRANSFER_RECEIVE_FAILED);
  EXPECT_EQ(boxes, std::vector<std::string>{"Timed out waiting for server connection"});
  EXPECT_TRUE(server->RequestsOf("803").empty());  // no report goes to the server
}

TEST_F(TransferJobTest, OnTheSharedMemoryLinkNothingCanBeFetched) {
  server->SetList("19980315.DAT");
  StartDataLog(std::make_shared<ScriptedLink>(*server, false));
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(viewer->status, TRANSFER_RECEIVE_FAILED);
  EXPECT_TRUE(server->RequestsOf("801").empty());
}

TEST_F(TransferJobTest, ALocalFileThatCannotBeMadeIsSaidAndNothingIsAsked) {
  // The copy folder is a file: nothing can be made in it.
  cache.Write("gridwarden/temp", "in the way");
  server->SetList("19980315.DAT");
  StartDataLog();
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(viewer->status, TRANSFER_RECEIVE_FAILED);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("19980315.DAT : Unable to open local file!"), std::string::npos) << boxes[0];
  EXPECT_TRUE(server->RequestsOf("801").empty());
}

TEST_F(TransferJobTest, CancelDuringAFetchLetsItFinishAndAnalysesNothingMore) {
  // Pressing Cancel during a fetch lets that fetch finish; the job then ends with status 2
  // without analysing that file.
  server->SetList("19980301.DAT,19980315.DAT");
  CDataLogParser* job = nullptr;
  ScriptedLogServer::Transfer pressed;
  pressed.beforeConnect = [&] {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { job->m_pProgressDlg->OnCancel(); }, Qt::BlockingQueuedConnection);
  };
  server->SetTransfers({pressed});
  job = &StartDataLog();
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(viewer->status, TRANSFER_CANCELLED);
  EXPECT_EQ(viewer->dataMessages, 0);
  EXPECT_EQ(server->RequestsOf("803").size(), 1u);  // the fetch itself finished
  EXPECT_EQ(server->RequestsOf("801").size(), 1u);
}

TEST_F(TransferJobTest, TheLinkLostDuringTheDataEndsTheJobCleanly) {
  // The main link dropped mid-transfer: the client's report cannot go out, the server's never
  // comes, the lost server cancels the job; the owner still gets its message and frees it.
  server->SetList("19980301.DAT,19980315.DAT");
  ScriptedLogServer::Transfer dropped;
  dropped.report = -1;
  dropped.duringData = [&] {
    link->Drop();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] {
          if (slot) slot->Cancel();
        },
        Qt::QueuedConnection);
  };
  server->SetTransfers({dropped});
  StartDataLog();
  ASSERT_TRUE(WaitForEnd());
  EXPECT_TRUE(viewer->status == TRANSFER_CANCELLED || viewer->status == TRANSFER_RECEIVE_FAILED) << viewer->status;
  EXPECT_TRUE(server->RequestsOf("803").empty());
  EXPECT_EQ(server->RequestsOf("801").size(), 1u);
}

TEST_F(TransferJobTest, AViewerThatGoesWhileItsJobWaitsStopsTheJobAtOnce) {
  server->SetList("19980315.DAT");
  ScriptedLogServer::Transfer none;
  none.connect = false;
  server->SetTransfers({none});
  CDataLogParser& job = StartDataLog();
  CTransferJob::Timeouts slow;
  slow.connection = 60s;
  job.SetTimeouts(slow);
  ASSERT_TRUE(PumpUntil([&] { return !server->RequestsOf("801").empty() && server->Idle(); }));
  const auto before = std::chrono::steady_clock::now();
  viewer.reset();  // deletes the running job
  EXPECT_LT(std::chrono::steady_clock::now() - before, 10s);
  EXPECT_EQ(slot, nullptr);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(TransferJobTest, StoppingWhileTheWorkerWaitsToHandOverDoesNotDeadlock) {
  // The worker has sent WM_TRANSFERDONE (it waits for the GUI thread) while the GUI thread,
  // not yet having handled it, stops the job.
  server->SetList("19980315.DAT");
  bool stopped = false;
  viewer->onData = [&](CTransferJob* running) {
    // Queued now, while the worker still waits for this message: it runs before the worker's
    // hand-over, which the worker queues only after this message.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&, running] {
          for (int i = 0; i < 2000 && running->Running(); ++i) std::this_thread::sleep_for(5ms);
          EXPECT_FALSE(running->Running());  // the worker now waits for the hand-over
          delete running;
          slot = nullptr;
          stopped = true;
        },
        Qt::QueuedConnection);
  };
  StartDataLog();
  ASSERT_TRUE(PumpUntil([&] { return stopped; }));
  QCoreApplication::processEvents();  // the hand-over, still queued, finds nobody
  EXPECT_EQ(viewer->doneMessages, 0);
}

TEST_F(TransferJobTest, AViewerThatDeletesItsJobInTheDataMessageEndsIt) {
  server->SetList("19980301.DAT,19980315.DAT");
  viewer->onData = [&](CTransferJob* job) {
    delete job;
    slot = nullptr;
  };
  StartDataLog();
  ASSERT_TRUE(PumpUntil([&] { return viewer->dataMessages > 0 && slot == nullptr; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(viewer->dataMessages, 1);
  EXPECT_EQ(viewer->doneMessages, 0);
}

TEST_F(TransferJobTest, AKeptJobServesOneRetrievalAfterAnotherEvenFromItsOwnEnd) {
  // The calendar's parsers live for the run; the next retrieval may start from the owner's
  // handling of the last one's end.
  std::string event;
  ASSERT_TRUE(gw::ReadTextFile(gw::test::FixtureLog("Event/19980315.EVT"), event));
  server->AddFile("19980315.EVT", event);
  server->SetList("19980315.EVT");
  CCalendarDayParser day(LOG_EVENT, viewer.get());
  day.SetLink(link);
  day.SetFileNames("", "", "19980315");
  day.SetDay("19980315");
  viewer->keepJob = true;
  int runs = 0;
  std::vector<std::size_t> rowCounts;
  viewer->onDone = [&] {
    rowCounts.push_back(day.Rows().RowCount());
    if (++runs < 3) {
      slot = &day;
      day.Start();
    }
  };
  slot = &day;
  day.Start();
  ASSERT_TRUE(PumpUntil([&] { return runs == 3; }));
  EXPECT_EQ(rowCounts, (std::vector<std::size_t>{2, 2, 2}));  // each run starts afresh
  EXPECT_EQ(viewer->status, TRANSFER_OK);
}

TEST_F(TransferJobTest, TheProgramsEndStopsARunningCalendarRetrieval) {
  server->SetList("19980315.EVT");
  ScriptedLogServer::Transfer none;
  none.connect = false;
  server->SetTransfers({none});
  CCalendarMonthParser& month = CalendarMonthParser(viewer.get());
  month.SetLink(link);
  CTransferJob::Timeouts slow;
  slow.connection = 60s;
  month.SetTimeouts(slow);
  month.m_nFirstDate = 19980301;
  month.m_nLastDate = 19980331;
  slot = &month;
  month.Start();
  ASSERT_TRUE(PumpUntil([&] { return !server->RequestsOf("801").empty() && server->Idle(); }));
  EXPECT_TRUE(month.Running());
  slot = nullptr;
  const auto before = std::chrono::steady_clock::now();
  DestroyCalendarParsers();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 10s);
  QCoreApplication::processEvents();
  EXPECT_EQ(viewer->doneMessages, 0);
}

TEST_F(TransferJobTest, WithoutAFileListCancelEndsTheJob) {
  // A server that never answers the list request: Cancel in the progress dialog, or a lost
  // server's Cancel, ends the job, which no worker watches yet.
  for (const bool button : {true, false}) {
    SCOPED_TRACE(button ? "the progress dialog's Cancel" : "Cancel");
    viewer = std::make_unique<ViewerStandIn>(&slot);
    server->SetListSilent();
    CDataLogParser& job = StartDataLog();
    ASSERT_TRUE(PumpUntil([&] { return !server->RequestsOf("380").empty() && server->Idle(); }));
    if (button) {
      job.m_pProgressDlg->OnCancel();
    } else {
      job.Cancel();
    }
    EXPECT_EQ(viewer->doneMessages, 0);  // not from inside the caller
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(viewer->status, TRANSFER_CANCELLED);
    EXPECT_EQ(viewer->doneMessages, 1);
  }
  // A job stopped while it waits for its list tells nobody.
  viewer = std::make_unique<ViewerStandIn>(&slot);
  CDataLogParser& job = StartDataLog();
  job.Cancel();
  delete &job;
  slot = nullptr;
  QCoreApplication::processEvents();
  EXPECT_EQ(viewer->doneMessages, 0);
}

TEST_F(TransferJobTest, ASecondListForTheSameRetrievalIsIgnored) {
  server->SetList("19980315.DAT");
  viewer->keepJob = true;
  CDataLogParser& job = StartDataLog();
  ASSERT_TRUE(PumpUntil([&] { return job.Running() || viewer->doneMessages > 0; }));
  if (job.Running()) {
    EXPECT_EQ(job.Start(), -1);  // no second start while the worker runs
  }
  job.OnFileList("19980301.DAT");  // a list another view asked for crosses this one's
  ASSERT_TRUE(WaitForEnd());
  job.OnFileList("19980301.DAT");
  EXPECT_FALSE(job.Running());
  EXPECT_EQ(viewer->status, TRANSFER_OK);
  const auto transfers = server->RequestsOf("801");
  ASSERT_EQ(transfers.size(), 1u);
  EXPECT_NE(transfers[0].find(",19980315.DAT,"), std::string::npos);
  delete &job;
}

}  // namespace
