// The log-file requests: 380 lists the log files of one kind, 801 sends one of them to the
// asking client, 803 takes the client's report.
//
//   380,{kind},{flag}                 -> 381[,{file name}]...
//   801,{port},{id},{file name},{kind} -> the file over a connection back to the asker's own
//                                        address at {port}, then 803,{id},1,{path}
//                                        or 803,{id},0,{text} on the request connection
//   803,{id},{result},{text}          -> no reply
//
// Only a bare file name of the kind's own folder is served: no "/", "\", ":", "..", control
// characters, nor a leading "." (so nothing outside the folder and no hidden file). The
// connect back goes to the address the request came from, never to one the request names, and
// comes from the server's address that the request reached (the client accepts the connection
// only from the server it talks to); it waits at most the connect time-out, and the sending waits for the client at most the send
// time-out (FileSendSocket.h). Over the shared-memory link 801 is ignored.
//
// Owned by the server object; every call runs under the server lock (in the dispatch).
#pragma once

#include "FileSendSocket.h"
#include "LogFolders.h"
#include "common/SharedRules.h"
#include "server/service/RequestHandler.h"

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class ClientServiceHost;

class LogTransferRequests : public RequestHandler {
 public:
  struct Settings {
    std::chrono::milliseconds connectTimeout{3000};
    std::chrono::milliseconds sendTimeout{5000};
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
  // Request 801. 1 when the file was sent, else 0 (the report says why).
  int StartFileTransfer(std::string_view fields, RequestContext& context);
  // Request 803 from the client.
  void OnTransferReport(std::string_view fields);

  // Whether `name` names a file directly inside a folder: not empty, no "/", "\", ":", "..",
  // no control character, no leading ".".
  static bool IsBareFileName(std::string_view name) { return ::IsBareFileName(name); }

 private:
  void SendTransferStatus(int transferId, int result, RequestContext& context, const std::string& text);
  std::vector<CFileSendSocket*>::iterator FindTransfer(int transferId);

  ClientServiceHost& m_host;
  LogFolders m_folders;
  Settings m_settings;
  std::vector<CFileSendSocket*> m_transfers;  // the transfers under way, in order of start
};
