// The Graph Variables dialog (134): up to four logged variables plotted against time over a
// range of days on the chart control (185). The user picks a variable (list 203, Add), types
// the beginning and ending dates (509, 512, Apply) and the dialog fetches the data log of those
// days through a CGraphDataParser; from it the Graph Statistics (CGraphStatsDlg) and Scale
// Settings (CScaleSettingsDlg) dialogs open, and the chart prints. What it decides lives in
// GraphModel.h; this class maps controls to it.
//
// It stands in slot 22 while open. Its retrieval stands in slot 30 from Retrieve until
// OnTransferDone, where the dialog takes the results and frees the job; a dialog that ends
// while its retrieval runs stops it and waits for the worker first. While the chart prints,
// Add, Reset, Apply and Scale... wait for the print job, and so does the dialog's end.
//
// Modal: the menu makes one on its stack and runs Process. GUI thread only.
#pragma once

#include "client/app/OpenDialogTable.h"
#include "client/framework/Chart.h"
#include "client/framework/Dialog.h"
#include "client/views/GraphModel.h"

#include <memory>
#include <string>

class CGraphDataParser;
class CPrintJob;

class CGraphDlg : public CDialog, public gw::OpenDialog {
 public:
  explicit CGraphDlg(QWidget* owner);
  ~CGraphDlg() override;

  gw::MResult OnInitDialog(QWidget* focusWindow, void* creationData) override;
  gw::MResult OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) override;
  gw::MResult OnControl(std::uint16_t controlId, std::uint16_t code, gw::MParam mp2) override;
  gw::MResult OnTransferDone(CTransferJob* job) override;
  // 1: the date fields into the date texts; 0: the texts into the fields.
  virtual void DataExchange(int toMembers);
  virtual void OnOK();

  void CloseOpenDialog(int result) override { EndDialog(result); }

  // The dialog's operations, by the buttons that run them.
  void AddSelectedVariable();  // Add (249)
  void Reset();                // Reset (255)
  void ValidateDates();        // Apply (448)
  // Starts a retrieval of the date texts; 1 when it started.
  int Retrieve();
  void Print();                // Print (276)
  void ShowStatistics();       // Statistics... (428)
  void ShowScaleSettings();    // Scale... (440)

  // What the statistics dialog and the tests read.
  const gw::GraphModel& Model() const { return m_model; }
  CChart& Chart() { return *m_chart; }
  // The running retrieval; null when none runs.
  CGraphDataParser* RunningRetrieval() const { return m_job; }
  // The print job of the chart; null when none was started or it has been waited for.
  CPrintJob* RunningPrint() const { return m_printJob.get(); }

 private:
  void FillVariableList();
  void SelectDefaultVariable();
  void ApplyButtons();
  // Ends the dialog with `result` once a running print of the chart has ended.
  void End(int result);
  // Waits until a running print of the chart has ended and frees its job.
  void WaitForPrint();
  // Stops a running retrieval, waits for its worker and frees it.
  void EndRetrieval();

  std::unique_ptr<CChart> m_chart;
  gw::GraphModel m_model;
  int m_initialised = 0;
  std::int32_t m_dateFormat = 0;
  std::string m_beginDate;
  std::string m_endDate;
  CGraphDataParser* m_job = nullptr;  // owned while it runs (also in slot 30)
  std::unique_ptr<CPrintJob> m_printJob;
  gw::SlotMembership m_slot;
};
