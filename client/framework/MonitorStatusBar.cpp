/*
 * Keeps the status bar's twelve icon panels in step with the client's status record. Refresh reads
 * the record, decides for each icon whether it shows, calls ShowIcon or HideIcon, and lays the bar
 * out once at the end. It returns early when the server link is down or UPS communication is lost,
 * hiding the icons that follow. A shown icon gets a hover text and a width; the shutdown icon also
 * gets a drawn text, shortened so its countdown fits. Hiding sets the width to 0 and clears the
 * texts, and GetPanel aborts on any icon number outside 1 to SB_NUM_ICONS.
 */
#include "client/framework/MonitorStatusBar.h"

#include "client/framework/ClientState.h"
#include "client/framework/StatusBarLayout.h"
#include "platform/gui/PresentationSpace.h"
#include "platform/gui/Window.h"
#include "common/TranslateText.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace {

// The width given to every shown icon except the shutdown icon.
constexpr float kIconWidth = 41.0f;
constexpr float kShutdownIconWidth = 120.0f;
// The shutdown icon is the only panel whose own text is drawn; the others carry only a hover text.
constexpr int kShutdownIcon = 12;

// An icon number outside the bar is a fault of the calling code: stop at once, naming the
// module, rather than touch a panel that does not exist.
[[noreturn]] void IconNumberFault(int n, int line) {
  // The report is flushed before abort, since abort does not flush stdio buffers.
  std::fprintf(stderr, "Assertion failed: n >= 1 && n <= SB_NUM_ICONS (icon %d), module GWSTAT, line %d\n", n, line);
  std::fflush(stderr);
  std::abort();
}

// Shared by the four battery icons: -2 and -1 give translated words, 0 to 100 a percentage (42
// gives "42%"), and any other value empty text.
std::string BatteryText() {
  if (StatusRecord().nBattery == -2) return TranslateText("Battery Low", TRANSLATE_CLIENT);
  if (StatusRecord().nBattery == -1) return TranslateText("Battery OK", TRANSLATE_CLIENT);
  if (StatusRecord().nBattery >= 0 && StatusRecord().nBattery <= 100) return std::to_string(StatusRecord().nBattery) + "%";
  return {};
}

}  // namespace

CMonitorStatusBar::~CMonitorStatusBar() {
  // Only a bar that is currently the main one clears it, so the client state never keeps pointing
  // at a destroyed bar.
  if (MainStatusBar() == this) SetMainStatusBar(nullptr);
}

CStatusPanel* CMonitorStatusBar::GetPanel(int n) const {
  // __LINE__ puts this check's line into the report.
  if (n < 1 || n > SB_NUM_ICONS) IconNumberFault(n, __LINE__);
  return PanelAt(n);
}

std::string CMonitorStatusBar::BuiltInText(int n) {
  switch (n) {
    case 1: return TranslateText("Server communication lost", TRANSLATE_CLIENT);
    case 2: return TranslateText("Logged out", TRANSLATE_CLIENT);
    case 3: return TranslateText("Logged in", TRANSLATE_CLIENT);
    case 4: return TranslateText("UPS communication lost", TRANSLATE_CLIENT);
    case 5: return TranslateText("UPS is on battery", TRANSLATE_CLIENT);
    case 6: return TranslateText("UPS is on utility power", TRANSLATE_CLIENT);
    case 7:
    case 8:
    case 9:
    case 10: return BatteryText();
    case 11: return TranslateText("There are new alarms", TRANSLATE_CLIENT);
    // The full text, with the whole system name; ShowIcon uses it as the hover text.
    case 12: return StatusRecord().strSystemName + " " + TranslateText("shutdown in: ", TRANSLATE_CLIENT) + StatusRecord().strShutdownTime;
    default: return {};
  }
}

void CMonitorStatusBar::ShowIcon(int n, int useGivenText, const std::string& text) {
  CStatusPanel* panel = GetPanel(n);
  if (!panel) return;  // not attached
  // 120 pixels for the shutdown icon, 41 for the rest.
  const float width = n == kShutdownIcon ? kShutdownIconWidth : kIconWidth;
  const std::string shown = useGivenText ? TranslateText(text, TRANSLATE_CLIENT) : BuiltInText(n);
  // Only the shutdown panel draws text: a given text as it is, else the fitted one, while the
  // hover text below always gets the unshortened text.
  if (n == kShutdownIcon) panel->SetText(useGivenText ? shown : FittedShutdownPanelText(*panel));
  panel->SetHoverText(shown);
  panel->SetWidth(width);
}

// The shutdown panel's own text: the system name, shortened as far as needed so that the
// countdown always shows in the panel (the hover text keeps the whole name).
std::string CMonitorStatusBar::FittedShutdownPanelText(const CStatusPanel& panel) {
  const std::string rest = TranslateText("shutdown in: ", TRANSLATE_CLIENT) + StatusRecord().strShutdownTime;
  QWidget* window = panel.GetWindow();
  // With no window there is nothing to measure with, so the unshortened text is returned.
  if (!gw::IsWindow(window)) return StatusRecord().strSystemName + " " + rest;
  const auto ps = gw::GetPS(window);
  // A pixel to spare: the drawing measures in fractions of a pixel.
  const int width = static_cast<int>(kShutdownIconWidth) - kPanelTextIndent - 1;
  // The number of text lines the panel's height holds at the font's maximum baseline extent.
  const int lines = PanelTextLineCount(gw::QueryWindowPos(window).cy, ps->QueryFontMetrics().maxBaselineExt);
  // Each candidate text is measured in the panel's own presentation space.
  return FittedShutdownText(StatusRecord().strSystemName, rest, width, lines, [&ps](const std::string& t) { return ps->TextWidth(t); });
}

void CMonitorStatusBar::HideIcon(int n) {
  CStatusPanel* panel = GetPanel(n);
  if (!panel) return;
  panel->SetWidth(0.0f);
  panel->SetHoverText({});
  if (n == kShutdownIcon) panel->SetText({});
}

int CMonitorStatusBar::Refresh(int layoutOnly) {
  // A bar without a live window changes nothing and reports 0.
  if (!GetWindow() || !gw::IsWindow(GetWindow())) return 0;
  if (layoutOnly) {
    Layout();
    return 1;
  }
  auto show = [this](int n) { ShowIcon(n, 0, {}); };
  auto hide = [this](std::initializer_list<int> icons) {
    for (int n : icons) HideIcon(n);
  };

  // The alarm icon follows its flag alone, whatever the link state.
  if (StatusRecord().bNewAlarms) show(11);
  else hide({11});
  if (StatusRecord().bLinkDown) show(1);
  else hide({1});
  // With the link down only icons 1 and 11 can remain; the rest are hidden and the bar is laid out
  // before returning.
  if (StatusRecord().bLinkDown) {
    hide({3, 2, 4, 5, 6, 7, 8, 9, 10, 12});
    Layout();
    return 1;
  }

  if (StatusRecord().bLoggedIn) {
    hide({2});
    show(3);
  } else {
    hide({3});
    show(2);
  }

  // With UPS communication lost, icons 1, 11, 2 or 3, and 4 can remain; the power, battery and
  // shutdown icons are hidden.
  if (StatusRecord().bUpsCommLost == 1) show(4);
  else hide({4});
  if (StatusRecord().bUpsCommLost == 1) {
    hide({5, 6, 7, 8, 9, 10, 12});
    Layout();
    return 1;
  }

  // A power source other than 0, 1 or kPowerSourceNotAvailable leaves icons 5 and 6 untouched.
  if (StatusRecord().bOnBattery == 1) {
    hide({6});
    show(5);
  } else if (StatusRecord().bOnBattery == 0) {
    hide({5});
    show(6);
  } else if (StatusRecord().bOnBattery == kPowerSourceNotAvailable) {
    hide({5, 6});  // the UPS does not tell: no stale icon
  }

  // The battery level picks one icon, for example 60 gives 8, -1 (OK) gives 7 and -2 (low) gives
  // 10; 0 means the level chose none.
  int batteryIcon = 0;
  if (StatusRecord().nBattery == -2) batteryIcon = 10;
  else if (StatusRecord().nBattery == -1) batteryIcon = 7;
  else if (StatusRecord().nBattery >= 0 && StatusRecord().nBattery <= 25) batteryIcon = 10;
  else if (StatusRecord().nBattery >= 26 && StatusRecord().nBattery <= 50) batteryIcon = 9;
  else if (StatusRecord().nBattery >= 51 && StatusRecord().nBattery <= 75) batteryIcon = 8;
  else if (StatusRecord().nBattery >= 76 && StatusRecord().nBattery <= 100) batteryIcon = 7;
  if (batteryIcon != 0) {
    // The other three battery icons are hidden first, so exactly one of 7 to 10 shows.
    for (int n = 10; n >= 7; --n) {
      if (n != batteryIcon) HideIcon(n);
    }
    show(batteryIcon);
  } else if (StatusRecord().nBattery == kBatteryNotAvailable) {
    hide({10, 9, 8, 7});  // the UPS does not tell: no stale icon
  }

  // "NA" in the shutdown time means no shutdown is pending.
  if (StatusRecord().strShutdownTime != "NA") show(12);
  else hide({12});

  // A single layout after all widths have changed.
  Layout();
  return 1;
}
