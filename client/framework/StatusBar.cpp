#include "client/framework/StatusBar.h"

#include "client/framework/ControlBinding.h"
#include "client/framework/StatusBarLayout.h"
#include "platform/gui/Colours.h"
#include "platform/gui/Controls.h"
#include "platform/gui/PresentationSpace.h"
#include "platform/gui/Resources.h"
#include "platform/gui/Window.h"

#include <QLineEdit>
#include <QWidget>
#include <QStyle>
#include <QStyleOptionFrame>

#include <string_view>

namespace {

// The bitmap of each panel, by panel number.
constexpr std::array<int, kStatusPanelCount + 1> kPanelBitmaps = {
    0, 5002, 5001, 5000, 5003, 5004, 5005, 5006, 5007, 5008, 5009, 5010, 5011};


// The entry field draws a frame and keeps a small margin around its text; it gets that much
// more room than the text itself needs, so that the whole hover text shows.
gw::WindowPos HoverFieldSize(QWidget* field, int textWidth, int textHeight) {
  auto* edit = qobject_cast<QLineEdit*>(field);
  if (!edit) return {0, 0, textWidth, textHeight};
  edit->setTextMargins(0, 0, 0, 0);
  QStyleOptionFrame option;
  option.initFrom(edit);
  option.rect = edit->contentsRect();
  option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
  option.midLineWidth = 0;
  option.state |= QStyle::State_Sunken;
  option.features = QStyleOptionFrame::None;
  constexpr int kLineEditHMargin = 2;  // QLineEdit's own space left and right of the text
  constexpr int kLineEditVMargin = 1;  // and above and below it
  const QSize contents(textWidth + 2 * kLineEditHMargin, textHeight + 2 * kLineEditVMargin);
  const QSize size = edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, contents, edit);
  return {0, 0, size.width(), size.height()};
}

}  // namespace

int RegisterStatusBarClasses() {
  static bool registered = false;
  if (registered) return 1;
  registered = true;
  gw::RegisterWindowClass("CStatusBar1", &StatusBarWndProc);
  gw::RegisterWindowClass("CPanel", &StatusPanelWndProc);
  return 1;
}

// ---- panels ----

CStatusPanel::CStatusPanel(QWidget* barWindow, int panelNumber, int bitmapId)
    : m_barWindow(barWindow), m_number(panelNumber) {
  const gw::Rect bar = gw::QueryWindowRect(barWindow);
  m_window = gw::CreateWindow(barWindow, barWindow, "CPanel", panelNumber, "", {0, 0, 0, bar.Height()}, "hidden");
  if (m_window) {
    // The panel paints every pixel it is asked for, so the bar need not paint beneath it first.
    m_window->setAttribute(Qt::WA_OpaquePaintEvent);
    gw::SetWindowPos(m_window, {}, gw::SWP_ZORDER, true);
    gw::SetWindowFont(m_window, kPanelFont);
    gw::SetWindowPos(m_window, {}, gw::SWP_SHOW);
    BindControlObject(m_window, this);
  }
  m_bitmap = gw::ProgramResources().Bitmap(bitmapId);
}

CStatusPanel::~CStatusPanel() {
  HideHoverText();
  if (gw::IsWindow(m_window)) BindControlObject(m_window, nullptr);
}

void CStatusPanel::SetWidth(float width) {
  m_width = width;
  if (!gw::IsWindow(m_window)) return;
  const gw::WindowPos pos = gw::QueryWindowPos(m_window);
  gw::SetWindowPos(m_window, {pos.x, pos.y, static_cast<int>(width), pos.cy}, gw::SWP_SIZE);
}

void CStatusPanel::ShowHoverText() {
  if (gw::IsWindow(m_hoverField) || m_hoverText.empty() || !gw::IsWindow(m_barWindow)) return;
  // The field speaks in the panels' font, so that the panel's own text is no smaller than it.
  const auto ps = gw::GetPS(m_window);
  const int textWidth = ps->TextWidth(m_hoverText) + 2;
  const int textHeight = ps->QueryFontMetrics().maxBaselineExt;
  gw::Point at = gw::MapPoint(m_window, m_barWindow, {1, 1});
  m_hoverField = gw::CreateWindow(m_barWindow, m_barWindow, "entryfield", kHoverFieldId, m_hoverText,
                                  {at.x, at.y, textWidth, textHeight}, "readonly margin");
  if (!m_hoverField) return;
  gw::SetWindowFont(m_hoverField, kPanelFont);
  const gw::WindowPos size = HoverFieldSize(m_hoverField, textWidth, textHeight);
  // Beside the panel rather than over it.
  const gw::WindowPos panel = gw::QueryWindowPos(m_window);
  at.x = HoverFieldX(gw::QueryWindowRect(m_barWindow).Width(), panel.x, panel.x + panel.cx, size.cx);
  gw::SetWindowPos(m_hoverField, {at.x, at.y, size.cx, size.cy}, gw::SWP_MOVE | gw::SWP_SIZE | gw::SWP_ZORDER, true);
  if (auto* edit = qobject_cast<QLineEdit*>(m_hoverField)) edit->setCursorPosition(0);
}

void CStatusPanel::HideHoverText() {
  if (!m_hoverField) return;
  if (gw::IsWindow(m_hoverField)) {
    gw::SetWindowPos(m_hoverField, {}, gw::SWP_HIDE);
    gw::DestroyWindow(m_hoverField);
  }
  m_hoverField = nullptr;
}

void CStatusPanel::Paint() {
  gw::Rect update;
  gw::PresentationSpace* ps = gw::BeginPaint(m_window, &update);
  if (!ps) return;
  ps->FillRect(update, gw::SYSCLR_DIALOGBACKGROUND);
  // The bitmap stands at the panel's left edge, centred in its height.
  if (!m_bitmap.isNull()) {
    ps->DrawBitmap(m_bitmap, {0, PanelBitmapY(gw::QueryWindowRect(m_window).Height(), m_bitmap.height())});
  }
  if (!m_text.empty()) {
    gw::Rect area = gw::QueryWindowRect(m_window);
    area.xLeft += kPanelTextIndent;
    const int lineHeight = ps->QueryFontMetrics().maxBaselineExt;
    ps->SetColor(gw::CLR_DEFAULT);
    // Word-broken lines from one line below the top edge down; each line takes what the word
    // break lets it, and a line that takes nothing (a word wider than the area) ends it.
    std::string_view rest = m_text;
    for (int k = 1; !rest.empty() && lineHeight > 0; ++k) {
      const gw::Rect band{area.xLeft, area.yTop - (k + 1) * lineHeight, area.xRight, area.yTop - k * lineHeight};
      if (band.yTop <= area.yBottom) break;  // further lines lie below the panel
      const int used = ps->DrawText(band, rest, gw::DT_LEFT | gw::DT_TOP | gw::DT_WORDBREAK);
      if (used <= 0) break;
      rest.remove_prefix(static_cast<size_t>(used));
    }
  }
  gw::EndPaint(ps);
}

gw::MResult StatusPanelWndProc(QWidget* window, gw::Msg msg, gw::MParam mp1, gw::MParam mp2) {
  CStatusPanel* panel = ControlObject<CStatusPanel>(window);
  if (panel) {
    switch (msg) {
      case gw::WM_PAINT:
        panel->Paint();
        return 0;
      case gw::WM_MOUSEMOVE: {
        // The bar decides what the pointer over a panel means (it shows the hover text). The
        // window layer keeps one pointer shape, so there is no other pointer to switch to.
        const gw::MParam current = 0;
        gw::SendMsg(gw::QueryOwner(window), WM_CONTROLPOINTER,
                    gw::MpFrom2Short(static_cast<std::uint16_t>(panel->GetNumber()), 0), current);
        return 1;
      }
      default:
        break;
    }
  }
  return gw::DefWindowProc(window, msg, mp1, mp2);
}

// ---- the bar ----

CStatusBar::~CStatusBar() {
  if (gw::IsWindow(m_window)) {
    BindControlObject(m_window, nullptr);
    gw::DestroyWindow(m_window);
  }
  m_window = nullptr;
}

int CStatusBar::Attach(QWidget* barWindow) {
  if (!gw::IsWindow(barWindow) || gw::IsWindow(m_window)) return 0;
  m_window = barWindow;
  m_hoverPanel = 0;
  BindControlObject(barWindow, this);
  for (int n = 1; n <= kStatusPanelCount; ++n) {
    m_panels[static_cast<size_t>(n)] = std::make_unique<CStatusPanel>(barWindow, n, kPanelBitmaps[static_cast<size_t>(n)]);
  }
  return Layout();
}

CStatusPanel* CStatusBar::PanelAt(int number) const {
  if (number < 1 || number > kStatusPanelCount) return nullptr;
  return m_panels[static_cast<size_t>(number)].get();
}

int CStatusBar::Layout() {
  if (!gw::IsWindow(m_window)) return 0;
  int x = 0;
  int width = 0;  // of the panel before
  for (int n = 1; n <= kStatusPanelCount; ++n) {
    QWidget* panel = gw::WindowFromId(m_window, n);
    if (!panel) continue;
    const gw::WindowPos pos = gw::QueryWindowPos(panel);
    x = n == 1 ? 0 : x + width;
    gw::SetWindowPos(panel, {x, pos.y, pos.cx, pos.cy}, gw::SWP_MOVE);
    width = pos.cx;
  }
  for (int n = 1; n <= kStatusPanelCount; ++n) {
    const CStatusPanel* panel = PanelAt(n);
    if (panel && !panel->GetText().empty()) gw::InvalidateRect(panel->GetWindow(), nullptr, false);
  }
  return 1;
}

void CStatusBar::EndHover() {
  if (CStatusPanel* panel = PanelAt(m_hoverPanel)) panel->HideHoverText();
  m_hoverPanel = 0;
  if (gw::QueryCapture() == m_window) gw::SetCapture(nullptr);
}

gw::MResult CStatusBar::OnControlPointer(int id, gw::MParam pointer) {
  if (id == kHoverFieldId) return pointer;
  if (m_hoverPanel != 0) {
    if (CStatusPanel* panel = PanelAt(m_hoverPanel)) panel->HideHoverText();
    m_hoverPanel = 0;
  }
  CStatusPanel* panel = PanelAt(id);
  if (panel) {
    m_hoverPanel = id;
    gw::InvalidateRect(m_window, nullptr, true);
    panel->ShowHoverText();
    gw::SetCapture(m_window);
  }
  return pointer;
}

gw::MResult CStatusBar::OnMouseMove(gw::Point p) {
  // While the bar holds the capture it sees every move, also those outside it.
  QWidget* child = gw::QueryWindowRect(m_window).Contains(p) ? gw::ChildFromPoint(m_window, p) : nullptr;
  if (child) {
    const int id = gw::QueryWindowId(child);
    if (id == kHoverFieldId || (m_hoverPanel != 0 && id == m_hoverPanel)) return 1;
    // Another panel: let go, so that the next move reaches it and it announces itself.
    EndHover();
    return 1;
  }
  if (m_hoverPanel != 0) EndHover();
  return 1;
}

gw::MResult StatusBarWndProc(QWidget* window, gw::Msg msg, gw::MParam mp1, gw::MParam mp2) {
  if (msg == gw::WM_PAINT) {
    gw::Rect update;
    if (gw::PresentationSpace* ps = gw::BeginPaint(window, &update)) {
      ps->FillRect(update, gw::SYSCLR_DIALOGBACKGROUND);
      gw::EndPaint(ps);
    }
    return 0;
  }
  if (CStatusBar* bar = ControlObject<CStatusBar>(window)) {
    switch (msg) {
      case WM_CONTROLPOINTER:
        return bar->OnControlPointer(gw::Short1FromMp(mp1), mp2);
      case gw::WM_MOUSEMOVE:
        return bar->OnMouseMove({gw::SShort1FromMp(mp1), gw::SShort2FromMp(mp1)});
      default:
        break;
    }
  }
  return gw::DefWindowProc(window, msg, mp1, mp2);
}
