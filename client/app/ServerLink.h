// CServerLink: one IPv4 TCP socket of the client. As the server link it connects to the server's
// listening port and runs a reader thread that only waits until the socket can be read and then
// posts WM_NOTIFYOBJECT to the notify window (the main dialog); reading, parsing and sending
// happen on the GUI thread. The log-file retrieval's sockets derive from it and use Create,
// Listen, Accept, Receive and Close, without a reader.
//
// The reader posts at most one notification at a time: it watches the socket again only after
// the GUI thread has received (Receive re-arms it through PostEvent), and it stops for good
// once a receive has reported the end of the data or an error. A notification names the link
// by a serial number, never by a pointer: it reaches the application's current link when the
// serial is that link's, and is dropped otherwise (CServerLink::Notifier).
//
// Threads: Send may be called from any thread (the retrieval workers send 801 and 803 on the
// server link); one lock per link keeps each request whole. Everything else belongs to the
// thread that owns the object, the GUI thread for the server link. The destructor stops and
// joins the reader before it closes the socket. Not copyable.
#pragma once

#include "client/framework/Dialog.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

class QWidget;

class CServerLink : public CNotifyObject {
 public:
  static constexpr int kConnectTimeoutMs = 10000;  // a connection attempt, name look-up included
  static constexpr int kSendTimeoutMs = 10000;     // a send that cannot go on gives up
  static constexpr int kReceiveRoom = 2047;        // the most one receive of the server link takes

  CServerLink();
  // Stops the reader and closes the socket if there is one.
  ~CServerLink() override;
  CServerLink(const CServerLink&) = delete;
  CServerLink& operator=(const CServerLink&) = delete;

  // The reader's notification, on the GUI thread: `value` is the poll result (> 0 readable or
  // closed, -1 the wait failed). The server link hands it to CApplication::OnLinkReadable.
  void OnReadable(gw::MParam value) override;
  // Lets the reader watch the socket again (it waits for this after each notification).
  virtual void PostEvent();
  // Listens on the socket with `backlog`; true on success.
  virtual bool Listen(int backlog);
  // Stops the reader, closes the socket if there is one and sets it to -1.
  virtual void Close();
  // When `other` holds no socket, accepts one connection into it; true when one was accepted.
  virtual bool Accept(CServerLink& other);

  // Makes a TCP socket bound to any local address and port 0, and reads back the port the
  // system chose. False on failure, with the error number in LastError().
  bool Create();
  // Connects to `name` (a dotted address, else the first IPv4 address of a host name) and
  // `port`, within kConnectTimeoutMs in all. Blocks: the GUI thread runs it on a worker
  // (CApplication::Connect). False on failure, with LastError() set.
  bool Connect(const std::string& name, int port);
  // Starts the reader on a connected socket. Called once the link is the application's current
  // one: a notification for a link not yet current is dropped, and the reader, which waits for
  // a receive after each one, would then never watch again (a server may write before the
  // hello's answer, and what it writes must reach the client).
  void StartReader();
  // Sends `text` followed by "||" whole; the number of bytes sent, -1 on failure. Never raises
  // SIGPIPE; gives up after kSendTimeoutMs without progress.
  int Send(std::string_view text);
  // Receives at most `room` bytes: the count, 0 when the peer closed the connection, -1 on
  // failure. A count above 0 lets the reader watch again; 0 or -1 stop it for good.
  int Receive(char* buffer, int room);

  // The window the reader posts to; set before Connect.
  void SetNotifyWindow(QWidget* window) { m_notifyWindow = window; }
  // The socket handle, -1 for none.
  int Socket() const { return m_socket.load(); }
  // The local port the socket was bound to, in host byte order; 0 before Create.
  std::uint16_t LocalPort() const { return m_localPort; }
  // The errno of the last failed call (for a name that could not be looked up, the look-up's
  // own error code, negated).
  int LastError() const { return m_lastError.load(); }
  // This link's serial number, unique in the process; the reader's notifications carry it.
  std::uint32_t Serial() const { return m_serial; }
  // Whether the reader thread still runs.
  bool ReaderRunning() const { return m_readerRunning.load(); }

  // The object every reader posts: it hands the notification to the application's current link
  // when the serial in the message is that link's, and drops it otherwise. Lives as long as the
  // process.
  static CNotifyObject& Notifier();
  // The serial and the poll result packed into one message parameter, and back.
  static gw::MParam PackNotification(std::uint32_t serial, int result);
  static std::uint32_t NotificationSerial(gw::MParam value);
  static int NotificationResult(gw::MParam value);

 private:
  void StopReader();
  void ReaderLoop();
  void CloseSocket();

  int m_socketCopy = -1;  // the socket as first created
  std::uint16_t m_localPort = 0;
  std::atomic<int> m_socket{-1};
  std::atomic<int> m_lastError{0};
  std::uint32_t m_serial;
  QWidget* m_notifyWindow = nullptr;

  std::mutex m_sendMutex;  // one request at a time leaves whole

  // The reader and its hand-over ("reader semaphore"): the reader waits until m_armed, then
  // polls the socket and the wake-up descriptor, posts, and disarms.
  std::thread m_reader;
  std::mutex m_readerMutex;
  std::condition_variable m_readerWake;
  bool m_armed = false;
  bool m_stopReader = false;
  int m_wakeFd = -1;  // an eventfd that ends the reader's poll when the reader must stop
  std::atomic<bool> m_readerRunning{false};
};
