/*
 * Shared window helpers whose behaviour turns on one file-wide setting, g_copy. SelectUtilityCopy
 * sets it, and it chooses the message-box caption, whether the system menu keeps Close, and which
 * frame controls HideControls toggles. Every message-box entry point funnels into Show, which
 * picks the text, maps the style code to flags and hands the request to gw::MessageBox.
 * CenterDialogOn falls back to CenterDialog when it has no usable owner, and HideControls keeps
 * its state on each frame rather than here.
 */
#include "winutil/shcommon.h"

#include "platform/gui/Frame.h"
#include "platform/gui/Menu.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "platform/gui/Window.h"

#include <QRect>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <string>

namespace {

// Read afresh at every call, so a change applies only to boxes, menus and frames handled after it.
UtilityCopy g_copy = UtilityCopy::Server;

const char* Caption() {
  switch (g_copy) {
    case UtilityCopy::Installer: return "Gridwarden Installation";
    case UtilityCopy::Viewer: return "Velmora Gridwarden Readme";
    default: return "Gridwarden Server";
  }
}

constexpr int kMessageBoxId = 999;
constexpr std::size_t kStringBytes = 260;
constexpr char kHiddenProperty[] = "_gw_controls_hidden";

// Starts from the given text (empty for null) and replaces it with the string-table entry when
// stringId is nonzero and loads. A failed load beeps and keeps the text, or, with none, names the
// id (for example 4711). An unknown style returns MBID_ERROR before any box is built.
std::uint16_t Show(QWidget* owner, std::uint32_t stringId, const char* text, int style, unsigned extra = 0) {
  std::string message = text ? text : "";
  if (stringId != 0) {
    if (const auto loaded = gw::ProgramResources().String(static_cast<int>(stringId), kStringBytes)) {
      message = *loaded;
    } else {
      gw::Beep(1000, 1000);
      if (message.empty()) message = "Message " + std::to_string(stringId) + " is missing from this program.";
    }
  }
  // extra is ORed in first, so a caller can add a flag such as MB_ESCAPECANCELS without a new
  // style code.
  unsigned flags = gw::MB_MOVEABLE | extra;
  switch (style) {
    case 48: flags |= gw::MB_OK | gw::MB_ERROR | gw::MB_SYSTEMMODAL; break;
    case 64: flags |= gw::MB_OK | gw::MB_INFORMATION | gw::MB_APPLMODAL; break;
    case 80: flags |= gw::MB_YESNO | gw::MB_QUERY | gw::MB_APPLMODAL; break;
    case 96: flags |= gw::MB_OK | gw::MB_WARNING | gw::MB_APPLMODAL; break;
    default: return static_cast<std::uint16_t>(gw::MBID_ERROR);
  }
  return static_cast<std::uint16_t>(gw::MessageBox(owner, message, Caption(), kMessageBoxId, flags));
}

}  // namespace

void SelectUtilityCopy(UtilityCopy copy) { g_copy = copy; }

UtilityCopy SelectedUtilityCopy() { return g_copy; }

std::uint16_t DisplayMessages(std::uint32_t stringId, const char* text, int style) {
  return Show(nullptr, stringId, text, style);
}

std::uint16_t DisplayMessages(QWidget* owner, std::uint32_t stringId, const char* text, int style) {
  // A pointer that is no longer a window is dropped, and the box is shown unowned.
  return Show(gw::IsWindow(owner) ? owner : nullptr, stringId, text, style);
}

std::uint16_t DisplayWorkQuestion(std::uint32_t stringId, const char* text) {
  return Show(nullptr, stringId, text, 80, gw::MB_ESCAPECANCELS);
}

bool CenterDialog(QWidget* window) {
  if (!gw::IsWindow(window)) return false;
  const gw::WindowPos pos = gw::QueryWindowPos(window);
  // Integer division: a 201-wide window on a 1024-wide screen lands at x = 823 / 2 = 411.
  const int x = (gw::ScreenWidth() - pos.cx) / 2;
  const int y = (gw::ScreenHeight() - pos.cy) / 2;
  return gw::SetWindowPos(window, {x, y, pos.cx, pos.cy}, gw::SWP_MOVE);
}

bool CenterDialogOn(QWidget* window, const QWidget* owner) {
  if (!gw::IsWindow(window)) return false;
  const QWidget* ownerWindow = owner != nullptr ? owner->window() : nullptr;
  if (ownerWindow == nullptr || ownerWindow == window || !gw::IsWindow(ownerWindow) || !ownerWindow->isVisible()) {
    return CenterDialog(window);
  }
  // The owner's inside, without its frame: a frame window's position is its frame's.
  const QRect around = ownerWindow->geometry();
  const gw::WindowPos pos = gw::QueryWindowPos(window);
  // Clamps a start coordinate into [0, screen - size]; for a window larger than the screen the max
  // wins and it sits at 0.
  const auto onScreen = [](int at, int size, int screen) { return std::max(0, std::min(at, screen - size)); };
  const int x = onScreen(around.x() + (around.width() - pos.cx) / 2, pos.cx, gw::ScreenWidth());
  const int top = around.y() + (around.height() - pos.cy) / 2;
  // top is measured downward in the owner's geometry, but the y set is H - top - cy, the same gap
  // counted from the other screen edge. For example, an owner at geometry y 100 and height 200, a
  // 50-high dialog and H 768 give top 175 and y 543.
  const int y = onScreen(gw::ScreenHeight() - top - pos.cy, pos.cy, gw::ScreenHeight());
  return gw::SetWindowPos(window, {x, y, pos.cx, pos.cy}, gw::SWP_MOVE);
}

void SetTheSysMenu(QWidget* frame, const char* newCloseText) {
  QMenu* menu = gw::QuerySystemMenu(frame);
  if (!menu) return;
  // In the installer's copy Close is deleted too, leaving Move alone, and no new Close text is
  // applied.
  const bool keepClose = g_copy != UtilityCopy::Installer;
  // Walk by position over as many items as the menu held at the start; a kept item moves the
  // position on, a deleted one leaves it where it is.
  const int count = gw::MenuItemCount(menu);
  int position = 0;
  for (int i = 0; i < count; ++i) {
    const int id = gw::MenuItemIdAt(menu, position);
    if (id == gw::SC_MOVE || (keepClose && id == gw::SC_CLOSE)) {
      ++position;
    } else {
      gw::DeleteMenuItemAt(menu, position);
    }
  }
  if (keepClose && newCloseText) gw::SetMenuItemText(menu, gw::SC_CLOSE, newCloseText);
}

void SetTheSysMenu(QWidget* window) { SetTheSysMenu(window, nullptr); }

std::intptr_t HideControls(QWidget* frame) {
  if (!gw::IsWindow(frame) || !frame->isWindow()) return 0;
  const unsigned controls = g_copy == UtilityCopy::Installer
                                ? gw::FCF_MENU
                                : gw::FCF_TITLEBAR | gw::FCF_SYSMENU | gw::FCF_MENU | gw::FCF_MINMAX;
  // Each frame remembers whether its own controls are away, so a second frame can never be
  // handed the first one's controls.
  const bool hidden = frame->property(kHiddenProperty).toBool();
  // The current state goes in as the third argument; the property flips only when the update
  // succeeded, so after a failure the next call tries the same direction again.
  if (!gw::SetFrameControls(frame, controls, hidden)) return 0;
  frame->setProperty(kHiddenProperty, !hidden);
  return 1;
}
