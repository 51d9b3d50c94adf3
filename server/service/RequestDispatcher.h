// The request dispatcher: splits a received buffer into messages and handles each one.
//
// A buffer is handled message by message: the first message is the text before the first "||"
// (the whole buffer when it holds none); each following one is the text between two "||", so
// text after the last "||" is dropped, and an empty message ends the buffer. The code is read
// leniently from the text before the first ","; the fields are the text after it.
//
// The dispatcher answers 100 (hello), 103 (leave), 104 (login), 107 (logout), 190 (keep-alive)
// and 500/501 (login test) itself, ignores codes that are replies or notices, refuses requests
// that need a login with "904" where the login test comes first, hands every other known code to
// the RequestHandler, and answers an unknown code over TCP with 900 and the rest of the buffer
// (on the shared-memory link it is ignored).
//
// A failed login is answered after a delay without holding the server lock (CLoginThrottle: one
// second after the previous failure of the same address, and failures of all addresses at
// least 100 ms apart, by default): the dispatcher parks the asker (ClientSession::held) with its answer and the rest of its
// buffer, and the caller, after waiting outside the lock, calls ResumeHeld. At most
// CLoginThrottle::kMostHeldPerAddress answers of an address, and kMostHeldInAll of all addresses,
// are booked at once: a failure beyond them waits parked for its turn, which goes round the
// addresses (ClientSession::loginAnswerTurn; ResumeHeld looks again). Beyond the failures that
// may wait in all, the newest of the address with most waiting is displaced (its asker closed),
// while that address keeps more; else the new one gets no answer: the asker leaves at once
// (ClientSession::closeAtOnce), the rest of its buffer unhandled.
//
// Owned by the client service; every call takes the (recursive) server lock itself.
#pragma once

#include "ClientAsker.h"
#include "ClientServiceHost.h"
#include "LoginThrottle.h"
#include "RequestHandler.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class CRequestDispatcher {
 public:
  struct Settings {
    std::string authFilePath = "AuthFile.dat";
    std::chrono::milliseconds loginFailureDelay{1000};  // between failures of one address
    std::chrono::milliseconds loginFailureSpacing{100};  // between failures of any addresses
  };

  CRequestDispatcher(ClientServiceHost& host, Settings settings);
  CRequestDispatcher(const CRequestDispatcher&) = delete;
  CRequestDispatcher& operator=(const CRequestDispatcher&) = delete;

  // Not owned; must outlive its use. Null: every code beyond the dispatcher's own gets 900.
  void SetRequestHandler(RequestHandler* handler);
  // Closes the asker with the given id without an answer (under the server lock): a failed
  // login waiting for its answer's turn that another address's failure displaced (CLoginThrottle).
  void SetDisplacedCloser(std::function<void(std::uint64_t)> closer) { m_closeDisplaced = std::move(closer); }

  // Handles one buffer from `asker` (the text need not end with NUL; it is copied). Both this
  // and ResumeHeld call the asker's DispatchBegins first and DispatchEnds last, under the server
  // lock they take.
  void ProcessRequests(ClientAsker& asker, const char* text, std::size_t length);

  // When the asker is parked and its time has come: sends the parked answer and handles the rest
  // of its buffer (which may park it again). Returns false, doing nothing, when the asker is not
  // parked or its time has not come.
  bool ResumeHeld(ClientAsker& asker);
  // The parked asker has gone before its answer was due: a failed login's answer gives its
  // booking, or its place in the line, back (CLoginThrottle), and the asker is parked no more.
  void DropHeld(ClientAsker& asker);

  // The hello's reply text ("101,10,1,{mode}" or "102,100"); stores the hello data in the
  // asker's session when accepted. A client name that IsClientName refuses refuses the hello.
  std::string OnHello(std::string_view fields, ClientAsker& asker);

  // The fields of a hello ("{major},{minor},{class}[,{name}]") when it is of the hello's form:
  // three fields at least, a major version of 10 or more, and a name IsClientName takes.
  struct HelloRequest {
    int major = 0;
    int minor = 0;
    int clientClass = 0;
    std::optional<std::string_view> name;  // a view into the fields
  };
  static std::optional<HelloRequest> ParseHello(std::string_view fields);
  // Whether `message` (without its "||") is a hello of that form, which only the room for its
  // class could refuse.
  static bool IsValidHello(std::string_view message);

  // The server has begun to stop: from now on every request that would change something (those
  // that need a login, but the login tests 500 and 501) is answered like an unknown code, with
  // 900 and the rest of the buffer, and changes nothing. Under the server lock.
  void RefuseChanges() { m_refusingChanges = true; }

  // A client name a hello of class `clientClass` may carry. A shutdown client's (class 3), which
  // reply 121 lists: 1 to 253 letters, digits, ".", "-" and "_", as a host name is written, so
  // that no name can hold the protocol's separators or swell the list. Any other client's: the
  // monitoring client names the system it called and its own computer, "<system>,<computer>"
  // (or only its computer on the local link), so up to two such host names separated by ",",
  // either of which may be empty (a machine without a LAN name).
  static bool IsClientName(std::string_view name, int clientClass);

 private:
  bool ResumeHeldLocked(ClientAsker& asker);
  void RunBuffer(ClientAsker& asker, std::string_view buffer, bool continuation);
  void DispatchMessage(ClientAsker& asker, std::string_view message, std::string_view rest);
  void OnLogin(ClientAsker& asker, std::string_view token);
  void RefuseLogin(ClientAsker& asker, const std::string& why);

  ClientServiceHost& m_host;
  Settings m_settings;
  RequestHandler* m_handler = nullptr;
  // Key of the stand-in challenges of unknown users: kept beside the user list, so that a name's
  // stand-in salt stays the same across restarts, like a real user's.
  const std::string& StandInSecret();
  std::string m_secret;
  CLoginThrottle m_throttle;
  std::function<void(std::uint64_t)> m_closeDisplaced;
  bool m_refusingChanges = false;  // under the server lock
};
