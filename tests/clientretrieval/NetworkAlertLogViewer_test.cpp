// The Network Alert Log viewer end to end: the client's application object connected over TCP
// to a real headless gwserver whose network-alert folder holds the monthly files of March and
// April 1998 from three systems. The viewer lists the golden rows newest first, its filter list
// gains every system met, the filter narrows the list to one system, and the printed list
// carries the window's title and the range. A picture of the viewer is kept beside the build.
#include "client/app/Application.h"
#include "client/app/MainMenu.h"
#include "client/app/program/ClientProgram.h"
#include "client/framework/ControlBinding.h"
#include "client/framework/Dialog.h"
#include "client/views/NetworkAlertLogDlg.h"
#include "platform/Process.h"
#include "platform/TextFile.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Grab.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowGeometry.h"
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
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using gw::test::MainStandIn;
using gw::test::PrintToPdf;
using gw::test::PdfText;

using namespace gw;
using gw::test::PumpUntil;


// A golden row: its lamp number and its other cells joined by "|".
struct GoldenRow {
  int lamp = 0;
  std::string cells;
  std::string key;
  std::string system;
};

// The golden rows of March and April, newest first.
std::vector<GoldenRow> GoldenNewestFirst() {
  std::string text;
  EXPECT_TRUE(ReadTextFile(test::LogServer::Fixture("golden/network-alert-march-april.txt"), text));
  std::vector<GoldenRow> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line.front() != '#') continue;  // the systems' line
    GoldenRow row;
    const std::size_t bar = line.find('|');
    row.lamp = std::stoi(line.substr(1, bar - 1));
    row.cells = line.substr(bar + 1);
    row.key = row.cells.substr(row.cells.rfind('|') + 1);
    std::vector<std::string> cells;
    std::istringstream fields(row.cells);
    for (std::string cell; std::getline(fields, cell, '|');) cells.push_back(cell);
    row.system = cells.at(2);
    rows.push_back(row);
  }
  std::stable_sort(rows.begin(), rows.end(), [](const GoldenRow& a, const GoldenRow& b) { return a.key > b.key; });
  return rows;
}

// The viewer's rows as the golden file writes them (without the lamp).
std::vector<std::string> ShownRows(const CContainer& list) {
  std::vector<std::string> rows;
  for (int row = 1; row <= list.GetRecordCount(); ++row) {
    std::string text;
    for (int column = kAlertDateColumn; column <= kAlertKeyColumn; ++column) {
      text += (column > kAlertDateColumn ? "|" : "") + list.GetCellText(row, column);
    }
    rows.push_back(text);
  }
  return rows;
}

std::vector<std::string> Entries(QWidget* list) {
  std::vector<std::string> entries;
  for (int i = 0; i < ListItemCount(list); ++i) entries.push_back(ListItemText(list, i));
  return entries;
}

// The text of a PDF file, every run of blanks made one blank.
std::string SqueezedPdfText(const std::string& pdf) {
  std::string text;
  bool blank = false;
  for (const char c : PdfText(pdf)) {
    const bool space = c == ' ' || c == '\t';
    if (space && blank) continue;
    blank = space;
    text += space ? ' ' : c;
  }
  return text;
}

class NetworkAlertLogViewer : public gw::test::LiveClientTest {
 protected:
  static void SetUpTestSuite() {
    s_logs = std::make_unique<test::LogServer>();
    s_port = s_logs->Port();
    ASSERT_GT(s_port, 0) << s_logs->Output();
  }
  static void TearDownTestSuite() { s_logs.reset(); }

  void SetUp() override {
    ASSERT_GT(s_port, 0);
    ASSERT_NO_FATAL_FAILURE(PrepareClient());
    app.m_nDateFormat = 2;  // DD/MM/YYYY, as the golden rows write their dates
    // The program's menu: its items open their dialogs.
    RegisterMenuDialogs(app);
    ASSERT_NO_FATAL_FAILURE(ConnectClient(s_port));
  }
  void TearDown() override {
    viewer.reset();
    DisconnectClient();
  }

  bool RetrievalEnded(const CNetworkAlertLogDlg& dialog) const {
    return !dialog.Job() && !dialog.List().IsRedrawHeld() && !app.OpenDialogTable.TransferJob();
  }
  // Presses Apply on the range typed and waits for the retrieval it starts to end.
  void ApplyRange(const std::string& begin, const std::string& end) {
    QWidget* window = viewer->Handle();
    test::SetText(window, kAlertLogBegin, begin);
    test::SetText(window, kAlertLogEnd, end);
    ASSERT_TRUE(test::Click(window, kAlertLogApply));
    ASSERT_NE(viewer->Job(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return RetrievalEnded(*viewer); }, 60000));
  }

  static std::unique_ptr<test::LogServer> s_logs;
  static int s_port;

  std::unique_ptr<CNetworkAlertLogDlg> viewer;
};

std::unique_ptr<test::LogServer> NetworkAlertLogViewer::s_logs;
int NetworkAlertLogViewer::s_port = 0;

TEST_F(NetworkAlertLogViewer, ListsTheRangeNewestFirstFiltersBySystemAndPrintsItsTitles) {
  viewer = std::make_unique<CNetworkAlertLogDlg>(app.MainWindow());
  ASSERT_NE(viewer->Handle(), nullptr);
  QWidget* window = viewer->Handle();
  SetWindowPos(window, {}, SWP_SHOW);
  test::PictureOnFailure picture([this] { return viewer ? viewer->Handle() : nullptr; });

  // Opened: the server's logging settings start a retrieval of today, which finds nothing.
  // On a quiet machine that retrieval may start and end within one look: it is counted.
  ASSERT_TRUE(PumpUntil([&] { return viewer->RetrievalsStarted() > 0; }, 30000))
      << "no reply 151; the server said:\n" << s_logs->Output();
  ASSERT_TRUE(PumpUntil([&] { return RetrievalEnded(*viewer); }, 60000));
  EXPECT_EQ(viewer->List().GetRecordCount(), 0);
  QWidget* systems = test::Control(window, kAlertLogSystems);
  EXPECT_EQ(Entries(systems), (std::vector<std::string>{"(All)"}));

  // 10 March to 1 April: every golden row, newest first, each with its lamp; every system met
  // enters the filter list.
  ApplyRange("10/03/1998", "01/04/1998");
  const std::vector<GoldenRow> golden = GoldenNewestFirst();
  ASSERT_EQ(golden.size(), 5u);
  std::vector<std::string> expected;
  for (const GoldenRow& row : golden) expected.push_back(row.cells);
  EXPECT_EQ(ShownRows(viewer->List()), expected);
  for (int row = 1; row <= std::min<int>(viewer->List().GetRecordCount(), 5); ++row) {
    const CellValue lamp = viewer->List().GetCellValue(row, kAlertLampColumn);
    ASSERT_TRUE(std::holds_alternative<QPixmap>(lamp)) << row;
    EXPECT_EQ(std::get<QPixmap>(lamp).cacheKey(),
              viewer->List().GetCategoryBitmap(golden[static_cast<std::size_t>(row - 1)].lamp, 1).cacheKey())
        << row;
  }
  EXPECT_EQ(Entries(systems), (std::vector<std::string>{"(All)", "ALPHA", "SRV", "SRV1"}));
  EXPECT_EQ(test::Text(window, kAlertLogCaption), "March 10, 1998  -  April  1, 1998");
  EXPECT_FALSE(test::IsEnabled(window, kAlertLogApply));
  EXPECT_TRUE(boxes.Texts().empty());
  QDir().mkpath(GW_RETRIEVAL_ARTEFACTS);
  EXPECT_TRUE(GrabWindowToPng(window, std::string(GW_RETRIEVAL_ARTEFACTS) + "/network-alert-log.png"));

  // One system: only its rows, and its name stays chosen in the list.
  ListSelectItem(systems, 2);
  ASSERT_EQ(QueryWindowText(systems), "SRV");
  EXPECT_TRUE(test::IsEnabled(window, kAlertLogApply));
  ApplyRange("10/03/1998", "01/04/1998");
  std::vector<std::string> onlySrv;
  for (const GoldenRow& row : golden) {
    if (row.system == "SRV") onlySrv.push_back(row.cells);
  }
  ASSERT_EQ(onlySrv.size(), 3u);
  EXPECT_EQ(ShownRows(viewer->List()), onlySrv);
  EXPECT_EQ(QueryWindowText(systems), "SRV");
  EXPECT_EQ(Entries(systems), (std::vector<std::string>{"(All)", "ALPHA", "SRV", "SRV1"}));

  // One day: one long date in the caption.
  ListSelectItem(systems, 0);
  ApplyRange("10/03/1998", "10/03/1998");
  EXPECT_EQ(test::Text(window, kAlertLogCaption), "March 10, 1998");
  EXPECT_EQ(ShownRows(viewer->List()),
            (std::vector<std::string>{golden[3].cells, golden[4].cells}));

  // Print: the window's title and the range head the printed list.
  const std::string documents = cache.File("documents");
  QDir().mkpath(QString::fromStdString(documents));
  ASSERT_TRUE(ReplaceFileAtomically(qEnvironmentVariable("XDG_CONFIG_HOME").toStdString() + "/user-dirs.dirs",
                                    "XDG_DOCUMENTS_DIR=\"" + documents + "\"\n"));
  PrintToPdf();
  ASSERT_TRUE(test::Click(window, kAlertLogPrint));
  ASSERT_NE(viewer->LastPrintJob(), nullptr);
  ASSERT_TRUE(PumpUntil([&] { return viewer->LastPrintJob()->GetOutcome() != CPrintJob::Outcome::Running; }, 30000));
  ASSERT_EQ(viewer->LastPrintJob()->GetOutcome(), CPrintJob::Outcome::Printed);
  const std::string printed = SqueezedPdfText(documents + "/Gridwarden.pdf");
  const std::size_t title = printed.find("Network Alert Log - 127.0.0.1");
  const std::size_t range = printed.find("March 10, 1998");
  const std::size_t firstRow = printed.find("Utility Power Failure");
  EXPECT_NE(title, std::string::npos) << printed;
  EXPECT_NE(range, std::string::npos) << printed;
  EXPECT_NE(firstRow, std::string::npos) << printed;
  EXPECT_LT(title, range);
  EXPECT_LT(range, firstRow);
  EXPECT_EQ(printed.find("19980310111111"), std::string::npos) << "the hidden key is not printed";
}

TEST_F(NetworkAlertLogViewer, TheMenuItemRunsTheViewerModally) {
  ASSERT_TRUE(app.HasMenuDialog(IDM_NETWORK_ALERT_LOG));
  bool shown = false;
  test::WhenDialogShown(kNetworkAlertLogDialog, [&](QWidget* window) {
    shown = true;
    auto* dialog = dynamic_cast<CNetworkAlertLogDlg*>(ControlObject<CDialog>(window));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(app.OpenDialogTable.Get(SLOT_NETWORK_ALERT_LOG), dialog);
    // The first retrieval follows the reply to its request; Close is pressed once it has ended.
    ASSERT_TRUE(PumpUntil([&] { return dialog->RetrievalsStarted() > 0; }, 30000));
    ASSERT_TRUE(PumpUntil([&] { return RetrievalEnded(*dialog); }, 60000));
    EXPECT_TRUE(test::Click(window, kAlertLogClose));
  });
  app.OnCommand(app.MainWindow(), IDM_NETWORK_ALERT_LOG, CMDSRC_MENU, 0);
  EXPECT_TRUE(shown);
  EXPECT_EQ(app.OpenDialogTable.Get(SLOT_NETWORK_ALERT_LOG), nullptr);
}

}  // namespace
