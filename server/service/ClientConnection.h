// One TCP client: its socket, its protocol state (ClientAsker's session) and its own receive
// thread. The receive thread reads up to 1024 bytes at a time without the server lock, joins
// them into whole messages (CMessageAssembler) and hands each run of whole messages to the
// dispatcher, which takes the server lock. After a failed login it waits out the delay without
// the lock, then resumes. The loop ends when the peer closes, on an error, after request 103,
// after 64 KiB without a terminator, or when the service stops the connection; it then tells
// the service, which takes the connection out of the client list and reaps it.
//
// Owned by the CClientService. SendReply runs under the server lock (dispatcher and notices).
#pragma once

#include "ClientAsker.h"
#include "MessageAssembler.h"
#include "SmallStackThread.h"
#include "Socket.h"

#include <condition_variable>
#include <mutex>
#include <string>

class CClientService;

class CClientConnection : public CSocket, public ClientAsker {
 public:
  static constexpr int kReceiveSize = 1024;

  explicit CClientConnection(CClientService& server);
  ~CClientConnection() override;

  // Sets the socket options of an accepted connection (no delay, so a reply is not held back
  // waiting for an acknowledgement) and starts the receive thread. 1 on success.
  int StartReceiving();
  // Handles `count` bytes just received into the buffer.
  void OnReceive(int count);

  // One write of `text` + "||" (waiting for room at most the service's send time-out). A client
  // that does not take it in time, or has gone, is dropped: its socket is shut down, its receive
  // loop ends, and later sends return -1 at once.
  int SendReply(const std::string& text) override;
  bool IsLocal() const override { return false; }
  void Leave() override;
  std::string Description() const override;

  // Ends the receive loop from another thread (the service's stop) and waits for it.
  void StopAndJoin();

  int ClientClass() const { return Session().clientClass; }
  const std::string& ClientName() const { return Session().name; }
  int LoggedIn() const { return Session().loggedIn; }

 private:
  void ReceiveThread();
  // Waits out a parked failed login and resumes it, repeatedly; false when stopped meanwhile.
  bool WaitOutHeldLogin();

  CClientService& m_server;
  CSmallStackThread m_thread;
  CMessageAssembler m_assembler;
  char m_buffer[kReceiveSize + 1] = {};
  std::string m_peer;
  bool m_leaving = false;  // set under the server lock on the receive thread (request 103)
  bool m_broken = false;   // under the server lock: dropped after a failed send

  std::mutex m_stopMutex;
  std::condition_variable m_stopSignal;
  bool m_stop = false;
};
