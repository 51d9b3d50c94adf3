// The logging setup's decisions: reply 151 as the controls show it, the alert list, and the
// request 152 of OK with what it refuses to send.
#include "client/config/LogSetupModel.h"

#include <gtest/gtest.h>

namespace gw {
namespace {

// The label passed as the "none" entry to Request, AlertEntries and AlertText; an alert choice
// equal to it is sent as an empty last field, as the OK cases show.
const std::string kNone = "(None)";

// The cases fit 15-second steps up to position 20 (300 s) and 60-second steps above it: 285 s is
// 19, and 3600 s is 20 + 3300 / 60 = 75. Values past 3600 stop at 75, and anything under one step,
// negative or not a number shows at 1.
TEST(LogSetupModel, IntervalsShowOnTheDelayScale) {
  struct Case {
    const char* seconds;
    std::int32_t position;
  };
  for (const Case& c : {Case{"60", 4}, Case{"285", 19}, Case{"300", 20}, Case{"3600", 75}, Case{"10", 1},
                        Case{"5000", 75}, Case{"-4", 1}, Case{"abc", 1}, Case{"", 1}}) {
    LogSetupModel model;
    // The reply's fields are data logging, data archive, interval in seconds, event archive and
    // alert system, so the seconds go third.
    model.OnReply(std::string("1,0,") + c.seconds + ",1,");
    EXPECT_EQ(model.Position(), c.position) << c.seconds;
  }
}

TEST(LogSetupModel, TheReplysFieldsAndGarbageInThem) {
  LogSetupModel model;
  model.OnReply("1,2,60,0,ALPHA");
  EXPECT_TRUE(model.ReplyReceived());
  EXPECT_EQ(model.DataLogging(), 1);
  EXPECT_EQ(model.DataArchive(), 2);
  EXPECT_EQ(model.EventArchive(), 0);
  EXPECT_EQ(model.ServerAlertSystem(), "ALPHA");
  EXPECT_TRUE(model.AlertSystemListable());

  // Fields that are not numbers read as 0 for data logging and -1 for both archives. The
  // 300-character name is kept whole but can't be listed, and Request refuses at the first archive
  // left unchosen.
  model.OnReply("yes,weekly,often,7," + std::string(300, 'n'));
  EXPECT_EQ(model.DataLogging(), 0);
  EXPECT_EQ(model.DataArchive(), -1);
  EXPECT_EQ(model.EventArchive(), -1);
  EXPECT_EQ(model.ServerAlertSystem().size(), 300u);
  EXPECT_FALSE(model.AlertSystemListable());
  const auto refused = model.Request(1, kNoArchive, kNoArchive, 4, model.ServerAlertSystem(), kNone);
  EXPECT_TRUE(refused.request.empty());
  EXPECT_EQ(refused.message, "Please choose how the data logs are archived");
}

TEST(LogSetupModel, NothingIsSentBeforeTheReply) {
  LogSetupModel model;
  const auto verdict = model.Request(1, 0, 0, 4, kNone, kNone);
  EXPECT_TRUE(verdict.request.empty());
  EXPECT_FALSE(verdict.message.empty());
}

// An interval left at the reply's position is sent as received: 299 s shows at 19 and is still
// sent as 299, not 285. A moved one is sent as its position's value: 22 is 300 + 2 × 60 = 420, and
// 200 is held to 3600.
TEST(LogSetupModel, OkSendsTheControlsAndAnUntouchedIntervalAsReceived) {
  struct Case {
    const char* reply;
    long position;
    int dataArchive, eventArchive;
    const char* choice;
    const char* request;
  };
  const Case cases[] = {
      {"1,0,60,1,ALPHA", 4, 0, 1, "ALPHA", "152,1,0,60,1,ALPHA"},
      {"1,0,10,1,", 1, 0, 1, "(None)", "152,1,0,10,1,"},
      {"1,0,299,1,", 19, 1, 2, "(None)", "152,1,1,299,2,"},
      {"1,0,400,1,", 21, 0, 0, "beta", "152,1,0,400,0,beta"},
      {"1,0,5000,1,", 75, 0, 0, "(None)", "152,1,0,5000,0,"},
      {"1,0,400,1,", 22, 0, 0, "(None)", "152,1,0,420,0,"},
      {"1,0,60,1,", 5, 2, 1, "(None)", "152,1,2,75,1,"},
      {"1,0,60,1,", 200, 2, 1, "(None)", "152,1,2,3600,1,"},
  };
  for (const Case& c : cases) {
    LogSetupModel model;
    model.OnReply(c.reply);
    const auto verdict = model.Request(1, c.dataArchive, c.eventArchive, c.position, c.choice, kNone);
    EXPECT_EQ(verdict.request, c.request) << c.reply;
    EXPECT_EQ(verdict.message, "");
  }
}

TEST(LogSetupModel, AlertSystemsThatAreNoHostNameAreRefused) {
  LogSetupModel model;
  model.OnReply("0,0,60,0,");
  for (const char* name : {"a b", "../x", "x,y", "x|y", "-lead", "with\\slash"}) {
    const auto verdict = model.Request(0, 0, 0, 4, name, kNone);
    EXPECT_TRUE(verdict.request.empty()) << name;
    EXPECT_EQ(verdict.message, "The network alert system must be a host name of letters, digits, \"-\" and \".\"");
  }
  // With only the event archive unchosen the message names the event logs; with both unchosen, as
  // in the garbage reply test, it names the data logs.
  EXPECT_EQ(model.Request(0, 0, kNoArchive, 4, kNone, kNone).message, "Please choose how the event logs are archived");
}

TEST(LogSetupModel, TheAlertListHoldsNoneTheSortedSystemsAndTheServersChoice) {
  LogSetupModel model;
  // The server's choice joins the list, "(None)" stays first, empty names are dropped, a duplicate
  // shows once, and the order is byte order, so "ALPHA" sorts before "beta".
  model.OnReply("0,0,60,0,zeta");
  EXPECT_EQ(model.AlertEntries({"beta", "ALPHA", "", "gamma"}, kNone),
            (std::vector<std::string>{"(None)", "ALPHA", "beta", "gamma", "zeta"}));
  EXPECT_EQ(model.AlertText(kNone), "zeta");
  model.OnReply("0,0,60,0,beta");
  EXPECT_EQ(model.AlertEntries({"beta"}, kNone), (std::vector<std::string>{"(None)", "beta"}));
  model.OnReply("0,0,60,0,");
  EXPECT_EQ(model.AlertEntries({}, kNone), (std::vector<std::string>{"(None)"}));
  EXPECT_EQ(model.AlertText(kNone), "(None)");
}

}  // namespace
}  // namespace gw
