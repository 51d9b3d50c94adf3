// Costs of the client's custom controls as a summary page or a graph window pays them:
// - one full repaint of a chart of four series of 10,080 points (seven days of minute readings)
//   into a 1000 x 600 image: logged UPS readings, and a worst case of noise over the whole range;
// - one value change of each gauge form in an offscreen window: the change itself and the
//   partial repaint it causes, with the pixels that repaint covers against the whole gauge.
// Set GW_CHART_BENCH_PNG to a file name to keep a picture of the logged-readings chart.

#include <benchmark/benchmark.h>

#include "client/framework/Chart.h"
#include "client/framework/Gauge.h"
#include "client/framework/GaugeLayout.h"
#include "platform/gui/Colours.h"
#include "platform/gui/PresentationSpace.h"
#include "platform/gui/Window.h"

#include <QApplication>
#include <QImage>
#include <QRegion>
#include <QWidget>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 600;

enum class Data { Readings, Noise };

// A chart filled as the graph window fills it: seven days of one reading a minute.
std::unique_ptr<CChart> MakeChart(Data kind) {
  auto chart = std::make_unique<CChart>();
  CChartData& d = chart->data;
  std::mt19937 random(1998);
  std::normal_distribution<double> jitter(0.0, 1.0);
  std::uniform_real_distribution<double> anywhere(0.0, 250.0);
  for (int s = 0; s < kChartSeriesCount; ++s) d.SetCount(s, 0);
  double volts = 230.0, battery = 100.0;
  for (int i = 0; i < kChartMaxPoints; ++i) {
    const double t = i * 60.0;
    const double day = std::sin(t / 86400.0 * 2.0 * M_PI);
    volts += 0.3 * jitter(random) + (230.0 - volts) * 0.05;
    battery = i % 2000 < 30 ? battery - 1.5 : std::min(100.0, battery + 0.2);
    const double values[kChartSeriesCount] = {volts, 40.0 + 15.0 * day + jitter(random), battery,
                                              50.0 + 0.05 * jitter(random)};
    for (int s = 0; s < kChartSeriesCount; ++s) {
      d.SetX(s, i, t);
      d.SetY(s, i, kind == Data::Noise ? anywhere(random) : values[s]);
    }
  }
  for (int s = 0; s < kChartSeriesCount; ++s) {
    d.SetCount(s, kChartMaxPoints);
    d.SetSeriesFlag(s, 1);
  }
  d.labels = {"Input voltage", "Load", "Battery capacity", "Frequency"};
  chart->xAxis.displayedMinimum = 0.0;
  chart->xAxis.displayedMaximum = (kChartMaxPoints - 1) * 60.0;
  chart->yAxis.displayedMinimum = 0.0;
  chart->yAxis.displayedMaximum = 250.0;
  chart->xAxis.label = "Time";
  return chart;
}

void ChartRepaint(benchmark::State& state, Data kind) {
  const std::unique_ptr<CChart> chart = MakeChart(kind);
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  const gw::Rect rect{0, 0, kWidth, kHeight};
  for (auto _ : state) {
    gw::PresentationSpace ps(&image);
    ps.FillRect(rect, gw::SYSCLR_DIALOGBACKGROUND);
    chart->Draw(ps, rect, false);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["points"] = kChartSeriesCount * kChartMaxPoints;
  if (const char* png = std::getenv("GW_CHART_BENCH_PNG"); png && kind == Data::Readings) image.save(png);
}
BENCHMARK_CAPTURE(ChartRepaint, readings, Data::Readings)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ChartRepaint, noise, Data::Noise)->Unit(benchmark::kMillisecond);

// The paints a gauge window receives while the benchmark runs.
int g_paints = 0;
gw::MResult CountingGaugeProc(QWidget* window, gw::Msg msg, gw::MParam mp1, gw::MParam mp2) {
  if (msg == gw::WM_PAINT) ++g_paints;
  return GaugeWndProc(window, msg, mp1, mp2);
}

void GaugeValueChange(benchmark::State& state, int style, int width, int height, const char* label) {
  RegisterGaugeClass();
  gw::RegisterWindowClass("BenchGauge", CountingGaugeProc);
  QWidget* window =
      gw::CreateWindow(nullptr, nullptr, "BenchGauge", 1, "", {0, 0, width, height}, "style=" + std::to_string(style));
  if (!window) {
    state.SkipWithError("no gauge window");
    return;
  }
  window->show();
  auto gauge = std::make_unique<CGauge>();
  gauge->Attach(window);
  gauge->minimum = gauge->scaleMinimum = 0;
  gauge->maximum = gauge->scaleMaximum = 300;
  gauge->zones = {GaugeZone{0, 200}, GaugeZone{200, 215}, GaugeZone{215, 245}};
  gauge->SetLabel(label);
  gauge->SetValue(228);
  QApplication::processEvents();

  const GaugeLayout layout = ComputeGaugeLayout(gauge->Form(), gw::QueryWindowRect(window),
                                                gw::GetPS(window)->QueryFontMetrics(), !gauge->Label().empty());
  QRegion touched;
  for (const gw::Rect& r : GaugeValueChangeRects(layout, gauge->minimum, gauge->maximum, 228, 231)) {
    touched += QRect(r.xLeft, height - r.yTop, r.Width(), r.Height());
  }
  touched &= QRect(0, 0, width, height);
  long long touchedPixels = 0;
  for (const QRect& r : touched) touchedPixels += static_cast<long long>(r.width()) * r.height();

  g_paints = 0;
  int value = 228;
  for (auto _ : state) {
    value = value == 228 ? 231 : 228;  // a reading moving by a few volts
    gauge->SetValue(value);
    QApplication::processEvents();  // the partial repaint
  }
  state.counters["paints/change"] = benchmark::Counter(static_cast<double>(g_paints) / state.iterations());
  state.counters["pixels repainted"] = static_cast<double>(touchedPixels);
  state.counters["gauge pixels"] = static_cast<double>(width) * height;
  gauge.reset();
}
BENCHMARK_CAPTURE(GaugeValueChange, vertical, 1, 57, 230, "")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(GaugeValueChange, horizontal, 2, 260, 60, "Volts")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(GaugeValueChange, marker, 4, 172, 134, "Volts")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
