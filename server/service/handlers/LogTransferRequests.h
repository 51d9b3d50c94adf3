// The log-file requests: 380 lists the log files of one kind, 801 sends one of them to the
// asking client, 803 takes the client's report.
//
//   380,{kind},{flag}                 -> 381[,{file name}]...
//   801,{port},{id},{file name},{kind} -> the file over a connection back to the asker's own
//                                        address at {port}, then 803,{id},1,{path}
//                                        or 803,{id},0,{text} on the request connection
//   803,{id},{result},{text}          -> no reply; logged for a transfer under way that the same
//                                        connection asked for (TransferList.h)
//
// Only a bare file name of the kind's own folder is served: no "/", "\", ":", "..", control
// characters, nor a leading "." (so nothing outside the folder and no hidden file). The file is
// chosen and opened in the dispatch; the connect back and the sending run on a thread of the
// transfer queue (LogTransferQueue.h), without the server lock, and the report follows when
// they end (after the replies to the requests behind the 801). The connect back goes to the
// address the request came from, never to one the request names, and comes from the server's
// address that the request reached (the client accepts the connection only from the server it
// talks to); it waits at most the connect time-out, and a client that takes nothing for the send
// time-out ends its transfer; a client that does not accept or does not read holds no sending
// thread meanwhile (LogTransferQueue.h).
// A request that finds every place held waits for one in the queue's line, its turns going round
// the client addresses (LogTransferQueue.h). When that line has no room for it (a full line gives
// an address with few requests waiting the place of the newest request of the address with most,
// which is then reported refused), or the asking connection has its share of two already, the
// request is refused with 803,{id},0,Error on connect - 11 (EAGAIN: try again later): one refusal a second
// per client address (the connection's further requests wait behind it), so that asking again
// at once after each refusal costs the server nothing more.
// Over the shared-memory link 801 is ignored.
//
// Owned by the server object; the request calls run under the server lock (in the dispatch).
// StopTransfers (or the destructor) ends the transfers; call it without the server lock.
#pragma once

#include "FileSendSocket.h"
#include "LogFolders.h"
#include "LogTransferQueue.h"
#include "TransferList.h"
#include "common/SharedRules.h"
#include "server/service/LoginThrottle.h"
#include "server/service/RefusalLog.h"
#include "server/service/RequestHandler.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class ClientAskerHandle;
class ClientServiceHost;

class LogTransferRequests : public RequestHandler {
 public:
  struct Settings {
    std::chrono::milliseconds connectTimeout{3000};
    std::chrono::milliseconds sendTimeout{5000};  // the client taking nothing
    std::chrono::milliseconds turn = CLogTransferQueue::Limits().turn;  // sending while others wait
    int mostRunning = 2;   // transfers sent at once
    int mostWaiting = 32;  // transfers waiting for their turn
    int mostPerConnection = CLogTransferQueue::Limits().mostPerAsker;  // queued or running, per connection
    int mostPerAddress = CLogTransferQueue::Limits().mostPerAddress;    // likewise, per client address
    // Requests waiting for a place, in all and per client address.
    int mostQueued = CLogTransferQueue::Limits().mostQueued;
    int mostQueuedPerAddress = CLogTransferQueue::Limits().mostQueuedPerAddress;
    std::chrono::milliseconds refusalSpacing{1000};  // between refusals for want of room, per address
  };

  LogTransferRequests(ClientServiceHost& host, LogFolders folders, Settings settings);
  LogTransferRequests(const LogTransferRequests&) = delete;
  LogTransferRequests& operator=(const LogTransferRequests&) = delete;

  // Under the server lock, like the requests that read them.
  void SetFolders(LogFolders folders) { m_folders = std::move(folders); }
  const LogFolders& Folders() const { return m_folders; }

  bool HandleRequest(int code, std::string_view fields, RequestContext& context) override;

  // The whole text of reply 381 for the fields of request 380.
  std::string BuildLogFileList(std::string_view fields) const;
  // Request 801. 1 when the transfer was started (its report comes when it ends), else 0 (the
  // report, sent at once, says why).
  int StartFileTransfer(std::string_view fields, RequestContext& context);
  // Request 803 from the client: logged (its text quoted, within the asker's budget of log
  // lines, RefusalLog.h) when it reports a transfer of its own that is under way.
  void OnTransferReport(std::string_view fields, RequestContext& context);

  // Ends the transfers: the waiting ones are dropped, the running ones end at once, and none
  // reports afterwards. Without the server lock (a transfer takes it to report).
  void StopTransfers() { m_queue.Stop(); }

  // Whether `name` names a file directly inside a folder: not empty, no "/", "\", ":", "..",
  // no control character, no leading ".".
  static bool IsBareFileName(std::string_view name) { return ::IsBareFileName(name); }

 private:
  void SendTransferStatus(int transferId, int result, RequestContext& context, const std::string& text);
  // Who asked for a transfer, as its end needs to know: the asker while it is there, its
  // description and address, whether it had logged in, and the budgets of its lines
  // (ClientAsker::LogBudgets).
  struct Requester {
    std::shared_ptr<ClientAskerHandle> asker;
    std::string who;
    std::string address;
    bool loggedIn = false;
    std::shared_ptr<RefusalLogBudgets> lines;
  };
  // The end of a transfer, on its thread: takes the server lock.
  void OnTransferEnded(std::uint64_t serial, int transferId, const std::string& path, const Requester& requester,
                       const CLogTransferQueue::Outcome& outcome);

  ClientServiceHost& m_host;
  LogFolders m_folders;
  Settings m_settings;
  CTransferList m_transfers;          // under the server lock: the transfers under way
  std::uint64_t m_nextSerial = 0;     // under the server lock
  CLoginThrottle m_refusalPacing;     // under the server lock
  // The lines of failed transfers whose askers have gone and left no budgets of their own.
  RefusalLogBudgets m_goneAskerLines;
  CLogTransferQueue m_queue;          // last: its threads end first
};
