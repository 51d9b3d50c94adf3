// Runs the client's start checks as the client program does, first thing, and ends with their
// exit code, or with 3 when the client would go on to show its windows. Prints nothing.
#include "client/app/StartChecks.h"

int main() {
  gw::SingleInstanceLock lock;
  const std::optional<int> refused = gw::RunStartChecks(lock);
  return refused ? *refused : 3;
}
