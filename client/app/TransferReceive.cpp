// One file transfer: the listening socket, request 801, the server's connection back, the data
// into the local copy, and the reports 803 both ways.
#include "TransferJob.h"

#include "client/app/LogCopyFolder.h"
#include "client/app/RetrievalLink.h"
#include "client/app/Translate.h"
#include "client/app/TransferSocket.h"
#include "common/LenientNumbers.h"
#include "common/ProtocolFields.h"
#include "platform/gui/MessageBox.h"

#include <QApplication>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr int kBacklog = 5;
constexpr int kReceiveBlock = 1024;
constexpr std::size_t kWriteBlock = 64 * 1024;
using Clock = std::chrono::steady_clock;

int Milliseconds(Clock::duration wait) {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
  return ms <= 0 ? 0 : static_cast<int>(std::min<long long>(ms, 1 << 30));
}

// Writes all of `data` to `file`; false with errno set.
bool WriteAll(int file, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(file, data, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    length -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

int CTransferJob::SendOnLink(const std::string& request) {
  int sent = -1;
  const std::uint32_t link = m_linkSerial;
  if (!OnGui([&] { sent = m_link ? m_link->SendOnTcpLink(link, request) : -1; })) return -1;
  return sent;
}

std::int32_t CTransferJob::ReportTransfer(std::int32_t number, std::int32_t success, const std::string& text) {
  SendOnLink("803," + std::to_string(number) + "," + std::to_string(success) + "," + text);
  return 1;
}

void CTransferJob::OnTransferReport(std::string_view fields) {
  FieldReader reader(fields);
  std::string_view number;
  std::string_view result;
  if (!reader.Take(number) || !reader.Take(result)) return;
  std::lock_guard lock(m_reportMutex);
  // Only the transfer under way waits for its report; the server may send it before or after
  // the data connection has ended.
  if (m_reportNumber == 0 || LenientInt(number) != m_reportNumber) return;
  m_reportResult = LenientInt(result) == 1 ? 1 : 0;
  m_reportArrived.notify_all();
}

int CTransferJob::WaitForReport(std::int32_t number) {
  std::unique_lock lock(m_reportMutex);
  m_reportArrived.wait_for(lock, m_timeouts.report,
                           [&] { return m_reportNumber != number || m_reportResult >= 0 || m_cancel.load(); });
  return m_reportNumber == number ? m_reportResult : -1;
}

int CTransferJob::WaitReadable(int socket, Clock::duration& waitLeft) {
  const Clock::time_point until = Clock::now() + waitLeft;
  for (;;) {
    if (m_cancel) return -1;
    pollfd waits[2] = {{socket, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
    const int ready = ::poll(waits, m_wakeFd >= 0 ? 2 : 1, Milliseconds(until - Clock::now()));
    waitLeft = std::max(Clock::duration::zero(), until - Clock::now());
    if (m_cancel) return -1;
    if (ready > 0 && waits[0].revents != 0) return 1;
    if (ready < 0 && errno != EINTR) return -1;
    if (waitLeft == Clock::duration::zero()) return 0;
  }
}

void CTransferJob::ShowTransferMessage(const std::string& text) {
  // The box runs a modal loop in which the job may be stopped and the worker released: the
  // call holds its own copies.
  OnGui([owner = m_messageOwner, text] {
    gw::MessageBox(owner, text, gw::TranslateClientText("Gridwarden"), 0, gw::MB_OK | gw::MB_MOVEABLE);
  });
}

std::int32_t CTransferJob::ReceiveFile(const std::string& serverName, const std::string& localName,
                                       std::int32_t logKind, std::int32_t showMessages) {
  // Over the shared-memory link no file can be fetched: the files come over TCP only.
  if (m_linkSerial == 0) return 0;
  std::string server;
  if (!OnGui([&] {
        server = m_link ? m_link->ServerAddress(m_linkSerial) : std::string();
        m_messageOwner = QApplication::activeWindow();  // owns this transfer's message boxes
      })) {
    return 0;
  }
  if (server.empty()) return 0;  // the link has gone since the retrieval began

  std::string why;
  const int file = (m_copyFolder.IsOpen() || gw::OpenLogCopyFolder(m_copyFolder, &why))
                       ? m_copyFolder.CreateFile(localName)
                       : -1;
  if (file < 0) {
    const std::string shownName = m_copyFolder.IsOpen() ? m_copyFolder.PathOf(localName) : localName;
    if (showMessages) ShowTransferMessage(shownName + " : " + "Unable to open local file!");
    return 0;
  }

  const std::int32_t number = ++s_transferNumber;
  {
    std::lock_guard lock(m_reportMutex);
    m_reportNumber = number;
    m_reportResult = -1;
  }
  // Every way out forgets the number: a late report of this transfer is then nobody's.
  struct ReportWait {
    CTransferJob& job;
    ~ReportWait() {
      std::lock_guard lock(job.m_reportMutex);
      job.m_reportNumber = 0;
    }
  } reportWait{*this};

  CTransferSocket listening(number, localName, CTransferSocket::kReceive, file);
  if (!listening.Create() || !listening.Listen(kBacklog)) return 0;
  if (SendOnLink("801," + std::to_string(listening.LocalPort()) + "," + std::to_string(number) + "," + serverName +
                 "," + std::to_string(logKind)) < 0) {
    return 0;  // the link is gone: nobody will connect
  }

  // Wait for the server's connection; another caller is turned away and the wait goes on.
  CTransferSocket accepted(listening);
  Clock::duration waitLeft = m_timeouts.connection;
  for (;;) {
    const int ready = WaitReadable(listening.Socket(), waitLeft);
    if (ready < 0) return 0;  // called off
    if (ready == 0) {
      listening.Close();
      listening.CloseFile();
      if (showMessages) ShowTransferMessage(gw::TranslateClientText("Timed out waiting for server connection"));
      return 0;
    }
    if (!listening.Accept(accepted)) {
      const std::string text = "Error Accepting connection - " + std::to_string(listening.LastError());
      ReportTransfer(number, 0, text);
      if (showMessages) ShowTransferMessage(text);
      listening.Close();
      listening.CloseFile();
      return 0;
    }
    if (accepted.PeerHost() == server) break;
    accepted.Close();
  }

  char buffer[kReceiveBlock];
  // Received blocks gather here and reach the copy in larger writes.
  std::string pending;
  pending.reserve(kWriteBlock);
  const auto flush = [&] {
    const bool written = WriteAll(listening.File(), pending.data(), pending.size());
    pending.clear();
    return written;
  };
  std::string failure;
  std::uint64_t fileBytes = 0;
  // Receives take what has come without waiting; the wait between them can be called off.
  const int flags = ::fcntl(accepted.Socket(), F_GETFL);
  if (flags >= 0) ::fcntl(accepted.Socket(), F_SETFL, flags | O_NONBLOCK);
  const auto calledOff = [&] {
    // No report, and no half copy left behind.
    listening.Close();
    listening.CloseFile();
    m_copyFolder.RemoveFile(localName);
    return 0;
  };
  for (;;) {
    if (m_cancel) return calledOff();
    int received = accepted.Receive(buffer, kReceiveBlock);
    int error = received < 0 ? accepted.LastError() : 0;
    if (received < 0 && (error == EAGAIN || error == EWOULDBLOCK)) {
      Clock::duration idle = m_timeouts.idle;
      const int ready = WaitReadable(accepted.Socket(), idle);
      if (ready < 0) return calledOff();
      if (ready > 0) continue;
      error = ETIMEDOUT;  // the server stopped sending without ending the connection
    }
    if (received > 0) {
      fileBytes += static_cast<std::uint64_t>(received);
      m_retrievalBytes += static_cast<std::uint64_t>(received);
      if (fileBytes > m_limits.fileBytes || m_retrievalBytes > m_limits.retrievalBytes) {
        failure = "Error receiving file - " + std::to_string(EFBIG);  // more than any real log
        break;
      }
      pending.append(buffer, static_cast<std::size_t>(received));
      if (pending.size() < kWriteBlock || flush()) continue;
      error = errno;  // the copy cannot hold the data (a full disk): the file is not whole
    } else if (received == 0) {
      if (flush()) break;
      error = errno;
    }
    failure = "Error receiving file - " + std::to_string(error);
    break;
  }
  listening.Close();
  const bool written = listening.CloseFile();
  if (failure.empty() && !written) failure = "Error receiving file - " + std::to_string(errno);
  if (!failure.empty()) {
    ReportTransfer(number, 0, failure);
    if (showMessages) ShowTransferMessage(failure);
    m_copyFolder.RemoveFile(localName);
    return 0;
  }
  // The data ended; the server ends it after a failed send as well, so only its report says
  // whether the file came whole.
  if (WaitForReport(number) != 1) {
    m_copyFolder.RemoveFile(localName);
    return 0;
  }
  ReportTransfer(number, 1, serverName);
  return 1;
}
