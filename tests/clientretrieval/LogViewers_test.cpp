// The Data Log and Event Log viewers end to end: each opened in the client connected over TCP
// to a real headless gwserver on the simulated UPS whose folders hold the fixture logs of March
// 1998, applied to a March range; the rows must be the golden ones in the viewer's order, the
// event log's category switches must filter, and Print must give a PDF with the two title
// lines. A picture of each viewer is kept under <build>/tests/clientretrieval/artefacts/.
#include "client/app/Application.h"
#include "client/app/DateTime.h"
#include "client/app/program/ClientProgram.h"
#include "client/framework/Dialog.h"
#include "client/views/DataLogDlg.h"
#include "client/views/EventLogDlg.h"
#include "common/UpsRecords.h"
#include "platform/Process.h"
#include "platform/TextFile.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Grab.h"
#include "platform/gui/ListControls.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowText.h"
#include "ClientHarness.h"
#include "LogServer.h"
#include "ViewerTestSupport.h"
#include "QtTestApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTimer>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

using gw::test::MainStandIn;
using gw::test::PrintToPdf;
using gw::test::PdfText;

using namespace gw;
using namespace gw::test;

constexpr int kDataLog = 124;
constexpr int kEventLog = 165;

std::vector<std::string> GoldenLines(const std::string& name) {
  std::string text;
  EXPECT_TRUE(ReadTextFile(LogServer::Fixture("golden/" + name), text)) << name;
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t bar = line.find('|'); bar != std::string::npos; bar = line.find('|', start)) {
    fields.push_back(line.substr(start, bar - start));
    start = bar + 1;
  }
  fields.push_back(line.substr(start));
  return fields;
}

// The container's rows as the golden files write them: cells joined by "|", a lamp as "#<n>"
// of the category bitmap it shows; `columns` cells from column 1.
std::vector<std::string> ListedRows(CContainer& list, int columns) {
  std::vector<std::string> rows;
  for (int row = 1; row <= list.GetRecordCount(); ++row) {
    std::string text;
    for (int column = 1; column <= columns; ++column) {
      if (column > 1) text += "|";
      const CellValue value = list.GetCellValue(row, column);
      if (const auto* pixmap = std::get_if<QPixmap>(&value)) {
        int lamp = 0;
        for (int n = 1; n <= 5 && !lamp; ++n) {
          if (pixmap->cacheKey() == list.GetCategoryBitmap(n, 1).cacheKey()) lamp = n;
        }
        text += "#" + std::to_string(lamp);
      } else {
        text += list.GetCellText(row, column);
      }
    }
    rows.push_back(text);
  }
  return rows;
}

void SaveArtefact(QWidget* window, const std::string& name) {
  QDir().mkpath(GW_RETRIEVAL_ARTEFACTS);
  const std::string path = std::string(GW_RETRIEVAL_ARTEFACTS) + "/" + name + ".png";
  EXPECT_TRUE(GrabWindowToPng(window, path)) << path;
}

class LogViewers : public gw::test::LiveClientTest {
 protected:
  static void SetUpTestSuite() {
    s_logs = std::make_unique<LogServer>();
    s_port = s_logs->Port();
    ASSERT_GT(s_port, 0) << s_logs->Output();
  }
  static void TearDownTestSuite() { s_logs.reset(); }

  void SetUp() override {
    ASSERT_GT(s_port, 0);
    ASSERT_NO_FATAL_FAILURE(PrepareClient());
    ASSERT_NO_FATAL_FAILURE(ConnectClient(s_port));
    // The server's own variables come first; the viewers are then shown the fixture's.
    EXPECT_TRUE(PumpUntil([&] { return app.Tables().variables.Count > 0; }, 30000));
    ListVariables(4);
  }
  void TearDown() override {
    DisconnectClient();
  }

  // The fixture's logged variables by display position: Input Voltage, UPS Mode (enumerated),
  // Load, Battery Temperature; further listed variables up to `listed` are plain numbers.
  void ListVariables(int listed) {
    VariableTable& table = app.Tables().variables;
    table = VariableTable{};
    const struct {
      const char* name;
      int type;
      const char* units;
    } fixture[] = {{"Input Voltage", VALUE_TYPE_FLOAT, "V"},
                   {"UPS Mode", VALUE_TYPE_ENUM, "Online,Bypass,On Battery"},
                   {"Load", VALUE_TYPE_INTEGER, "%"},
                   {"Battery Temperature", VALUE_TYPE_FLOAT, "C"}};
    for (int i = 0; i < listed; ++i) {
      CVariable& v = table.Variables[static_cast<std::size_t>(i)];
      if (i < 4) {
        v.Name = fixture[i].name;
        v.Type = fixture[i].type;
        v.Units = fixture[i].units;
      } else {
        v.Name = "Spare " + std::to_string(i + 1);
        v.Type = i + 1 == MAX_VARIABLES ? VALUE_TYPE_ENUM : VALUE_TYPE_INTEGER;
        v.Units = v.Type == VALUE_TYPE_ENUM ? "Off,On" : "";
      }
      v.DisplayPosition = i + 1;
    }
    table.Count = listed;
    table.ListedCount = listed;
  }

  // Types a range into the viewer, applies it and waits for its rows.
  template <class Viewer>
  void ApplyRange(Viewer& viewer, QWidget* dialog, const std::string& begin, const std::string& end) {
    ASSERT_TRUE(PumpUntil([&] { return viewer.RunningJob() == nullptr; }, 60000)) << "the opening retrieval";
    SetText(dialog, 475, begin);
    SetText(dialog, 476, end);
    ASSERT_TRUE(Click(dialog, 448));
    ASSERT_TRUE(PumpUntil([&] { return viewer.RunningJob() == nullptr; }, 60000));
  }

  // Opens a viewer, applies the range 10 to 20 March 1998 and gives its first `columns` cells.
  template <class Viewer>
  std::vector<std::string> ListedRowsOfMarch(int dialogId, int columns) {
    std::vector<std::string> rows;
    Viewer viewer;
    WhenDialogShown(dialogId, [&](QWidget* d) {
      PictureOnFailure picture([d] { return d; });
      ApplyRange(viewer, d, "03/10/1998", "03/20/1998");
      rows = ListedRows(viewer.List(), columns);
      EXPECT_TRUE(Click(d, 273));
    });
    viewer.Process();
    return rows;
  }

  static std::unique_ptr<LogServer> s_logs;
  static int s_port;

};

std::unique_ptr<LogServer> LogViewers::s_logs;
int LogViewers::s_port = 0;

TEST_F(LogViewers, TheDataLogListsTheRangeOldestFirstAndPrintsItsTitles) {
  std::vector<std::string> golden = GoldenLines("data-log-march-10-20.txt");
  ASSERT_FALSE(golden.empty());
  std::sort(golden.begin(), golden.end());  // key, date, then time: the viewer's order
  const std::string pdf = cache.File("data-log.pdf");
  {
    CDataLogDlg viewer;
    WhenDialogShown(kDataLog, [&](QWidget* d) {
      PictureOnFailure picture([d] { return d; });
      ApplyRange(viewer, d, "03/10/1998", "03/20/1998");
      EXPECT_EQ(Text(d, 469), "March 10, 1998  -  March 20, 1998");
      EXPECT_EQ(ListedRows(viewer.List(), 7), golden);
      EXPECT_EQ(viewer.List().GetColumnCount(), 7);
      SaveArtefact(d, "data-log");

      PrintToPdf(pdf);
      EXPECT_TRUE(Click(d, 276));
      EXPECT_TRUE(PumpUntil([&] { return QDir().exists(QString::fromStdString(pdf)); }, 30000));
      EXPECT_TRUE(Click(d, 273));
    });
    viewer.Process();
  }  // the print job has ended with the viewer
  // pdftotext lays the page out again: runs of blanks read as one.
  std::string text = PdfText(pdf);
  text.erase(std::unique(text.begin(), text.end(), [](char a, char b) { return a == ' ' && b == ' '; }), text.end());
  EXPECT_NE(text.find("Data Log - 127.0.0.1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("March 10, 1998 - March 20, 1998\n"), std::string::npos) << text;
  EXPECT_NE(text.find("06:30:15"), std::string::npos) << text;
  EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(LogViewers, TheEventLogListsNewestFirstAndItsSwitchesFilter) {
  std::vector<std::string> golden = GoldenLines("event-log-march-10-20.txt");
  ASSERT_FALSE(golden.empty());
  // Newest first: the date key (last cell), then the time.
  std::sort(golden.begin(), golden.end(), [](const std::string& a, const std::string& b) {
    const std::vector<std::string> fa = Fields(a), fb = Fields(b);
    return std::tie(fa[5], fa[2]) > std::tie(fb[5], fb[2]);
  });
  std::vector<std::string> withoutThresholds;
  for (const std::string& line : golden) {
    if (line.find("|Threshold (") == std::string::npos) withoutThresholds.push_back(line);
  }
  ASSERT_LT(withoutThresholds.size(), golden.size());
  CEventLogDlg viewer;
  WhenDialogShown(kEventLog, [&](QWidget* d) {
    PictureOnFailure picture([d] { return d; });
    ApplyRange(viewer, d, "03/10/1998", "03/20/1998");
    EXPECT_EQ(ListedRows(viewer.List(), 6), golden);
    SaveArtefact(d, "event-log");

    EXPECT_TRUE(Click(d, 466));  // Threshold off
    ApplyRange(viewer, d, "03/10/1998", "03/20/1998");
    EXPECT_EQ(ListedRows(viewer.List(), 6), withoutThresholds);

    for (int box : {222, 214, 467}) EXPECT_TRUE(Click(d, box));
    ApplyRange(viewer, d, "03/10/1998", "03/20/1998");
    EXPECT_EQ(viewer.List().GetRecordCount(), 0);
    EXPECT_TRUE(Click(d, 273));
  });
  viewer.Process();
  EXPECT_TRUE(boxes.Texts().empty());
}

// A golden row with its time cell (`column`, 0-based) on the 12-hour clock.
std::string OnTwelveHourClock(const std::string& line, std::size_t column) {
  std::vector<std::string> fields = Fields(line);
  const std::string& time = fields[column];
  const int hours = std::stoi(time.substr(0, 2));
  fields[column] = (hours % 12 == 0 ? std::string("12") : (hours % 12 < 10 ? "0" : "") + std::to_string(hours % 12)) +
                   time.substr(2) + (hours < 12 ? " AM" : " PM");
  std::string joined;
  for (std::size_t i = 0; i < fields.size(); ++i) joined += (i ? "|" : "") + fields[i];
  return joined;
}

// With "12 Hour" chosen both viewers show every time on the 12-hour clock, in the same order.
TEST_F(LogViewers, OnTheTwelveHourClockBothViewersShowTwelveHourTimesInTheirOrder) {
  std::vector<std::string> dataGolden = GoldenLines("data-log-march-10-20.txt");
  std::vector<std::string> eventGolden = GoldenLines("event-log-march-10-20.txt");
  ASSERT_FALSE(dataGolden.empty() || eventGolden.empty());
  std::sort(dataGolden.begin(), dataGolden.end());
  std::sort(eventGolden.begin(), eventGolden.end(), [](const std::string& a, const std::string& b) {
    const std::vector<std::string> fa = Fields(a), fb = Fields(b);
    return std::tie(fa[5], fa[2]) > std::tie(fb[5], fb[2]);
  });
  bool afternoon = false;
  for (std::string& line : dataGolden) {
    afternoon = afternoon || std::stoi(Fields(line)[2].substr(0, 2)) >= 12;
    line = OnTwelveHourClock(line, 2);
  }
  for (std::string& line : eventGolden) line = OnTwelveHourClock(line, 2);
  ASSERT_TRUE(afternoon) << "the fixture logs hold an afternoon time";
  app.m_b24Hour = false;
  SetTwentyFourHourClock(false);
  EXPECT_EQ(ListedRowsOfMarch<CDataLogDlg>(kDataLog, 7), dataGolden);
  EXPECT_EQ(ListedRowsOfMarch<CEventLogDlg>(kEventLog, 6), eventGolden);
  app.m_b24Hour = true;
  SetTwentyFourHourClock(true);
}

// A server that lists 40 variables: every one has its column and value names, the last too.
TEST_F(LogViewers, TheDataLogOfAServerWithFortyListedVariables) {
  ListVariables(MAX_VARIABLES);
  // Each value of a line has a column of its own now: the commas after the fourth value no
  // longer stay in the fourth column.
  std::vector<std::string> golden;
  for (std::string line : GoldenLines("data-log-march-10-20.txt")) {
    if (const std::size_t extra = line.find(",extra,values"); extra != std::string::npos) line.erase(extra);
    golden.push_back(line);
  }
  std::sort(golden.begin(), golden.end());
  CDataLogDlg viewer;
  ASSERT_EQ(viewer.ValueNames().size(), static_cast<std::size_t>(MAX_VARIABLES));
  EXPECT_TRUE(viewer.ValueNames()[MAX_VARIABLES - 1].enumerated);
  EXPECT_EQ(viewer.ValueNames()[MAX_VARIABLES - 1].names, (std::vector<std::string>{"Off", "On"}));
  WhenDialogShown(kDataLog, [&](QWidget* d) {
    PictureOnFailure picture([d] { return d; });
    ApplyRange(viewer, d, "03/10/1998", "03/20/1998");
    EXPECT_EQ(viewer.List().GetColumnCount(), 3 + MAX_VARIABLES);
    EXPECT_EQ(ListedRows(viewer.List(), 7), golden);
    // The line of the 11th holds six values, the others four: the further columns stay empty.
    for (int row = 1; row <= viewer.List().GetRecordCount(); ++row) {
      const bool eleventh = viewer.List().GetCellText(row, 1) == "19980311";
      EXPECT_EQ(viewer.List().GetCellText(row, 8), eleventh ? "extra" : "") << row;
      EXPECT_EQ(viewer.List().GetCellText(row, 9), eleventh ? "values" : "") << row;
      EXPECT_EQ(viewer.List().GetCellText(row, 3 + MAX_VARIABLES), "") << row;
    }
    EXPECT_TRUE(Click(d, 273));
  });
  viewer.Process();
}

}  // namespace

namespace {

// The menu's items open the viewers, each in its slot while it is open.
TEST_F(LogViewers, TheMenuItemsOpenTheViewersInTheirSlots) {
  RegisterMenuDialogs(app);
  const struct {
    int item, dialog, slot;
  } cases[] = {{555, kDataLog, SLOT_DATA_LOG}, {556, kEventLog, SLOT_EVENT_LOG}};
  for (const auto& c : cases) {
    EXPECT_TRUE(app.HasMenuDialog(c.item)) << c.item;
    bool seen = false;
    WhenDialogShown(c.dialog, [&](QWidget* d) {
      seen = true;
      OpenDialog* open = app.OpenDialogTable.Get(c.slot);
      EXPECT_TRUE(c.dialog == kDataLog ? dynamic_cast<CDataLogDlg*>(open) != nullptr
                                       : dynamic_cast<CEventLogDlg*>(open) != nullptr)
          << c.item;
      EXPECT_TRUE(PumpUntil([&] { return app.OpenDialogTable.TransferJob() == nullptr; }, 60000));
      EXPECT_TRUE(Click(d, 273));
    });
    app.OnCommand(main->Handle(), static_cast<std::uint16_t>(c.item), CMDSRC_MENU, 0);
    EXPECT_TRUE(seen) << c.item;
    EXPECT_EQ(app.OpenDialogTable.Get(c.slot), nullptr) << c.item;
  }
}

}  // namespace
