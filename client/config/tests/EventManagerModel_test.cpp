// The event manager's decisions: reply 515 as the controls show it, the coupled shutdown boxes,
// the delays and what goes back, request 517, the timing warnings, and the recipient list of
// reply 550.
#include "client/config/EventManagerModel.h"

#include <gtest/gtest.h>

namespace gw {
namespace {

// Reply 515's body for `event` with the delays in the reply's own order: paging, first
// broadcast, interval, command, OS, UPS, remote message.
std::string Body(int event, const std::string& mask, const std::array<std::string, 7>& d,
                 const std::string& recipient = "Ann", const std::string& setFile = "on.sh",
                 const std::string& clearFile = "off.sh") {
  return std::to_string(event) + "," + mask + "," + d[0] + "," + recipient + "," + d[1] + "," + d[2] + "," + d[3] +
         "," + setFile + "," + clearFile + "," + d[4] + "," + d[5] + "," + d[6];
}

EventManagerModel Shown(const std::string& body, int event = 0) {
  EventManagerModel model;
  model.SelectEvent(event);
  const auto reply = ReadEventActionsReply(body);
  EXPECT_TRUE(reply.has_value()) << body;
  if (reply) {
    EXPECT_TRUE(model.OnEventActions(*reply)) << body;
  }
  return model;
}

const std::array<std::string, 7> kDelays = {"30", "15", "300", "60", "120", "300", "60"};

TEST(EventManagerModel, Reply515FillsTheBoxesDelaysFilesAndRecipient) {
  const EventManagerModel model = Shown(Body(2, "11011010", kDelays, "Bob"), 2);
  EXPECT_EQ(model.ShownEvent(), 2);
  EXPECT_FALSE(model.Waiting());
  const bool expected[] = {true, true, false, true, true, false, true};
  for (int a = 0; a < kEventActionCount; ++a) EXPECT_EQ(model.Checked(a), expected[a]) << a;
  EXPECT_EQ(model.Position(kPagingDelay), 2);
  EXPECT_EQ(model.Position(kFirstBroadcastDelay), 1);
  EXPECT_EQ(model.Position(kBroadcastInterval), 20);
  EXPECT_EQ(model.Position(kCommandDelay), 4);
  EXPECT_EQ(model.Position(kOsShutdownDelay), 8);
  EXPECT_EQ(model.Position(kUpsShutdownDelay), 20);
  EXPECT_EQ(model.Position(kRemoteMessageDelay), 4);
  EXPECT_EQ(model.SetFile(), "on.sh");
  EXPECT_EQ(model.ClearFile(), "off.sh");
  EXPECT_EQ(model.EventRecipient(), "Bob");
}

TEST(EventManagerModel, AReplyForAnotherEventChangesNothingAndTheSelectedOneWaitsForItsOwn) {
  EventManagerModel model = Shown(Body(0, "1", kDelays));
  model.SelectEvent(1);
  EXPECT_TRUE(model.Waiting());
  EXPECT_FALSE(model.OnEventActions(*ReadEventActionsReply(Body(3, "0", kDelays))));
  EXPECT_EQ(model.ShownEvent(), 0);
  EXPECT_TRUE(model.Checked(kBroadcastAction));
  // Nothing is saved while the controls still hold event 0's actions.
  const auto verdict = model.SaveRequest("", "", "");
  EXPECT_TRUE(verdict.request.empty());
  EXPECT_FALSE(verdict.message.empty());
  EXPECT_TRUE(model.OnEventActions(*ReadEventActionsReply(Body(1, "0", kDelays))));
  EXPECT_FALSE(model.Waiting());
  EXPECT_EQ(model.SaveRequest("", "", "").request.rfind("517,1,", 0), 0u);
}

TEST(EventManagerModel, MalformedRepliesAreRefusedWhole) {
  for (const char* body : {"", "0", "0,1,2,3,4,5,6,7,8,9,10", "x,1,2,3,4,5,6,7,8,9,10,11", "-1,1,2,3,4,5,6,7,8,9,10,11"}) {
    EXPECT_FALSE(ReadEventActionsReply(body).has_value()) << body;
  }
  const auto reply = ReadEventActionsReply("1,01,2,Ann,4,5,6,a.sh,b.sh,9,10,11,12");
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->delays[kRemoteMessageDelay], "11,12");  // the rest of the body
}

TEST(EventManagerModel, MasksOfAnyLengthShowTheirFirstSevenPositionsAndSendEight) {
  struct Case {
    const char* mask;
    const char* sent;
  };
  for (const Case& c : {Case{"101", "10100000"}, Case{"", "00000000"}, Case{"11111111", "11111110"},
                        Case{"111111111111", "11111110"}, Case{"1x1y", "10100000"}, Case{"00011001", "00011000"}}) {
    const EventManagerModel model = Shown(Body(0, c.mask, kDelays));
    EXPECT_EQ(model.Mask(), c.sent) << c.mask;
    // "The eighth mask character is always '0' in what the client sends."
    const std::string request = model.SaveRequest("", "", "").request;
    EXPECT_EQ(request.substr(0, 15), std::string("517,0,") + c.sent + ",") << c.mask;
  }
}

TEST(EventManagerModel, TheOsShutdownCannotBeSwitchedOffWhileTheUpsShutdownIsOn) {
  struct Case {
    const char* mask;
    int action;
    bool checked;
    bool os;
    bool ups;
  };
  const Case cases[] = {
      // With "UPS Shutdown Enabled" checked, unchecking "Operating System Shutdown Enabled"
      // leaves it checked.
      {"00011", kOsShutdownAction, false, true, true},
      // Checking the UPS shutdown checks the OS shutdown.
      {"00000", kUpsShutdownAction, true, true, true},
      {"00010", kOsShutdownAction, false, false, false},
      {"00011", kUpsShutdownAction, false, true, false},
  };
  for (const Case& c : cases) {
    EventManagerModel model = Shown(Body(0, c.mask, kDelays));
    model.Click(c.action, c.checked);
    EXPECT_EQ(model.Checked(kOsShutdownAction), c.os) << c.mask << " " << c.action;
    EXPECT_EQ(model.Checked(kUpsShutdownAction), c.ups) << c.mask << " " << c.action;
  }
  // A server mask with the UPS shutdown on and the OS shutdown off is shown unchanged.
  const EventManagerModel model = Shown(Body(0, "00001", kDelays));
  EXPECT_FALSE(model.Checked(kOsShutdownAction));
  EXPECT_TRUE(model.Checked(kUpsShutdownAction));
}

TEST(EventManagerModel, DelaysShowOnTheScaleAndUntouchedOnesGoBackAsReceived) {
  struct Case {
    const char* received;
    std::int32_t position;
    std::int32_t sentUntouched;
  };
  const Case cases[] = {
      {"299", 19, 299},          // shown as 285 seconds, sent back as 299
      {"43200", 735, 43200},
      {"50000", 735, 50000},     // beyond the scale: the spin stops at 12 hours
      {"2147483", 735, 2147483},
      {"2147484", 735, 43200},   // more than the server keeps
      {"99999999999", 735, 43200},
      {"-5", 1, 15},
      {"12abc", 1, 15},
      {"", 1, 15},
      {"0", 0, 0},
  };
  for (const Case& c : cases) {
    std::array<std::string, 7> delays = kDelays;
    delays[4] = c.received;  // the OS shutdown delay
    EventManagerModel model = Shown(Body(0, "0", delays));
    EXPECT_EQ(model.Position(kOsShutdownDelay), c.position) << c.received;
    EXPECT_EQ(model.Seconds(kOsShutdownDelay), c.sentUntouched) << c.received;
    const std::string request = model.SaveRequest("", "", "Ann").request;
    EXPECT_NE(request.find(",," + std::to_string(c.sentUntouched) + ",300,60"), std::string::npos) << request;
  }
  // A touched delay goes as its position's seconds; moved back, as received again.
  std::array<std::string, 7> delays = kDelays;
  delays[4] = "299";
  EventManagerModel model = Shown(Body(0, "0", delays));
  model.SpinChanged(kOsShutdownDelay, 20);
  EXPECT_EQ(model.Seconds(kOsShutdownDelay), 300);
  EXPECT_EQ(model.LabelPosition(kOsShutdownDelay), 20);
  model.SpinChanged(kOsShutdownDelay, 19);
  EXPECT_EQ(model.Seconds(kOsShutdownDelay), 299);
}

TEST(EventManagerModel, ZeroShowsNoneOnlyForTheBroadcastInterval) {
  // "A broadcast interval of 0 seconds shows 'None'; any other delay of 0 seconds shows as
  // seconds."
  const EventManagerModel model = Shown(Body(0, "1", {"0", "0", "0", "0", "0", "0", "0"}));
  for (int k = 0; k < kEventDelayCount; ++k) {
    EXPECT_EQ(model.Position(k), 0) << k;
    EXPECT_EQ(model.LabelPosition(k), 0) << k;
    EXPECT_EQ(model.Seconds(k), 0) << k;
    EXPECT_EQ(EventManagerModel::ShowsNone(k), k == kBroadcastInterval) << k;
  }
}

TEST(EventManagerModel, TheUpsShutdownSpinCannotGoBelowSixtySeconds) {
  EventManagerModel model = Shown(Body(0, "00011", kDelays));
  for (long position : {-3L, 0L, 1L, 3L, 4L}) {
    model.SpinChanged(kUpsShutdownDelay, position);
    EXPECT_EQ(model.Position(kUpsShutdownDelay), 4) << position;
    EXPECT_EQ(model.Seconds(kUpsShutdownDelay), 60) << position;
  }
  model.SpinChanged(kUpsShutdownDelay, 900);
  EXPECT_EQ(model.Position(kUpsShutdownDelay), 735);
  model.SpinChanged(kPagingDelay, 0);
  EXPECT_EQ(model.Position(kPagingDelay), 1);
}

TEST(EventManagerModel, Request517HasTwelveFieldsInTheServersOrder) {
  EventManagerModel model = Shown(Body(4, "10101100", {"30", "15", "300", "60", "120", "300", "60"}, "Ann"), 4);
  EXPECT_EQ(model.SaveRequest("on.sh", "", "Ann").request, "517,4,10101100,30,Ann,15,300,60,on.sh,,120,300,60");
  // No event selected: nothing to send, nothing to say.
  EventManagerModel none;
  EXPECT_TRUE(none.SaveRequest("", "", "").request.empty());
  EXPECT_TRUE(none.SaveRequest("", "", "").message.empty());
}

TEST(EventManagerModel, CommandFilesAreCheckedAsTheServerChecksThem) {
  const EventManagerModel model = Shown(Body(0, "001", kDelays));
  struct Case {
    std::string file;
    bool sent;
  };
  const Case cases[] = {{"", true},           {"run_me-1.sh", true}, {std::string(255, 'a'), true},
                        {"../x", false},      {"/bin/sh", false},    {".hidden", false},
                        {"-rf", false},       {"a b", false},        {"a;b", false},
                        {"a,b", false},       {"a|b", false},        {std::string(256, 'a'), false}};
  for (const Case& c : cases) {
    for (int field = 0; field < 2; ++field) {
      const auto verdict = field == 0 ? model.SaveRequest(c.file, "", "") : model.SaveRequest("", c.file, "");
      EXPECT_EQ(!verdict.request.empty(), c.sent) << c.file;
      EXPECT_EQ(verdict.message.empty(), c.sent) << c.file;
    }
  }
}

TEST(EventManagerModel, TheFourTimingWarningsInTheirOrder) {
  const std::string ups = "Warning: The UPS will shutdown before the OS has completed its shutdown";
  const std::string might = "Warning: The OS might not complete its shutdown before the UPS is shutdown";
  const std::string noOs = "Warning: The event will shutdown the UPS without first performing an OS shutdown";
  const std::string remote =
      "Warning: The OS might complete its shutdown before the Remote Shutdown Clients start their shutdowns";
  struct Case {
    const char* mask;
    const char* os;
    const char* upsDelay;
    const char* remoteDelay;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"00011", "120", "60", "0", {ups}},
      {"00011", "120", "180", "0", {might}},
      {"00011", "120", "181", "0", {}},
      {"00001", "120", "600", "0", {noOs}},
      {"000101", "120", "600", "120", {remote}},
      {"000101", "120", "600", "119", {}},
      {"000111", "300", "60", "300", {ups, remote}},
      {"000001", "120", "60", "300", {}},
  };
  for (const Case& c : cases) {
    const EventManagerModel model = Shown(Body(0, c.mask, {"0", "0", "0", "0", c.os, c.upsDelay, c.remoteDelay}));
    EXPECT_EQ(model.TimingWarnings(), c.warnings) << c.mask << " " << c.os << " " << c.upsDelay;
  }
}

TEST(RecipientListModel, Reply550RefillsTheListAndPicksTheRecipient) {
  RecipientListModel list;
  std::string eventRecipient = "Ann";
  // "Two recipient names of which one begins the other (such as Ann and Anne) both appear", and
  // the shorter one is selected for an event whose recipient it is.
  auto refill = list.OnRecipientList("Anne,Ann,,Bob", "", eventRecipient);
  EXPECT_EQ(list.Names(), (std::vector<std::string>{"Ann", "Anne", "Bob"}));
  EXPECT_EQ(refill.select, "Ann");
  EXPECT_EQ(list.Chosen(), "Ann");
  EXPECT_FALSE(refill.changed);

  // The recipient dialog picked Bob: the refill selects him, a pending change.
  list.SetChosen("Bob");
  refill = list.OnRecipientList("Ann,Anne,Bob", "Ann", eventRecipient);
  EXPECT_EQ(refill.select, "Bob");
  EXPECT_TRUE(refill.changed);

  // Names compare exactly; the same name twice is listed once.
  refill = list.OnRecipientList("bob,Bob,Bob", "Bob", eventRecipient);
  EXPECT_EQ(list.Names(), (std::vector<std::string>{"Bob", "bob"}));
  EXPECT_EQ(refill.select, "Bob");

  // The last recipient deleted: the list empties.
  refill = list.OnRecipientList("", "Bob", eventRecipient);
  EXPECT_TRUE(list.Names().empty());
  EXPECT_EQ(refill.select, "");

  // A hundred names.
  std::string body;
  for (int i = 0; i < 100; ++i) body += (i ? "," : "") + std::string("R") + std::to_string(1000 + i);
  list.OnRecipientList(body, "", eventRecipient);
  EXPECT_EQ(list.Names().size(), 100u);
  EXPECT_EQ(list.Names().front(), "R1000");
}

TEST(RecipientListModel, TheFirstRefillKeepsTheShownTextElseTheEventsRecipient) {
  RecipientListModel list;
  std::string eventRecipient = "Bob";
  auto refill = list.OnRecipientList("Ann,Bob", "Ann", eventRecipient);
  EXPECT_EQ(refill.select, "Ann");
  EXPECT_EQ(eventRecipient, "Ann");

  RecipientListModel other;
  eventRecipient = "Bob";
  refill = other.OnRecipientList("Ann,Bob", "Zed", eventRecipient);
  EXPECT_EQ(refill.select, "Bob");
  EXPECT_EQ(other.Chosen(), "Bob");
  EXPECT_EQ(eventRecipient, "Bob");
}

}  // namespace
}  // namespace gw
