/*
 * Shows the shutdown clients connected to the server. OnInitDialog titles the window, enters the
 * dialog into its open-dialog slot and sends the list request. The matching reply arrives through
 * OnReply, which hands the body to OnClientList to refill the list box.
 */
#include "client/views/ShutdownClientsDlg.h"

#include "client/app/ClientTables.h"
#include "client/app/ClientTexts.h"
#include "client/framework/Application.h"
#include "client/views/ShutdownClientsModel.h"
#include "client/views/ViewHost.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Window.h"

using namespace gw;

CShutdownClientsDlg::CShutdownClientsDlg(ViewHost& host, QWidget* owner) : m_host(host) {
  Create(kShutdownClientsDialog, nullptr, owner);
}


MResult CShutdownClientsDlg::OnInitDialog(QWidget*, void*) {
  CApplicationBase::TranslateDialog(m_hWnd);
  // The title reflects TCP mode, whether the link is up (bLinkDown is zero) and the current system
  // name.
  SetWindowTitle(m_hWnd, m_host.TcpMode(), m_host.Tables().status.bLinkDown == 0, m_host.CurrentSystemName());
  // The slot is entered before the request is sent, so the reply can find this dialog.
  m_slot.Enter(&m_host.Dialogs(), kShutdownClientsSlot, this);
  m_host.SendRequest(std::to_string(kShutdownClientsRequest));
  return 1;
}

bool CShutdownClientsDlg::OnReply(int code, std::string_view body) {
  // Any other reply code returns false and is left unhandled here.
  if (code != kShutdownClientsReply) return false;
  OnClientList(body);
  return true;
}

void CShutdownClientsDlg::OnClientList(std::string_view body) {
  QWidget* list = WindowFromId(m_hWnd, kShutdownClientsList);
  ListDeleteAll(list);
  // Items are inserted in ascending order by the list box itself, on top of the order
  // ShutdownClientLines already gives.
  for (const std::string& line : ShutdownClientLines(body)) ListInsertItem(list, LIT_SORTASCENDING, line);
}
