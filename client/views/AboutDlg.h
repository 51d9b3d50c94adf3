// The About box: the product, its version, and the system information this client works with
// (AboutModel.h). The menu shows it modally and destroys it when it ends. The host must
// outlive it. User-interface thread only.
#pragma once

#include "client/framework/Dialog.h"

namespace gw {
class ViewHost;
}

class CAboutDlg : public CDialog {
 public:
  // Loads dialog 101 owned by `owner` (null: the desktop).
  explicit CAboutDlg(gw::ViewHost& host, QWidget* owner = nullptr);

 protected:
  gw::MResult OnInitDialog(QWidget* focusWindow, void* creationData) override;

 private:
  gw::ViewHost& m_host;
};
