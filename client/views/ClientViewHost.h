// The views' host in the client program: the client's application object
// (CApplication::Instance) for its tables, its link, the current system, the layout switch
// (through its main window) and its open-dialog table; and the process's alarm list
// (AlarmList). MakeNotebookPageFactory builds the pages on it.
//
// One per process (ClientViews). GUI thread only.
#pragma once

#include "client/app/OpenDialogTable.h"
#include "client/views/ViewHost.h"

namespace gw {

class ClientViewHost final : public ViewHost {
 public:
  ClientViewHost() = default;
  ClientViewHost(const ClientViewHost&) = delete;
  ClientViewHost& operator=(const ClientViewHost&) = delete;

  // Without an application object: empty tables, nothing sent, no system, no layout switch,
  // and an open-dialog table of the host's own.
  ClientTables& Tables() override;
  CAlarmList& Alarms() override;
  void SendRequest(const std::string& request) override;
  std::string CurrentSystemName() const override;
  bool TcpMode() const override;
  void SetDisplayMode(int layout) override;
  OpenDialogTable& Dialogs() override;

 private:
  OpenDialogTable m_ownDialogs;
};

// The process's one host.
ClientViewHost& ClientViews();

}  // namespace gw
