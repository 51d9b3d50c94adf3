// The Network Alert Log dialog (175): the events that other servers copied into the network-
// alert log of the connected server's machine, for a range of days and one system or all,
// newest first. It asks for the server's logging settings (150) when it opens and retrieves the
// log files (a CNetworkAlertLogParser in slot 30) each time their reply 151 reaches it through
// its slot (8) while no retrieval runs; Apply retrieves the typed range again, Print prints the
// list under the window's title and the range. What it decides lives in NetworkAlertLogModel;
// this dialog maps controls onto it.
//
// Modal: the menu makes one on its stack and runs Process. While a retrieval runs its progress
// dialog keeps this one disabled; a dialog closed meanwhile (every dialog closed at the
// program's end) stops the retrieval, whose worker ends before the list goes. GUI thread only.
#pragma once

#include "client/app/LogTable.h"
#include "client/app/OpenDialogTable.h"
#include "client/framework/Container.h"
#include "client/framework/Dialog.h"
#include "client/framework/PrintJob.h"
#include "client/views/NetworkAlertLogModel.h"

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CNetworkAlertLogParser;

class CNetworkAlertLogDlg : public CDialog, public gw::OpenDialog {
 public:
  // `today` is the first range's day; none: the local calendar's.
  explicit CNetworkAlertLogDlg(QWidget* owner,
                               std::optional<std::chrono::year_month_day> today = std::nullopt);
  ~CNetworkAlertLogDlg() override;

  // A retrieval of the current range and filter, unless one runs already. On the local link
  // (log files come over TCP only) it says so instead.
  void StartRetrieval();
  // 1: the controls into the model; 0: the model into the controls.
  void DataExchange(int toMembers);

  // Its slot's part: reply 151 starts a retrieval; closing ends the dialog.
  bool OnReply(int code, std::string_view body) override;
  void CloseOpenDialog(int result) override { EndDialog(result); }

  // Appends rows to the list and fits the date, time and system columns to what they hold, the
  // events column giving way.
  void ShowRows(const gw::LogTable& rows);

  const gw::NetworkAlertLogModel& Model() const { return m_model; }
  const CContainer& List() const { return m_list; }
  // The running retrieval, null when none runs; the last print job, null before the first.
  const CNetworkAlertLogParser* Job() const { return m_job; }
  // How many retrievals the dialog has started (one may start and end between two looks at Job).
  int RetrievalsStarted() const { return m_retrievalsStarted; }
  const CPrintJob* LastPrintJob() const { return m_printJob.get(); }

 protected:
  gw::MResult OnInitDialog(QWidget* focusWindow, void* creationData) override;
  gw::MResult OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) override;
  gw::MResult OnControl(std::uint16_t controlId, std::uint16_t code, gw::MParam mp2) override;
  gw::MResult OnTransferData(CTransferJob* job) override;
  gw::MResult OnTransferDone(CTransferJob* job) override;

 private:
  void SetupColumns();
  void FitColumns();
  void OnApply();
  void OnPrint();
  // Moves what the running job has gathered into the list: its rows and the systems it met.
  void TakeResults(CNetworkAlertLogParser& job);
  std::vector<std::string> FilterEntries() const;
  // The job leaves slot 30 and goes (stopping a worker that still runs).
  void EndJob();

  gw::NetworkAlertLogModel m_model;
  std::array<std::string, 4> m_categoryNames;  // translated, by category 0..3
  CContainer m_list;
  std::array<int, gw::kAlertLogColumns> m_widths{};  // as the viewport gives them
  int m_systemWidth = 0;  // what the longest system name shown needs
  bool m_attached = false;
  CNetworkAlertLogParser* m_job = nullptr;  // owned while it runs; also in slot 30
  int m_retrievalsStarted = 0;
  std::unique_ptr<CPrintJob> m_printJob;     // goes before the list it prints
  gw::SlotMembership m_slot;
};
