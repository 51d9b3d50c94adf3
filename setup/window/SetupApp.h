// The setup program's application object: one copy at a time (the lock "GwardServerSetup"),
// then the main dialog. The program runs in the server folder, its working directory, and
// finds everything from there: Server.ini, "../Drivers", the driver configurations, and the
// language files client.lng, server.lng and "../Drivers/driver.lng". Needs the QApplication
// and the program's resources (LoadProgramResources("svconfig")). GUI thread only.
#pragma once

#include "platform/SingleInstance.h"
#include "setup/window/SetupPlugins.h"

class CSetupApp {
 public:
  explicit CSetupApp(SetupPlugins plugins = {}) : m_plugins(plugins) {}
  virtual ~CSetupApp() = default;
  CSetupApp(const CSetupApp&) = delete;
  CSetupApp& operator=(const CSetupApp&) = delete;

  // The program's exit code: 0 after the main dialog; 1 when another copy runs (after the box
  // that says so; no dialog is shown). The lock is kept until the object dies.
  virtual int Run();
  virtual int Finish() { return 0; }

 private:
  SetupPlugins m_plugins;
  gw::SingleInstanceLock m_lock;
};
