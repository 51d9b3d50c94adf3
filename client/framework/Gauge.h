// The gauge: a meter control that shows an integer value against a range, with a numeric or
// custom-labelled scale and three coloured threshold zones (red, yellow, green), as a vertical
// bar, a horizontal bar or a marker sliding along a strip, chosen by the window style (1, 2 or
// 4). Its window comes from a dialog template as a control of the class "DialGauge"; a CGauge,
// constructed separately, holds the settings and is bound to the window by Attach. The owner
// writes the ranges, zones and scale settings directly and calls Invalidate when they change;
// a new value repaints only the strip between the old and the new position. A disabled gauge
// window (a reading that is not current) draws its zones and value in greys.
//
// GUI thread only; no locks.
#pragma once

#include "platform/gui/Geometry.h"
#include "platform/gui/Message.h"

#include <array>
#include <string>
#include <vector>

class QWidget;
namespace gw {
class PresentationSpace;
}
enum class GaugeForm;
struct GaugeLayout;

struct GaugeZone {
  double start = 0.0;
  double end = 0.0;
};

class CGauge {
 public:
  CGauge();
  // Destroys the gauge window if it is still bound.
  virtual ~CGauge();
  CGauge(const CGauge&) = delete;
  CGauge& operator=(const CGauge&) = delete;

  // Binds the object to a "DialGauge" window (window word 0).
  void Attach(QWidget* gaugeWindow);
  QWidget* Window() const { return m_window; }
  // Repaints the whole gauge window.
  void Invalidate();

  // A new value: repaints the strip between the old and the new position. The same value
  // repaints nothing; while the range is empty, or without a window of a known form, the value
  // is left as it is.
  void SetValue(int value);
  int Value() const { return m_value; }
  // A new label under a horizontal or marker gauge: 0 when it equals the current one but for
  // letter case (nothing changes), else 1 after the label band is repainted (the whole gauge
  // when the label takes another number of lines). A label wider than the window takes two.
  int SetLabel(const std::string& text);
  const std::string& Label() const { return m_label; }

  // The form of the bound window; GaugeForm::None without one.
  GaugeForm Form() const;
  // The whole gauge through the presentation space of its window.
  void Draw(gw::PresentationSpace& ps);
  // The boxes (window coordinates) of the texts Draw draws: its scale labels and its label, so
  // that a check can see each lies inside the window. Nothing without a window.
  std::vector<gw::Rect> TextBoxes(gw::PresentationSpace& ps) const;

  // The range that positions the value and the zones.
  double minimum = 0.0;
  double maximum = 0.0;
  // The range the scale's labels count over.
  double scaleMinimum = 0.0;
  double scaleMaximum = 0.0;
  // Zone 1 red, zone 2 yellow, zone 3 green.
  std::array<GaugeZone, 3> zones{};
  // The number of scale labels; 0 lets the gauge choose.
  int labelCount = 0;
  // The labels in order separated by "|"; empty for numeric labels.
  std::string customLabels;

 private:
  friend gw::MResult GaugeWndProc(QWidget*, gw::Msg, gw::MParam, gw::MParam);

  struct Picture;
  // The layout in the window and the texts and ticks drawn in it.
  Picture Compose(gw::PresentationSpace& ps) const;
  GaugeLayout Layout(gw::PresentationSpace& ps) const;
  // The zones, the bar or marker, and the border.
  void DrawValue(gw::PresentationSpace& ps, const GaugeLayout& layout);

  QWidget* m_window = nullptr;
  std::string m_label;
  int m_value = 0;
};

// Registers the window class "DialGauge" once; later calls do nothing. GUI thread.
void RegisterGaugeClass();
// The window procedure of "DialGauge".
gw::MResult GaugeWndProc(QWidget* window, gw::Msg msg, gw::MParam mp1, gw::MParam mp2);
