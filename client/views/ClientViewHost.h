// The views' host in the client program: the client's application object
// (CApplication::Instance) for its tables, its link and the current system; the process's
// alarm list (AlarmList); and the main window and open-dialog table that the program names
// here while they exist. MakeNotebookPageFactory builds the pages on it.
//
// One per process (ClientViews). GUI thread only. Whoever names a main window or a table
// names null before it goes.
#pragma once

#include "client/app/OpenDialogTable.h"
#include "client/views/ViewHost.h"

#include <functional>

namespace gw {

class MainWindowView;

class ClientViewHost final : public ViewHost {
 public:
  ClientViewHost() = default;
  ClientViewHost(const ClientViewHost&) = delete;
  ClientViewHost& operator=(const ClientViewHost&) = delete;

  // Without an application object: empty tables, nothing sent, no system.
  ClientTables& Tables() override;
  CAlarmList& Alarms() override;
  void SendRequest(const std::string& request) override;
  std::string CurrentSystemName() const override;
  bool TcpMode() const override;
  // Through the named main window; nothing without one.
  void SetDisplayMode(int layout) override;
  // The named table, else one of the host's own.
  OpenDialogTable& Dialogs() override;

  // Through the dialogs the program named; false without them.
  bool OpenMinMaxDialog(int meter, QWidget* owner) override;
  bool OpenThresholdDialog(int kind, int index, QWidget* owner) override;

  // The program's range and thresholds dialogs (empty: none).
  using MinMaxOpener = std::function<void(int meter, QWidget* owner)>;
  using ThresholdOpener = std::function<void(int kind, int index, QWidget* owner)>;
  void SetSettingDialogs(MinMaxOpener minMax, ThresholdOpener thresholds) {
    m_openMinMax = std::move(minMax);
    m_openThresholds = std::move(thresholds);
  }

  void SetMainWindow(MainWindowView* view) { m_mainWindow = view; }
  void SetDialogTable(OpenDialogTable* table) { m_dialogs = table; }

 private:
  MainWindowView* m_mainWindow = nullptr;
  OpenDialogTable* m_dialogs = nullptr;
  OpenDialogTable m_ownDialogs;
  MinMaxOpener m_openMinMax;
  ThresholdOpener m_openThresholds;
};

// The process's one host.
ClientViewHost& ClientViews();

}  // namespace gw
