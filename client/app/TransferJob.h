// CTransferJob: one retrieval of the server's log files for a log viewer. It asks the server for
// the list of log files of one kind (request 380), picks those whose names fall into the
// viewer's date range (AcceptFile), and on a worker thread of its own fetches each over a
// connection the server opens back to the client (request 801, CTransferSocket), hands the copy
// to Analyze and deletes it. Each kind of view derives its parser from this class and overrides
// Analyze (and, for one view, AcceptFile).
//
// A viewer starts a retrieval in this order: make the parser with its log kind and itself as
// owner, give it what it reads of the viewer (the parser's SetView), put it into slot 30 of the
// open-dialog table (CApplication::SetTransferJob), SetDateRange, Start. The reply dispatcher then hands reply 381 to
// OnFileList and each server report 803 to OnTransferReport. After each analysed file the owner
// receives WM_TRANSFERDATA (the parser's results may be shown now), and at the end, once,
// WM_TRANSFERDONE; the owner reads the status and the results there, deletes the job (which
// closes the progress dialog and enables the owner again) and clears slot 30
// (CApplication::ClearTransferJob). Nothing touches the job after that call.
//
// A viewer that goes while its job runs (or the program's end) calls Stop, or just deletes the
// job: the worker is called off and has ended before the job goes; the owner then receives no
// further message and clears slot 30 itself. A lost server calls Cancel: the worker ends at once with status 2 and the
// owner receives WM_TRANSFERDONE as usual.
//
// Threads: construction, SetDateRange, Start, OnFileList, OnTransferReport, Stop, the results'
// readers and destruction on the GUI thread; Cancel on any thread. The worker runs the file
// loop, AcceptFile, the transfers and Analyze; it sends requests on the link and talks to the
// owner and the progress dialog only through the GUI thread, which it waits for in a way Stop
// can call off (GuiCallChannel). The results a parser gathers are read by the GUI thread only
// while the worker waits in WM_TRANSFERDATA or WM_TRANSFERDONE.
#pragma once

#include "client/app/GuiCallChannel.h"
#include "platform/PrivateFolder.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

class CDialog;
class CProgressDlg;
class QWidget;

namespace gw {
class RetrievalLink;
}

// Log kinds: the first field of request 380 and the last of request 801.
inline constexpr std::int32_t LOG_DATA = 0;           // ".DAT" files of the driver's data folder
inline constexpr std::int32_t LOG_EVENT = 1;          // ".EVT" files of the driver's event folder
inline constexpr std::int32_t LOG_NETWORK_ALERT = 2;  // ".EVT" files of the network-alert folder

// How a retrieval ended (m_nStatus); 0 also while it runs.
inline constexpr std::int32_t TRANSFER_OK = 0;
inline constexpr std::int32_t TRANSFER_CANCELLED = 2;
inline constexpr std::int32_t TRANSFER_NO_FILES = 3;
inline constexpr std::int32_t TRANSFER_ANALYZE_FAILED = 4;
inline constexpr std::int32_t TRANSFER_BAD_NAME = 5;  // a listed name without "." or not a bare file name
inline constexpr std::int32_t TRANSFER_RECEIVE_FAILED = 6;

class CTransferJob {
 public:
  // How long the transfers wait. The defaults are the program's; tests shorten them.
  struct Timeouts {
    std::chrono::milliseconds connection{10000};  // for the server's connection back
    std::chrono::milliseconds report{10000};      // for the server's report after the data ended
    std::chrono::milliseconds idle{60000};        // for the next data of a connection that stalls
  };

  // What one retrieval takes from the server. The largest real file is a month of one-minute
  // data log lines of 40 variables: 44,640 lines of at most about 700 bytes ("1998,04,08,
  // 14:03:09," and 40 values of up to 16 characters with their commas), some 31 MB. A file
  // beyond `fileBytes`, or one that takes the retrieval beyond `retrievalBytes` (a year of such
  // months and more), is refused as a failed receive ("Error receiving file - 27", EFBIG) and
  // its copy deleted, so a hostile server can fill neither the disk nor the viewer's memory.
  struct Limits {
    std::uint64_t fileBytes = std::uint64_t(64) << 20;
    std::uint64_t retrievalBytes = std::uint64_t(512) << 20;
  };

  // A job of `logKind` for `owner` (which receives the end messages; its window owns the
  // progress dialog). The link is the current application's (gw::ApplicationRetrievalLink).
  CTransferJob(std::int32_t logKind, CDialog* owner);
  // Calls off a worker that still runs and waits for it (Stop); closes the progress dialog.
  // A parser whose worker uses members of its own stops the worker in its own destructor,
  // before those members go.
  virtual ~CTransferJob();
  CTransferJob(const CTransferJob&) = delete;
  CTransferJob& operator=(const CTransferJob&) = delete;

  // Reads one fetched file (its full local path): nonzero for success, 0 to stop the job
  // (status 4). The base reads nothing and returns 1. Worker thread.
  virtual std::int32_t Analyze(const std::string& localFile);
  // Whether the listed file with name stem `stem` (the text before its ".") is to be fetched.
  // The base takes the day, week and month files that can hold days of the date range
  // (gw::LogFileCoversRange). Worker thread.
  virtual std::int32_t AcceptFile(const std::string& stem);

  // The range by two typed dates in `dateFormat` (0..5, the user's date layout), each read by
  // gw::ParseRangeDate.
  void SetDateRange(const std::string& firstDate, const std::string& lastDate, std::int32_t dateFormat);
  // 1 when m_nFirstDate <= first and last <= m_nLastDate (YYYYMMDD numbers).
  std::int32_t ContainsRange(std::int32_t first, std::int32_t last) const;

  // Opens the progress dialog over the owner (disabling it), shows "Initializing data
  // transfer..." and asks for the file list ("380,<kind>,0" by the normal request path).
  // Returns the status (0); -1, changing nothing, while the worker of an earlier start runs.
  std::int32_t Start();
  // Reply 381 with the fields after its code: one file name each. None: status 3 and
  // WM_TRANSFERDONE at once, without a worker. Otherwise the worker starts on the list.
  // A second list for a job that already has its worker is ignored.
  void OnFileList(std::string_view fields);
  // The server's report 803 ("<number>,<1 or 0>,<text>"): a transfer counts as done only when
  // the report for its number says 1.
  void OnTransferReport(std::string_view fields);

  // Ends the retrieval as soon as possible with status 2: waits for the server end at once;
  // a running analysis finishes its file. The owner still receives WM_TRANSFERDONE: from the
  // worker, or, while the job still waits for its file list, as soon as the GUI thread is free.
  // The progress dialog's Cancel does the same while the list has not come. Any thread.
  void Cancel();
  // Cancel, then wait until the worker has ended; no message reaches the owner afterwards.
  // GUI thread.
  void Stop();
  // Whether the worker runs (from OnFileList until it hands over WM_TRANSFERDONE).
  bool Running() const { return m_running.load(); }
  // Closes and frees the progress dialog (enabling the owner again). A job kept for further
  // retrievals calls it from the owner's OnTransferDone; deleting the job does it too.
  void CloseProgress();

  // The owner of the next retrieval (a job kept for the program's run serves several owners).
  // Not while the worker runs.
  void SetOwner(CDialog* owner) { m_pOwner = owner; }
  // The link the job asks and fetches through; the default is the current application's.
  // Set before Start.
  void SetLink(std::shared_ptr<gw::RetrievalLink> link);
  void SetTimeouts(const Timeouts& timeouts) { m_timeouts = timeouts; }
  // Not while the worker runs.
  void SetLimits(const Limits& limits) { m_limits = limits; }

  // The transfer numbers given out so far in this process (the next transfer gets one more).
  static std::int32_t LastTransferNumber();

  // The members of a retrieval.
  std::unique_ptr<CProgressDlg> m_pProgressDlg;  // made by Start; closed with the job
  CDialog* m_pOwner;                             // receives the end messages
  std::int32_t m_nFirstDate = 0;                 // YYYYMMDD
  std::int32_t m_nLastDate = 0;
  std::int32_t m_nLogKind;
  std::int32_t m_nStatus = TRANSFER_OK;          // read by the owner at WM_TRANSFERDONE
  std::string m_strFileList;                     // the names of reply 381, separated by ","

 protected:
  // True once the job is being stopped: an analysis may leave its file early then.
  bool Abandoned() const { return m_abandon.load(std::memory_order_relaxed); }
  // Start calls it before anything else: a parser that serves several retrievals forgets what
  // it gathered in the last one. The base does nothing.
  virtual void OnRetrievalStart() {}

  // The worker's file loop.
  void WorkerThread();
  // Fetches `serverName` into `localName` of the copy folder: 1 on success, 0 on failure (with a
  // message box when `showMessages`).
  std::int32_t ReceiveFile(const std::string& serverName, const std::string& localName, std::int32_t logKind,
                           std::int32_t showMessages);
  // Sends "803,<number>,<success>,<text>" on the link. Returns 1.
  std::int32_t ReportTransfer(std::int32_t number, std::int32_t success, const std::string& text);

 private:
  // Runs `call` on the GUI thread and waits for it; false when the job is being stopped.
  bool OnGui(std::function<void()> call);
  // Hands `msg` (WM_TRANSFERDATA or WM_TRANSFERDONE) with this job to the owner. GUI thread.
  void DeliverToOwner(unsigned msg);
  // The progress dialog's texts and steps, on the GUI thread.
  void ShowProgressText(const std::string& text);
  void StepProgress(int steps);
  // Whether Cancel was asked for, by the progress dialog's button or by Cancel.
  bool CancelRequested();
  // The message box of a failed transfer, owned by the window active when it began.
  void ShowTransferMessage(const std::string& text);
  // Sends `request` straight on the TCP link the retrieval uses; -1 without it.
  int SendOnLink(const std::string& request);
  // Waits until the listening socket has a connection, the wait runs out (0) or the job is
  // called off (-1); `waitLeft` keeps what remains of the wait.
  int WaitReadable(int socket, std::chrono::steady_clock::duration& waitLeft);
  // Waits for the server's report on `number` at most the report time: 1, 0, or -1 for none.
  int WaitForReport(std::int32_t number);
  // Ends the worker's run: WM_TRANSFERDONE to the owner, on the GUI thread.
  void Finish();
  // Ends a job that still waits for its file list with status 2. GUI thread.
  void EndWhileAsking();
  void WakeWaits();

  // The transfer numbers of the process: one more before each file transfer.
  static inline std::atomic<std::int32_t> s_transferNumber{0};

  std::shared_ptr<gw::RetrievalLink> m_link;
  std::uint32_t m_linkSerial = 0;  // the TCP link of the retrieval, 0 for none
  std::int32_t m_dateLayout = 0;   // the user's date layout when the retrieval began
  Timeouts m_timeouts;
  Limits m_limits;
  std::uint64_t m_retrievalBytes = 0;  // worker: what this retrieval's files brought so far
  gw::PrivateFolder m_copyFolder;  // the copies' folder (gw::OpenLogCopyFolder), opened by the worker
  QWidget* m_messageOwner = nullptr;  // the active window when the transfer began

  gw::GuiCallChannel m_gui;
  std::thread m_worker;
  std::atomic<bool> m_running{false};
  std::atomic<bool> m_cancel{false};   // Cancel was called
  std::atomic<bool> m_abandon{false};  // Stop was called: leave everything at once
  bool m_listReceived = false;  // reply 381 has come for this retrieval (GUI thread)
  std::atomic<bool> m_asking{false};  // started, and the list has not come
  // Queued calls hold it weakly: a call that runs after the job has gone finds it expired.
  std::shared_ptr<int> m_lifeToken = std::make_shared<int>(0);
  bool m_handingOver = false;   // the owner is handling WM_TRANSFERDONE (GUI thread)
  int m_wakeFd = -1;                   // an eventfd that ends the transfers' waits

  // The server's reports, as OnTransferReport hands them to the worker.
  std::mutex m_reportMutex;
  std::condition_variable m_reportArrived;
  std::int32_t m_reportNumber = 0;  // the transfer the worker waits for; 0 none
  int m_reportResult = -1;          // -1 none yet
};
