// The views' dialog tests: the client's own resources, a host that records what the views ask
// of the application, and a plain window standing for the notebook the pages are children of.
#pragma once

#include "QtTestApp.h"
#include "ViewTables.h"
#include "client/app/ClientTables.h"
#include "client/app/OpenDialogTable.h"
#include "client/framework/ClientState.h"
#include "client/framework/Gauge.h"
#include "client/views/AlarmList.h"
#include "client/views/ViewHost.h"
#include "TestSupport.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Grab.h"
#include "platform/gui/Resources.h"
#include "platform/gui/Window.h"

#include <QDir>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace gw::test {

class RecordingHost : public ViewHost {
 public:
  ClientTables tables;
  CAlarmList alarms;
  std::vector<std::string> requests;
  std::vector<int> displayModes;
  OpenDialogTable dialogs;
  std::string systemName = "UPSHOST";
  bool tcp = true;

  ClientTables& Tables() override { return tables; }
  CAlarmList& Alarms() override { return alarms; }
  void SendRequest(const std::string& request) override { requests.push_back(request); }
  std::string CurrentSystemName() const override { return systemName; }
  bool TcpMode() const override { return tcp; }
  void SetDisplayMode(int layout) override { displayModes.push_back(layout); }
  OpenDialogTable& Dialogs() override { return dialogs; }
  // "minmax <meter>", "thresholds <kind> <index>", "eventmanager <event>".
  std::vector<std::string> openedDialogs;
  bool OpenMinMaxDialog(int meter, QWidget*) override {
    openedDialogs.push_back("minmax " + std::to_string(meter));
    return true;
  }
  bool OpenThresholdDialog(int kind, int index, QWidget*) override {
    openedDialogs.push_back("thresholds " + std::to_string(kind) + " " + std::to_string(index));
    return true;
  }
  bool OpenEventManager(int event, QWidget*) override {
    openedDialogs.push_back("eventmanager " + std::to_string(event));
    return true;
  }
};

inline MResult NotebookStandIn(QWidget* window, Msg msg, MParam mp1, MParam mp2) {
  return DefWindowProc(window, msg, mp1, mp2);
}

class PageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQtApplication();
    std::string error;
    ASSERT_TRUE(LoadProgramResources("gward", &error)) << error;
    RegisterGaugeClass();
    RegisterWindowClass("NotebookStandIn", NotebookStandIn);
    SetStatusRecord(&host.tables.status);
    notebook = CreateWindow(nullptr, nullptr, "NotebookStandIn", 254, "", {0, 0, 900, 420});
    ASSERT_NE(notebook, nullptr);
  }
  void TearDown() override {
    DestroyWindow(notebook);
    SetStatusRecord(nullptr);
  }

  // The page's window placed at the stand-in's origin and shown.
  void Place(QWidget* page) {
    ASSERT_NE(page, nullptr);
    const WindowPos pos = QueryWindowPos(page);
    SetWindowPos(notebook, {0, 0, pos.cx, pos.cy}, SWP_SIZE);
    SetWindowPos(page, {0, 0, pos.cx, pos.cy}, SWP_MOVE | SWP_SHOW);
    SetWindowPos(notebook, {}, SWP_SHOW);
  }

  // Saves a picture of `window` under the build folder as a test artefact; its path.
  static std::string SavePicture(QWidget* window, const std::string& name) {
    QDir().mkpath(GW_VIEWS_ARTEFACTS);
    const std::string path = std::string(GW_VIEWS_ARTEFACTS) + "/" + name + ".png";
    EXPECT_TRUE(GrabWindowToPng(window, path)) << path;
    return path;
  }

  RecordingHost host;
  QWidget* notebook = nullptr;
};

}  // namespace gw::test
