/*
 * Checks how log file names and line layouts are derived from a date, then drives CLogFiles and
 * CNetworkCopy against a temporary folder tree. Time moves only through a manual timer clock that
 * the manual calendar clock is built on, so every line's timestamp and file name is fixed. The
 * fixture hands CLogFiles its settings, clock, recording log, an optional network copy and a
 * lambda reading computerName, and several tests change settings or computerName after MakeLogs
 * and expect the next write to see it. Network copies are written on the copier's own thread, so
 * tests call WaitIdle before reading the share's files or counting pending lines.
 */
#include "server/engine/CalendarClock.h"
#include "server/engine/LogFiles.h"
#include "server/engine/LogLines.h"
#include "server/engine/ManualClock.h"
#include "server/engine/NetworkCopy.h"

#include "TestSupport.h"

#include "server/engine/tests/RecordingLog.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using std::chrono::milliseconds;

namespace {

using gw::test::RecordingLog;

// Weekly names give the Monday that starts the week, monthly names the first of the month, daily
// names the day itself; a period other than the known constants gives an empty name. For example,
// Saturday 2 January 1999 falls in the week of Monday 28 December 1998.
TEST(LogLines, FileNamesFollowTheArchivePeriod) {
  struct Case {
    CDateTime when;
    int period;
    std::string_view extension;
    std::string name;
  } cases[] = {
      {CDateTime(1998, 4, 8, 12, 0, 0), ARCHIVE_DAILY, DATA_LOG_EXTENSION, "19980408.DAT"},
      {CDateTime(1998, 4, 8, 12, 0, 0), ARCHIVE_WEEKLY, DATA_LOG_EXTENSION, "19980406.DAT"},
      {CDateTime(1998, 4, 8, 12, 0, 0), ARCHIVE_MONTHLY, EVENT_LOG_EXTENSION, "19980401.EVT"},
      // Weeks run Monday to Sunday: Saturday and Sunday belong to Monday 6 April.
      {CDateTime(1998, 4, 6, 0, 0, 0), ARCHIVE_WEEKLY, DATA_LOG_EXTENSION, "19980406.DAT"},
      {CDateTime(1998, 4, 11, 14, 0, 0), ARCHIVE_WEEKLY, DATA_LOG_EXTENSION, "19980406.DAT"},
      {CDateTime(1998, 4, 12, 23, 59, 59), ARCHIVE_WEEKLY, EVENT_LOG_EXTENSION, "19980406.EVT"},
      {CDateTime(1998, 4, 13, 0, 0, 0), ARCHIVE_WEEKLY, DATA_LOG_EXTENSION, "19980413.DAT"},
      // A week that starts in the month and year before.
      {CDateTime(1999, 1, 2, 8, 0, 0), ARCHIVE_WEEKLY, DATA_LOG_EXTENSION, "19981228.DAT"},
      {CDateTime(1998, 4, 8, 23, 59, 59), ARCHIVE_DAILY, DATA_LOG_EXTENSION, "19980408.DAT"},
      {CDateTime(1998, 4, 9, 0, 0, 0), ARCHIVE_DAILY, DATA_LOG_EXTENSION, "19980409.DAT"},
      {CDateTime(1998, 4, 30, 23, 59, 59), ARCHIVE_MONTHLY, EVENT_LOG_EXTENSION, "19980401.EVT"},
      {CDateTime(1998, 4, 8, 0, 0, 0), 3, DATA_LOG_EXTENSION, ""},
      {CDateTime(1998, 4, 8, 0, 0, 0), -1, EVENT_LOG_EXTENSION, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ArchiveFileName(c.when, c.period, c.extension), c.name);
  }
  // The network copy file always follows the monthly naming with the event extension: any moment
  // in April 1998 gives 19980401.EVT.
  EXPECT_EQ(NetworkCopyFileName(CDateTime(1998, 4, 8, 1, 2, 3)), "19980401.EVT");
}

// Event fields go date, time, the first number, the float with one decimal, the last number, then
// the text. Because the text comes last, a comma inside it, as in "Cleared, at last", never shifts
// the fields before it.
TEST(LogLines, LineLayouts) {
  const CDateTime when(1998, 4, 8, 14, 3, 9);
  EXPECT_EQ(EventLogLine(when, "On battery", 1, 1.0f, 2), "1998,04,08,14:03:09,1,1.0,2,On battery");
  EXPECT_EQ(EventLogLine(when, "Input voltage = 253.5", 3, 250.0f, 0), "1998,04,08,14:03:09,3,250.0,0,Input voltage = 253.5");
  EXPECT_EQ(EventLogLine(when, "Cleared, at last", 1, 0.0f, 3), "1998,04,08,14:03:09,1,0.0,3,Cleared, at last");
  // The network layout adds the computer name right after the time and keeps the rest of the event
  // layout.
  EXPECT_EQ(NetworkEventLogLine(when, "UPSHOST", "On battery", 1, 1.0f, 2),
            "1998,04,08,14:03:09,UPSHOST,1,1.0,2,On battery");
  EXPECT_EQ(DataLogLine(when, "230.5,1"), "1998,04,08,14:03:09,230.5,1");
  // The data text follows a comma even when it is empty, so the line ends in a bare comma.
  EXPECT_EQ(DataLogLine(CDateTime(2001, 1, 2, 3, 4, 5), ""), "2001,01,02,03:04:05,");
  // A line break in a text cannot split an entry.
  EXPECT_EQ(EventLogLine(when, "a\r\nb", 0, 1.0f, 5), "1998,04,08,14:03:09,0,1.0,5,a  b");
}

class LogFilesTest : public testing::Test {
 protected:
  // The calendar starts at 14:03:09 on 8 April 1998. The folders created are the program folder's
  // Data and Event logs, the share root "net" with server "gatherer" and its GWARDNC folder, and
  // the local network-alert folder.
  LogFilesTest()
      : timers(std::make_shared<CManualClock>()),
        calendar(std::make_shared<CManualCalendarClock>(CDateTime(1998, 4, 8, 14, 3, 9), timers)) {
    fs::create_directories(dir.File("FWLINE/Data"));
    fs::create_directories(dir.File("FWLINE/Event"));
    fs::create_directories(dir.File("net/gatherer/GWARDNC"));
    fs::create_directories(dir.File("NETCHIME"));
  }

  // A null copy means no network copy at all. The lambda captures this, so resetting computerName
  // later changes what CLogFiles sees.
  std::unique_ptr<CLogFiles> MakeLogs(CNetworkCopy* copy) {
    return std::make_unique<CLogFiles>(dir.Path(), "FWLINE", settings, calendar, &log, copy,
                                       [this]() { return computerName; });
  }

  // Converts the gap to milliseconds on the timer clock. For example, going from 14:03:09 on 8
  // April to 10:00:00 on 11 April advances 244,611 seconds.
  void AdvanceTo(const CDateTime& when) {
    timers->Advance(milliseconds(when.SecondsSince(calendar->LocalNow()) * 1000));
  }

  gw::test::TempDir dir;
  std::shared_ptr<CManualClock> timers;
  std::shared_ptr<CManualCalendarClock> calendar;
  CNetworkLogSettings settings;
  RecordingLog log;
  // An empty optional stands for a machine whose name cannot be found, and it stops network
  // copies.
  std::optional<std::string> computerName = std::string("upsbox");
};

// A successful write returns 1, and each stored line ends in CRLF.
TEST_F(LogFilesTest, EventLineOfASetEvent) {
  settings.EventArchivePeriod = ARCHIVE_MONTHLY;
  auto logs = MakeLogs(nullptr);
  EXPECT_EQ(logs->WriteEventLog("On battery", 1, 1.0f, 2), 1);
  EXPECT_EQ(dir.Read("FWLINE/Event/19980401.EVT"), "1998,04,08,14:03:09,1,1.0,2,On battery\r\n");
}

// Lines from Saturday and Sunday join Monday 6 April's file; midnight on Monday 13 April opens the
// next week's file.
TEST_F(LogFilesTest, WeeklyDataLinesOfTheWeekendGoToMondaysFile) {
  settings.DataArchivePeriod = ARCHIVE_WEEKLY;
  auto logs = MakeLogs(nullptr);
  AdvanceTo(CDateTime(1998, 4, 11, 10, 0, 0));
  logs->WriteDataLog("230.5,1");
  AdvanceTo(CDateTime(1998, 4, 12, 10, 0, 0));
  logs->WriteDataLog("229.0,1");
  AdvanceTo(CDateTime(1998, 4, 13, 0, 0, 0));
  logs->WriteDataLog("231.0,0");
  EXPECT_EQ(dir.Read("FWLINE/Data/19980406.DAT"),
            "1998,04,11,10:00:00,230.5,1\r\n1998,04,12,10:00:00,229.0,1\r\n");
  EXPECT_EQ(dir.Read("FWLINE/Data/19980413.DAT"), "1998,04,13,00:00:00,231.0,0\r\n");
}

// The data folder and the day's file exist in lower case: the line for the same day is appended to
// that file, while the next day's new file is created in the existing folder with an upper-case
// extension.
TEST_F(LogFilesTest, DailyFilesChangeAtMidnightAndExistingFilesAreFoundInAnyCase) {
  settings.DataArchivePeriod = ARCHIVE_DAILY;
  fs::rename(dir.File("FWLINE/Data"), dir.File("FWLINE/data"));
  dir.Write("FWLINE/data/19980408.dat", "1998,04,08,00:00:00,1\r\n");
  auto logs = MakeLogs(nullptr);
  AdvanceTo(CDateTime(1998, 4, 8, 23, 59, 59));
  logs->WriteDataLog("2");
  AdvanceTo(CDateTime(1998, 4, 9, 0, 0, 1));
  logs->WriteDataLog("3");
  EXPECT_EQ(dir.Read("FWLINE/data/19980408.dat"), "1998,04,08,00:00:00,1\r\n1998,04,08,23:59:59,2\r\n");
  EXPECT_EQ(dir.Read("FWLINE/data/19980409.DAT"), "1998,04,09,00:00:01,3\r\n");
}

// Period 7 and period -1 name no file, yet both writes return 1 and nothing is reported as a
// failure.
TEST_F(LogFilesTest, AnArchivePeriodThatNamesNoFileWritesNothing) {
  settings.DataArchivePeriod = 7;
  settings.EventArchivePeriod = -1;
  auto logs = MakeLogs(nullptr);
  EXPECT_EQ(logs->WriteDataLog("1"), 1);
  EXPECT_EQ(logs->WriteEventLog("x", 0, 1.0f, 5), 1);
  EXPECT_TRUE(fs::is_empty(dir.File("FWLINE/Data")));
  EXPECT_TRUE(fs::is_empty(dir.File("FWLINE/Event")));
  EXPECT_TRUE(log.Lines().empty());
}

// With the event folder removed, the first lost line is reported with the log's kind and file
// name, and the second lost line adds no report.
TEST_F(LogFilesTest, AFailingLogIsReportedOnceUntilItWorksAgain) {
  settings.EventArchivePeriod = ARCHIVE_MONTHLY;
  auto logs = MakeLogs(nullptr);
  fs::remove_all(dir.File("FWLINE/Event"));
  EXPECT_EQ(logs->WriteEventLog("lost 1", 0, 1.0f, 5), 1);
  EXPECT_EQ(logs->WriteEventLog("lost 2", 0, 1.0f, 5), 1);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_NE(log.Lines()[0].find("event log"), std::string::npos);
  EXPECT_NE(log.Lines()[0].find("19980401.EVT"), std::string::npos);

  // The data log's state is its own: its first failure is reported too.
  fs::remove_all(dir.File("FWLINE/Data"));
  logs->WriteDataLog("1");
  EXPECT_EQ(log.Lines().size(), 2u);

  // Restoring the folder lets the next line through, and that line's report counts the lost lines.
  // The count is 2 because the data log's failure is kept apart from the event log's.
  fs::create_directories(dir.File("FWLINE/Event"));
  logs->WriteEventLog("kept", 0, 1.0f, 5);
  EXPECT_EQ(dir.Read("FWLINE/Event/19980401.EVT"), "1998,04,08,14:03:09,0,1.0,5,kept\r\n");
  // The line that got through says how many were lost before it.
  ASSERT_EQ(log.Lines().size(), 3u);
  EXPECT_NE(log.Lines()[2].find("can be written again; 2 line(s) were lost"), std::string::npos) << log.Lines()[2];
  // A new failure after the recovery starts a new run, so it is reported again.
  fs::remove_all(dir.File("FWLINE/Event"));
  logs->WriteEventLog("lost 3", 0, 1.0f, 5);
  EXPECT_EQ(log.Lines().size(), 4u);
}

// The copy goes to share root, then server name, then GWARDNC, and carries the computer name. The
// local event log gets the plain event layout at the same time.
TEST_F(LogFilesTest, NetworkCopyGoesToTheMachinesAlertFolderWithTheComputerName) {
  CNetworkCopy copy(dir.File("net"), dir.File("NETCHIME"), &log);
  settings.NetworkServerName = "gatherer";
  auto logs = MakeLogs(&copy);
  logs->WriteEventAndNetworkCopy("On battery", 1, 1.0f, 2);
  copy.WaitIdle();
  EXPECT_EQ(dir.Read("net/gatherer/GWARDNC/19980401.EVT"), "1998,04,08,14:03:09,upsbox,1,1.0,2,On battery\r\n");
  EXPECT_EQ(dir.Read("FWLINE/Event/19980401.EVT"), "1998,04,08,14:03:09,1,1.0,2,On battery\r\n");

  // This computer's own copy lies in the local network-alert folder, whatever the case.
  settings.NetworkServerName = "UPSBOX";
  EXPECT_EQ(logs->WriteNetworkEventLog("Local", 0, 1.0f, 5), 1);
  copy.WaitIdle();
  EXPECT_EQ(dir.Read("NETCHIME/19980401.EVT"), "1998,04,08,14:03:09,upsbox,0,1.0,5,Local\r\n");
  EXPECT_TRUE(log.Lines().empty());
}

// WriteNetworkEventLog returns 0 when there is no server name or no computer name, and nothing is
// queued in either case.
TEST_F(LogFilesTest, NoNetworkCopyWithoutAServerNameOrAComputerName) {
  CNetworkCopy copy(dir.File("net"), dir.File("NETCHIME"), &log);
  auto logs = MakeLogs(&copy);
  settings.NetworkServerName = "";
  EXPECT_EQ(logs->WriteNetworkEventLog("x", 0, 1.0f, 5), 0);
  settings.NetworkServerName = "gatherer";
  computerName.reset();
  EXPECT_EQ(logs->WriteNetworkEventLog("x", 0, 1.0f, 5), 0);
  EXPECT_EQ(copy.PendingLines(), 0u);
  copy.WaitIdle();
  EXPECT_FALSE(fs::exists(dir.File("net/gatherer/GWARDNC/19980401.EVT")));
}

// Each name holds a path part, a space, a backslash, a leading hyphen or a semicolon. Writing
// twice per name shows that the report is given once per name, seven in all, while all fourteen
// local lines are still written.
TEST_F(LogFilesTest, AServerNameThatIsNoPlainHostNameIsRefusedAndReportedOnce) {
  CNetworkCopy copy(dir.File("net"), dir.File("NETCHIME"), &log);
  auto logs = MakeLogs(&copy);
  settings.EventArchivePeriod = ARCHIVE_MONTHLY;
  for (const char* name : {"..", "../etc", "gatherer/GWARDNC", "a b", "\\\\gatherer", "-x", "x;rm"}) {
    SCOPED_TRACE(name);
    settings.NetworkServerName = name;
    logs->WriteEventAndNetworkCopy("refused", 0, 1.0f, 5);
    logs->WriteEventAndNetworkCopy("refused again", 0, 1.0f, 5);
  }
  EXPECT_EQ(copy.PendingLines(), 0u);
  EXPECT_EQ(log.Lines().size(), 7u);  // one report per refused name
  // The local event log is written all the same.
  const std::string local = dir.Read("FWLINE/Event/19980401.EVT");
  EXPECT_EQ(std::count(local.begin(), local.end(), '\n'), 14);
}

// Host names may hold letters, digits, hyphens and dots between non-empty parts; no dot or hyphen
// may lead or trail, and non-ASCII is refused. A single 63-character name passes and 64 characters
// fail.
TEST(NetworkCopy, PlainHostNames) {
  for (const char* good : {"gatherer", "UPS-01", "ups01.example.org", "a", "x1.y2"}) {
    EXPECT_TRUE(IsPlainHostName(good)) << good;
  }
  for (const char* bad : {"", ".", "..", "a..b", ".a", "a.", "-a", "a-", "a/b", "/a", "a b", "a\\b", "a\nb", "a;b",
                          "a$b", "ä", "~"}) {
    EXPECT_FALSE(IsPlainHostName(bad)) << bad;
  }
  EXPECT_TRUE(IsPlainHostName(std::string(63, 'a')));
  EXPECT_FALSE(IsPlainHostName(std::string(64, 'a')));
}

// A server name matching the computer name in any letter case maps to the local folder, and a
// refused name maps to an empty path. The trailing slash of "/mnt/" is not doubled, and with no
// local folder the own machine's copy goes to the share like any other.
TEST(NetworkCopy, TargetPaths) {
  CNetworkCopy copy("/net", "/opt/gw/NETCHIME", nullptr);
  EXPECT_EQ(copy.TargetPath("gatherer", "upsbox", "19980401.EVT"), "/net/gatherer/GWARDNC/19980401.EVT");
  EXPECT_EQ(copy.TargetPath("UpsBox", "upsbox", "19980401.EVT"), "/opt/gw/NETCHIME/19980401.EVT");
  EXPECT_EQ(copy.TargetPath("../x", "upsbox", "19980401.EVT"), "");
  CNetworkCopy noLocal("/mnt/", "", nullptr);
  EXPECT_EQ(noLocal.TargetPath("upsbox", "upsbox", "f"), "/mnt/upsbox/GWARDNC/f");
}

// A line that cannot be written stays queued and goes out ahead of later lines once the folder
// exists, so order is kept across failures.
TEST(NetworkCopy, AFailedCopyIsRetriedWithTheNextLineInOrder) {
  gw::test::TempDir dir;
  RecordingLog log;
  CNetworkCopy copy(dir.File("net"), "", &log);
  const std::string path = dir.File("net/gatherer/GWARDNC/19980401.EVT");
  copy.Append(path, "first");
  copy.WaitIdle();
  copy.Append(path, "second");
  copy.WaitIdle();
  EXPECT_EQ(copy.PendingLines(), 2u);
  EXPECT_EQ(log.Lines().size(), 1u);  // reported once for the whole run of failures

  fs::create_directories(dir.File("net/gatherer/GWARDNC"));
  copy.Append(path, "third");
  copy.WaitIdle();
  EXPECT_EQ(copy.PendingLines(), 0u);
  EXPECT_EQ(dir.Read("net/gatherer/GWARDNC/19980401.EVT"), "first\r\nsecond\r\nthird\r\n");

  // A new run of failures is reported again.
  fs::remove_all(dir.File("net"));
  copy.Append(path, "fourth");
  copy.WaitIdle();
  EXPECT_EQ(log.Lines().size(), 2u);
}

TEST(NetworkCopy, TheQueueIsBoundedAndDropsTheOldestLines) {
  gw::test::TempDir dir;
  RecordingLog log;
  CNetworkCopy copy(dir.File("net"), "", &log);
  const std::string path = dir.File("net/m/GWARDNC/f.EVT");
  for (std::size_t i = 0; i < CNetworkCopy::kMaxPendingLines + 10; ++i) copy.Append(path, std::to_string(i));
  copy.WaitIdle();
  EXPECT_EQ(copy.PendingLines(), CNetworkCopy::kMaxPendingLines);
  fs::create_directories(dir.File("net/m/GWARDNC"));
  copy.Append(path, "last");
  copy.WaitIdle();
  const std::string text = dir.Read("net/m/GWARDNC/f.EVT");
  EXPECT_EQ(text.rfind("11\r\n", 0), 0u) << text.substr(0, 20);  // lines 0..10 were dropped
  EXPECT_NE(text.find("\r\nlast\r\n"), std::string::npos);
  const auto lines = log.Lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.find("dropped") != std::string::npos; }));
}

// A share that hangs (here a FIFO nobody reads, whose open blocks) holds up only the copy
// writer: the caller and the local event log go on.
TEST_F(LogFilesTest, AHangingShareNeverBlocksTheWriter) {
  // Opening a FIFO for writing blocks until a reader opens it, which holds the copier's open.
  const std::string fifo = dir.File("net/gatherer/GWARDNC/19980401.EVT");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  settings.EventArchivePeriod = ARCHIVE_MONTHLY;
  settings.NetworkServerName = "gatherer";
  {
    CNetworkCopy copy(dir.File("net"), dir.File("NETCHIME"), &log);
    auto logs = MakeLogs(&copy);
    // All three writes return, and the local log has its lines, while the copier is still blocked.
    for (int i = 0; i < 3; ++i) logs->WriteEventAndNetworkCopy("Line " + std::to_string(i), 0, 1.0f, 5);
    const std::string local = dir.Read("FWLINE/Event/19980401.EVT");
    EXPECT_EQ(std::count(local.begin(), local.end(), '\n'), 3);

    // Let the copy through. The reader stays open (read and write, so that it never sees an end
    // of file between two opens of the writer) until the writer is idle: a writer that opened
    // while a reader was closing would otherwise write into a FIFO without readers.
    const int reader = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    std::string received;
    // Reads until three line ends have arrived. Each wait is capped at 60 seconds, so a stalled
    // copier fails the test instead of hanging it.
    while (std::count(received.begin(), received.end(), '\n') < 3) {
      pollfd ready{reader, POLLIN, 0};
      ASSERT_EQ(::poll(&ready, 1, 60000), 1) << "the copy stopped after: " << received;
      char buffer[256];
      const ssize_t n = ::read(reader, buffer, sizeof buffer);
      ASSERT_GT(n, 0);
      received.append(buffer, static_cast<std::size_t>(n));
    }
    // Waiting for idle before closing keeps the reader present for every open the copier makes.
    copy.WaitIdle();
    ::close(reader);
    EXPECT_EQ(received.rfind("1998,04,08,14:03:09,upsbox,0,1.0,5,Line 0\r\n", 0), 0u) << received;
    EXPECT_NE(received.find("Line 2\r\n"), std::string::npos) << received;
  }
}

}  // namespace

namespace {

// The last line before a stop (the server writes "Gridwarden stopped") still reaches the share.
TEST(NetworkCopy, TheLinesQueuedLastAreWrittenAtTheStop) {
  gw::test::TempDir dir;
  fs::create_directories(dir.File("net/m/GWARDNC"));
  const std::string path = dir.File("net/m/GWARDNC/f.EVT");
  // Each copier is destroyed right after its single Append, so its destruction must still write
  // the queued line. Twenty rounds must therefore leave twenty lines.
  for (int round = 0; round < 20; ++round) {
    CNetworkCopy copy(dir.File("net"), "", nullptr);
    copy.Append(path, "line " + std::to_string(round));
  }
  const std::string text = dir.Read("net/m/GWARDNC/f.EVT");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 20) << text;
}

}  // namespace
