/*
 * Builds, splits and writes the lines of the user list. MakeAuthLine draws a random salt, derives
 * a verifier and joins its fields with ':' and '$'. ParseAuthLine takes a line apart at those same
 * separators and checks each field before it fills the caller's outputs. WriteAuthFile replaces
 * the whole file and keeps it at mode 0600.
 */
#include "AuthFile.h"

#include "platform/TextFile.h"

#include <charconv>
#include <sys/stat.h>

namespace gw {

namespace {

constexpr std::string_view kScheme = "SCRAM-SHA-256$";

bool ParseIterations(std::string_view text, int& iterations) {
  // More than nine digits is refused before parsing, so from_chars never sees a run that could
  // overflow an int; the count must then still fall within the SCRAM bounds.
  if (text.empty() || text.size() > 9) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), iterations);
  return ec == std::errc() && end == text.data() + text.size() && iterations >= scram::kMinIterations &&
         iterations <= scram::kMaxIterations;
}

bool DecodeKey(std::string_view text, scram::Key& key) {
  std::string bytes;
  return scram::Base64Decode(text, bytes) && scram::KeyFromBytes(bytes, key);
}

}  // namespace

bool ValidAuthUserName(std::string_view name) {
  if (name.empty() || name.size() > scram::kMaxNameSize) return false;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F || c == ':' || c == '|') return false;
  }
  return true;
}

std::string MakeAuthLine(std::string_view name, std::string_view password, int iterations) {
  if (!ValidAuthUserName(name) || password.empty() || iterations < scram::kMinIterations ||
      iterations > scram::kMaxIterations) {
    return {};
  }
  std::string salt(scram::kSaltSize, '\0');
  // A failed draw returns "" instead of a line with an unfilled salt.
  if (!scram::RandomBytes(reinterpret_cast<unsigned char*>(salt.data()), salt.size())) return {};
  const scram::Verifier verifier = scram::MakeVerifier(password, salt, iterations);
  return std::string(name) + ":" + std::string(kScheme) + std::to_string(iterations) + ":" +
         scram::Base64Encode(verifier.salt) + "$" + scram::Base64Encode(scram::KeyBytes(verifier.storedKey)) + ":" +
         scram::Base64Encode(scram::KeyBytes(verifier.serverKey));
}

bool ParseAuthLine(std::string_view line, std::string& name, scram::Verifier& verifier) {
  // Drops the CR that a CRLF file leaves, so a list edited with CRLF line ends still parses.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view userName = line.substr(0, colon);
  std::string_view rest = line.substr(colon + 1);
  if (!ValidAuthUserName(userName) || rest.substr(0, kScheme.size()) != kScheme) return false;
  rest.remove_prefix(kScheme.size());

  // <iterations>:<salt>$<StoredKey>:<ServerKey>
  const std::size_t iterEnd = rest.find(':');
  const std::size_t saltEnd = rest.find('$');
  // The first '$' must follow the first ':': in "4096:c2FsdA==$..." iterEnd is 4 and saltEnd is
  // 13, while a '$' inside the iteration field fails here.
  if (iterEnd == std::string_view::npos || saltEnd == std::string_view::npos || saltEnd < iterEnd) return false;
  // Searching from the '$' finds the ':' between StoredKey and ServerKey, not the one after the
  // iterations.
  const std::size_t storedEnd = rest.find(':', saltEnd);
  if (storedEnd == std::string_view::npos) return false;

  // Fields go into locals first, so name and verifier change only when the whole line is good.
  scram::Verifier parsed;
  std::string salt;
  if (!ParseIterations(rest.substr(0, iterEnd), parsed.iterations) ||
      !scram::Base64Decode(rest.substr(iterEnd + 1, saltEnd - iterEnd - 1), salt) || salt.empty() ||
      !DecodeKey(rest.substr(saltEnd + 1, storedEnd - saltEnd - 1), parsed.storedKey) ||
      !DecodeKey(rest.substr(storedEnd + 1), parsed.serverKey)) {
    return false;
  }
  parsed.salt = std::move(salt);
  name = std::string(userName);
  verifier = std::move(parsed);
  return true;
}

bool WriteAuthFile(const std::string& path, const std::vector<std::string>& lines) {
  // An existing file keeps its mode through the replacement: narrow it before the new
  // verifiers go in, and check afterwards.
  ::chmod(path.c_str(), 0600);
  if (!WriteTextLinesAtomically(path, lines, LineEnd::LF, 0600)) return false;
  // Success depends on this second chmod, which confirms the replaced file is 0600.
  return ::chmod(path.c_str(), 0600) == 0;
}

}  // namespace gw
