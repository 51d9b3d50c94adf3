// controlpictures [folder]: renders the client's custom controls (gauges, chart, month
// calendar, status bar, container, progress dialog) at the sizes their dialog templates give,
// with realistic UPS data and in the states a user meets (long names, five-digit values, a
// week of data, hover, selection), and saves each as a PNG in the folder (default
// "control-pictures"), with a copy three times as large ("<name>-x3.png"). Runs offscreen unless QT_QPA_PLATFORM says otherwise; touches nothing
// but the folder.
#include "client/framework/Chart.h"
#include "client/framework/ClientState.h"
#include "client/framework/Container.h"
#include "client/framework/Gauge.h"
#include "client/framework/MonitorStatusBar.h"
#include "client/framework/MonthCalendar.h"
#include "client/framework/ProgressDlg.h"
#include "client/framework/StatusBar.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/Message.h"
#include "platform/gui/Resources.h"
#include "platform/gui/ResourceScript.h"
#include "platform/gui/Window.h"
#include "common/TranslateText.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QWidget>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// The dialogs the controls sit in, at the sizes of the client's templates (dialog units).
constexpr char kScript[] = R"(
dialog 10 "Summary" 0 0 420 120 font="8.Helvetica"
  control "DialGauge" 11 "" 4 4 44 110 style=1
  control "DialGauge" 12 "" 50 60 170 40 style=2
  control "DialGauge" 13 "" 230 30 86 67 style=4
  control "DialGauge" 14 "" 50 10 170 40 style=2
end
dialog 20 "Graph" 0 0 420 230 font="8.Helvetica"
  control "VLChart" 21 "" 4 4 412 222
end
dialog 30 "Calendar" 0 0 220 180 font="8.Helvetica"
  control "VLMonth" 31 "" 4 4 210 170 group
end
dialog 40 "Gridwarden" 0 0 420 26 font="8.Helvetica"
  control "CStatusBar1" 261 "" 2 2 413 22 group
end
dialog 50 "Event Log" 0 0 300 120 font="8.Helvetica"
  container 51 "" 4 4 292 112 details
end
)";

// Holds one dialog loaded by id from a resource set, shown while it lives and destroyed with the
// object.
class Dialog {
 public:
  Dialog(const gw::ResourceSet& resources, int id) {
    m_window = gw::LoadDialog(nullptr, nullptr, &gw::DefDialogProc, id, nullptr, &resources);
    if (!m_window) {
      std::fprintf(stderr, "controlpictures: dialog %d cannot be loaded\n", id);
      // Exits the whole tool, since no picture can be made without the dialog.
      std::exit(1);
    }
    gw::SetWindowPos(m_window, {}, gw::SWP_SHOW);
  }
  ~Dialog() { gw::DestroyWindow(m_window); }
  QWidget* Window() const { return m_window; }
  // Looks up a control by the id its template gives, for example 11 to 14 in dialog 10.
  QWidget* Control(int id) const { return gw::WindowFromId(m_window, id); }

 private:
  QWidget* m_window = nullptr;
};

// Set by main before any picture is saved. Every Save writes into it.
QString g_folder;

// Several rounds are run because handling one batch of posted events can post more, such as layout
// and repaint requests. These must be delivered before the window is grabbed.
void Settle() {
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
  }
}

void Save(QWidget* window, const char* name) {
  Settle();
  // grab renders the window and all its children into a pixmap, independent of any screen.
  const QImage image = window->grab().toImage();
  // Each picture also three times as large, pixel for pixel, for the fine detail.
  const QImage large = image.scaled(image.size() * 3, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  const QString path = g_folder + "/" + name + ".png";
  const QString largePath = g_folder + "/" + name + "-x3.png";
  // The checks short-circuit, so the large copy is not written when the normal one fails. The
  // message then names the normal path.
  if (!image.save(path) || !large.save(largePath)) {
    std::fprintf(stderr, "controlpictures: cannot write %s\n", qPrintable(path));
    std::exit(1);
  }
  // Each written picture is listed on standard output, one path per line.
  std::printf("%s\n", qPrintable(path));
}

void Gauges(const gw::ResourceSet& resources) {
  Dialog dialog(resources, 10);
  CGauge power, voltage, frequency, load;
  power.Attach(dialog.Control(11));
  // The value range and the drawn scale are set to the same bounds for each gauge.
  power.minimum = power.scaleMinimum = 0;
  power.maximum = power.scaleMaximum = 1500;
  power.zones = {GaugeZone{1350, 1500}, GaugeZone{1100, 1350}, GaugeZone{0, 1100}};
  power.SetValue(870);
  voltage.Attach(dialog.Control(12));
  voltage.minimum = voltage.scaleMinimum = 180;
  voltage.maximum = voltage.scaleMaximum = 280;
  voltage.zones = {GaugeZone{180, 196}, GaugeZone{196, 207}, GaugeZone{207, 253}};
  voltage.SetLabel("Input Voltage");
  voltage.SetValue(231);
  frequency.Attach(dialog.Control(13));
  frequency.minimum = frequency.scaleMinimum = 45;
  frequency.maximum = frequency.scaleMaximum = 55;
  frequency.zones = {GaugeZone{45, 47}, GaugeZone{47, 49}, GaugeZone{49, 51}};
  frequency.SetLabel("Output Frequency (Hz)");
  frequency.SetValue(50);
  load.Attach(dialog.Control(14));
  load.minimum = load.scaleMinimum = 0;
  load.maximum = load.scaleMaximum = 100;
  load.zones = {GaugeZone{90, 100}, GaugeZone{75, 90}, GaugeZone{0, 75}};
  load.SetLabel("Output Load (%), typical gauge");
  load.SetValue(37);
  // Repaint is requested once all settings are in, so the paint sees the final values.
  for (CGauge* g : {&power, &voltage, &frequency, &load}) g->Invalidate();
  Save(dialog.Window(), "gauges");
}

// A day (or a week) of logged readings ending now, one point a minute (a point every ten
// minutes for the week); the origin is the time of the last reading.
void FillChart(CChart& chart, int days) {
  CChartData& d = chart.data;
  chart.BeginUpdate();
  // For one day: step 60 gives 86400 / 60 + 1 = 1441 points. For a week: step 600 gives 7 * 86400
  // / 600 + 1 = 1009 points.
  const int step = days > 1 ? 600 : 60;
  const int count = days * 86400 / step + 1;
  // The series are emptied before the points are written and get their length only after all are
  // in, all inside BeginUpdate and EndUpdate.
  for (int s = 0; s < kChartSeriesCount; ++s) d.SetCount(s, 0);
  for (int i = 0; i < count; ++i) {
    // x runs from -days * 86400 up to exactly 0 at the last point: -86400 + 1440 * 60 = 0.
    const double x = -days * 86400.0 + i * step;
    // t lies in [0, 1) because it is divided by count, not count - 1.
    const double t = i / static_cast<double>(count);
    d.SetX(0, i, x);
    // 6.283 is about 2π, so the curve goes through `days` periods over the span. Series 0 stays
    // between about 5100 and 12900, and every series stays inside the 0 to 15000 y axis set below.
    d.SetY(0, i, 9000 + 3500 * std::sin(t * 6.283 * days) + 400 * std::sin(i * 0.37));
    d.SetX(1, i, x);
    d.SetY(1, i, 11000 + 2500 * std::cos(t * 6.283 * days));
    d.SetX(2, i, x);
    d.SetY(2, i, 6000 + 1500 * std::sin(t * 12.566 * days + 1));
    d.SetX(3, i, x);
    d.SetY(3, i, 4000 + 2000 * std::cos(t * 12.566 * days + 2));
  }
  for (int s = 0; s < kChartSeriesCount; ++s) {
    d.SetCount(s, count);
    d.SetSeriesFlag(s, 1);
  }
  // The long first label shows how the legend handles a long name.
  d.labels = {"Output Power (VA) of the main distribution board", "Input Power (VA)", "Battery Charger (VA)",
              "Bypass Power (VA)"};
  // The x axis spans exactly the data, from the first point to the last reading at 0.
  chart.xAxis.displayedMinimum = -days * 86400.0;
  chart.xAxis.displayedMaximum = 0;
  chart.yAxis.displayedMinimum = 0;
  chart.yAxis.displayedMaximum = 15000;
  chart.xAxis.label = "Time";
  chart.EndUpdate();
  chart.Invalidate();
}

void Charts(const gw::ResourceSet& resources) {
  // Each pass loads a fresh dialog and chart, and both are destroyed at the end of the pass.
  for (const int days : {1, 7}) {
    Dialog dialog(resources, 20);
    CChart chart;
    chart.Attach(dialog.Control(21));
    // The last reading at 14:37:23 on 17 December 2024.
    chart.xAxis.origin.SetOrigin({14 * 3600 + 37 * 60 + 23, JulianDayNumber(2024, 12, 17)});
    FillChart(chart, days);
    Settle();
    (void)dialog.Control(21)->grab();  // the first paint stores the plot
    // The plot rectangle is read only after that first paint.
    const gw::Rect plot = chart.PlotRect();
    // A pointer move over the plot, two thirds across, gives the picture its hover state.
    chart.OnMouseMove(plot.xLeft + plot.Width() * 2 / 3, plot.yBottom + plot.Height() / 2);
    Save(dialog.Window(), days == 1 ? "chart-day" : "chart-week");
  }
}

void Calendar(const gw::ResourceSet& resources) {
  Dialog dialog(resources, 30);
  CMonthCalendar calendar;
  const char* const names[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  // Day names are indexed 1 to 7, Sunday first, so name i comes from names[i - 1].
  for (int i = 1; i <= 7; ++i) calendar.GetDayName(i)->SetName(names[i - 1]);
  calendar.GetMonth(12)->SetName("December");
  const CCalendarStyleTableRef styles = calendar.GetStyleTable();
  styles->RemoveAll();
  styles->Add("Event*");
  styles->Add("Schedule*");
  // GetAt indexes follow the order of the Add calls above: 0 for "Event*", 1 for "Schedule*".
  styles->GetAt(0)->SetBitmap(gw::ProgramResources().Bitmap(116));
  styles->GetAt(1)->SetBitmap(gw::ProgramResources().Bitmap(5011));
  calendar.Attach(dialog.Control(31));
  // The date is month/day/year, December 2024, the only month given a name above.
  calendar.SetDate("12/01/2024");
  for (int d : {3, 11, 12, 24}) calendar.GetDay(d)->SetStyleKey("Event");
  for (int d : {6, 20}) calendar.GetDay(d)->SetStyleKey("Schedule");
  // Day 17 matches the date of the chart's last reading.
  calendar.SelectDay(calendar.GetDay(17));
  // A null rectangle repaints the whole control.
  gw::InvalidateRect(dialog.Control(31), nullptr, true);
  Save(dialog.Window(), "calendar");
}

void StatusBars(const gw::ResourceSet& resources) {
  Dialog dialog(resources, 40);
  CMonitorStatusBar bar;
  bar.Attach(dialog.Control(261));
  // StatusRecord is shared state that the bar reads on Refresh. Each change is followed by Refresh
  // before the picture is saved.
  StatusRecord().bLinkDown = 0;
  StatusRecord().bNewAlarms = 1;
  StatusRecord().bLoggedIn = 1;
  StatusRecord().bUpsCommLost = 0;
  StatusRecord().bOnBattery = 1;
  StatusRecord().nBattery = 64;
  StatusRecord().strSystemName = "FILESERVER-BUILDING-2";
  StatusRecord().strShutdownTime = "00:04:35";
  bar.Refresh(0);
  Save(dialog.Window(), "statusbar-shutdown");
  StatusRecord().strSystemName = "SRV1";
  bar.Refresh(0);
  Save(dialog.Window(), "statusbar-short-name");
  // The long name is put back, so the hover pictures show it too.
  StatusRecord().strSystemName = "FILESERVER-BUILDING-2";
  bar.Refresh(0);
  for (const int panel : {5, 12}) {
    // The panel number goes in the first short of the message parameter. Panels 5 and 12 are saved
    // as the battery and shutdown hover pictures.
    gw::SendMsg(dialog.Control(261), WM_CONTROLPOINTER, gw::MpFrom2Short(static_cast<std::uint16_t>(panel), 0), 0);
    Save(dialog.Window(), panel == 5 ? "statusbar-hover-battery" : "statusbar-hover-shutdown");
  }
}

void Containers(const gw::ResourceSet& resources) {
  Dialog dialog(resources, 50);
  CContainer container;
  container.Attach(dialog.Control(51), {});
  // Columns are numbered from 1. Column 4 gets no width below.
  container.SetColumns(4);
  container.SetColumnTitle(1, "");
  container.SetColumnTitle(2, "Date");
  container.SetColumnTitle(3, "Time");
  container.SetColumnTitle(4, "Event");
  container.SetColumnDataAttributes(1, gw::CFA_BITMAPORICON, 1);
  container.SetColumnDataAttributes(1, gw::CFA_STRING, 0);
  container.SetColumnWidth(1, 1, 20);
  container.SetColumnWidth(2, 2, 80);
  container.SetColumnWidth(3, 3, 60);
  struct Row {
    int category;
    const char* date;
    const char* time;
    const char* text;
  };
  const Row rows[] = {{1, "12/17/2024", "14:02:11", "UPS on battery"},
                      {4, "12/17/2024", "14:05:40", "Utility power restored"},
                      {2, "12/17/2024", "14:20:03", "Battery low"},
                      {3, "12/17/2024", "14:31:57", "Self test passed"},
                      {5, "12/17/2024", "14:37:23", "Communication lost"}};
  // The record count is set before any cell is filled. Rows are numbered from 1, so row r takes
  // rows[r - 1].
  container.SetRecordCount(5);
  for (int r = 1; r <= 5; ++r) {
    const Row& row = rows[r - 1];
    // Column 1 gets the category's bitmap instead of text.
    container.SetCellText(1, r, gw::CellValue(container.GetCategoryBitmap(row.category, 1)));
    container.SetCellText(2, r, row.date);
    container.SetCellText(3, r, row.time);
    container.SetCellText(4, r, row.text);
  }
  Save(dialog.Window(), "container");
  // Selects the third row, "Battery low", for the second picture.
  container.SelectRow(3);
  Save(dialog.Window(), "container-selected");
}

void Progress() {
  CProgressDlg progress;
  // Created without an owner window. The tool exits if that fails.
  if (!progress.Create(nullptr)) {
    std::fprintf(stderr, "controlpictures: the progress dialog cannot be created\n");
    std::exit(1);
  }
  progress.SetText("Retrieving DATA1217.LOG");
  progress.SetPos(40);
  Save(progress.Handle(), "progress");
  progress.Close();
}

}  // namespace

int main(int argc, char** argv) {
  // This must happen before QApplication is constructed, since the platform plugin is chosen then.
  // A value already set by the user is kept.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  // The folder argument is taken in the local 8-bit encoding.
  g_folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("control-pictures");
  // mkpath also creates missing parent folders and succeeds when the folder already exists.
  if (!QDir().mkpath(g_folder)) {
    std::fprintf(stderr, "controlpictures: cannot make %s\n", qPrintable(g_folder));
    return 1;
  }
  std::string error;
  // The program's own resources supply the bitmaps that Calendar and the container's categories
  // draw.
  if (!gw::LoadProgramResources("controlpictures", &error)) {
    std::fprintf(stderr, "controlpictures: %s\n", error.c_str());
    return 1;
  }
  gw::ResourceScript script;
  if (!gw::ParseResourceScript(kScript, "controlpictures.gwr", script, error)) {
    std::fprintf(stderr, "controlpictures: %s\n", error.c_str());
    return 1;
  }
  // The parsed script becomes the resource set that each Dialog loads its template from by id.
  const auto resources = gw::ResourceSet::FromScript(std::move(script));
  SetCurrentLanguage("EN");
  // The control classes are registered before the first dialog is loaded, since the templates name
  // custom classes such as "DialGauge".
  RegisterGaugeClass();
  RegisterChartClass();
  RegisterCalendarClasses();
  RegisterStatusBarClasses();

  // Each step loads and destroys its own dialog. Progress needs no template.
  Gauges(*resources);
  Charts(*resources);
  Calendar(*resources);
  StatusBars(*resources);
  Containers(*resources);
  Progress();
  return 0;
}
