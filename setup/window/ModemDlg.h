// The modem settings dialog (141): the [Modem] section of Server.ini, which the server keeps
// for its paging action. OK writes the seven keys in one rewrite (setup/ModemSettings.h) and
// stays open when the write fails or the port is empty; Cancel writes nothing. The dialog
// keeps its template position and its full system menu.
//
// The object lives in the dialog's window word 0 from WM_INITDLG on. GUI thread only.
#pragma once

#include "platform/gui/Message.h"

#include <string>

class QWidget;

class CModemDlg {
 public:
  explicit CModemDlg(QWidget* owner);
  virtual ~CModemDlg();
  CModemDlg(const CModemDlg&) = delete;
  CModemDlg& operator=(const CModemDlg&) = delete;

  // Runs dialog 141 modally, owned by the main dialog; 1 OK, 2 or 50 Cancel.
  int DoModal();
  static gw::MResult DlgProc(QWidget* window, gw::Msg msg, gw::MParam mp1, gw::MParam mp2);

  // 1: the prefix and initialisation fields into the members; 0: the members into the fields.
  virtual void DataExchange(int flag);
  virtual gw::MResult OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();

  void ReadModemSettings();
  // Writes the dialog's values; false with the message shown when they were not written.
  bool WriteModemSettings();

  QWidget* Window() const { return m_hWnd; }

 private:
  QWidget* m_parity = nullptr;
  QWidget* m_port = nullptr;
  QWidget* m_baud = nullptr;
  QWidget* m_initField = nullptr;
  QWidget* m_prefixField = nullptr;
  std::string m_prefix;
  std::string m_initString;
  QWidget* m_hWnd = nullptr;
  QWidget* m_owner = nullptr;
};
