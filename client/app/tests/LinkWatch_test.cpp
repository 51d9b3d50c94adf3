// How the client judges its link: what a receive brought, and when the link and its readings
// may be shown as current.
#include "client/app/LinkWatch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LinkWatch, AReceiveThatBringsNoTextLosesTheServer) {
  struct Case {
    int received;
    gw::ReceiveVerdict verdict;
  };
  const Case cases[] = {
      {1, gw::ReceiveVerdict::Text},
      {2047, gw::ReceiveVerdict::Text},
      {0, gw::ReceiveVerdict::ServerGone},   // the server closed the connection (killed, crashed, stopped)
      {-1, gw::ReceiveVerdict::ServerGone},  // reset (its machine dropped off) or failed: the reader has stopped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.received);
    EXPECT_EQ(gw::JudgeReceive(c.received), c.verdict);
  }
}

TEST(LinkWatch, TheLinkShowsUpOnlyWhileMarkedUpAndTheServerAnswers) {
  struct Case {
    bool markedUp;
    int ticks;
    bool shownUp;
  };
  const Case cases[] = {
      {true, 0, true},    // text has just come
      {true, 1, true},    // one "190" out, its answer may still come
      {true, 2, false},   // a whole period without an answer: silent
      {true, 10, false},  // the keep-alive's last tick before it gives up
      {true, 11, false},
      {false, 0, false},  // down: a failed send, or no link
      {false, 1, false},
      {false, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.markedUp) + " after " + std::to_string(c.ticks) + " ticks");
    EXPECT_EQ(gw::LinkShownUp(c.markedUp, c.ticks), c.shownUp);
  }
}

}  // namespace
