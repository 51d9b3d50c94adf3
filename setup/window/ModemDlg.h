// The modem settings dialog (141): the [Modem] section of Server.ini, which the server keeps
// for its paging action. OK writes the seven keys in one rewrite (setup/ModemSettings.h) and
// stays open when the write fails or the port is empty; Cancel writes nothing. The dialog
// keeps its template position and its full system menu.
//
// GUI thread only.
#pragma once

#include "platform/gui/Message.h"
#include "setup/window/SetupModalDlg.h"

#include <string>

class QWidget;

class CModemDlg : public CSetupModalDlg {
 public:
  explicit CModemDlg(QWidget* owner);
  ~CModemDlg() override;

  // Runs dialog 141 modally, owned by the main dialog; 1 OK, 2 or 50 Cancel.
  int DoModal();

  // 1: the prefix and initialisation fields into the members; 0: the members into the fields.
  virtual void DataExchange(int flag);
  gw::MResult OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  void ReadModemSettings();
  // Writes the dialog's values; false with the message shown when they were not written.
  bool WriteModemSettings();

 private:
  QWidget* m_parity = nullptr;
  QWidget* m_port = nullptr;
  QWidget* m_baud = nullptr;
  QWidget* m_initField = nullptr;
  QWidget* m_prefixField = nullptr;
  std::string m_prefix;
  std::string m_initString;
};
