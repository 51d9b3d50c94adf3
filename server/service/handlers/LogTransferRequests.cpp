#include "LogTransferRequests.h"
#include "common/ProtocolCodes.h"

#include "common/LenientNumbers.h"
#include "common/ProtocolFields.h"
#include "ProtocolValues.h"
#include "server/service/ClientAsker.h"
#include "server/service/ClientServiceHost.h"
#include "server/service/RefusalLog.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <utility>

namespace {

constexpr int kListRequest = gw::protocol::kLogFileList;
constexpr int kTransferRequest = gw::protocol::kLogFileTransfer;
constexpr int kTransferReport = gw::protocol::kLogFileTransferReport;

bool EndsWithIgnoringCase(std::string_view text, std::string_view ending) {
  if (text.size() < ending.size()) return false;
  const std::string_view tail = text.substr(text.size() - ending.size());
  return std::equal(tail.begin(), tail.end(), ending.begin(), ending.end(), [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
  });
}

// A name that reply 381 can carry and request 801 can ask back.
bool FitsTheProtocol(std::string_view name) {
  return name.find(',') == std::string_view::npos && name.find('|') == std::string_view::npos;
}

// The dotted address of "address:port", or "".
std::string HostOf(const std::string& address) {
  const std::size_t colon = address.rfind(':');
  return colon == std::string::npos ? std::string() : address.substr(0, colon);
}

// The dotted address of the asker's peer, or "" when it is not a socket or has no peer.
std::string PeerHost(ClientAsker& asker) {
  const auto* socket = dynamic_cast<const CSocket*>(&asker);
  return socket ? HostOf(socket->PeerAddress()) : std::string();
}

// The server's own address that the asker reached, or "" when unknown.
std::string LocalHost(ClientAsker& asker) {
  const auto* socket = dynamic_cast<const CSocket*>(&asker);
  return socket ? HostOf(socket->LocalAddress()) : std::string();
}

// 803,{id},{result},{text}.
std::string TransferStatusText(int transferId, int result, const std::string& text) {
  return std::to_string(kTransferReport) + "," + std::to_string(transferId) + "," + std::to_string(result) + "," + text;
}

}  // namespace

LogTransferRequests::LogTransferRequests(ClientServiceHost& host, LogFolders folders, Settings settings)
    : m_host(host),
      m_folders(std::move(folders)),
      m_settings(settings),
      m_refusalPacing(settings.refusalSpacing, std::chrono::milliseconds(0)),
      m_queue({.mostRunning = settings.mostRunning,
               .mostWaiting = settings.mostWaiting,
               .mostPerAsker = settings.mostPerConnection,
               .mostPerAddress = settings.mostPerAddress,
               .connectTimeout = settings.connectTimeout,
               .sendTimeout = settings.sendTimeout,
               .turn = settings.turn,
               .mostQueued = settings.mostQueued,
               .mostQueuedPerAddress = settings.mostQueuedPerAddress}) {}

bool LogTransferRequests::HandleRequest(int code, std::string_view fields, RequestContext& context) {
  switch (code) {
    case kListRequest:
      context.Reply(BuildLogFileList(fields));
      return true;
    case kTransferRequest:
      if (context.LocalMode()) return true;  // nothing to connect back to
      StartFileTransfer(fields, context);
      return true;
    case kTransferReport:
      OnTransferReport(fields, context);
      return true;
    default:
      return false;
  }
}


std::string LogTransferRequests::BuildLogFileList(std::string_view fields) const {
  std::string reply = std::to_string(kListRequest + 1);
  FieldReader reader(fields);
  std::string_view kindText;
  if (!reader.Take(kindText)) return reply;
  const int kind = LenientInt(kindText);
  const int flag = LenientInt(reader.Rest());
  const std::string folder = m_folders.Folder(kind);
  if (folder.empty() || flag != 0) return reply;

  std::error_code error;
  std::filesystem::directory_iterator entries(m_folders.Resolve(folder), error);
  if (error) return reply;
  const std::string_view extension = LogFolders::Extension(kind);
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    // The entry itself, not what a link in the folder points at: links are never sent.
    struct stat info {};
    if (::lstat(entry.path().c_str(), &info) != 0 || !IsSendableLogFile(info)) continue;
    if (!IsBareFileName(name) || !FitsTheProtocol(name) || !EndsWithIgnoringCase(name, extension)) continue;
    reply += ',';
    reply += name;
  }
  return reply;
}

int LogTransferRequests::StartFileTransfer(std::string_view fields, RequestContext& context) {
  FieldReader reader(fields);
  std::string_view portText;
  std::string_view idText;
  std::string_view name;
  int transferId = 0;
  if (!reader.Take(portText) || portText.empty()) {
    SendTransferStatus(transferId, 0, context, {});
    return 0;
  }
  const bool idRead = reader.Take(idText);
  if (idRead) transferId = LenientInt(idText);
  if (!idRead || idText.empty() || !reader.Take(name) || name.empty() || !IsBareFileName(name)) {
    SendTransferStatus(transferId, 0, context, {});
    return 0;
  }
  const int kind = LenientInt(reader.Rest());
  const std::string folder = m_folders.Folder(kind);
  // Only the log files of the kind's folder, as reply 381 lists them.
  if (folder.empty() || !EndsWithIgnoringCase(name, LogFolders::Extension(kind))) {
    SendTransferStatus(transferId, 0, context, {});
    return 0;
  }

  const std::string path = folder + "/" + std::string(name);
  const int file = OpenLogFileForSending(m_folders.Resolve(path));
  if (file < 0) {
    const std::string text = path + " : Couldn't Open File";
    // The name is the client's: quoted and cut, as its reports are.
    std::string line =
        LogQuote(path, kMostLoggedPath) + " : Couldn't Open File (" + context.Asker().Description() + ")";
    if (AdmitRefusalLine(context.Asker(), line)) m_host.LogLine(line);
    SendTransferStatus(transferId, 0, context, text);
    return 0;
  }

  auto transfer = std::make_unique<CFileSendSocket>(transferId, path, CFileSendSocket::kDirectionPut, file);
  // What can be known without the network is answered at once.
  const std::string address = PeerHost(context.Asker());
  const int port = LenientInt(portText);
  const int error = address.empty() ? ENOTCONN : (port < 1 || port > 65535 ? EINVAL : 0);
  if (error != 0) {
    transfer.reset();  // the file goes before the report
    SendTransferStatus(transferId, 0, context, CLogTransferQueue::ConnectErrorText(error));
    return 0;
  }

  const std::uint64_t serial = ++m_nextSerial;
  CLogTransferQueue::Job job;
  job.transfer = std::move(transfer);
  job.asker = context.Asker().Id();
  job.address = address;
  job.localAddress = LocalHost(context.Asker());
  job.port = port;
  // A request that waits for its place has its file closed meanwhile, and opened again then.
  job.reopen = [transferId, path, resolved = m_folders.Resolve(path)](std::string& failure) {
    const int reopened = OpenLogFileForSending(resolved);
    if (reopened < 0) {
      failure = path + " : Couldn't Open File";
      return std::unique_ptr<CFileSendSocket>();
    }
    return std::make_unique<CFileSendSocket>(transferId, path, CFileSendSocket::kDirectionPut, reopened);
  };
  Requester requester{context.Asker().AskerHandle(), context.Asker().Description(), address, context.LoggedIn(),
                      context.Asker().LogBudgets()};
  job.done = [this, serial, transferId, path,
              requester = std::move(requester)](const CLogTransferQueue::Outcome& outcome) {
    OnTransferEnded(serial, transferId, path, requester, outcome);
  };
  m_transfers.Add({serial, context.Asker().Id(), transferId, CFileSendSocket::kDirectionPut});
  if (!m_queue.Post(std::move(job))) {
    m_transfers.Remove(serial);
    // A client that asks again at once after each refusal would keep the server busy refusing:
    // the refusal, and the client's requests behind it, wait their turn (CLoginThrottle).
    ClientAsker& asker = context.Asker();
    asker.Session().HoldAnswer(TransferStatusText(transferId, 0, CLogTransferQueue::ConnectErrorText(EAGAIN)),
                               m_refusalPacing.FailureAnswerTime(asker.Address(), std::chrono::steady_clock::now()));
    return 0;
  }
  return 1;
}

void LogTransferRequests::OnTransferEnded(std::uint64_t serial, int transferId, const std::string& path,
                                          const Requester& requester, const CLogTransferQueue::Outcome& outcome) {
  ServerLockGuard lock(m_host);
  m_transfers.Remove(serial);
  ClientAsker* client = requester.asker->Asker();
  if (outcome.connected && !outcome.result) {
    // A peer without a login can have every transfer it asks for fail (its port resets the
    // connection), as often as it likes: within its address's budget of lines, also once its
    // connection has gone.
    std::string line = outcome.text + " (" + path + " to " + requester.who + ")";
    RefusalLogBudgets& gone = requester.lines ? *requester.lines : m_goneAskerLines;
    const bool admitted =
        requester.loggedIn || (client ? AdmitRefusalLine(*client, line) : gone.Admit(requester.address, line));
    if (admitted) m_host.LogLine(line);
  }
  // The asker may have gone meanwhile; then nobody is told.
  if (client) {
    client->SendReply(std::to_string(kTransferReport) + "," + std::to_string(transferId) + "," +
                      std::to_string(outcome.result) + "," + outcome.text);
  }
}

void LogTransferRequests::OnTransferReport(std::string_view fields, RequestContext& context) {
  FieldReader reader(fields);
  std::string_view idText;
  std::string_view resultText;
  if (!reader.Take(idText) || idText.empty() || !reader.Take(resultText) || resultText.empty()) return;
  const std::optional<int> direction = m_transfers.TakeReported(context.Asker().Id(), LenientInt(idText));
  if (!direction) return;  // the usual case: the sending has ended already
  // The text is the client's: quoted, so that it cannot split or forge a line of the log.
  std::string line = std::string(LenientInt(resultText) == 1 ? "Successful" : "Unsuccessful") + " File " +
                     (*direction == CFileSendSocket::kDirectionPut ? "Put" : "Get") +
                     " from Server: " + LogQuote(reader.Rest(), kMostLoggedPath) + " (" +
                     context.Asker().Description() + ")";
  if (AdmitRefusalLine(context.Asker(), line)) m_host.LogLine(line);
}

void LogTransferRequests::SendTransferStatus(int transferId, int result, RequestContext& context,
                                             const std::string& text) {
  context.Reply(TransferStatusText(transferId, result, text));
}
