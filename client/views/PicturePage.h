// The Summary tab of a contact-closure UPS: a picture of the power path, one while the UPS
// runs on utility power (bitmap 182), another while it runs on battery (181). It asks for the
// status when it opens; the status reply and the main dialog then call UpdatePicture, which
// changes the picture only when the power source did (PictureModel.h).
//
// The main dialog makes it as a child of its notebook in place of the meter pages. The host
// must outlive the page. User-interface thread only.
#pragma once

#include "client/framework/Dialog.h"
#include "client/views/NotebookPage.h"
#include "client/views/PictureModel.h"

#include <QPixmap>

namespace gw {
class ViewHost;
}

class CPicturePage : public CDialog, public gw::CNotebookPage {
 public:
  CPicturePage(gw::ViewHost& host, QWidget* owner);

  gw::PageKind Kind() const override { return gw::PageKind::Picture; }
  QWidget* PageWindow() const override { return m_hWnd; }
  void Refresh() override { UpdatePicture(); }

  // Shows the picture of the power source in the status record, when it is not shown already.
  void UpdatePicture() override;
  // What the picture control shows now.
  gw::PowerPicture Shown() const { return m_shown; }

 protected:
  gw::MResult OnInitDialog(QWidget* focusWindow, void* creationData) override;
  gw::MResult OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) override;

 private:
  gw::ViewHost& m_host;
  QPixmap m_utility;
  QPixmap m_battery;
  gw::PowerPicture m_shown = gw::PowerPicture::Utility;  // the template shows bitmap 182
};
