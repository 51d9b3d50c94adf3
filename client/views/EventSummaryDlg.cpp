/*
 * Runs the Event Summary dialog. The constructor asks for every event's action mask, then builds
 * the window. OnInitDialog hides the three unused buttons, sets the grid up from the host's event
 * table, and only then enters the open-dialog slot. OnCommand routes Close and Event Manager and
 * swallows the hidden buttons' ids. Row updates go straight to the grid.
 */
#include "client/views/EventSummaryDlg.h"

#include "client/app/ClientTables.h"
#include "client/app/ClientTexts.h"
#include "client/app/DialogSlots.h"
#include "client/framework/Application.h"
#include "client/views/EventSummaryModel.h"
#include "client/views/ViewHost.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowGeometry.h"

using namespace gw;

CEventSummaryDlg::CEventSummaryDlg(ViewHost& host, QWidget* owner) : m_host(host), m_grid(*this) {
  // The masks are asked for first: replies that arrive while the window is made fill its rows.
  for (const std::string& request : EventSummaryRequests(m_host.Tables().events)) m_host.SendRequest(request);
  Create(kEventSummaryDialog, nullptr, owner);
}

CEventSummaryDlg::~CEventSummaryDlg() {
  m_slot.Leave();
}

MResult CEventSummaryDlg::OnInitDialog(QWidget*, void*) {
  m_hwndManager = WindowFromId(m_hWnd, kEventSummaryManager);
  m_hwndAdd = WindowFromId(m_hWnd, kEventSummaryAdd);
  m_hwndModify = WindowFromId(m_hWnd, kEventSummaryModify);
  m_hwndDelete = WindowFromId(m_hWnd, kEventSummaryDelete);
  // Each button is hidden only when its window is found.
  for (QWidget* unused : {m_hwndAdd, m_hwndModify, m_hwndDelete}) {
    if (unused) SetWindowPos(unused, {}, SWP_HIDE);
  }
  CApplicationBase::TranslateDialog(m_hWnd);
  SetWindowTitle(m_hWnd, m_host.TcpMode(), m_host.Tables().status.bLinkDown == 0, m_host.CurrentSystemName());
  // A grid that fails to attach is left without columns or rows.
  if (m_grid.Attach(WindowFromId(m_hWnd, kEventSummaryGrid), {})) m_grid.Setup();
  // The slot is entered only after the grid is filled, and it is left again in the destructor.
  m_slot.Enter(&m_host.Dialogs(), SLOT_EVENT_SUMMARY, this);
  return 1;
}

MResult CEventSummaryDlg::OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) {
  if (command == kEventSummaryClose) {
    EndDialog(1);
    return 0;
  }
  if (command == kEventSummaryManager) {
    OpenEventManager();
    return 0;
  }
  if (IsInertSummaryCommand(command)) return 0;
  return CDialog::OnCommand(command, source, pointerFlag);
}

int CEventSummaryDlg::UpdateEvent(std::int32_t event) { return m_grid.WriteRow(event); }

std::int32_t CEventSummaryDlg::EventManagerEvent() const {
  int row = 0;
  // The row stays 0 when nothing is selected, and EventManagerEventFor turns that into the first
  // event.
  m_grid.GetSelectedRow(row);
  return EventManagerEventFor(row, m_grid.GetRecordCount());
}

void CEventSummaryDlg::OpenEventManager() {
  // Runs modally over this dialog; without an event manager in the program nothing opens.
  static_cast<void>(m_host.OpenEventManager(EventManagerEvent(), m_hWnd));
}
