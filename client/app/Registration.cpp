/*
 * Builds the hello the client sends on each link and reads the server's registration answer into a
 * verdict. Two checks, on the refusal error and on the login, decide whether to log in before
 * saying hello.
 */
#include "client/app/Registration.h"

#include "common/LenientNumbers.h"

namespace gw {

namespace {
// TcpHello adds the system name and a comma before the computer name; LocalHello sends the
// computer name alone.
constexpr const char* kHelloPrefix = "100,10,1,1,";  // major 10, minor 1, class 1 (monitor)
}

std::string TcpHello(std::string_view systemName, std::string_view computerName) {
  return std::string(kHelloPrefix) + std::string(systemName) + "," + std::string(computerName);
}

std::string LocalHello(std::string_view computerName) { return std::string(kHelloPrefix) + std::string(computerName); }

RegisterAnswer ReadRegisterReply(std::string_view body) {
  RegisterAnswer answer;
  const std::size_t comma = body.find(',');
  if (comma == std::string_view::npos) return answer;
  answer.major = LenientInt(body.substr(0, comma));
  answer.minor = LenientInt(body.substr(comma + 1));
  // Only the major version decides: "9,5,0" gives TooOld and "10,0,0" gives Accepted, while "10"
  // has no comma and stays Malformed.
  answer.verdict = answer.major <= 9 ? RegisterVerdict::TooOld : RegisterVerdict::Accepted;
  return answer;
}

bool LogInBeforeHello(std::int32_t error, bool tcp, bool loggedIn) {
  return error == kNoRoomForHello && tcp && !loggedIn;
}

std::string VersionMismatchText(std::int32_t major, std::int32_t minor) {
  return "Gridwarden Client 10.1 cannot connect to Server " + std::to_string(major) + "." + std::to_string(minor);
}

}  // namespace gw
