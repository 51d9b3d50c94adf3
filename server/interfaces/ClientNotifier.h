// Notices to clients: messages the server sends without being asked (new values, events,
// changed settings, the status during a shutdown countdown, the server's exit).
//
// Engine code depends on this interface only; the client service implements it over the TCP
// connections and the shared-memory link, and tests record what was sent.
// Callers hold the server lock (the implementation walks the client list).
#pragma once

#include <cstdint>
#include <string>

// Client classes: the class a connection states in its hello, and the keys that pick the
// receivers of a notice.
constexpr int CLIENT_CLASS_ALL = 0;       // as a key: every connection, whatever its class
constexpr int CLIENT_CLASS_MONITOR = 1;   // the monitoring client
constexpr int CLIENT_CLASS_SHUTDOWN = 3;  // shutdown clients on other machines

class ClientNotifier {
 public:
  virtual ~ClientNotifier() = default;
  // Sends "{code},{text}||" to every connection whose class equals `key` (every connection for
  // key 0), or to the local client in shared-memory mode whatever the key. No login or hello is
  // required of a receiver. A failed send does not stop the others.
  virtual void NotifyClients(const std::string& text, int code, int key) = 0;
  // Sends "{code},{text}||" to the one client whose asker id (the id its requests carried) is
  // `asker`, while it is still connected: a TCP connection of the client list, or the local
  // client of the shared-memory link while it stays attached. Nothing when it has gone.
  virtual void NotifyAsker(std::uint64_t asker, const std::string& text, int code) = 0;
};
