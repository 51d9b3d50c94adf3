// CApplication::Run: the client's life from its start checks to the end of the main dialog.
#include "client/app/Application.h"

#include "ClientProgram.h"
#include "client/app/CalendarParsers.h"
#include "client/app/CommandLine.h"
#include "client/app/StartChecks.h"
#include "client/app/Translate.h"
#include "client/config/ClientIni.h"
#include "client/views/MainDlg.h"
#include "client/views/SplashWindow.h"
#include "platform/SingleInstance.h"
#include "platform/gui/MessageBox.h"

#include <cstdio>
#include <memory>
#include <optional>

int CApplication::Run(int argc, char** argv) {
  // Another copy of the client, or a machine that went down on a power failure: nothing shows.
  // A lock that cannot be taken at all is told where the program was started from and in a box.
  gw::SingleInstanceLock lock;
  std::string lockFailure;
  if (const std::optional<int> code = gw::RunStartChecks(lock, lockFailure)) {
    if (!lockFailure.empty()) {
      std::fprintf(stderr, "%s\n", lockFailure.c_str());
      ShowInfo(nullptr, lockFailure, "Gridwarden", gw::MB_OK | gw::MB_ERROR);
    }
    return *code;
  }

  CSplashWindow splash;
  static_cast<void>(splash.Start());

  CCommandLine commandLine(argc, argv);
  commandLine.Parse();
  m_bDemo = commandLine.IsDemo();
  if (commandLine.HasPort()) {
    m_bPortGiven = true;
    m_nPort = PortFromText(commandLine.PortText());
  }
  if (commandLine.HasSystem()) {
    m_bSystemGiven = true;
    SetSystemName(commandLine.SystemName());
  }
  // Sockets always start here; DEMO asks for the local link all the same.
  m_bTcpMode = !m_bDemo;

  if (Tables().settingsFile.empty()) {
    static_cast<void>(gw::PrepareClientIni(gw::ProgramFolder()));
    Tables().settingsFile = gw::GetIniPath();
  }

  std::unique_ptr<gw::NotebookPageFactory> ownPages;
  gw::NotebookPageFactory* pages = m_pageFactory;
  if (!pages) {
    ownPages = gw::MakeNotebookPageFactory();
    pages = ownPages.get();
  }
  // The hooks are in place before the main dialog connects: a fast server's first replies
  // already make pages.
  gw::RegisterMenuDialogs(*this);
  gw::ConnectLinkHooks(*this);
  {
    CMainDlg main(pages);
    main.Process();
    gw::DisconnectProgram(*this);
    Disconnect(false);
  }
  // The calendar's two parsers live for the whole run; their worker has ended with the dialogs.
  DestroyCalendarParsers();
  return 0;
}
