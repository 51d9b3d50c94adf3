// Log-file retrieval end to end: the client's application object connected over TCP to a real
// headless gwserver on the simulated UPS, whose data, event and network-alert folders hold the
// fixture logs (day, week and month files of March 1998). Each parser's results must equal its
// golden file; the order of the server's listing decides the order of the files, so rows and
// points are compared as sets. Progress, Cancel and an empty folder are covered too.
#include "client/app/Application.h"
#include "client/app/CalendarParsers.h"
#include "client/app/DataLogParser.h"
#include "client/app/EventLogParser.h"
#include "client/app/GraphDataParser.h"
#include "client/app/NetworkAlertLogParser.h"
#include "client/app/program/ClientProgram.h"
#include "client/framework/Dialog.h"
#include "client/framework/ProgressDlg.h"
#include "platform/TextFile.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "LogServer.h"
#include "ViewerTestSupport.h"
#include "QtTestApp.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using gw::test::MainStandIn;
using gw::test::SortedLines;

namespace fs = std::filesystem;

std::string Fixture(const std::string& relative) { return gw::test::LogServer::Fixture(relative); }

// Uses EXPECT rather than ASSERT, so a missing golden file returns empty text and the test goes
// on; the comparison against the parser's rows then fails too.
std::string Golden(const std::string& name) {
  std::string text;
  EXPECT_TRUE(gw::ReadTextFile(Fixture("golden/" + name), text)) << name;
  return text;
}

// Writes one "\n"-terminated line per row, so an empty table gives an empty string. SortedLines
// then compares the rows regardless of the server's file order.
std::string TableText(const gw::LogTable& table) {
  std::string text;
  for (std::size_t row = 0; row < table.RowCount(); ++row) text += table.RowText(row) + "\n";
  return text;
}

// The graph's results as its golden file describes them, with each slot's points in x order
// (the description of the parser's tests lists them in file order).
std::string GraphText(const CGraphDataParser& parser) {
  std::ostringstream text;
  // The origin is held as a day number plus seconds, so the day is turned into a civil date for
  // the "origin YYYY-MM-DD +Ns" line.
  const CivilDate day = CivilDateOfDay(parser.Origin().day);
  // snprintf cuts any longer line to 159 characters instead of writing past the buffer.
  char line[160];
  std::snprintf(line, sizeof line, "origin %04d-%02d-%02d +%ds\n", day.year, day.month, day.day, parser.Origin().seconds);
  text << line << "label " << parser.XAxisLabel() << "\noverflow " << parser.Overflow() << "\nfiles "
       << parser.FileCounter() << "\n";
  // Always describes four slots, used or not, because the golden file has a block for each of the
  // four.
  for (int s = 0; s < 4; ++s) {
    const CGraphSeries& slot = parser.Series()[static_cast<std::size_t>(s)];
    std::snprintf(line, sizeof line, "slot %d chart %d points %d sum %.2f min %.2f max %.2f", s, slot.GetChartIndex(),
                  slot.GetPointCount(), slot.GetSum(), slot.GetMinimum(), slot.GetMaximum());
    text << line << "\n";
    // Copies the slot's PointCount(s) points out of the parser, so the sort below leaves the
    // parser's own arrays as they were.
    std::vector<ChartPoint> points(parser.Points(s), parser.Points(s) + parser.PointCount(s));
    std::sort(points.begin(), points.end(), [](const ChartPoint& a, const ChartPoint& b) { return a.x < b.x; });
    for (const ChartPoint& p : points) {
      // x is printed with no decimals and y with two, the same "  x y" form that GraphGolden picks
      // out by its two leading spaces.
      std::snprintf(line, sizeof line, "  %.0f %.2f", p.x, p.y);
      text << line << "\n";
    }
  }
  return text.str();
}

// The golden graph description with each slot's points in x order.
std::string GraphGolden() {
  std::istringstream in(Golden("graph-march-10-20.txt"));
  std::string text;
  std::vector<std::pair<double, std::string>> points;
  // Sorts the point lines gathered so far by x, then by text, appends them and empties the buffer.
  // Flushing before each header line keeps each slot's points under their own slot line.
  const auto flush = [&] {
    std::sort(points.begin(), points.end());
    for (const auto& point : points) text += point.second + "\n";
    points.clear();
  };
  for (std::string line; std::getline(in, line);) {
    // Any line starting with two spaces is a point; stod reads its x from the text after them, so
    // "  3600 229.00" sorts under 3600.
    if (line.rfind("  ", 0) == 0) {
      points.emplace_back(std::stod(line.substr(2)), line);
      continue;
    }
    flush();
    text += line + "\n";
  }
  // The last slot's points have no header after them, so they are flushed here.
  flush();
  return text;
}

// A log viewer: keeps its job in slot 30, frees it at the end, and may press Cancel.
class ViewerStandIn : public CDialog {
 public:
  // The calendar's parsers are shared objects that DestroyCalendarParsers frees, so keepJob stops
  // this destructor from deleting one of them.
  ~ViewerStandIn() override {
    if (!keepJob) delete job;
  }
  // Counts each file handed over. With cancelAtFirstFile set, it also presses Cancel on the job's
  // progress dialog, if there is one, so the Cancel test expects a count of 1.
  gw::MResult OnTransferData(CTransferJob* running) override {
    ++files;
    if (cancelAtFirstFile && running->m_pProgressDlg) running->m_pProgressDlg->OnCancel();
    return 0;
  }
  // Status and progress are copied, and onDone runs, before the job is cleared from the
  // application and deleted. This lets callbacks read the parser's results while they still exist.
  gw::MResult OnTransferDone(CTransferJob* finished) override {
    EXPECT_EQ(finished, job);
    status = finished->m_nStatus;
    progress = finished->m_pProgressDlg ? finished->m_pProgressDlg->GetPos() : -1;
    done = true;
    if (onDone) onDone(*finished);
    // Clears the application's transfer slot, so it keeps no pointer to the job freed below.
    if (CApplication* app = CApplication::Instance()) app->ClearTransferJob(finished);
    // Nulled so that neither the destructor nor TearDown deletes the job a second time.
    job = nullptr;
    if (keepJob) {
      finished->CloseProgress();  // the calendar keeps its parsers for the run
    } else {
      delete finished;
    }
    return 0;
  }
  CTransferJob* job = nullptr;  // slot 30
  bool done = false;
  bool cancelAtFirstFile = false;
  bool keepJob = false;
  int files = 0;
  // Stays -1 until OnTransferDone runs, or when the job had no progress dialog.
  int progress = -1;
  std::int32_t status = -1;
  std::function<void(CTransferJob&)> onDone;
};

class ClientRetrieval : public ::testing::Test {
 protected:
  // One server serves the whole suite. A port of 0 or less means it did not start, and its output
  // is shown for diagnosis.
  static void SetUpTestSuite() {
    s_logs = std::make_unique<gw::test::LogServer>();
    s_port = s_logs->Port();
    ASSERT_GT(s_port, 0) << s_logs->Output();
  }
  static void TearDownTestSuite() { s_logs.reset(); }

  void SetUp() override {
    // A fatal failure in SetUpTestSuite does not stop the tests, so each test checks the port
    // again.
    ASSERT_GT(s_port, 0);
    gw::test::EnsureQtApplication();
    std::string error;
    ASSERT_TRUE(gw::LoadProgramResources("clientretrievaltest", &error)) << error;
    // Records every message box's text and answers OK, so no modal box blocks the run; tests
    // expect the list to stay empty.
    m_previousSink = gw::SetMessageBoxSink([this](const gw::MessageBoxRequest& box) {
      boxes.push_back(box.text);
      return gw::MBID_OK;
    });
    main = std::make_unique<MainStandIn>();  // once the resources hold its template
    ASSERT_NE(main->Handle(), nullptr);
    app.SetMainDialog(main.get());
    app.m_bTcpMode = true;
    // The settings file lives in the temporary directory and holds only an empty [Application]
    // section.
    app.Tables().settingsFile = cache.Write("client.ini", "[Application]\r\n");
    // The program's own hooks: 381 and 803 reach the job in slot 30.
    gw::ConnectLinkHooks(app);
    ASSERT_TRUE(app.Connect("127.0.0.1", s_port));
  }
  void TearDown() override {
    // Handles a job left behind, for example after a timed-out wait: it is cleared from the
    // application before it is deleted, so the application keeps no freed pointer.
    app.ClearTransferJob(viewer.job);
    delete viewer.job;
    viewer.job = nullptr;
    gw::DisconnectProgram(app);
    app.Disconnect(false);
    app.SetMainDialog(nullptr);
    gw::SetMessageBoxSink(m_previousSink);
  }

  // Starts `job` over the typed range and waits for its end.
  void Run(CTransferJob* job, const std::string& first, const std::string& last) {
    // Set before Start, so the EXPECT_EQ in OnTransferDone matches the job that ends.
    viewer.job = job;
    app.SetTransferJob(job);
    job->SetDateRange(first, last, 0);
    EXPECT_EQ(job->Start(), TRANSFER_OK);
    // Runs the event loop for up to 60 s. A failure here returns only from Run, so the calling
    // test keeps going.
    ASSERT_TRUE(gw::test::PumpUntil([&] { return viewer.done; }, 60000));
  }

  static std::unique_ptr<gw::test::LogServer> s_logs;
  static int s_port;

  // Members are built in declaration order, so cache exists before cacheHome points XDG_CACHE_HOME
  // at it. The client's temporary copies therefore land under cache, as the check of
  // "gridwarden/temp" expects.
  gw::test::TempDir cache;
  gw::test::ScopedEnv cacheHome{"XDG_CACHE_HOME", cache.Path()};
  std::unique_ptr<MainStandIn> main;
  CApplication app;
  ViewerStandIn viewer;
  std::vector<std::string> boxes;

 private:
  gw::MessageBoxSink m_previousSink;
};

std::unique_ptr<gw::test::LogServer> ClientRetrieval::s_logs;
// Stays 0 until SetUpTestSuite gets a port, and the checks in SetUp and SetUpTestSuite rely on
// this.
int ClientRetrieval::s_port = 0;

TEST_F(ClientRetrieval, TheDataLogOfARangeComesWholeWithProgress) {
  // The parser becomes the viewer's job, and OnTransferDone deletes it.
  auto* parser = new CDataLogParser(LOG_DATA, &viewer);
  DataLogView view;
  view.variableColumns = 4;
  view.valueNames.resize(4);
  view.valueNames[1] = {true, {"Online", "Bypass", "On Battery"}};
  parser->SetView(view);
  std::string rows;
  // Rows are taken inside onDone, before the job is deleted.
  viewer.onDone = [&](CTransferJob& job) { rows = TableText(static_cast<CDataLogParser&>(job).Rows()); };
  Run(parser, "03/10/1998", "03/20/1998");
  EXPECT_EQ(viewer.status, TRANSFER_OK);
  EXPECT_EQ(SortedLines(rows), SortedLines(Golden("data-log-march-10-20.txt")));
  // The month, week and day files were analysed; every listed file (the server's own of today
  // among them) took its three steps.
  EXPECT_EQ(viewer.files, 3);
  // Progress counts three steps per listed file, so it must be a multiple of 3. At least 15 means
  // at least five listed files, more than the three analysed.
  EXPECT_GE(viewer.progress, 3 * 5);
  EXPECT_EQ(viewer.progress % 3, 0);
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(fs::is_empty(cache.File("gridwarden/temp")));  // every copy deleted
}

TEST_F(ClientRetrieval, TheEventLogOfARangeMatchesItsGoldenRows) {
  auto* parser = new CEventLogParser(LOG_EVENT, &viewer);
  std::string rows;
  viewer.onDone = [&](CTransferJob& job) { rows = TableText(static_cast<CEventLogParser&>(job).Rows()); };
  Run(parser, "03/10/1998", "03/20/1998");
  EXPECT_EQ(viewer.status, TRANSFER_OK);
  EXPECT_EQ(SortedLines(rows), SortedLines(Golden("event-log-march-10-20.txt")));
}

TEST_F(ClientRetrieval, TheNetworkAlertLogListsEverySystemItMeets) {
  auto* parser = new CNetworkAlertLogParser(LOG_NETWORK_ALERT, &viewer);
  NetworkAlertLogView view;
  view.systems = {"(All)"};
  view.dateFormat = 2;
  parser->SetView(view);
  std::string rows;
  std::vector<std::string> systems;
  viewer.onDone = [&](CTransferJob& job) {
    auto& alerts = static_cast<CNetworkAlertLogParser&>(job);
    rows = TableText(alerts.Rows());
    systems = alerts.NewSystems();
  };
  Run(parser, "03/10/1998", "04/01/1998");
  EXPECT_EQ(viewer.status, TRANSFER_OK);
  std::vector<std::string> expected = SortedLines(Golden("network-alert-march-april.txt"));
  ASSERT_FALSE(expected.empty());
  // The golden file's systems line sorts last among its lines and is removed before the rows are
  // compared.
  EXPECT_EQ(expected.back(), "systems: SRV1 SRV ALPHA");
  expected.pop_back();
  EXPECT_EQ(SortedLines(rows), expected);
  std::sort(systems.begin(), systems.end());
  // NewSystems is sorted first, so the order in which systems were met does not matter.
  EXPECT_EQ(systems, (std::vector<std::string>{"ALPHA", "SRV", "SRV1"}));
}

TEST_F(ClientRetrieval, TheCalendarMarksTheMonthAndListsADay) {
  // The calendar parsers outlive each job; DestroyCalendarParsers at the end frees them.
  viewer.keepJob = true;
  CCalendarMonthParser& month = CalendarMonthParser(&viewer);
  month.SetOwner(&viewer);
  // Indexed by day of month, so entry 0 is unused.
  std::array<std::uint8_t, 32> bits{};
  viewer.onDone = [&](CTransferJob&) { bits = month.DayBits(); };
  // As the calendar sets the range: the month's first to its 31st.
  viewer.job = &month;
  app.SetTransferJob(&month);
  // The range is set as yyyymmdd numbers, as the calendar does, instead of through SetDateRange.
  month.m_nFirstDate = 19980301;
  month.m_nLastDate = 19980331;
  ASSERT_EQ(month.Start(), TRANSFER_OK);
  ASSERT_TRUE(gw::test::PumpUntil([&] { return viewer.done; }, 60000));
  EXPECT_EQ(viewer.status, TRANSFER_OK);
  std::array<std::uint8_t, 32> expected{};
  // Each entry is a bit set for that day; 15 on the 15th sets four bits.
  expected[3] = 6;
  expected[9] = 1;
  expected[10] = 1;
  expected[12] = 8;
  expected[15] = 15;
  expected[20] = 1;
  expected[21] = 1;
  expected[30] = 2;
  expected[31] = 2;
  EXPECT_EQ(bits, expected);

  // The day: only the three files named, each once.
  CCalendarDayParser& day = CalendarDayParser(&viewer);
  day.SetOwner(&viewer);
  day.SetFileNames("19980301", "19980309", "19980315");
  day.SetDay("19980315");
  std::string rows;
  // The same viewer serves a second job, so its end flag and file count start again from zero.
  viewer.done = false;
  viewer.files = 0;
  viewer.onDone = [&](CTransferJob&) { rows = TableText(day.Rows()); };
  viewer.job = &day;
  app.SetTransferJob(&day);
  ASSERT_EQ(day.Start(), TRANSFER_OK);
  ASSERT_TRUE(gw::test::PumpUntil([&] { return viewer.done; }, 60000));
  EXPECT_EQ(viewer.status, TRANSFER_OK);
  EXPECT_EQ(viewer.files, 3);
  EXPECT_EQ(SortedLines(rows), SortedLines(Golden("calendar-day-19980315.txt")));
  DestroyCalendarParsers();
}

TEST_F(ClientRetrieval, TheGraphOfARangeMatchesItsGoldenSeries) {
  auto* parser = new CGraphDataParser(&viewer);
  GraphView view;
  for (int i = 0; i < 4; ++i) view.series.emplace_back("", 1, i);
  view.entries[0].displayPosition = 1;  // Input Voltage
  view.entries[1].displayPosition = 3;  // Load
  // Only the first two series get a name and a variable (0 and 1), and usedSeries 2 limits the
  // plot to them.
  for (int i = 0; i < 2; ++i) {
    view.series[static_cast<std::size_t>(i)].SetName("v");
    view.series[static_cast<std::size_t>(i)].SetVariable(i);
  }
  view.usedSeries = 2;
  view.beginDate = "03/10/1998";
  view.endDate = "03/20/1998";
  parser->SetView(view);
  std::string graph;
  viewer.onDone = [&](CTransferJob& job) { graph = GraphText(static_cast<CGraphDataParser&>(job)); };
  Run(parser, "03/10/1998", "03/20/1998");
  EXPECT_EQ(viewer.status, TRANSFER_OK);
  // Compared as whole text because both GraphText and GraphGolden put each slot's points in x
  // order.
  EXPECT_EQ(graph, GraphGolden());
}

TEST_F(ClientRetrieval, CancelAfterTheFirstFileEndsTheRetrieval) {
  auto* parser = new CEventLogParser(LOG_EVENT, &viewer);
  viewer.cancelAtFirstFile = true;
  Run(parser, "03/10/1998", "03/20/1998");
  EXPECT_EQ(viewer.status, TRANSFER_CANCELLED);
  EXPECT_EQ(viewer.files, 1);
}

TEST_F(ClientRetrieval, AnEmptyFolderEndsTheRetrievalWithStatus3) {
  const std::string folder = s_logs->NetworkAlertFolder();
  std::vector<std::string> moved;
  // Names are gathered before any rename, since changing a directory during directory_iterator
  // leaves it unspecified whether the iteration sees the change.
  for (const auto& entry : fs::directory_iterator(folder)) moved.push_back(entry.path().string());
  for (const std::string& path : moved) fs::rename(path, path + ".away");
  auto* parser = new CNetworkAlertLogParser(LOG_NETWORK_ALERT, &viewer);
  Run(parser, "03/01/1998", "03/31/1998");
  // The folder is restored before the checks; a failure inside Run returns only from Run, so this
  // line still runs.
  for (const std::string& path : moved) fs::rename(path + ".away", path);
  EXPECT_EQ(viewer.status, TRANSFER_NO_FILES);
  EXPECT_EQ(viewer.files, 0);
}

}  // namespace
