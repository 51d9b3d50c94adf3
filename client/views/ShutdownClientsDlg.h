// The Shutdown Clients dialog: the remote shutdown clients connected to the server now. It
// asks with request 120 when it opens and fills its list from reply 121, which reaches it
// through its slot (14) of the open-dialog table while it is open (ShutdownClientsModel.h).
// The menu runs it modally. The host must outlive it. User-interface thread only.
#pragma once

#include "client/framework/Dialog.h"

#include <string_view>

namespace gw {
class ViewHost;
}

class CShutdownClientsDlg : public CDialog {
 public:
  explicit CShutdownClientsDlg(gw::ViewHost& host, QWidget* owner = nullptr);
  ~CShutdownClientsDlg() override;

  // Refills the list from the text of reply 121 after its code.
  void OnClientList(std::string_view body);

 protected:
  gw::MResult OnInitDialog(QWidget* focusWindow, void* creationData) override;

 private:
  gw::ViewHost& m_host;
  bool m_registered = false;
};
