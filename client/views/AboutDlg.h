// The About box: the product, its version, and the system information this client works with
// (AboutModel.h). The menu shows it modally and destroys it when it ends (OpenFromMenu): one at
// a time, its window belonging to the desktop. The host must outlive it. User-interface thread only.
#pragma once

#include "client/framework/Dialog.h"

namespace gw {
class ViewHost;
}

class CAboutDlg : public CDialog {
 public:
  // Loads dialog 101 owned by `owner` (null: the desktop).
  explicit CAboutDlg(gw::ViewHost& host, QWidget* owner = nullptr);
  ~CAboutDlg() override;
  // The menu's About: a box of its own that the main window stays usable beside, or, while one
  // is open, that one brought forward.
  static void OpenFromMenu(gw::ViewHost& host);

 protected:
  gw::MResult OnInitDialog(QWidget* focusWindow, void* creationData) override;

 private:
  gw::ViewHost& m_host;
};
