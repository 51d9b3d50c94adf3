// The status bar of the client's main window: turns the client's view of the server link, the
// login, the UPS and a pending shutdown (the status record of ClientState.h) into twelve icons, each with a hover
// text in the user's language.
//
//   icon  shown when                                              hover text
//    1    the link to the server is marked down                   "Server communication lost"
//    2    link up, not logged in                                  "Logged out"
//    3    link up, logged in                                      "Logged in"
//    4    link up, UPS communication lost                         "UPS communication lost"
//    5    link and UPS up, on battery                             "UPS is on battery"
//    6    link and UPS up, on utility power                       "UPS is on utility power"
//    7-10 link and UPS up: the battery gauge (76-100 or OK, 51-75, 26-50, 0-25 or low)
//   11    new alarms                                              "There are new alarms"
//   12    link and UPS up, a shutdown pending (120 pixels wide, its own text drawn too)
//
// The main dialog holds one, attaches it to its control 261 (CStatusBar::Attach) and destroys
// it with the dialog. GUI thread only.
#pragma once

#include "client/framework/StatusBar.h"

#include <string>

inline constexpr int SB_NUM_ICONS = 12;

class CMonitorStatusBar : public CStatusBar {
 public:
  CMonitorStatusBar() = default;
  // Stops being the main status bar (ClientState.h) if it is, then goes as the base bar goes.
  ~CMonitorStatusBar() override;

  // Brings every icon up to date from the client state and lays the bar out; with a non-zero
  // argument it only lays the bar out. 0 when the bar has no window, else 1. A power source or
  // battery level the UPS does not give (kPowerSourceNotAvailable, kBatteryNotAvailable) hides
  // the icons concerned; any other power source than 0 or 1, or battery level outside -2 to
  // 100, leaves them as they were.
  int Refresh(int layoutOnly);

  // Shows icon n: its hover text (for icon 12 its panel text too) and its width. With
  // useGivenText non-zero, `text` (translated) replaces the built-in text. Neither ShowIcon
  // nor HideIcon lays the bar out.
  void ShowIcon(int n, int useGivenText, const std::string& text);
  // Hides icon n: width 0, empty hover text (and for icon 12 an empty panel text).
  void HideIcon(int n);

  // The panel of icon n (1 to SB_NUM_ICONS). Any other number stops the program.
  CStatusPanel* GetPanel(int n) const;

 private:
  // The text icon n shows for the current client state, translated (the battery percentage is
  // not); empty for an icon without one.
  static std::string BuiltInText(int n);
  // The shutdown panel's own text, fitted to the panel.
  static std::string FittedShutdownPanelText(const CStatusPanel& panel);
};
