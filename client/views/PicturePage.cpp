/*
 * Runs the picture page. OnInitDialog loads both bitmaps, shrinks and centres the picture control
 * to the utility bitmap, then asks the host for status with request "300". UpdatePicture later
 * swaps the bitmap only when PictureToShow names a different one, and records that bitmap in
 * m_shown.
 */
#include "client/views/PicturePage.h"

#include "client/app/ClientTables.h"
#include "client/views/ViewHost.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Resources.h"
#include "platform/gui/Window.h"

using namespace gw;

CPicturePage::CPicturePage(ViewHost& host, QWidget* owner) : m_host(host) { Create(kPictureDialog, owner, owner); }

MResult CPicturePage::OnInitDialog(QWidget*, void*) {
  m_utility = ProgramResources().Bitmap(kUtilityPictureBitmap);
  m_battery = ProgramResources().Bitmap(kBatteryPictureBitmap);
  QWidget* picture = WindowFromId(m_hWnd, kPictureControl);
  const Rect page = QueryWindowRect(m_hWnd);
  const WindowPos control = QueryWindowPos(picture);
  // Only the utility bitmap's size is used; the battery picture is shown in the same rectangle.
  const Rect at = PictureControlRect(page.Width(), page.Height(), control.cx, control.cy, m_utility.width(),
                                     m_utility.height());
  SetWindowPos(picture, {at.xLeft, at.yBottom, at.Width(), at.Height()}, SWP_SIZE | SWP_MOVE);
  m_host.SendRequest("300");
  return 1;
}

MResult CPicturePage::OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) {
  if (command == DID_CANCEL) return 0;  // the Escape key
  return CDialog::OnCommand(command, source, pointerFlag);
}

void CPicturePage::UpdatePicture() {
  const PowerPicture next = PictureToShow(m_host.Tables().status.bOnBattery, m_shown);
  if (next == PowerPicture::None) return;
  SetControlImage(WindowFromId(m_hWnd, kPictureControl), next == PowerPicture::Utility ? m_utility : m_battery);
  // m_shown changes only after the control has the new image, so a repeated state leaves the
  // control untouched.
  m_shown = next;
}
