/*
 * Runs the Add System dialog. The fields are written to the controls on init and read back on OK.
 * CheckNewSystem then decides: a rejected entry shows its message and puts the focus back on
 * System. An accepted one may show the address note first, then goes to the list dialog, and the
 * dialog ends with DID_OK.
 */
#include "AddSystemDlg.h"

#include "AddSystemCheck.h"
#include "ClientWindows.h"
#include "SystemListDlg.h"
#include "client/app/Application.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Window.h"

using namespace gw;

namespace {

enum : int {
  IDC_SYSTEM = 199,
  IDC_DESCRIPTION = 205,
  IDC_PORT = 286,
};

}  // namespace

CAddSystemDlg::CAddSystemDlg(CSystemListDlg* listDlg, QWidget* owner) : m_pListDlg(listDlg) {
  Create(IDD_ADD_SYSTEM, nullptr, owner);
}

CAddSystemDlg::~CAddSystemDlg() = default;

MResult CAddSystemDlg::OnInitDialog(QWidget*, void*) {
  DataExchange(0);
  CApplication::TranslateDialog(m_hWnd);
  // Enters this dialog in slot SLOT_ADD_SYSTEM of the open-dialog table; CloseOpenDialog lets the
  // table end it.
  m_slot.Enter(OpenDialogs(), SLOT_ADD_SYSTEM, this);
  return 0;
}

MResult CAddSystemDlg::OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) {
  if (command == DID_OK) {
    OnOK();
    return 0;
  }
  return CDialog::OnCommand(command, source, pointerFlag);
}

void CAddSystemDlg::DataExchange(int toMembers) {
  if (toMembers) {
    GetItemText(IDC_SYSTEM, m_strSystem);
    GetItemText(IDC_DESCRIPTION, m_strDescription);
    GetItemText(IDC_PORT, m_strPort);
  } else {
    SetItemString(IDC_SYSTEM, m_strSystem);
    SetItemString(IDC_DESCRIPTION, m_strDescription);
    SetItemString(IDC_PORT, m_strPort);
  }
}

void CAddSystemDlg::OnOK() {
  DataExchange(1);
  // Without a list dialog, the name is checked against this empty list, so no duplicate can be
  // found. The dialog still ends with DID_OK, though nothing is added.
  static const std::vector<SystemListEntry> kNone;
  const AddSystemCheck check =
      CheckNewSystem(m_strSystem, m_strDescription, m_pListDlg ? m_pListDlg->Model().Rows() : kNone);
  if (!check.accepted) {
    ShowClientNotice(m_hWnd, check.message);
    SetFocus(WindowFromId(m_hWnd, IDC_SYSTEM));
    return;
  }
  if (check.addressNote) ShowClientNotice(m_hWnd, kAddressNote);
  if (m_pListDlg) m_pListDlg->AddSystem({check.system, check.description});
  EndDialog(DID_OK);
}
