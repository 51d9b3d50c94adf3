// What the client service needs of the server object that owns it: the server lock, the UPS
// mode for the hello reply, a place to log, a way to show the operator a message, and word of
// the switch to the shared-memory link. The server object implements it; tests use a double.
// Every operation may be called from any of the service's threads.
#pragma once

#include <string>

class ClientServiceHost {
 public:
  virtual ~ClientServiceHost() = default;

  // The server lock: recursive, waits without limit. Guards the client list, every dispatch
  // and all server state.
  virtual void LockServer() = 0;
  virtual void UnlockServer() = 0;

  // 0 for a UPS with a command protocol, 1 to 4 for the contact-closure types. Called under the
  // server lock.
  virtual int ServerMode() = 0;

  // One line for the server's log (connections refused, clients dropped, logins).
  virtual void LogLine(const std::string& text) = 0;

  // Shows `text` to the operator with the message style `style` and returns when it has been
  // acknowledged (a headless server logs it and returns at once).
  virtual void ShowMessage(const std::string& text, int style) = 0;

  // The server now serves its one local client through shared memory; TCP is off for good.
  virtual void OnSharedMemoryMode() = 0;
};

// Holds the server lock for a scope.
class ServerLockGuard {
 public:
  explicit ServerLockGuard(ClientServiceHost& host) : m_host(host) { m_host.LockServer(); }
  ~ServerLockGuard() { m_host.UnlockServer(); }
  ServerLockGuard(const ServerLockGuard&) = delete;
  ServerLockGuard& operator=(const ServerLockGuard&) = delete;

 private:
  ClientServiceHost& m_host;
};
