// Pager Codes (dialog 150): the numeric pager codes of the connected server's events, one line
// a row of container 524, built once when the dialog opens (PagerCodesReport.h); "Print" (276)
// prints them with the window's title, OK ends the dialog. It stands in slot 24 while it lives.
//
// Modal, run by the event manager. The print job runs on its own thread over a copy of the rows
// the container took when the job began; the dialog owns the job, and its destructor waits for
// the job before the container goes. GUI thread only (but the print job's own thread).
#pragma once

#include "client/app/OpenDialogTable.h"
#include "client/framework/Container.h"
#include "client/framework/Dialog.h"
#include "client/framework/PrintJob.h"

#include <memory>
#include <string>
#include <vector>

namespace gw {
class ViewHost;
}

class CPagerCodesDlg : public CDialog, public gw::OpenDialog {
 public:
  // `host` gives the tables and the system name (the program's own by default).
  explicit CPagerCodesDlg(QWidget* owner, gw::ViewHost* host = nullptr);
  ~CPagerCodesDlg() override;

  gw::MResult OnInitDialog(QWidget* focusWindow, void* creationData) override;
  gw::MResult OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) override;
  void CloseOpenDialog(int result) override { EndDialog(result); }

  // The report's lines as the container shows them.
  std::vector<std::string> Lines() const;

 private:
  bool SetupContainer();
  void BuildReport();
  void Print();

  gw::ViewHost& m_host;
  CContainer m_container;
  std::unique_ptr<CPrintJob> m_printJob;  // declared after the container: it goes first
  gw::SlotMembership m_slot;
};
