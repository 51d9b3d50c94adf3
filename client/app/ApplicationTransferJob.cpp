// Slot 30 of the open-dialog table: how the application reaches the running log retrieval.
#include "client/app/Application.h"
#include "client/app/TransferJob.h"

// A null job empties the slot with no callbacks. Otherwise both callbacks hold the raw pointer, so
// the job must outlive its registration until it is cleared or replaced.
void CApplication::SetTransferJob(CTransferJob* job) {
  if (!job) {
    OpenDialogTable.SetTransferJob(nullptr);
    return;
  }
  OpenDialogTable.SetTransferJob(
      job, [job] { job->Stop(); },
      [job](int code, std::string_view body) {
        // Codes 381 and 803 go to the job and count as handled; any other code returns false.
        switch (code) {
          case 381:
            job->OnFileList(body);
            return true;
          case 803:
            job->OnTransferReport(body);
            return true;
          default:
            return false;
        }
      });
}

void CApplication::ClearTransferJob(const CTransferJob* job) { OpenDialogTable.LeaveTransferJob(job); }

// Code 803 is the one the handler above passes to OnTransferReport.
bool CApplication::ReportToTransferJob(std::string_view body) { return OpenDialogTable.ReplyToTransferJob(803, body); }
