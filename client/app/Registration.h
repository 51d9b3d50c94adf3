// The registration handshake as texts and decisions: the hello the client says on each link,
// the reading of the server's answer 101 and the requests an accepted server is sent. Pure;
// any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace gw {

// Sent in this order once the server is accepted: server information, status, event
// definitions, variable definitions, display configuration, user controls, logging settings.
inline constexpr std::array<const char*, 7> kRegistrationRequests = {"310", "300", "400", "205", "320", "350", "150"};

// The hello over TCP: "100,10,1,1,<system>,<computer>" (version 10.1, the monitoring client).
std::string TcpHello(std::string_view systemName, std::string_view computerName);
// The hello on the local link: "100,10,1,1,<computer>".
std::string LocalHello(std::string_view computerName);

enum class RegisterVerdict {
  Malformed,  // no "," in the body: nothing happens
  TooOld,     // a server of major version 9 or less
  Accepted,
};
struct RegisterAnswer {
  RegisterVerdict verdict = RegisterVerdict::Malformed;
  std::int32_t major = 0;
  std::int32_t minor = 0;
};
// The body of reply 101: "<major>,<minor>,<mode>".
RegisterAnswer ReadRegisterReply(std::string_view body);

// Reply 102's error when the places the hello's kind may hold are taken (a flood of clients
// without login may hold them all); the places kept for users who logged in stay open.
inline constexpr std::int32_t kNoRoomForHello = 87;
// The Log In prompt's message then: a login before the hello, on a new connection, reaches them.
inline constexpr char kNoRoomLoginPrompt[] =
    "The server has no room for another monitoring client.  Log in to connect as a user";
// Whether a hello refused with `error` is answered by logging in first: over TCP, by a client
// not logged in (a logged-in client was refused the users' places themselves).
bool LogInBeforeHello(std::int32_t error, bool tcp, bool loggedIn);

// "Gridwarden Client 10.1 cannot connect to Server <major>.<minor>"
std::string VersionMismatchText(std::int32_t major, std::int32_t minor);

}  // namespace gw
