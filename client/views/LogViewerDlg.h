// What the Data Log and Event Log viewers share: the list, the typed range with Apply, Print
// and Close (ids of LogViewerControls.h), and one retrieval at a time through slot 30 of a
// parser of type `Parser`, stopped before the list goes. A viewer supplies its controls'
// exchange, its loading row and its parser with what the parser reads of it; it reads the
// rows at the end with TakeFinished. GUI thread only.
#pragma once

#include "client/app/Application.h"
#include "client/app/LogTable.h"
#include "client/app/OpenDialogTable.h"
#include "client/framework/Container.h"
#include "client/framework/Dialog.h"
#include "client/framework/PrintJob.h"
#include "client/views/ClientWindows.h"
#include "client/views/LogRetrievalOutcome.h"
#include "client/views/LogViewerControls.h"
#include "client/views/LogViewerRange.h"
#include "platform/gui/WindowText.h"

#include <memory>
#include <utility>

template <class Parser>
class CLogViewerDlg : public CDialog, public gw::OpenDialog {
 public:
  ~CLogViewerDlg() override {
    DropJob();
    m_print.reset();
  }

  void CloseOpenDialog(int result) override { EndDialog(result); }

  // What the viewer shows (for tests).
  CContainer& List() { return m_container; }
  const CTransferJob* RunningJob() const { return m_job.get(); }

 protected:
  CLogViewerDlg(gw::LogViewerRange range, std::int32_t dateFormat) : m_range(std::move(range)), m_dateFormat(dateFormat) {}

  // 1: controls to members; 0: members to controls.
  virtual void DataExchange(int toMembers) = 0;
  // On: the one row the list shows while the files are read; off: its text blanked.
  virtual void ShowLoading(bool on) = 0;
  // The retrieval's parser, owned by this viewer, with what it reads of the viewer.
  virtual std::unique_ptr<Parser> MakeJob(CApplication& app) = 0;

  gw::MResult OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) override {
    switch (command) {
      case gw::IDC_LOG_CLOSE:
        EndDialog(gw::DID_CANCEL);
        return 0;
      case gw::IDC_LOG_PRINT:
        OnPrint();
        return 0;
      case gw::IDC_LOG_APPLY:
        OnApply();
        return 0;
      default:
        return CDialog::OnCommand(command, source, pointerFlag);
    }
  }

  void StartRetrieval() {
    DropJob();
    ShowLoading(true);
    CApplication* app = CApplication::Instance();
    if (!app || !app->m_bTcpMode) {
      // Log files travel over TCP only: an empty list would look as if nothing had been logged.
      ShowLoading(false);
      gw::ShowClientNotice(nullptr, gw::kLogsNeedTcpText);
      return;
    }
    m_job = MakeJob(*app);
    app->SetTransferJob(m_job.get());
    m_job->SetDateRange(m_range.BeginText(), m_range.EndText(), m_dateFormat);
    if (m_job->Start() != TRANSFER_OK) {
      DropJob();
      ShowLoading(false);
    }
  }

  // The end of this viewer's retrieval: its status and rows, the job freed; false for a job
  // that is not this viewer's running one.
  bool TakeFinished(const CTransferJob* job, std::int32_t& status, gw::LogTable& rows) {
    if (!m_job || job != m_job.get()) return false;
    status = m_job->m_nStatus;
    rows = m_job->TakeRows();
    DropJob();
    return true;
  }

  // A failed retrieval says so over the rows; done, cancelled or nothing found says nothing.
  void ShowRetrievalEnd(std::int32_t status) {
    if (const std::string message = gw::RetrievalEndMessage(status); !message.empty()) {
      gw::ShowClientNotice(nullptr, message);
    }
  }

  void OnApply() {
    DataExchange(1);
    const gw::DateRangeCheck check = m_range.Apply();
    gw::ShowApplyState(*this, m_range);
    if (!check.Good()) {
      gw::ReportRefusedRange(*this, check);
      return;
    }
    DataExchange(0);
    StartRetrieval();
  }

  void OnPrint() { gw::PrintLogList(m_container, gw::QueryWindowText(m_hWnd), m_range.Caption(), m_print); }

  // Ends a running retrieval and frees it; no message reaches the viewer afterwards.
  void DropJob() {
    if (!m_job) return;
    if (CApplication* app = CApplication::Instance()) app->ClearTransferJob(m_job.get());
    m_job.reset();  // stops the worker before the rows go
  }

  CContainer m_container;
  gw::LogViewerRange m_range;
  std::int32_t m_dateFormat = 0;
  std::unique_ptr<Parser> m_job;     // the running retrieval, in slot 30
  std::unique_ptr<CPrintJob> m_print;  // goes before the container it prints
};
