#include "ClientProgram.h"

#include "client/app/Application.h"
#include "client/app/MainMenu.h"
#include "client/app/MainWindowView.h"
#include "client/config/DisplayOptionsDlg.h"
#include "client/config/EventManagerDlg.h"
#include "client/config/ExecuteCommandDlg.h"
#include "client/config/LogSetupDlg.h"
#include "client/config/MinMaxDlg.h"
#include "client/config/ScheduleDlg.h"
#include "client/config/ThresholdDlg.h"
#include "client/views/AboutDlg.h"
#include "client/views/AlarmList.h"
#include "client/views/ClientViewHost.h"
#include "client/views/DataLogDlg.h"
#include "client/views/EventCalendarDlg.h"
#include "client/views/EventSummaryDlg.h"
#include "client/views/GraphDlg.h"
#include "client/views/EventLogDlg.h"
#include "client/views/LoginDlg.h"
#include "client/views/NetworkAlertLogDlg.h"
#include "client/views/SelectSystemDlg.h"
#include "client/views/ShutdownClientsDlg.h"
#include "client/views/SystemListDlg.h"

#include <QWidget>

namespace gw {

void RegisterMenuDialogs(CApplication& app) {
  // One Select System at a time: choosing it again brings the open one forward.
  app.SetMenuDialog(IDM_SELECT_SYSTEM, [&app] { static_cast<void>(CSelectSystemDlg::Offer(app.MainWindow())); });
  app.SetMenuDialog(IDM_CONFIGURE_SYSTEM_LIST, [&app] {
    CSystemListDlg dialog(nullptr, app.MainWindow());
    dialog.Process();
  });
  app.SetMenuDialog(IDM_LOG_IN, [&app] {
    CLoginDlg dialog(app.MainWindow());
    dialog.Process();
  });
  app.SetMenuDialog(IDM_SETUP_LOGGING, [&app] {
    CLogSetupDlg dialog(app.MainWindow());
    dialog.Process();
  });
  app.SetMenuDialog(IDM_DISPLAY_OPTIONS, [&app] {
    CDisplayOptionsDlg dialog(app.MainWindow());
    dialog.Process();
  });
  app.SetMenuDialog(IDM_EXECUTE_COMMAND, [&app] {
    CExecuteCommandDlg dialog(app.MainWindow());
    dialog.Process();
  });
  // From the menu no event is chosen: the event manager shows the first.
  app.SetMenuDialog(IDM_EVENT_MANAGER, [&app] {
    CEventManagerDlg dialog(-1, app.MainWindow());
    dialog.Process();
  });
  // The schedule's window belongs to the desktop; one at a time.
  app.SetMenuDialog(IDM_SCHEDULE_COMMAND, [] { CScheduleDlg::OpenFromMenu(); });
  // The summary page's pop-up menu: a meter's range and a meter's or reading's thresholds.
  ClientViews().SetSettingDialogs(
      [](int meter, QWidget* owner) {
        CMinMaxDlg dialog(meter, owner);
        dialog.Process();
      },
      [](int kind, int index, QWidget* owner) {
        CThresholdDlg dialog(kind, index, owner);
        dialog.Process();
      });
  // The About box belongs to the desktop: the main window stays usable beside it; one at a time.
  app.SetMenuDialog(IDM_ABOUT, [] { CAboutDlg::OpenFromMenu(ClientViews()); });
  app.SetMenuDialog(IDM_SHUTDOWN_CLIENTS, [&app] {
    CShutdownClientsDlg dialog(ClientViews(), app.MainWindow());
    dialog.Process();
  });
  app.SetMenuDialog(IDM_EVENT_CALENDAR, [&app] {
    CEventCalendarDlg dialog(app.MainWindow());
    dialog.Process();
  });
  app.SetMenuDialog(IDM_GRAPHS, [&app] {
    CGraphDlg dialog(app.MainWindow());
    dialog.Process();
  });
  app.SetMenuDialog(IDM_EVENT_SUMMARY, [&app] {
    CEventSummaryDlg dialog(ClientViews(), app.MainWindow());
    dialog.Process();
  });
  // The Event Summary's "Event Manager...": the event manager on the chosen event, over the summary.
  ClientViews().SetEventManagerDialog([](int event, QWidget* owner) {
    CEventManagerDlg dialog(event, owner);
    dialog.Process();
  });
  app.SetMenuDialog(IDM_DATA_LOG, [&app] {
    CDataLogDlg dialog(app.MainWindow());
    dialog.Process();
  });
  app.SetMenuDialog(IDM_EVENT_LOG, [&app] {
    CEventLogDlg dialog(app.MainWindow());
    dialog.Process();
  });
  app.SetMenuDialog(IDM_NETWORK_ALERT_LOG, [&app] {
    CNetworkAlertLogDlg dialog(app.MainWindow());
    dialog.Process();
  });
}

void ConnectLinkHooks(CApplication& app) {
  CApplication::Hooks& hooks = app.LinkHooks();
  hooks.firstData = [&app] {
    MainWindowView* main = app.MainView();
    if (!main) return;
    main->CreatePages();
    main->ShowPage(-1);
    main->ShowPage(0);
    // The first page is painted now, before further replies are handled.
    if (QWidget* window = app.MainWindow()) window->repaint();
  };
  hooks.loginPrompt = [&app](const std::string& message) {
    app.OpenDialogTable.EnableLoginControls(0);
    CLoginPromptDlg prompt(message, app.MainWindow());
    prompt.Process();
  };
  hooks.serverLost = [&app] {
    if (!app.m_bTcpMode) {
      app.Exit();
      return;
    }
    // A Select System open already (from the menu) is brought forward and answers instead;
    // the client ends only when this one was left with no system connected.
    const SystemChoice::Offered how = CSelectSystemDlg::Offer(nullptr);
    if (SystemChoice::EndsClientAfterOffer(how, app.LinkConnected())) app.Exit();
  };
  hooks.loggedIn = [&app] { app.OpenDialogTable.EnableLoginControls(1); };
  hooks.toDialog = [&app](int slot, int code, std::string_view body) {
    if (slot == SLOT_TRANSFER_JOB) return app.OpenDialogTable.ReplyToTransferJob(code, body);
    OpenDialog* dialog = app.OpenDialogTable.Get(slot);
    return dialog && dialog->OnReply(code, body);
  };
  hooks.transferStatus = [&app](std::string_view body) { app.ReportToTransferJob(body); };
  // A new registration starts a new alarm list.
  hooks.clearAlarms = [&app] {
    AlarmList().RemoveAll();
    if (MainWindowView* main = app.MainView()) main->ClearAlarmsPage();
  };
  // A new alarm raises the new-alarms flag unless the Alarms page is the one shown.
  AlarmList().SetAlarmsShown([&app] { return app.GetCurrentPage() == 3; });
}

void DisconnectProgram(CApplication& app) {
  app.LinkHooks() = CApplication::Hooks{};
  AlarmList().SetAlarmsShown({});
  for (int id : DialogMenuItems()) app.SetMenuDialog(id, {});
  ClientViews().SetSettingDialogs({}, {});
}

}  // namespace gw
