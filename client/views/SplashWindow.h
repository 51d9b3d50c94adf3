// CSplashWindow: the picture shown while the client starts (dialog 177). It sizes itself to
// its picture (bitmap control 537) plus the dialog frame's border on each side, and goes by
// itself when its timer (id 1, 3000 ms) fires. Without its picture it is not shown at all.
// Made by CApplication::Run before the main dialog, which runs while it shows. GUI thread only.
#pragma once

#include "client/framework/Dialog.h"
#include "platform/gui/Geometry.h"

inline constexpr int kSplashTimerId = 1;
inline constexpr int kSplashMilliseconds = 3000;
inline constexpr int kSplashBorder = 3;  // the dialog frame's border, in pixels

// The window's size for a picture of `width` x `height` and the picture's place in it (window
// coordinates); an empty size for no picture.
struct SplashLayout {
  gw::WindowPos window;
  gw::WindowPos picture;
};
SplashLayout ComputeSplashLayout(int width, int height, int border = kSplashBorder);

class CSplashWindow : public CDialog {
 public:
  CSplashWindow();
  ~CSplashWindow() override;

  gw::MResult OnInitDialog(QWidget* focusWindow, void* creationData) override;
  int Process(bool show = true) override;
  gw::MResult OnTimer(std::uint16_t timerId, gw::MParam mp2) override;

  // Shows the window and starts its timer; false when there is nothing to show.
  bool Start();
};
