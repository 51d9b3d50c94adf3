// Communications are back only when a status reading fits its pattern, through the whole power
// path (poll cycle, events, the countdown with OSDelay 10 on the communications event, the
// recording stand-in for the operating-system shutdown): a unit that answers its init requests but
// no status reading stays lost, and an answer that belongs to another request is not taken.
#include "PowerRunSupport.h"

#include <algorithm>

namespace {

using namespace powerrun;

using CommunicationsBack = PowerRun;

// A Q1 unit that answers I and F but sends only status lines with commas for their blanks: lost
// once, never restored by the init answers, and the loss's countdown runs out.
TEST_F(CommunicationsBack, AnInitAnswerRestoresNothingWhileNoStatusFits) {
  UpsVariant variant;
  variant.statusCommas = true;
  ASSERT_NO_FATAL_FAILURE(Start(variant, 3, "q1line", UpsProtocol::Q1));
  Run(100);
  EXPECT_GT(std::count(line->written.begin(), line->written.end(), "I\r"), 1) << "asked again after the loss";
  EXPECT_EQ(Logged("Communications Lost"), 1u);
  EXPECT_EQ(Logged("Communications Restored"), 0u);
  EXPECT_EQ(State("Communications Lost"), 1);
  ASSERT_TRUE(shutdownAt) << "the countdown of the loss never ran out";
  EXPECT_LE(*shutdownAt, 11 * kStep + kOsDelay + 1.0);
  EXPECT_TRUE(OsShutdownStarted());
}

// A smart unit whose every answer comes one request late: "SM" (the answer to Y) is never taken for
// the firmware revision, the communications do not come and go, and a power failure from 20 to
// 50 s is reported: the operating-system shutdown follows it by OSDelay.
TEST_F(CommunicationsBack, AnAnswerOneRequestLateIsNotTakenForTheOneAsked) {
  UpsVariant variant;
  variant.answersOneLate = true;
  ASSERT_NO_FATAL_FAILURE(Start(variant));
  Run(20);
  EXPECT_NE(Variable("Firmware Revision").Value, "SM");
  simulator->FailUtility();
  const double failedAt = Now();
  Run(30);
  EXPECT_NE(Variable("Firmware Revision").Value, "SM");
  EXPECT_LE(Logged("Communications Restored"), 1u) << "the communications came and went";
  EXPECT_GE(Logged("On Battery"), 1u) << "the power failure was never reported";
  ASSERT_TRUE(shutdownAt);
  EXPECT_LE(*shutdownAt - failedAt, kOsDelay + 3.0);
  EXPECT_TRUE(OsShutdownStarted());
}

// A smart unit one request late that refuses the frequency ("NA") at every ask: the refusal comes
// with the request after it, the init request that puts the unit in its protocol mode among them.
// That request is asked again and meets its own answer, never given up on the frequency's refusal:
// when the unit leaves its protocol mode later, it is put back before the communications are lost.
TEST_F(CommunicationsBack, ARefusalOneRequestLateGivesUpNoInitRequest) {
  UpsVariant variant;
  variant.answersOneLate = true;
  variant.notAvailable = "F";
  ASSERT_NO_FATAL_FAILURE(Start(variant));
  Run(60);
  ASSERT_EQ(State("Communications Lost"), 0);
  ASSERT_TRUE(simulator->LeaveProtocolMode());
  const std::size_t sentBefore = line->written.size();
  Run(30);
  EXPECT_NE(std::find(line->written.begin() + static_cast<std::ptrdiff_t>(sentBefore), line->written.end(), "Y"),
            line->written.end())
      << "the unit was never put back in its protocol mode";
  EXPECT_EQ(Logged("Communications Lost"), 0u);
  EXPECT_FALSE(shutdownAt) << "an operating-system shutdown at " << shutdownAt.value_or(0) << " s";
  EXPECT_FALSE(OsShutdownStarted());
}

}  // namespace
