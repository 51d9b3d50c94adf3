// The views' host in the client program: the client's application object
// (CApplication::Instance) for its tables, its link, the current system, the layout switch
// (through its main window) and its open-dialog table; and the process's alarm list
// (AlarmList). MakeNotebookPageFactory builds the pages on it.
//
// One per process (ClientViews). GUI thread only.
#pragma once

#include "client/app/OpenDialogTable.h"
#include "client/views/ViewHost.h"

#include <functional>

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

  // Through the dialogs the program named; false without them.
  bool OpenMinMaxDialog(int meter, QWidget* owner) override;
  bool OpenThresholdDialog(int kind, int index, QWidget* owner) override;
  bool OpenEventManager(int event, QWidget* owner) override;

  // The program's range and thresholds dialogs (empty: none).
  using MinMaxOpener = std::function<void(int meter, QWidget* owner)>;
  using ThresholdOpener = std::function<void(int kind, int index, QWidget* owner)>;
  void SetSettingDialogs(MinMaxOpener minMax, ThresholdOpener thresholds) {
    m_openMinMax = std::move(minMax);
    m_openThresholds = std::move(thresholds);
  }
  // The program's event manager (empty: none).
  using EventManagerOpener = std::function<void(int event, QWidget* owner)>;
  void SetEventManagerDialog(EventManagerOpener eventManager) { m_openEventManager = std::move(eventManager); }

 private:
  OpenDialogTable m_ownDialogs;
  MinMaxOpener m_openMinMax;
  ThresholdOpener m_openThresholds;
  EventManagerOpener m_openEventManager;
};

// The process's one host.
ClientViewHost& ClientViews();

}  // namespace gw
