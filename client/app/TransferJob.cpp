#include "TransferJob.h"

#include "client/app/RetrievalDates.h"
#include "client/framework/ProgressDlg.h"

#include <QCoreApplication>

#include <sys/eventfd.h>
#include <unistd.h>

CTransferJob::CTransferJob(std::int32_t logKind, CDialog* owner)
    : m_pOwner(owner), m_nLogKind(logKind), m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CTransferJob::~CTransferJob() {
  Stop();
  m_pProgressDlg.reset();
  if (m_wakeFd >= 0) ::close(m_wakeFd);
}

std::int32_t CTransferJob::Analyze(const std::string&) { return 1; }

std::int32_t CTransferJob::AcceptFile(const std::string& stem) {
  return gw::LogFileCoversRange(stem, m_nFirstDate, m_nLastDate) ? 1 : 0;
}

void CTransferJob::SetDateRange(const std::string& firstDate, const std::string& lastDate, std::int32_t dateFormat) {
  m_nFirstDate = gw::ParseRangeDate(firstDate, dateFormat);
  m_nLastDate = gw::ParseRangeDate(lastDate, dateFormat);
}

std::int32_t CTransferJob::ContainsRange(std::int32_t first, std::int32_t last) const {
  return m_nFirstDate <= first && last <= m_nLastDate ? 1 : 0;
}

void CTransferJob::Cancel() {
  m_cancel = true;
  WakeWaits();
  if (!m_asking) return;
  // No worker to see the flag: the job ends on the GUI thread, after whatever runs there now.
  std::weak_ptr<int> life = m_lifeToken;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [life, this] {
        if (life.lock()) EndWhileAsking();
      },
      Qt::QueuedConnection);
}

void CTransferJob::Stop() {
  m_asking = false;  // no end message either
  m_abandon = true;
  Cancel();
  // The worker may be waiting for the GUI thread, which is this one: release it first.
  m_gui.Close();
  if (m_worker.joinable()) m_worker.join();
  m_running = false;
}

void CTransferJob::WakeWaits() {
  if (m_wakeFd >= 0) {
    const std::uint64_t one = 1;
    // The counter only needs to be nonzero; a full counter is as good as a write.
    [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
  }
  std::lock_guard lock(m_reportMutex);
  m_reportArrived.notify_all();
}
