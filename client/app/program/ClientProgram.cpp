#include "ClientProgram.h"

#include "client/app/Application.h"
#include "client/app/MainMenu.h"
#include "client/config/DisplayOptionsDlg.h"
#include "client/config/ExecuteCommandDlg.h"
#include "client/config/LogSetupDlg.h"
#include "client/config/MinMaxDlg.h"
#include "client/config/ThresholdDlg.h"
#include "client/views/ClientViewHost.h"
#include "client/views/LoginDlg.h"
#include "client/views/MainDlg.h"
#include "client/views/SelectSystemDlg.h"
#include "client/views/SystemListDlg.h"

#include <QWidget>

namespace gw {

void RegisterMenuDialogs(CApplication& app, CMainDlg& main) {
  app.SetMenuDialog(IDM_SELECT_SYSTEM, [&main] {
    CSelectSystemDlg dialog(main.Handle());
    dialog.Process();
  });
  app.SetMenuDialog(IDM_CONFIGURE_SYSTEM_LIST, [&main] {
    CSystemListDlg dialog(nullptr, main.Handle());
    dialog.Process();
  });
  app.SetMenuDialog(IDM_LOG_IN, [&main] {
    CLoginDlg dialog(main.Handle());
    dialog.Process();
  });
  app.SetMenuDialog(IDM_SETUP_LOGGING, [&main] {
    CLogSetupDlg dialog(main.Handle());
    dialog.Process();
  });
  app.SetMenuDialog(IDM_DISPLAY_OPTIONS, [&main] {
    CDisplayOptionsDlg dialog(main.Handle());
    dialog.Process();
  });
  app.SetMenuDialog(IDM_EXECUTE_COMMAND, [&main] {
    CExecuteCommandDlg dialog(main.Handle());
    dialog.Process();
  });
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
}

void ConnectLinkHooks(CApplication& app, CMainDlg& main) {
  CApplication::Hooks& hooks = app.LinkHooks();
  hooks.firstData = [&main] {
    main.CreatePages();
    main.ShowPage(-1);
    main.ShowPage(0);
    // The first page is painted now, before further replies are handled.
    if (QWidget* window = main.Handle()) window->repaint();
  };
  hooks.loginPrompt = [&app, &main](const std::string& message) {
    app.OpenDialogTable.EnableLoginControls(0);
    CLoginPromptDlg prompt(message, main.Handle());
    prompt.Process();
  };
  hooks.serverLost = [&app] {
    if (!app.m_bTcpMode) {
      app.Exit();
      return;
    }
    int chosen = 0;
    {
      CSelectSystemDlg select(nullptr);
      chosen = select.Process();
    }
    if (chosen != 1) app.Exit();
  };
  hooks.loggedIn = [&app] { app.OpenDialogTable.EnableLoginControls(1); };
  hooks.toDialog = [&app](int slot, int code, std::string_view body) {
    OpenDialog* dialog = app.OpenDialogTable.Get(slot);
    return dialog && dialog->OnReply(code, body);
  };
  hooks.clearAlarms = [&main] { main.ClearAlarmsPage(); };
}

void DisconnectProgram(CApplication& app) {
  app.LinkHooks() = CApplication::Hooks{};
  for (int id : DialogMenuItems()) app.SetMenuDialog(id, {});
  ClientViews().SetSettingDialogs({}, {});
}

}  // namespace gw
