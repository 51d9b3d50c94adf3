// The Graph Variables dialog end to end: the client's application object connected over TCP to
// a real headless gwserver on the simulated UPS whose data folder holds the fixture logs of
// March 1998 and a day file for today that the test writes (the server's own data logging is
// off, so nothing else lands in it). The dialog plots, fetches, shows its statistics and scale
// settings, and prints its chart to a PDF file.
#include "client/app/Application.h"
#include "client/app/DateTime.h"
#include "client/app/GraphDataParser.h"
#include "client/app/Translate.h"
#include "client/app/program/ClientProgram.h"
#include "client/framework/Chart.h"
#include "client/framework/Dialog.h"
#include "client/framework/PrintJob.h"
#include "client/views/GraphDlg.h"
#include "client/views/GraphModel.h"
#include "client/views/GraphStatsDlg.h"
#include "client/views/ScaleSettingsDlg.h"
#include "common/TranslateText.h"
#include "common/UpsRecords.h"
#include "platform/Process.h"
#include "platform/gui/Container.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Grab.h"
#include "platform/gui/Resources.h"
#include "platform/gui/Window.h"
#include "ClientHarness.h"
#include "LogServer.h"
#include "ViewerTestSupport.h"
#include "QtTestApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QRegularExpression>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using gw::test::MainStandIn;
using gw::test::PrintToPdf;
using gw::test::PdfText;

using gw::test::Click;
using gw::test::Control;
using gw::test::Text;

constexpr int kVariableList = 203;
constexpr int kAddButton = 249;
constexpr int kResetButton = 255;
constexpr int kPrintButton = 276;
constexpr int kStatisticsButton = 428;
constexpr int kScaleButton = 440;
constexpr int kApplyButton = 448;
constexpr int kBeginField = 509;
constexpr int kEndField = 512;
constexpr int kStatisticsDialog = 184;
constexpr int kStatisticsTable = 525;

// The cells of a table as its view draws them, row by row; each must be drawn whole (its text
// and the view's margins within its column), or the user reads less than the text.
std::vector<std::vector<std::string>> DrawnCells(gw::Container& table) {
  const int margins = 2 * (table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &table) + 1);
  const QFontMetrics metrics(table.font());
  std::vector<std::vector<std::string>> rows;
  for (int row = 0; row < table.topLevelItemCount(); ++row) {
    std::vector<std::string> cells;
    for (int column = 0; column < table.columnCount(); ++column) {
      const QModelIndex index = table.model()->index(row, column);
      const QString text = index.data(Qt::DisplayRole).toString();
      EXPECT_LE(metrics.horizontalAdvance(text) + margins, table.visualRect(index).width()) << "cut: " << text.toStdString();
      cells.push_back(text.toStdString());
    }
    rows.push_back(std::move(cells));
  }
  return rows;
}

// The texts a widget paints, itself and its children, in the order drawn: the widget rendered
// onto a device that keeps each text item the painter hands it.
class TextRecordingEngine : public QPaintEngine {
 public:
  TextRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
  void drawPath(const QPainterPath&) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawTextItem(const QPointF&, const QTextItem& item) override { texts.push_back(item.text().toStdString()); }
  Type type() const override { return QPaintEngine::User; }
  std::vector<std::string> texts;
};

class TextRecordingDevice : public QPaintDevice {
 public:
  explicit TextRecordingDevice(QSize size) : m_size(size) {}
  ~TextRecordingDevice() override {
    // A painter still open on the device would outlive its engine.
    if (paintingActive()) ADD_FAILURE() << "a painter is still active";
  }
  QPaintEngine* paintEngine() const override { return &m_engine; }
  const std::vector<std::string>& Texts() const { return m_engine.texts; }

 protected:
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth: return m_size.width();
      case PdmHeight: return m_size.height();
      case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
      case PdmDepth: return 32;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
      default: return QPaintDevice::metric(metric);
    }
  }

 private:
  QSize m_size;
  mutable TextRecordingEngine m_engine;
};

std::vector<std::string> PaintedTexts(QWidget* widget) {
  TextRecordingDevice device(widget->size());
  widget->render(&device);
  return device.Texts();
}

CivilDate Today() { return CivilDateOfDay(CurrentLocalTimeStamp().day); }

std::string Typed(const CivilDate& d) { return gw::FormatDate(d.year, d.month, d.day, 0); }

class GraphDialog : public gw::test::LiveClientTest {
 protected:
  static void SetUpTestSuite() {
    s_logs = std::make_unique<gw::test::LogServer>("[Logging]\r\nDataLogEnabled=0\r\n\r\n");
    s_port = s_logs->Port();
    ASSERT_GT(s_port, 0) << s_logs->Output();
  }
  static void TearDownTestSuite() { s_logs.reset(); }

  void SetUp() override {
    ASSERT_GT(s_port, 0);
    ASSERT_NO_FATAL_FAILURE(PrepareClient());
    RegisterChartClass();
    ASSERT_NO_FATAL_FAILURE(ConnectClient(s_port));
    ASSERT_TRUE(gw::test::PumpUntil([&] { return app.Tables().variables.Count > 0; }, 20000));
    app.SetSystemName("GRAPHSRV");
    // The numbers the server logs, by display position.
    const gw::VariableTable& table = app.Tables().variables;
    for (int i = 0; i < table.Count; ++i) {
      const gw::CVariable& v = table.Variables[static_cast<std::size_t>(i)];
      if (v.DisplayPosition < 1) continue;
      if (v.Type == VALUE_TYPE_INTEGER || v.Type == VALUE_TYPE_FLOAT) numbers[v.Name] = v.DisplayPosition;
      valueCount = std::max(valueCount, v.DisplayPosition);
    }
    ASSERT_TRUE(numbers.count("Input Voltage"));
  }
  void TearDown() override {
    graph.reset();
    DisconnectClient();
  }

  // A data-log line of `day` at `time` whose value at each listed position is `values`' or 1.
  std::string Line(const CivilDate& day, const char* time, const std::map<std::string, double>& values) const {
    std::vector<double> fields(static_cast<std::size_t>(valueCount), 1.0);
    for (const auto& [name, value] : values) fields[static_cast<std::size_t>(numbers.at(name) - 1)] = value;
    char head[32];
    std::snprintf(head, sizeof head, "%04d,%02d,%02d,%s", day.year, day.month, day.day, time);
    std::string line = head;
    for (double v : fields) {
      char field[32];
      std::snprintf(field, sizeof field, ",%.2f", v);
      line += field;
    }
    return line + "\r\n";
  }
  // Writes the day file of `day` into the server's data folder.
  void WriteDayFile(const CivilDate& day, const std::string& lines) const {
    char name[32];
    std::snprintf(name, sizeof name, "/%04d%02d%02d.DAT", day.year, day.month, day.day);
    std::ofstream(s_logs->DataFolder() + name, std::ios::binary | std::ios::trunc) << lines;
  }
  // Today's file: Input Voltage 229, 231.5, 240, 228.5 at 00:00, 06:00, 12:00 and 23:59, the
  // other numbers 10, 20, 30, ... by position.
  void WriteToday() {
    const CivilDate today = Today();
    const double voltages[] = {229.0, 231.5, 240.0, 228.5};
    const char* times[] = {"00:00:00", "06:00:00", "12:00:00", "23:59:00"};
    std::string lines;
    for (int i = 0; i < 4; ++i) {
      std::map<std::string, double> values;
      for (const auto& [name, position] : numbers) values[name] = 10.0 * position + i;
      values["Input Voltage"] = voltages[i];
      lines += Line(today, times[i], values);
    }
    WriteDayFile(today, lines);
  }

  // Opens the graph (which plots its default variable for today) and waits for the retrieval.
  void OpenGraph() {
    graph = std::make_unique<CGraphDlg>(main->Handle());
    ASSERT_NE(graph->Handle(), nullptr);
    WaitForRetrieval();
  }
  void WaitForRetrieval() {
    ASSERT_TRUE(gw::test::PumpUntil([&] { return graph->RunningRetrieval() == nullptr; }, 60000));
  }
  QWidget* G() const { return graph->Handle(); }
  // Selects the list item `text` and presses Add.
  void AddVariable(const std::string& text) {
    QWidget* list = Control(G(), kVariableList);
    const int item = gw::ListSearch(list, text, true);
    ASSERT_NE(item, gw::LIT_NONE) << text;
    gw::ListSelectItem(list, item);
    ASSERT_TRUE(Click(G(), kAddButton)) << text;
    WaitForRetrieval();
  }
  void Apply(const std::string& begin, const std::string& end) {
    gw::test::SetText(G(), kBeginField, begin);
    gw::test::SetText(G(), kEndField, end);
    ASSERT_TRUE(Click(G(), kApplyButton));
    WaitForRetrieval();
  }
  // The time stamp of an x-axis value.
  CTimeStamp XTime(double x) const { return TimeStampPlusSeconds(graph->Chart().xAxis.origin.Stamp(), x); }

  static std::string ArtefactPath(const std::string& name) {
    QDir().mkpath(GW_RETRIEVAL_ARTEFACTS);
    return std::string(GW_RETRIEVAL_ARTEFACTS) + "/" + name;
  }

  static std::unique_ptr<gw::test::LogServer> s_logs;
  static int s_port;

  std::unique_ptr<CGraphDlg> graph;
  std::map<std::string, int> numbers;  // plottable variables by name: display position
  int valueCount = 0;
};

std::unique_ptr<gw::test::LogServer> GraphDialog::s_logs;
int GraphDialog::s_port = 0;

TEST_F(GraphDialog, OpeningPlotsInputVoltageForTodayWithItsStatisticsAndPrintsTheSystemName) {
  WriteToday();
  OpenGraph();
  EXPECT_TRUE(boxes.Texts().empty());
  const CChart& chart = graph->Chart();
  const CivilDate today = Today();
  const int day = JulianDayNumber(today.year, today.month, today.day);
  EXPECT_EQ(Text(G(), kBeginField), Typed(today));
  EXPECT_EQ(Text(G(), kEndField), Typed(today));
  // One legend label per plotted slot, in slot order.
  EXPECT_EQ(chart.data.labels, (std::array<std::string, 4>{"Input Voltage", "", "", ""}));
  EXPECT_EQ(chart.data.Count(0), 4);
  EXPECT_EQ(XTime(chart.xAxis.displayedMinimum), (CTimeStamp{0, day}));
  EXPECT_EQ(XTime(chart.xAxis.displayedMaximum), (CTimeStamp{86399, day}));
  EXPECT_EQ(chart.yAxis.displayedMinimum, 0.0);
  EXPECT_DOUBLE_EQ(chart.yAxis.displayedMaximum, 300.0);  // a fifth above 240, up to a multiple of 50
  EXPECT_EQ(chart.xAxis.label, gw::FormatDate(today.year, today.month, today.day, 6));
  EXPECT_FALSE(gw::test::IsEnabled(G(), kApplyButton));
  for (int id : {kResetButton, kStatisticsButton, kPrintButton, kScaleButton, kAddButton}) {
    EXPECT_TRUE(gw::test::IsEnabled(G(), id)) << id;
  }

  {
    CGraphStatsDlg stats(G(), *graph);
    ASSERT_NE(stats.Handle(), nullptr);
    CContainer& table = stats.Table();
    ASSERT_EQ(table.GetRecordCount(), 1);
    const std::vector<std::string> row = {table.GetCellText(1, 1), table.GetCellText(1, 2), table.GetCellText(1, 3),
                                          table.GetCellText(1, 4), table.GetCellText(1, 5)};
    EXPECT_EQ(row, (std::vector<std::string>{"Input Voltage", "4", "228.50", "240.00", "232.250"}));
    EXPECT_EQ(Text(stats.Handle(), 538), chart.xAxis.label + " 00:00:00  -  23:59:00");
    EXPECT_TRUE(gw::GrabWindowToPng(stats.Handle(), ArtefactPath("graph-statistics.png")));

    // Its Print: the window title and the range line over the table.
    gw::test::TempDir out;
    const std::string pdf = out.File("statistics.pdf");
    PrintToPdf(pdf);
    ASSERT_TRUE(Click(stats.Handle(), 2));
    ASSERT_TRUE(Click(stats.Handle(), gw::DID_OK));  // waits for the print to end
    const std::string text = PdfText(pdf);
    EXPECT_NE(text.find("Graph Statistics"), std::string::npos) << text;
    EXPECT_NE(text.find(chart.xAxis.label + " 00:00:00"), std::string::npos) << text;  // the PDF's text
    EXPECT_NE(text.find("23:59:00"), std::string::npos) << text;                      // drops runs of spaces
    EXPECT_NE(text.find("232.250"), std::string::npos) << text;
  }

  // Print: the chart goes to a PDF file with the system's name on top.
  gw::test::TempDir out;
  const std::string pdf = out.File("graph.pdf");
  PrintToPdf(pdf);
  ASSERT_TRUE(Click(G(), kPrintButton));
  ASSERT_NE(graph->RunningPrint(), nullptr);
  // Reset waits for the print to end before it touches the chart.
  ASSERT_TRUE(Click(G(), kResetButton));
  EXPECT_EQ(graph->RunningPrint(), nullptr);
  EXPECT_EQ(graph->Chart().printing.load(), 0);
  EXPECT_NE(PdfText(pdf).find("GRAPHSRV"), std::string::npos);
  // The chart fills the sheet's printable area, top to bottom, whatever the window's shape.
  const gw::test::InkRows ink = gw::test::PageInkRows(pdf, ArtefactPath("graph-printed.png"));
  EXPECT_LT(ink.first, 0.15) << "the page's top is blank";
  EXPECT_GT(ink.last, 0.85);
}

// Graph Statistics as a user reads it, opened by the graph's Statistics button in each language:
// every figure with decimals carries the language's decimal mark (a comma in French, German and
// Spanish), in every row the table draws.
TEST_F(GraphDialog, TheStatisticsAsDrawnWriteEachLanguagesDecimalMark) {
  WriteToday();
  const std::string folder = TranslationFolder();
  SetTranslationFolder(std::string(GW_RESOURCES_DIR) + "/gward");
  struct Case {
    const char* language;
    std::vector<std::string> figures;  // points, minimum, maximum, mean of Input Voltage
  };
  const Case cases[] = {
      {"EN", {"4", "228.50", "240.00", "232.250"}},
      {"FR", {"4", "228,50", "240,00", "232,250"}},
      {"GE", {"4", "228,50", "240,00", "232,250"}},
      {"SP", {"4", "228,50", "240,00", "232,250"}},
  };
  // A point between two digits: what a comma language must never show in a figure.
  const QRegularExpression point(QStringLiteral("\\d\\.\\d"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    gw::SetClientLanguage(c.language);
    OpenGraph();
    // A second variable: every row of the table is read, not only the first.
    const std::string second = numbers.begin()->first == "Input Voltage" ? std::next(numbers.begin())->first
                                                                         : numbers.begin()->first;
    AddVariable(gw::GraphVariableText(second));
    std::vector<std::vector<std::string>> drawn;
    gw::test::WhenDialogShown(kStatisticsDialog, [&](QWidget* d) {
      auto* table = dynamic_cast<gw::Container*>(Control(d, kStatisticsTable));
      if (table != nullptr) drawn = DrawnCells(*table);
      EXPECT_TRUE(gw::GrabWindowToPng(d, ArtefactPath(std::string("graph-statistics-") + c.language + ".png")));
      EXPECT_TRUE(Click(d, gw::DID_OK));
    });
    ASSERT_TRUE(Click(G(), kStatisticsButton));
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(drawn[0].begin() + 1, drawn[0].end()), c.figures);
    const bool comma = std::string(c.language) != "EN";
    for (const std::vector<std::string>& row : drawn) {
      for (std::size_t column = 1; column < row.size(); ++column) {
        EXPECT_EQ(QString::fromStdString(row[column]).contains(point), !comma && column > 1) << row[column];
      }
    }
    graph.reset();
  }
  gw::SetClientLanguage("EN");
  SetTranslationFolder(folder);
}

// The chart as a user reads it in each language, with a range whose ticks need decimals: every
// figure it paints (the value axis's ticks, the value display under the pointer) carries the
// language's decimal mark, and the display's word is the language's.
TEST_F(GraphDialog, TheChartAsDrawnWritesEachLanguagesDecimalMarkAndWords) {
  const CivilDate today = Today();
  const double amps[] = {0.25, 0.5, 0.4, 0.3};
  const char* times[] = {"00:00:00", "06:00:00", "12:00:00", "23:59:00"};
  std::string lines;
  for (int i = 0; i < 4; ++i) lines += Line(today, times[i], {{"Input Voltage", amps[i]}});
  WriteDayFile(today, lines);
  const std::string folder = TranslationFolder();
  SetTranslationFolder(std::string(GW_RESOURCES_DIR) + "/gward");
  struct Case {
    const char* language;
    char mark;
    const char* word;  // of the value display
  };
  const Case cases[] = {{"EN", '.', "Value"}, {"FR", ',', "Valeur"}, {"GE", ',', "Wert"}, {"SP", ',', "Valor"}};
  const QRegularExpression pointBetweenDigits(QStringLiteral("\\d\\.\\d"));
  const QRegularExpression tipValue(QStringLiteral("  \\d\\d:\\d\\d:\\d\\d  (\\S+) (\\d+)([.,])(\\d+)$"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    gw::SetClientLanguage(c.language);
    OpenGraph();
    const CChart& chart = graph->Chart();
    ASSERT_EQ(chart.yAxis.displayedMinimum, 0.0);
    ASSERT_EQ(chart.yAxis.displayedMaximum, 1.0);  // a fifth above 0.5, up to a whole number
    QWidget* window = chart.Window();
    ASSERT_NE(window, nullptr);

    // The value axis in tenths, 0 to 1, each tick as painted.
    const std::vector<std::string> painted = PaintedTexts(window);
    for (int tenth = 0; tenth <= 10; ++tenth) {
      std::string tick = std::to_string(tenth / 10) + c.mark + std::to_string(tenth % 10);
      EXPECT_NE(std::find(painted.begin(), painted.end(), tick), painted.end()) << "no tick " << tick;
    }
    if (c.mark != '.') {
      for (const std::string& text : painted) {
        EXPECT_FALSE(QString::fromStdString(text).contains(pointBetweenDigits)) << text;
      }
    }

    // The pointer halfway up the plot: the display names the value there, near 0.5.
    const gw::Rect plot = chart.PlotRect();
    ASSERT_GT(plot.Height(), 0);
    gw::SendMsg(window, gw::WM_MOUSEMOVE,
                gw::MpFrom2Short(static_cast<std::uint16_t>(plot.xLeft + plot.Width() / 2),
                                 static_cast<std::uint16_t>(plot.yBottom + plot.Height() / 2)));
    ASSERT_NE(chart.ValueTip(), nullptr);
    std::string shown;
    for (const std::string& text : PaintedTexts(chart.ValueTip())) shown += text;
    const QRegularExpressionMatch match = tipValue.match(QString::fromStdString(shown));
    ASSERT_TRUE(match.hasMatch()) << shown;
    EXPECT_EQ(match.captured(1).toStdString(), c.word) << shown;
    EXPECT_EQ(match.captured(3).toStdString(), std::string(1, c.mark)) << shown;
    const double value = (match.captured(2) + "." + match.captured(4)).toDouble();
    EXPECT_NEAR(value, 0.5, 0.02) << shown;
    EXPECT_TRUE(gw::GrabWindowToPng(G(), ArtefactPath(std::string("graph-axis-") + c.language + ".png")));
    graph.reset();
  }
  gw::SetClientLanguage("EN");
  SetTranslationFolder(folder);
}

// Every date the graph window draws, as a user reads it in each language: the Begin and End
// fields show today in the user's Date Format and read back a range typed in it; over more than
// two days the time axis names its days in the language's order and separators, and the axis's
// caption gives the range in the language's long form.
TEST_F(GraphDialog, TheDatesAsDrawnFollowEachLanguage) {
  WriteToday();
  const std::string folder = TranslationFolder();
  SetTranslationFolder(std::string(GW_RESOURCES_DIR) + "/gward");
  struct Case {
    const char* language;
    std::int32_t dateFormat;  // the user's Display Options choice
    const char* begin;        // typed in that format
    const char* end;
    std::vector<std::string> ticks;  // 10, 11 and 12 March
    const char* caption;
  };
  const Case cases[] = {
      {"EN", 0, "03/10/1998", "03/12/1998", {"03/10", "03/11", "03/12"}, "March 10, 1998 - March 12, 1998"},
      {"FR", 3, "10-03-1998", "12-03-1998", {"10/03", "11/03", "12/03"}, "10 mars 1998 - 12 mars 1998"},
      {"GE", 2, "10/03/1998", "12/03/1998", {"10.03.", "11.03.", "12.03."}, "10. M\xC3\xA4rz 1998 - 12. M\xC3\xA4rz 1998"},
      {"GE", 0, "03/10/1998", "03/12/1998", {"10.03.", "11.03.", "12.03."}, "10. M\xC3\xA4rz 1998 - 12. M\xC3\xA4rz 1998"},
      {"SP", 5, "1998-03-10", "1998-03-12", {"10/03", "11/03", "12/03"}, "10 de marzo de 1998 - 12 de marzo de 1998"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.dateFormat));
    gw::SetClientLanguage(c.language);
    app.m_nDateFormat = c.dateFormat;
    OpenGraph();
    const CivilDate today = Today();
    const std::string todayText = gw::FormatDate(today.year, today.month, today.day, c.dateFormat);
    EXPECT_EQ(Text(G(), kBeginField), todayText);
    EXPECT_EQ(Text(G(), kEndField), todayText);

    Apply(c.begin, c.end);
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_EQ(Text(G(), kBeginField), c.begin);
    EXPECT_EQ(Text(G(), kEndField), c.end);
    const CChart& chart = graph->Chart();
    ASSERT_EQ(XTime(chart.xAxis.displayedMinimum), (CTimeStamp{0, JulianDayNumber(1998, 3, 10)}));
    const std::vector<std::string> painted = PaintedTexts(chart.Window());
    for (const std::string& tick : c.ticks) {
      EXPECT_NE(std::find(painted.begin(), painted.end(), tick), painted.end()) << "no tick " << tick;
    }
    EXPECT_NE(std::find(painted.begin(), painted.end(), c.caption), painted.end()) << "no caption " << c.caption;
    if (std::string(c.language) != "EN") {
      // Month first ("03/10") is the English order only.
      const QRegularExpression monthFirst(QStringLiteral("^03[/.]1\\d$"));
      for (const std::string& text : painted) EXPECT_FALSE(QString::fromStdString(text).contains(monthFirst)) << text;
    }
    EXPECT_TRUE(gw::GrabWindowToPng(G(), ArtefactPath(std::string("graph-dates-") + c.language + "-" +
                                                      std::to_string(c.dateFormat) + ".png")));
    graph.reset();
  }
  app.m_nDateFormat = 0;
  gw::SetClientLanguage("EN");
  SetTranslationFolder(folder);
}

TEST_F(GraphDialog, AThreeDayRangeTakesTheWeekAndTheMonthFile) {
  WriteToday();
  OpenGraph();
  Apply("03/10/1998", "03/12/1998");
  EXPECT_TRUE(boxes.Texts().empty());
  const CChart& chart = graph->Chart();
  EXPECT_EQ(chart.xAxis.label, "March 10, 1998 - March 12, 1998");
  EXPECT_EQ(XTime(chart.xAxis.displayedMinimum), (CTimeStamp{0, JulianDayNumber(1998, 3, 10)}));
  EXPECT_EQ(XTime(chart.xAxis.displayedMaximum), (CTimeStamp{86399, JulianDayNumber(1998, 3, 12)}));
  EXPECT_DOUBLE_EQ(chart.yAxis.displayedMaximum, 160.0);  // a fifth above 118.5, up to a multiple of 20
  // March 10 00:00:00 and March 12 06:30:15 from the month file, March 11 08:15:30 from the week.
  const CGraphSeries& slot = graph->Model().Series()[0];
  EXPECT_EQ(slot.GetPointCount(), 3);
  CGraphStatsDlg stats(G(), *graph);
  CContainer& table = stats.Table();
  ASSERT_EQ(table.GetRecordCount(), 1);
  EXPECT_EQ(table.GetCellText(1, 2), "3");
  EXPECT_EQ(table.GetCellText(1, 3), "117.90");
  EXPECT_EQ(table.GetCellText(1, 4), "118.50");
  EXPECT_EQ(table.GetCellText(1, 5), "118.200");
  // Whatever order the server lists the files in, the range runs from the earliest point to the
  // latest.
  EXPECT_EQ(Text(stats.Handle(), 538), "March 10, 1998   00:00:00  -   March 12, 1998   06:30:15");
  for (int i = 1; i < chart.data.Count(0); ++i) EXPECT_LT(chart.data.Point(0, i - 1).x, chart.data.Point(0, i).x) << i;
}

TEST_F(GraphDialog, FourVariablesFillTheChartAndAddStopsAtTheFourth) {
  WriteToday();
  OpenGraph();
  std::vector<std::string> others;
  for (const auto& [name, position] : numbers) {
    if (name != "Input Voltage" && others.size() < 3) others.push_back(name);
  }
  ASSERT_EQ(others.size(), 3u);
  for (const std::string& name : others) AddVariable(name);
  EXPECT_FALSE(gw::test::IsEnabled(G(), kAddButton));
  const CChart& chart = graph->Chart();
  EXPECT_EQ(chart.data.labels, (std::array<std::string, 4>{"Input Voltage", others[0], others[1], others[2]}));
  for (int c = 0; c < 4; ++c) EXPECT_EQ(chart.data.Count(c), 4) << c;
  // The largest of the four series sets the scale.
  EXPECT_DOUBLE_EQ(chart.yAxis.displayedMaximum, 300.0);  // a fifth above 240, up to a multiple of 50
  graph->Chart().Invalidate();
  QApplication::processEvents();
  const std::string png = ArtefactPath("graph-four-series.png");
  ASSERT_TRUE(gw::GrabWindowToPng(G(), png)) << png;
  EXPECT_GT(QFileInfo(QString::fromStdString(png)).size(), 0);
}

TEST_F(GraphDialog, BadDatesAreRefusedWithTheirMessageAndFetchNothing) {
  WriteToday();
  OpenGraph();
  struct Case {
    std::string begin, end;
    std::string message;
    int focus;
  };
  const Case cases[] = {
      {"13/01/1998", "03/12/1998", "Invalid beginning date", kBeginField},
      {"03/10/1989", "03/12/1998", "Invalid beginning date", kBeginField},
      {"1998-03-10", "03/12/1998", "Invalid beginning date", kBeginField},
      {"03/10/1998", "03/12/2038", "Invalid ending date", kEndField},
      {"03/12/1998", "03/10/1998", "The beginning date must be less than or equal to the ending date", kBeginField},
  };
  const std::string label = graph->Chart().xAxis.label;
  for (const Case& c : cases) {
    const std::size_t before = boxes.Texts().size();
    gw::test::SetText(G(), kBeginField, c.begin);
    gw::test::SetText(G(), kEndField, c.end);
    ASSERT_TRUE(Click(G(), kApplyButton));
    EXPECT_EQ(graph->RunningRetrieval(), nullptr) << c.begin;
    ASSERT_EQ(boxes.Texts().size(), before + 1) << c.begin;
    EXPECT_EQ(boxes.Texts().back(), c.message);
    EXPECT_EQ(gw::test::FocusId(G()), c.focus) << c.begin;
  }
  // Add after a refused range fetches nothing either.
  ASSERT_TRUE(Click(G(), kResetButton));
  ASSERT_TRUE(Click(G(), kAddButton));
  EXPECT_EQ(graph->RunningRetrieval(), nullptr);
  EXPECT_EQ(graph->Chart().xAxis.label, label);
  // Equal dates fetch one day.
  Apply("03/15/1998", "03/15/1998");
  EXPECT_EQ(graph->Chart().xAxis.label, "March 15, 1998");
  EXPECT_EQ(graph->Model().Series()[0].GetPointCount(), 3);  // the line with "xx" for a month is skipped
}

TEST_F(GraphDialog, MoreThanAWeekOfMinutesShowsTheLimitMessageOnceAndKeepsThePoints) {
  WriteToday();
  std::string lines;
  const CivilDate monday{1997, 1, 6};
  for (int minute = 0; minute <= kChartMaxPoints; ++minute) {
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:00", minute / 60 % 24, minute % 60);
    lines += Line({1997, 1, 6 + minute / 1440}, time, {{"Input Voltage", 200.0 + minute % 40}});
  }
  WriteDayFile(monday, lines);
  OpenGraph();
  const std::size_t before = boxes.Texts().size();
  Apply("01/06/1997", "01/13/1997");
  ASSERT_EQ(boxes.Texts().size(), before + 1);
  EXPECT_EQ(boxes.Texts().back(), "Maximum data points exceeded.\nSelect smaller date range.");
  EXPECT_EQ(boxes.Boxes().back().style & 0x00F0u, static_cast<unsigned>(gw::MB_INFORMATION));
  EXPECT_EQ(graph->Chart().data.Count(0), kChartMaxPoints);
  CGraphStatsDlg stats(G(), *graph);
  EXPECT_EQ(stats.Table().GetCellText(1, 2), "10080");
}

TEST_F(GraphDialog, TheScaleSettingsShowTheRetrievedDayAndCheckBeforeChanging) {
  WriteToday();
  OpenGraph();
  Apply("03/15/1998", "03/15/1998");
  CChart& chart = graph->Chart();
  std::int32_t mode = 1;
  struct ClockCase {
    bool twentyFour;
    std::vector<std::string> begin, end;  // hour, minute, AM/PM
  };
  const ClockCase clocks[] = {{false, {"12", "00", "AM"}, {"11", "59", "PM"}}, {true, {"00", "00", ""}, {"23", "59", ""}}};
  for (const ClockCase& c : clocks) {
    app.m_b24Hour = c.twentyFour;
    CScaleSettingsDlg scale(chart, mode, G());
    QWidget* s = scale.Handle();
    ASSERT_NE(s, nullptr);
    // Each end's date is one text in the language's order.
    EXPECT_EQ(Text(s, 379), "March 15, 1998");
    EXPECT_EQ(Text(s, 380), "March 15, 1998");
    EXPECT_EQ((std::vector<std::string>{Text(s, 397), Text(s, 400), Text(s, 403)}), c.begin) << c.twentyFour;
    EXPECT_EQ((std::vector<std::string>{Text(s, 398), Text(s, 401), Text(s, 405)}), c.end) << c.twentyFour;
    EXPECT_EQ(gw::QueryCheck(Control(s, 346)), 1);
    EXPECT_FALSE(gw::test::IsEnabled(s, 374));  // automatic: the manual controls are off
  }
  app.m_b24Hour = true;

  // Manual with y minimum 100 and maximum 100 is refused, and the x axis stays as it was.
  const double xMinimum = chart.xAxis.displayedMinimum;
  {
    CScaleSettingsDlg scale(chart, mode, G());
    QWidget* s = scale.Handle();
    ASSERT_TRUE(Click(s, 349));
    EXPECT_EQ(mode, 0);
    gw::SpinSetValue(Control(s, 357), 8);
    gw::SpinSetValue(Control(s, 374), 100);
    gw::SpinSetValue(Control(s, 377), 100);
    const std::size_t before = boxes.Texts().size();
    ASSERT_TRUE(Click(s, gw::DID_OK));
    ASSERT_EQ(boxes.Texts().size(), before + 1);
    EXPECT_EQ(boxes.Texts().back(), "Minimum value must be less than maximum value.");
    EXPECT_EQ(chart.xAxis.displayedMinimum, xMinimum);
    // Cancel: the axes as they were, the mode as chosen.
    ASSERT_TRUE(Click(s, gw::DID_CANCEL));
  }
  EXPECT_EQ(chart.xAxis.displayedMinimum, xMinimum);
  EXPECT_EQ(mode, 0);
  chart.yAxis.displayedMinimum = -3.7;
  {
    CScaleSettingsDlg scale(chart, mode, G());
    QWidget* s = scale.Handle();
    EXPECT_EQ(gw::QueryCheck(Control(s, 349)), 1);
    EXPECT_EQ(gw::SpinQueryValue(Control(s, 374), false), -3);
    EXPECT_TRUE(gw::GrabWindowToPng(s, ArtefactPath("graph-scale-settings.png")));
    EXPECT_TRUE(gw::test::IsEnabled(s, 374));
    // Manual 08:00 to 20:30 with y 100..300.
    gw::SpinSetValue(Control(s, 357), 8);
    gw::SpinSetValue(Control(s, 366), 20);
    gw::SpinSetValue(Control(s, 369), 30);
    gw::SpinSetValue(Control(s, 374), 100);
    gw::SpinSetValue(Control(s, 377), 300);
    EXPECT_EQ(Text(s, 398), "20");
    EXPECT_EQ(Text(s, 401), "30");
    ASSERT_TRUE(Click(s, gw::DID_OK));
  }
  EXPECT_EQ(XTime(chart.xAxis.displayedMinimum), (CTimeStamp{8 * 3600, JulianDayNumber(1998, 3, 15)}));
  EXPECT_EQ(XTime(chart.xAxis.displayedMaximum), (CTimeStamp{20 * 3600 + 30 * 60, JulianDayNumber(1998, 3, 15)}));
  EXPECT_EQ(chart.yAxis.displayedMinimum, 100.0);
  EXPECT_EQ(chart.yAxis.displayedMaximum, 300.0);
  EXPECT_EQ(chart.xAxis.label, "March 15, 1998");
}

TEST_F(GraphDialog, OnTheSharedMemoryLinkTheGraphSaysLogFilesNeedTcp) {
  app.m_bTcpMode = false;
  OpenGraph();
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Log files can be viewed only over a TCP/IP connection"}));
  EXPECT_EQ(app.OpenDialogTable.TransferJob(), nullptr);
}

TEST_F(GraphDialog, EndingTheDialogDuringARetrievalStopsItFirst) {
  WriteToday();
  graph = std::make_unique<CGraphDlg>(main->Handle());
  ASSERT_NE(graph->RunningRetrieval(), nullptr);
  EXPECT_EQ(app.OpenDialogTable.TransferJob(), graph->RunningRetrieval());
  EXPECT_EQ(app.OpenDialogTable.Get(gw::SLOT_GRAPH), graph.get());
  // Closing every dialog stops the retrieval and ends the graph; its end frees the job.
  app.OpenDialogTable.CloseAll();
  graph.reset();
  EXPECT_EQ(app.OpenDialogTable.TransferJob(), nullptr);
  EXPECT_EQ(app.OpenDialogTable.Get(gw::SLOT_GRAPH), nullptr);

  // A dialog that simply goes while its retrieval runs does the same.
  graph = std::make_unique<CGraphDlg>(main->Handle());
  ASSERT_NE(graph->RunningRetrieval(), nullptr);
  graph.reset();
  EXPECT_EQ(app.OpenDialogTable.TransferJob(), nullptr);
  QApplication::processEvents();
}

}  // namespace
