// The retrieval's course: Start on the GUI thread, the file list, the worker's file loop, and
// the hand-over to the owner.
#include "TransferJob.h"

#include "client/app/DateTime.h"
#include "client/app/RetrievalLink.h"
#include "client/app/Translate.h"
#include "client/framework/Dialog.h"
#include "client/framework/ProgressDlg.h"
#include "common/SharedRules.h"
#include "platform/gui/Window.h"

#include <algorithm>
#include <unistd.h>

namespace {

// The retrieval's progress dialog: Cancel pressed before the file list has come ends the job
// (nothing else would ever look at it).
class RetrievalProgressDlg final : public CProgressDlg {
 public:
  explicit RetrievalProgressDlg(CTransferJob& job) : m_job(job) {}
  void OnCancel() override {
    CProgressDlg::OnCancel();
    if (!m_job.Running()) m_job.Cancel();
  }

 private:
  CTransferJob& m_job;
};

}  // namespace

void CTransferJob::SetLink(std::shared_ptr<gw::RetrievalLink> link) { m_link = std::move(link); }

void CTransferJob::CloseProgress() {
  if (m_pProgressDlg) m_pProgressDlg->Close();
  m_pProgressDlg.reset();
}

bool CTransferJob::OnGui(std::function<void()> call) { return m_gui.Run(std::move(call)); }

void CTransferJob::DeliverToOwner(unsigned msg) {
  if (!m_pOwner) return;
  if (QWidget* window = m_pOwner->Handle(); gw::IsWindow(window)) {
    gw::SendMsg(window, msg, gw::MpFromPtr(this), 0);
  } else {
    // An owner without a window (a plain object standing for a viewer) is served directly.
    m_pOwner->DialogProc(msg, gw::MpFromPtr(this), 0);
  }
}

std::int32_t CTransferJob::Start() {
  // One retrieval at a time: waiting here for a running worker could wait for ever, since the
  // worker may need this thread.
  if (m_running) return -1;
  // A job kept for further retrievals: its last worker has handed over and ends by itself. It
  // cannot be waited for from inside its own hand-over, where a viewer may start the next run.
  if (m_worker.joinable()) {
    if (m_handingOver) {
      m_worker.detach();
    } else {
      m_worker.join();
    }
  }
  m_handingOver = false;
  m_listReceived = false;
  m_asking = false;
  m_running = false;
  m_cancel = false;
  m_abandon = false;
  if (m_wakeFd >= 0) {
    std::uint64_t drained = 0;
    [[maybe_unused]] const ssize_t read = ::read(m_wakeFd, &drained, sizeof drained);
  }
  {
    std::lock_guard lock(m_reportMutex);
    m_reportNumber = 0;
    m_reportResult = -1;
  }
  m_gui.Reopen();
  OnRetrievalStart();
  m_nStatus = TRANSFER_OK;
  m_strFileList.clear();
  if (!m_link) m_link = gw::ApplicationRetrievalLink();
  m_linkSerial = m_link ? m_link->CurrentTcpLink() : 0;
  m_dateLayout = gw::UserDateLayout();

  CloseProgress();
  m_pProgressDlg = std::make_unique<RetrievalProgressDlg>(*this);
  m_pProgressDlg->Create(m_pOwner ? m_pOwner->Handle() : nullptr);
  m_pProgressDlg->SetText(gw::TranslateClientText("Initializing data transfer..."));
  m_asking = true;
  if (m_link) m_link->SendRequest("380," + std::to_string(m_nLogKind) + ",0");
  return m_nStatus;
}

void CTransferJob::EndWhileAsking() {
  if (!m_asking) return;
  m_asking = false;
  m_listReceived = true;  // a list that comes now is too late
  m_nStatus = TRANSFER_CANCELLED;
  m_handingOver = true;
  DeliverToOwner(WM_TRANSFERDONE);  // the owner may delete the job here
}

void CTransferJob::OnFileList(std::string_view fields) {
  // One list per retrieval: a second 381 (another viewer's request crossing this one) is not
  // this job's.
  if (m_listReceived || m_running) return;
  m_listReceived = true;
  m_asking = false;
  if (fields.empty()) {
    m_nStatus = TRANSFER_NO_FILES;
    m_handingOver = true;
    DeliverToOwner(WM_TRANSFERDONE);  // the owner may delete the job here
    return;
  }
  m_strFileList.assign(fields);
  m_running = true;
  m_worker = std::thread(&CTransferJob::WorkerThread, this);
}

void CTransferJob::ShowProgressText(const std::string& text) {
  if (m_pProgressDlg) m_pProgressDlg->SetText(text);
}

void CTransferJob::StepProgress(int steps) {
  if (!m_pProgressDlg) return;
  for (int i = 0; i < steps; ++i) m_pProgressDlg->StepIt();
}

bool CTransferJob::CancelRequested() {
  // The progress dialog's flag is read (and cleared) every time, so a press is not kept for
  // a later retrieval.
  const bool pressed = m_pProgressDlg && m_pProgressDlg->CheckCancel() != 0;
  return pressed || m_cancel.load();
}

void CTransferJob::WorkerThread() {
  const std::string list = m_strFileList;
  const int count = static_cast<int>(std::count(list.begin(), list.end(), ',')) + 1;
  if (m_pProgressDlg) {
    m_pProgressDlg->SetRange(0, 3 * count);
    m_pProgressDlg->SetStep(1);
    m_pProgressDlg->SetPos(0);
  }
  std::int32_t status = TRANSFER_OK;
  m_retrievalBytes = 0;
  std::size_t at = 0;
  for (int i = 0; i < count; ++i) {
    const std::size_t comma = list.find(',', at);
    const std::string name = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    at = comma == std::string::npos ? list.size() : comma + 1;
    if (m_cancel) {
      status = TRANSFER_CANCELLED;
      break;
    }
    // Only a bare file name can become a copy in the copy folder: "../x" would be written
    // outside it.
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos || !IsBareFileName(name)) {
      status = TRANSFER_BAD_NAME;
      break;
    }
    const std::string stem = name.substr(0, dot);
    const bool accepted = AcceptFile(stem) != 0;
    const std::string dateText = accepted ? gw::FormatDateDigits(stem, m_dateLayout) : std::string();
    StepProgress(1);
    if (!accepted) {
      StepProgress(2);
      continue;
    }
    ShowProgressText(gw::TranslateClientText("Retrieving data for ") + dateText);
    if (!ReceiveFile(name, name, m_nLogKind, 1)) {
      status = m_cancel ? TRANSFER_CANCELLED : TRANSFER_RECEIVE_FAILED;
      break;
    }
    StepProgress(1);
    if (CancelRequested()) {
      status = TRANSFER_CANCELLED;
      break;
    }
    ShowProgressText(gw::TranslateClientText("Analyzing data for ") + dateText);
    const std::int32_t analysed = Analyze(m_copyFolder.PathOf(name));
    if (!analysed) {
      status = TRANSFER_ANALYZE_FAILED;  // the copy stays for a look at what could not be read
    } else {
      m_copyFolder.RemoveFile(name);
    }
    // What this file added may be shown now.
    if (!OnGui([this] { DeliverToOwner(WM_TRANSFERDATA); })) {
      status = TRANSFER_CANCELLED;
      break;
    }
    if (!analysed) break;
    StepProgress(1);
    if (CancelRequested()) {
      status = TRANSFER_CANCELLED;
      break;
    }
  }
  if (m_abandon) status = TRANSFER_CANCELLED;
  ShowProgressText("Completed Analyzing Data");
  m_strFileList.clear();
  m_nStatus = status;
  Finish();
}

void CTransferJob::Finish() {
  m_running = false;
  // The last thing the worker does: once the owner has the message it may delete the job, and
  // nothing of the job is touched after it.
  OnGui([this] {
    m_handingOver = true;
    DeliverToOwner(WM_TRANSFERDONE);
  });
}

std::int32_t CTransferJob::LastTransferNumber() { return s_transferNumber.load(); }
