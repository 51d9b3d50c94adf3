// Fuzz target of the driver-configuration readers: the input is a whole driver configuration.
// Every section reader runs over it in the server's start order, then the tables are checked
// against the rules every later step relies on; a broken rule aborts.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/DriverTableInvariants.h"
#include "server/model/DriverLoad.h"

namespace {

// The lines as the file reader gives them: split at LF, a CR before the LF dropped.
std::vector<std::string> SplitLikeTheFileReader(const char* data, std::size_t size) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < size) {
    std::size_t end = start;
    while (end < size && data[end] != '\n') ++end;
    std::size_t length = end - start;
    if (length > 0 && data[start + length - 1] == '\r') --length;
    lines.emplace_back(data + start, length);
    start = end + 1;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Keep the installation-date lookup away from the user's own profile.
  setenv("GRIDWARDEN_PROFILE", "/nonexistent/gridwarden-fuzz/profile.ini", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  ResetDriverTables();
  const auto lines = SplitLikeTheFileReader(reinterpret_cast<const char*>(data), size);
  int updates = 0;
  LoadDriverTables(lines, [&](int index, const std::string&) {
    if (index < 0 || index >= DriverTables.VariableCount) std::abort();
    ++updates;
  });
  const std::string broken = gw::test::BrokenDriverTableRule();
  if (!broken.empty()) {
    std::fprintf(stderr, "broken driver-table rule: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
