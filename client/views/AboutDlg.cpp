#include "client/views/AboutDlg.h"

#include "client/app/ClientTables.h"
#include "client/views/AboutModel.h"
#include "client/views/ViewHost.h"
#include "common/TranslateText.h"

using namespace gw;

namespace {

// The texts on the left: the product, its version and the (empty) build line.
constexpr int kProductText = 530;
constexpr int kVersionText = 531;
constexpr int kBuildText = 532;

}  // namespace

CAboutDlg::CAboutDlg(ViewHost& host, QWidget* owner) : m_host(host) { Create(kAboutDialog, nullptr, owner); }

MResult CAboutDlg::OnInitDialog(QWidget*, void*) {
  SetItemText(kProductText, kProductName);
  SetItemText(kVersionText, kProductVersion);
  SetItemText(kBuildText, "");
  const ServerIdentity& server = m_host.Tables().server;
  const AboutFacts facts{server.mode, server.driverFile, server.version, server.date, m_host.TcpMode()};
  SetItemString(kAboutSystemInfo, AboutSystemText(facts, CurrentLanguage()));
  return 1;
}
