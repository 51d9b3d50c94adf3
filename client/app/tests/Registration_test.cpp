// The registration's texts and the reading of reply 101, and where each reply code goes.
#include <gtest/gtest.h>

#include "client/app/Registration.h"
#include "client/app/ReplyRoutes.h"

namespace {

// Every hello begins "100,10,1,1,". Over TCP the host follows and then the client name, while
// locally only the client name follows; an empty name leaves the trailing comma.
TEST(Registration, HelloOnEachLink) {
  EXPECT_EQ(gw::TcpHello("UPSHOST", "PC-7"), "100,10,1,1,UPSHOST,PC-7");
  EXPECT_EQ(gw::TcpHello("UPSHOST", ""), "100,10,1,1,UPSHOST,");
  EXPECT_EQ(gw::LocalHello("PC-7"), "100,10,1,1,PC-7");
  EXPECT_EQ(gw::LocalHello(""), "100,10,1,1,");
}

// Logging in before the hello is chosen only for error 87 over TCP by a user not yet logged in.
// Every other combination in the table answers false.
TEST(Registration, OnlyAHelloWithoutLoginRefusedForRoomOverTcpLogsInFirst) {
  const struct {
    int error;
    bool tcp;
    bool loggedIn;
    bool loginFirst;
  } cases[] = {
      {87, true, false, true},    // the places without login are taken: the users' are open
      {87, true, true, false},    // a logged-in user's hello was refused: nothing more to reach
      {87, false, false, false},  // the local link has no places to share
      {100, true, false, false},  // a version or name the server refuses
      {0, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.error) + (c.tcp ? " tcp" : " local") + (c.loggedIn ? " logged in" : ""));
    EXPECT_EQ(gw::LogInBeforeHello(c.error, c.tcp, c.loggedIn), c.loginFirst);
  }
}

// A body with fewer than two numbers is Malformed. Non-numeric fields read as 0, so "x,y,z"
// becomes TooOld 0.0 rather than Malformed. In these cases 10.1 and 11.0 are accepted, and 9.7,
// 0.0 and -3.1 are too old.
TEST(Registration, ReplyBodyDecidesAcceptance) {
  using V = gw::RegisterVerdict;
  const struct {
    const char* body;
    V verdict;
    int major;
    int minor;
  } cases[] = {
      {"10,1,0", V::Accepted, 10, 1},
      {"11,0,2", V::Accepted, 11, 0},
      {"9,5,0", V::TooOld, 9, 5},
      {"9,7", V::TooOld, 9, 7},
      {"0,0,0", V::TooOld, 0, 0},
      {"-3,1,0", V::TooOld, -3, 1},
      {"10", V::Malformed, 0, 0},
      {"", V::Malformed, 0, 0},
      {"x,y,z", V::TooOld, 0, 0},
  };
  for (const auto& c : cases) {
    const gw::RegisterAnswer answer = gw::ReadRegisterReply(c.body);
    EXPECT_EQ(answer.verdict, c.verdict) << c.body;
    // Major and minor are compared only when the body was readable; for Malformed their values are
    // not checked.
    if (c.verdict != V::Malformed) {
      EXPECT_EQ(answer.major, c.major) << c.body;
      EXPECT_EQ(answer.minor, c.minor) << c.body;
    }
  }
  // The message puts the client's 10.1 beside the numbers the server sent.
  EXPECT_EQ(gw::VersionMismatchText(9, 5), "Gridwarden Client 10.1 cannot connect to Server 9.5");
}

TEST(Registration, SevenRequestsInTheirOrder) {
  // The requests go out in this order, so the order is compared as a whole sequence and not as a
  // set.
  const std::vector<std::string> requests(gw::kRegistrationRequests.begin(), gw::kRegistrationRequests.end());
  EXPECT_EQ(requests, (std::vector<std::string>{"310", "300", "400", "205", "320", "350", "150"}));
}

// Several codes can share an action: 550 and 552 both go to RecipientReply, and 701 to 703 all go
// to the schedule slot. Codes not routed, including 0 and negatives, are ignored.
TEST(ReplyRoutes, EachCodeGoesWhereItBelongs) {
  using A = gw::ReplyAction;
  const struct {
    int code;
    A action;
    int slot;
  } cases[] = {
      {101, A::Register, 0},         {102, A::RegisterFailed, 0},     {103, A::ServerExit, 0},
      {105, A::LoginAccepted, 0},    {106, A::LoginRefused, 0},       {108, A::LoginChallenge, 0},
      {121, A::ToDialog, gw::SLOT_SHUTDOWN_CLIENTS},                     {151, A::LoggingSettings, 0},
      {201, A::VariableValues, 0},   {203, A::VariableDetail, 0},     {204, A::VariableDefinitions, 0},
      {221, A::ToDialog, gw::SLOT_THRESHOLD},                           {301, A::Status, 0},
      {311, A::ServerInfo, 0},       {321, A::DisplayConfig, 0},      {351, A::UserControls, 0},
      {381, A::ToDialog, gw::SLOT_TRANSFER_JOB},                         {401, A::EventDefinitions, 0},
      {402, A::EventState, 0},       {403, A::AlarmUpdate, 0},        {510, A::EventActionMask, 0},
      {515, A::EventInfo, 0},        {517, A::EventInfoChanged, 0},   {550, A::RecipientReply, 0},
      {552, A::RecipientReply, 0},   {701, A::ToDialog, gw::SLOT_SCHEDULE},
      {702, A::ToDialog, gw::SLOT_SCHEDULE},                            {703, A::ToDialog, gw::SLOT_SCHEDULE},
      {803, A::TransferStatus, 0},
      // Ignored: notices meant for others, the keep-alive's answer, error replies.
      {100, A::Ignore, 0},           {104, A::Ignore, 0},             {107, A::Ignore, 0},
      {122, A::Ignore, 0},           {123, A::Ignore, 0},             {152, A::Ignore, 0},
      {191, A::Ignore, 0},           {505, A::Ignore, 0},             {507, A::Ignore, 0},
      {900, A::Ignore, 0},           {904, A::Ignore, 0},             {906, A::Ignore, 0},
      {0, A::Ignore, 0},             {-101, A::Ignore, 0},
  };
  for (const auto& c : cases) {
    const gw::ReplyRoute route = gw::RouteOfReply(c.code);
    EXPECT_EQ(route.action, c.action) << c.code;
    // The slot is compared only for ToDialog routes, because other routes carry no meaningful slot
    // in these cases.
    if (c.action == A::ToDialog) {
      EXPECT_EQ(route.slot, c.slot) << c.code;
    }
  }
}

}  // namespace
