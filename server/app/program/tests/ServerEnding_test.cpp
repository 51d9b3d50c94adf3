// What the windowed server tells its operator as it ends, after any order of what ended it.
#include "server/app/program/window/ServerEnding.h"
#include "server/app/program/StopSignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

TEST(ServerEnding, OnlyAUpsGivenUpToTheServiceIsToldAndNotAfterAStopFromOutside) {
  constexpr int kGiveUp = -1;  // in a history: the server gives its UPS up
  const std::string why = "the UPS on /dev/ttyS0 is watched by the system's service gwserver.service (u)";
  const struct {
    const char* what;
    std::vector<int> history;
    bool told;
  } cases[] = {
      {"the operator's Exit", {}, false},
      {"given up", {kGiveUp, CStopSignals::kStopAsked}, true},
      {"given up, the ask not yet taken", {kGiveUp}, true},
      {"given up, a hangup on the way", {SIGHUP, kGiveUp, SIGHUP, CStopSignals::kStopAsked}, true},
      {"a stop from outside", {SIGTERM}, false},
      {"the end of the session, then given up", {SIGTERM, kGiveUp, CStopSignals::kStopAsked}, false},
      {"given up, then Ctrl+C", {kGiveUp, CStopSignals::kStopAsked, SIGINT}, false},
      {"a stray ask of its own", {CStopSignals::kStopAsked}, false},
      {"nothing taken", {0, kGiveUp, 0}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CServerEnding ending;
    for (const int step : c.history) {
      if (step == kGiveUp) {
        ending.UpsGivenUp(why);
      } else {
        ending.Signal(step);
      }
    }
    EXPECT_EQ(ending.Notice(), c.told ? "Gridwarden Server stops: " + why : "");
  }
  // Said once, for the first reason.
  CServerEnding twice;
  twice.UpsGivenUp(why);
  twice.UpsGivenUp("another reason");
  EXPECT_EQ(twice.Notice(), "Gridwarden Server stops: " + why);
}

}  // namespace
