/*
 * Shows the start-up picture in a borderless dialog. OnInitDialog sizes the window and the picture
 * control from the bitmap through ComputeSplashLayout. Start shows the window and starts its
 * timer, and OnTimer stops the timer and destroys the window. Process instead shows or hides the
 * window and runs it modally.
 */
#include "SplashWindow.h"

#include "ClientWindows.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/Resources.h"
#include "platform/gui/Window.h"

using namespace gw;

namespace {

constexpr int kPictureControl = 537;

}  // namespace

// For a 100x50 picture with border 3, the window is 106x56 and the picture sits at (3,3), 100x50.
// A zero or negative size gives the empty layout.
SplashLayout ComputeSplashLayout(int width, int height, int border) {
  if (width <= 0 || height <= 0) return {};
  return {{0, 0, width + 2 * border, height + 2 * border}, {border, border, width, height}};
}

CSplashWindow::CSplashWindow() { Create(IDD_SPLASH, nullptr, nullptr); }

CSplashWindow::~CSplashWindow() = default;

MResult CSplashWindow::OnInitDialog(QWidget*, void*) {
  const QPixmap picture = ProgramResources().Bitmap(kPictureControl);
  const SplashLayout layout = ComputeSplashLayout(picture.width(), picture.height());
  // The empty layout (cx 0) leaves the window at the resource's size.
  if (layout.window.cx == 0) return 0;
  SetWindowPos(m_hWnd, layout.window, SWP_SIZE);
  SetWindowPos(WindowFromId(m_hWnd, kPictureControl), layout.picture, SWP_SIZE | SWP_MOVE);
  return 0;
}

int CSplashWindow::Process(bool show) {
  // Returns DID_ERROR once the window has been destroyed, for example by the timer.
  if (!IsWindow(m_hWnd)) return DID_ERROR;
  SetWindowPos(m_hWnd, {}, show ? (SWP_SHOW | SWP_ACTIVATE) : SWP_HIDE);
  return ProcessDialog(m_hWnd);
}

bool CSplashWindow::Start() {
  // False without a window or without the picture, so nothing is shown.
  if (!IsWindow(m_hWnd) || ProgramResources().Bitmap(kPictureControl).isNull()) return false;
  SetWindowPos(m_hWnd, {}, SWP_SHOW);
  return StartTimer(m_hWnd, kSplashTimerId, kSplashMilliseconds);
}

MResult CSplashWindow::OnTimer(std::uint16_t timerId, MParam mp2) {
  if (timerId != kSplashTimerId) return CDialog::OnTimer(timerId, mp2);
  // The timer is stopped before the window is destroyed, so it cannot fire again for the same id.
  StopTimer(m_hWnd, kSplashTimerId);
  DestroyWindow(m_hWnd);
  return 0;
}
