// The Shutdown Clients dialog: the remote shutdown clients connected to the server now. It
// asks with request 120 when it opens and fills its list from reply 121, which reaches it
// through its slot (14) of the open-dialog table while it is open (ShutdownClientsModel.h).
// The menu runs it modally. The host must outlive it. User-interface thread only.
#pragma once

#include "client/app/OpenDialogTable.h"
#include "client/framework/Dialog.h"

#include <string_view>

namespace gw {
class ViewHost;
}

class CShutdownClientsDlg : public CDialog, public gw::OpenDialog {
 public:
  explicit CShutdownClientsDlg(gw::ViewHost& host, QWidget* owner = nullptr);

  // Refills the list from the text of reply 121 after its code.
  void OnClientList(std::string_view body);

  // Its slot's part: reply 121 refills the list; closing ends the dialog.
  bool OnReply(int code, std::string_view body) override;
  void CloseOpenDialog(int result) override { EndDialog(result); }

 protected:
  gw::MResult OnInitDialog(QWidget* focusWindow, void* creationData) override;

 private:
  gw::ViewHost& m_host;
  gw::SlotMembership m_slot;  // leaves slot 14 when the object goes
};
