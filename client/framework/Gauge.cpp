/*
 * Draws a meter control and keeps its repaints small. GaugeWndProc records the creation style in
 * window word 1, paints through the CGauge bound in word 0, and clears that object's handle when
 * the window is destroyed. Compose turns the style, the window size, the font and the public
 * settings into one layout with its texts and ticks. Draw, Layout and TextBoxes all start from
 * Compose, so what is drawn, what is measured and what SetValue invalidates agree. SetValue and
 * SetLabel work out the rectangles to invalidate from the state before and after a change, and the
 * next WM_PAINT redraws them through Draw.
 */
#include "client/framework/Gauge.h"

#include "client/framework/GaugeLayout.h"
#include "client/framework/ControlBinding.h"
#include "platform/gui/Colours.h"
#include "platform/gui/PresentationSpace.h"
#include "platform/gui/Window.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace {

// Window word 1 keeps the style the window was created with.
constexpr int kStyleWord = 1;

// Indexed by position in zones: DrawValue colours zones[0] red, zones[1] yellow and zones[2]
// green, both arrays holding three.
const std::array<long, 3> kZoneColours = {gw::CLR_RED, gw::CLR_YELLOW, gw::CLR_GREEN};

// Only the ASCII letters a to z change; every other byte is kept, so SetLabel ignores case for
// those letters alone.
std::string UpperCased(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The label's lines as the window's width and the presentation space's font break it.
std::vector<std::string> LabelLines(const std::string& label, const gw::Rect& window, gw::PresentationSpace& ps) {
  return GaugeLabelLines(label, window.Width(), [&ps](std::string_view text) { return ps.TextWidth(text); });
}

}  // namespace

CGauge::CGauge() = default;

CGauge::~CGauge() {
  if (m_window) {
    // Unbound only while word 0 still holds this object, so the destruction's messages find no
    // object and GaugeWndProc leaves it alone.
    if (ControlObject<void>(m_window) == this) BindControlObject(m_window, nullptr);
    gw::DestroyWindow(m_window);
  }
}

// Until this runs, word 0 holds no object and GaugeWndProc paints nothing but the default.
void CGauge::Attach(QWidget* gaugeWindow) {
  m_window = gaugeWindow;
  BindControlObject(gaugeWindow, this);
}

void CGauge::Invalidate() {
  if (m_window) gw::InvalidateRect(m_window, nullptr, false);
}

GaugeForm CGauge::Form() const {
  if (!m_window) return GaugeForm::None;
  // WM_CREATE stored the style as a pointer-sized integer; it is narrowed back to the 32 bits it
  // came from.
  const auto style = reinterpret_cast<std::uintptr_t>(gw::QueryWindowPtr(m_window, kStyleWord));
  return GaugeFormOfStyle(static_cast<std::uint32_t>(style));
}

void CGauge::SetValue(int value) {
  if (value == m_value || !m_window) return;
  const GaugeForm form = Form();
  if (form == GaugeForm::None || GaugeRangeIsEmpty(minimum, maximum)) return;
  const std::unique_ptr<gw::PresentationSpace> ps = gw::GetPS(m_window);
  // The layout comes from the whole Compose because a vertical scale moves the bar aside for its
  // widest label, which ComputeGaugeLayout alone does not know.
  const GaugeLayout layout = Layout(*ps);
  // Worked out while m_value still holds the old value; an early return above leaves m_value
  // unchanged.
  const std::vector<gw::Rect> rects = GaugeValueChangeRects(layout, minimum, maximum, m_value, value);
  m_value = value;
  for (const gw::Rect& rect : rects) gw::InvalidateRect(m_window, &rect, false);
}

int CGauge::SetLabel(const std::string& text) {
  // Letter case alone is no change; "*" and "?" are characters like any other.
  if (UpperCased(m_label) == UpperCased(text)) return 0;
  // Without a window there is nothing to repaint; the label is kept for the first Compose.
  if (!m_window) {
    m_label = text;
    return 1;
  }
  const std::unique_ptr<gw::PresentationSpace> ps = gw::GetPS(m_window);
  const gw::Rect window = gw::QueryWindowRect(m_window);
  // Both counts use the same rectangle and font, so only the text differs between them.
  const std::size_t oldLines = LabelLines(m_label, window, *ps).size();
  m_label = text;
  const std::size_t newLines = LabelLines(m_label, window, *ps).size();
  // A count of zero means an empty label; going to or from nothing keeps the scale in place and
  // takes the band path. Example: 1 line becoming 2 repaints everything, 0 becoming 1 repaints one
  // line.
  if (oldLines != newLines && oldLines != 0 && newLines != 0) {
    // One line more or less moves the scale and the strip: all is drawn anew.
    gw::InvalidateRect(m_window, nullptr, false);
    return 1;
  }
  // The taller of the two labels decides the band. Example: 2 lines of baseline extent 16 give a
  // band 32 high from the window's bottom.
  const int lines = static_cast<int>(std::max<std::size_t>(1, std::max(oldLines, newLines)));
  const gw::Rect band{window.xLeft, window.yBottom, window.xRight,
                      window.yBottom + lines * ps->QueryFontMetrics().maxBaselineExt};
  gw::InvalidateRect(m_window, &band, false);
  return 1;
}

// The layout of the gauge in `window` and the texts it draws there, each with its alignment.
struct CGauge::Picture {
  GaugeLayout layout;
  struct Text {
    std::string text;
    gw::Point at;
    int alignH = gw::TA_CENTER;
    int alignV = gw::TA_STANDARD_VERT;
    bool label = false;  // the label under the gauge (else a scale label)
  };
  std::vector<Text> texts;
  // ticks[i] belongs to the i-th text that is not the label; Draw pairs them in that order.
  std::vector<GaugeTick> ticks;
};

// Every caller gets the same result for the same window, font and settings, which keeps drawing
// and measuring in step.
CGauge::Picture CGauge::Compose(gw::PresentationSpace& ps) const {
  Picture picture;
  const GaugeForm form = Form();
  const gw::Rect window = gw::QueryWindowRect(m_window);
  const std::vector<std::string> labelLines = LabelLines(m_label, window, ps);
  GaugeLayout& layout = picture.layout;
  layout = ComputeGaugeLayout(form, window, ps.QueryFontMetrics(), static_cast<int>(labelLines.size()));
  const bool vertical = form == GaugeForm::VerticalBar;
  const auto textWidth = [&ps](std::string_view text) { return ps.TextWidth(text); };

  if (layout.labelShown) {
    const int lines = static_cast<int>(labelLines.size());
    for (int i = 0; i < lines; ++i) {
      picture.texts.push_back({labelLines[static_cast<std::size_t>(i)],
                               {layout.labelAt.x, layout.labelAt.y + (lines - 1 - i) * layout.baselineExtent},
                               gw::TA_CENTER, gw::TA_STANDARD_VERT, true});
    }
  }

  const int scaleRange = GaugeScaleRange(scaleMinimum, scaleMaximum);
  // A numeric marker scale picks its own round steps and returns here, so labelCount does not
  // apply to it.
  if (form == GaugeForm::Marker && customLabels.empty() && scaleRange > 0) {
    // Numbers on round steps, as many as the width holds.
    for (const GaugeScaleMark& mark : GaugeMarkerScale(layout, scaleMinimum, scaleMaximum, textWidth)) {
      picture.texts.push_back({mark.text, mark.at, gw::TA_CENTER, gw::TA_TOP});
      picture.ticks.push_back(mark.tick);
    }
    return picture;
  }
  // GaugeScaleTexts gives steps + 1 texts, one for each end of every step.
  const int steps = GaugeScaleSteps(layout, labelCount, scaleRange);
  std::vector<std::string> shown = GaugeScaleTexts(layout, customLabels, steps, scaleMinimum, scaleRange);
  // A vertical scale's labels are right-aligned before their ticks (the blanks of "%3d" only
  // pad), the bar giving way to the widest; the others are centred on their ticks.
  GaugeVerticalColumns columns;
  if (vertical) {
    int widest = 0;
    for (std::string& text : shown) {
      // An all-blank text makes find_first_not_of return npos; min clamps that to the size and the
      // whole text goes. Example: "  5" becomes "5".
      text.erase(0, std::min(text.size(), text.find_first_not_of(' ')));
      widest = std::max(widest, ps.TextWidth(text));
    }
    // The bar is moved first, because the tick columns are measured back from the bar's new left
    // edge.
    GaugeMakeRoomForLabels(layout, widest);
    columns = GaugeVerticalScaleColumns(layout, widest);
  }
  for (int k = 0; k < static_cast<int>(shown.size()); ++k) {
    gw::Point at = GaugeScaleLabelPoint(layout, k, steps);
    // Every vertical label ends on the same column, right before its tick.
    if (vertical) at.x = columns.labelRight;
    picture.texts.push_back({shown[static_cast<std::size_t>(k)], at, vertical ? gw::TA_RIGHT : gw::TA_CENTER,
                             vertical ? gw::TA_HALF : form == GaugeForm::Marker ? gw::TA_TOP : gw::TA_STANDARD_VERT});
    picture.ticks.push_back(GaugeScaleTick(layout, k, steps, columns));
  }
  return picture;
}

GaugeLayout CGauge::Layout(gw::PresentationSpace& ps) const { return Compose(ps).layout; }

void CGauge::Draw(gw::PresentationSpace& ps) {
  if (!m_window) return;
  const Picture picture = Compose(ps);
  // The label is drawn first in the default colour; each scale text then follows in black with its
  // tick in dark grey.
  ps.SetLineWidth(1.0);
  for (const Picture::Text& text : picture.texts) {
    if (!text.label) continue;
    ps.SetTextAlignment(text.alignH, text.alignV);
    ps.SetColor(gw::CLR_DEFAULT);
    ps.CharStringAt(text.at, text.text);
  }
  std::size_t tick = 0;
  for (const Picture::Text& text : picture.texts) {
    if (text.label) continue;
    ps.SetTextAlignment(text.alignH, text.alignV);
    ps.SetColor(gw::CLR_BLACK);
    ps.CharStringAt(text.at, text.text);
    if (tick < picture.ticks.size()) {
      ps.SetColor(gw::CLR_DARKGRAY);
      ps.Move(picture.ticks[tick].from);
      ps.Line(picture.ticks[tick].to);
      ++tick;
    }
  }
  DrawValue(ps, picture.layout);
}

std::vector<gw::Rect> CGauge::TextBoxes(gw::PresentationSpace& ps) const {
  std::vector<gw::Rect> boxes;
  if (!m_window) return boxes;
  const gw::FontMetrics metrics = ps.QueryFontMetrics();
  const int height = metrics.maxBaselineExt;
  // The descender is clamped into 0..height so that a text's box never starts above its baseline.
  const int descender = std::clamp(metrics.maxDescender, 0, height);
  for (const Picture::Text& text : Compose(ps).texts) {
    if (text.text.empty()) continue;
    const int width = ps.TextWidth(text.text);
    int left = text.at.x;
    // Example: a centred text 30 wide at x 100 gets a box from 85 to 115; a right-aligned one ends
    // at 100.
    if (text.alignH == gw::TA_RIGHT) left -= width;
    if (text.alignH == gw::TA_CENTER) left -= width / 2;
    // A text on the standard baseline reaches a descender below y; half-aligned and top-aligned
    // texts are centred on y or hang from it.
    int bottom = text.at.y - descender;
    if (text.alignV == gw::TA_HALF) bottom = text.at.y - height / 2;
    if (text.alignV == gw::TA_TOP) bottom = text.at.y - height;
    boxes.push_back({left, bottom, left + width, bottom + height});
  }
  return boxes;
}

void CGauge::DrawValue(gw::PresentationSpace& ps, const GaugeLayout& layout) {
  if (!GaugeRangeIsEmpty(minimum, maximum)) {
    if (layout.form == GaugeForm::None) {
      const gw::Rect& v = layout.valueArea;
      // The +1 takes in the area's right column and top row, as the other boxes do.
      ps.FillRect({v.xLeft, v.yBottom, v.xRight + 1, v.yTop + 1}, gw::CLR_PALEGRAY);
    } else {
      // A disabled gauge (its page's readings are not current) shows its value greyed: the zones
      // pale, the value's bar or marker grey.
      const bool current = gw::IsWindowEnabled(m_window);
      for (std::size_t z = 0; z < zones.size(); ++z) {
        ps.FillRect(GaugeZoneBox(layout, minimum, maximum, zones[z].start, zones[z].end),
                    current ? kZoneColours[z] : gw::CLR_PALEGRAY);
      }
      // The value is drawn after the zones so that it lies over them.
      ps.FillRect(GaugeValueBox(layout, minimum, maximum, m_value), current ? gw::CLR_BLACK : gw::CLR_DARKGRAY);
    }
  }
  // The border is drawn even when the range is empty.
  ps.DrawBorder(GaugeBorderBox(layout), 2, 2, gw::ColourFromIndex(gw::CLR_DARKGRAY),
                gw::ColourFromIndex(gw::CLR_PALEGRAY), false);
}

void RegisterGaugeClass() {
  // A plain flag, without a lock, on the GUI thread.
  static bool registered = false;
  if (registered) return;
  gw::RegisterWindowClass("DialGauge", GaugeWndProc);
  registered = true;
}

gw::MResult GaugeWndProc(QWidget* window, gw::Msg msg, gw::MParam mp1, gw::MParam mp2) {
  auto* gauge = ControlObject<CGauge>(window);
  switch (msg) {
    case gw::WM_CREATE:
      if (const auto* create = gw::PtrFromMp<gw::CreateStruct>(mp2)) {
        // Kept here because the object is bound only after the window exists; Form reads it back
        // from this word.
        gw::SetWindowPtr(window, kStyleWord, reinterpret_cast<void*>(static_cast<std::uintptr_t>(create->style)));
      }
      break;
    case gw::WM_PAINT:
      if (!gauge) break;
      {
        gw::Rect update;
        gw::PresentationSpace* ps = gw::BeginPaint(window, &update);
        if (ps) {
          // Draw paints only texts, ticks, zones and the border, so the update area is cleared to
          // the dialog background first.
          ps->FillRect(update, gw::SYSCLR_DIALOGBACKGROUND);
          gauge->Draw(*ps);
        }
        gw::EndPaint(ps);
      }
      return 0;
    case gw::WM_DESTROY:
      // The object may outlive its window: drop the handle before it goes stale.
      if (gauge && gauge->m_window == window) gauge->m_window = nullptr;
      break;
    default:
      break;
  }
  // Creation, destruction and every other message also get the default processing; only painting
  // returns early.
  return gw::DefWindowProc(window, msg, mp1, mp2);
}
