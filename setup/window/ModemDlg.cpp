/*
 * Edits the modem settings in a modal dialog: OnInitDialog fills the parity, port and speed lists,
 * then ReadModemSettings loads the stored form into the controls. On OK, WriteModemSettings
 * gathers the controls into a ModemForm and writes it. The dial prefix and initialisation string
 * pass through m_prefix and m_initString by way of DataExchange, while the other values are read
 * straight from the controls. The dialog is dismissed with OK only when the write reports no
 * problem.
 */
#include "setup/window/ModemDlg.h"

#include "common/TranslateText.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/Window.h"
#include "setup/DialogChoices.h"
#include "setup/ModemSettings.h"
#include "setup/ServerIniReaders.h"
#include "setup/window/SetupCommon.h"
#include "setup/window/SetupIds.h"
#include "winutil/shcommon.h"

using namespace gw;
using namespace gw::setup;

CModemDlg::CModemDlg(QWidget* owner) : CSetupModalDlg(owner) {}

CModemDlg::~CModemDlg() = default;

int CModemDlg::DoModal() { return RunModal(IDD_MODEM); }

void CModemDlg::DataExchange(int flag) {
  // The control handles are fetched anew on each call, so DataExchange must run once before any of
  // the fields is used.
  m_parity = WindowFromId(m_hWnd, ID_MODEM_PARITY);
  m_port = WindowFromId(m_hWnd, ID_MODEM_PORT);
  m_baud = WindowFromId(m_hWnd, ID_MODEM_BAUD);
  m_initField = WindowFromId(m_hWnd, ID_MODEM_INIT);
  m_prefixField = WindowFromId(m_hWnd, ID_MODEM_PREFIX);
  if (flag == 1) {
    m_prefix = QueryWindowText(m_prefixField);
    m_initString = QueryWindowText(m_initField);
  } else {
    SetWindowText(m_prefixField, m_prefix);
    SetWindowText(m_initField, m_initString);
  }
}

MResult CModemDlg::OnInitDialog() {
  CenterDialogOn(m_hWnd, m_owner);
  // Runs before SetTextLimit because it is what fills m_prefixField and m_initField; the member
  // strings are still empty here, so it writes blank text.
  DataExchange(0);
  SetTextLimit(m_prefixField, kDialPrefixLimit);
  SetTextLimit(m_initField, kInitStringLimit);
  ListDeleteAll(m_parity);
  for (const std::string& parity : ModemParities()) ListInsertItem(m_parity, LIT_END, TranslateText(parity, TRANSLATE_CLIENT));
  ListDeleteAll(m_port);
  for (const std::string& port : PortChoices()) ListInsertItem(m_port, LIT_END, port);
  ListDeleteAll(m_baud);
  for (const std::string& speed : ModemSpeeds()) ListInsertItem(m_baud, LIT_END, speed);
  ReadModemSettings();
  return 0;
}

void CModemDlg::ReadModemSettings() {
  const ModemForm form = ReadModemForm(ServerIniPath());
  // Each pair checks one radio button and clears its partner: dataBits7 true checks DATA7 and
  // clears DATA8, false does the reverse, and the stop bits follow the same pattern.
  SetCheck(WindowFromId(m_hWnd, form.dataBits7 ? ID_MODEM_DATA7 : ID_MODEM_DATA8), 1);
  SetCheck(WindowFromId(m_hWnd, form.dataBits7 ? ID_MODEM_DATA8 : ID_MODEM_DATA7), 0);
  SetCheck(WindowFromId(m_hWnd, form.stopBits1 ? ID_MODEM_STOP1 : ID_MODEM_STOP2), 1);
  SetCheck(WindowFromId(m_hWnd, form.stopBits1 ? ID_MODEM_STOP2 : ID_MODEM_STOP1), 0);
  SetWindowText(m_parity, ShownParity(form.parity));
  SetWindowText(m_port, form.port);
  SetWindowText(m_baud, form.baud);
  m_prefix = form.dialPrefix;
  m_initString = form.initString;
  // Pushing the members into the fields and reading them straight back leaves the members equal to
  // what the fields actually hold.
  DataExchange(0);
  DataExchange(1);
}

bool CModemDlg::WriteModemSettings() {
  DataExchange(1);
  ModemForm form;
  form.baud = QueryWindowText(m_baud);
  form.parity = StoredParity(QueryWindowText(m_parity));
  form.port = QueryWindowText(m_port);
  // Any check state other than 1 on DATA7 or STOP1 is stored as 8 data bits or 2 stop bits.
  form.dataBits7 = QueryCheck(WindowFromId(m_hWnd, ID_MODEM_DATA7)) == 1;
  form.stopBits1 = QueryCheck(WindowFromId(m_hWnd, ID_MODEM_STOP1)) == 1;
  form.dialPrefix = m_prefix;
  form.initString = m_initString;
  if (auto problem = WriteModemForm(ServerIniPath(), form)) {
    ShowSetupMessage(m_hWnd, *problem);
    return false;
  }
  return true;
}

void CModemDlg::OnOK() {
  if (WriteModemSettings()) DismissDialog(m_hWnd, DID_OK);
}

void CModemDlg::OnCancel() { DismissDialog(m_hWnd, DID_CANCEL); }
