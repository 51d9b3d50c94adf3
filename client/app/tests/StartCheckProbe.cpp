// Runs the client's start checks as the client program does, first thing, and ends with their
// exit code, or with 3 when the client would go on to show its windows. A lock that cannot be
// taken is told on standard error, as the program tells it.
#include "client/app/StartChecks.h"

#include <cstdio>

int main() {
  gw::SingleInstanceLock lock;
  std::string failure;
  const std::optional<int> refused = gw::RunStartChecks(lock, failure);
  if (!failure.empty()) std::fprintf(stderr, "%s\n", failure.c_str());
  return refused ? *refused : 3;
}
