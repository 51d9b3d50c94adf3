#include "client/views/AboutDlg.h"

#include "client/app/ClientTables.h"
#include "client/framework/Application.h"
#include "client/views/AboutModel.h"
#include "client/views/ViewHost.h"
#include "common/TranslateText.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowGeometry.h"

#include <QFontMetrics>
#include <QPlainTextEdit>

#include <algorithm>

using namespace gw;

namespace {

// The texts on the left: the product, its version and the (empty) build line.
constexpr int kProductText = 530;
constexpr int kVersionText = 531;
constexpr int kBuildText = 532;

// The box the menu opened, while it is up.
CAboutDlg* g_open = nullptr;

}  // namespace

CAboutDlg::CAboutDlg(ViewHost& host, QWidget* owner) : m_host(host) { Create(kAboutDialog, nullptr, owner); }

CAboutDlg::~CAboutDlg() {
  if (g_open == this) g_open = nullptr;
}

void CAboutDlg::OpenFromMenu(ViewHost& host) {
  if (g_open && BringForward(g_open->m_hWnd)) return;
  CAboutDlg dialog(host);
  g_open = &dialog;
  dialog.Process();
}

MResult CAboutDlg::OnInitDialog(QWidget*, void*) {
  CApplicationBase::TranslateDialog(m_hWnd);  // the title and the OK button
  SetItemText(kProductText, kProductName);
  SetItemString(kVersionText, AboutVersionText());
  SetItemText(kBuildText, "");
  const ServerIdentity& server = m_host.Tables().server;
  const AboutFacts facts{server.mode, server.driverFile, server.version, server.date, m_host.TcpMode()};
  SetItemString(kAboutSystemInfo, AboutSystemText(facts, CurrentLanguage()));
  // The values start one tab stop past the widest label, in the box's own font.
  if (auto* info = qobject_cast<QPlainTextEdit*>(WindowFromId(m_hWnd, kAboutSystemInfo))) {
    const QFontMetrics metrics(info->font());
    int widest = 0;
    for (const std::string& label : AboutSystemLabels(CurrentLanguage())) {
      widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(label)));
    }
    info->setTabStopDistance(widest + 2 * metrics.horizontalAdvance(QLatin1Char(' ')));
  }
  return 1;
}
