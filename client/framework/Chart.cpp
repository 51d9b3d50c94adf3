// The chart object's window side: binding, invalidation, the busy state, the mapping from a
// window point to values, and the window procedure of "VLChart".
#include "client/framework/Chart.h"

#include "client/framework/ControlBinding.h"
#include "platform/gui/Colours.h"
#include "platform/gui/PresentationSpace.h"
#include "platform/gui/Window.h"

CChart::CChart() : data(*this), xAxis(*this, 0), yAxis(*this, 1) {}

CChart::~CChart() {
  if (m_window) {
    if (ControlObject<void>(m_window) == this) BindControlObject(m_window, nullptr);
    gw::DestroyWindow(m_window);
  }
}

void CChart::Attach(QWidget* chartWindow) {
  m_window = chartWindow;
  BindControlObject(chartWindow, this);
}

void CChart::Invalidate() {
  if (m_window) gw::InvalidateRect(m_window, nullptr, true);
}

void CChart::BeginUpdate() {
  if (m_busy != 0) return;
  m_busy = 1;
  Invalidate();
}

void CChart::EndUpdate() { m_busy = 0; }

namespace {

// The value of one coordinate: pixels from the plot's edge through the axis's scale.
double AxisValue(int offset, int pixels, double minimum, double maximum) {
  const double range = maximum - minimum;
  const double scale = range != 0.0 ? pixels / range : 0.0;
  if (scale == 0.0) return minimum;
  return offset / scale + minimum;
}

}  // namespace

void CChart::PointToValue(std::int16_t x, std::int16_t y, double& xValue, double& yValue) const {
  if (!m_plot.Contains({x, y})) {
    xValue = kChartNoValue;
    yValue = kChartNoValue;
    return;
  }
  xValue = AxisValue(x - m_plot.xLeft, m_plot.Width(), xAxis.displayedMinimum, xAxis.displayedMaximum);
  yValue = AxisValue(y - m_plot.yBottom, m_plot.Height(), yAxis.displayedMinimum, yAxis.displayedMaximum);
}

void CChart::PrintDone() { printing = 0; }

void CChart::SavedCharBox(int& width, int& height) const {
  width = m_charBoxWidth;
  height = m_charBoxHeight;
}

void CChart::ForgetWindow() {
  m_window = nullptr;
  m_valueTip = nullptr;
}

void RegisterChartClass() {
  static bool registered = false;
  if (registered) return;
  gw::RegisterWindowClass("VLChart", ChartWndProc);
  registered = true;
}

gw::MResult ChartWndProc(QWidget* window, gw::Msg msg, gw::MParam mp1, gw::MParam mp2) {
  auto* chart = ControlObject<CChart>(window);
  switch (msg) {
    case gw::WM_PAINT:
      if (chart) {
        chart->OnPaint();
        return 0;
      }
      if (gw::PresentationSpace* ps = gw::BeginPaint(window)) {
        ps->FillRect(gw::QueryWindowRect(window), gw::CLR_WHITE);
        gw::EndPaint(ps);
      }
      break;
    case gw::WM_MOUSEMOVE:
      if (chart) chart->OnMouseMove(gw::SShort1FromMp(mp1), gw::SShort2FromMp(mp1));
      break;
    case gw::WM_DESTROY:
      // The object may outlive its window: drop the handles before they go stale.
      if (chart && chart->Window() == window) chart->ForgetWindow();
      break;
    default:
      break;
  }
  return gw::DefWindowProc(window, msg, mp1, mp2);
}
