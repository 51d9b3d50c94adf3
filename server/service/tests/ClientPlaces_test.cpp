#include "server/service/ClientPlaces.h"
#include "server/service/PlaceTurns.h"

#include "server/interfaces/ClientNotifier.h"

#include <gtest/gtest.h>

namespace {

TEST(ClientPlaces, SharesOfTheDefaultCap) {
  EXPECT_EQ(MonitorPlaces(256), 128);
  EXPECT_EQ(WithoutLoginPlaces(256), 240);
  EXPECT_EQ(MonitorAndUserPlaces(256), 192);
  // Logins under way before a hello: the places kept for logged-in users, so that with the
  // clients without login they never take more than the cap.
  EXPECT_EQ(LoginUnderWayPlaces(256), 16);
  EXPECT_EQ(WithoutLoginPlaces(256) + LoginUnderWayPlaces(256), 256);
  EXPECT_EQ(LoginUnderWayPlaces(15), 1);
  // A tiny cap still lets one client of each kind in.
  for (const int cap : {0, 1}) {
    EXPECT_EQ(LoginUnderWayPlaces(cap), 1) << cap;
    EXPECT_EQ(MonitorPlaces(cap), 1) << cap;
    EXPECT_EQ(WithoutLoginPlaces(cap), 1) << cap;
    EXPECT_EQ(MonitorAndUserPlaces(cap), 1) << cap;
  }
  EXPECT_EQ(WithoutLoginPlaces(15), 15);  // a sixteenth of a small cap is no place
  EXPECT_EQ(WithoutLoginPlaces(16), 15);
}

TEST(ClientPlaces, ThePlaceAHelloAsksFor) {
  EXPECT_EQ(HelloPlaceOf(CLIENT_CLASS_SHUTDOWN, false), HelloPlace::ShutdownClient);
  EXPECT_EQ(HelloPlaceOf(CLIENT_CLASS_MONITOR, false), HelloPlace::Monitor);
  EXPECT_EQ(HelloPlaceOf(0, false), HelloPlace::Monitor);
  EXPECT_EQ(HelloPlaceOf(7, false), HelloPlace::Monitor);
  EXPECT_EQ(HelloPlaceOf(CLIENT_CLASS_SHUTDOWN, true), HelloPlace::LoggedInUser);
  EXPECT_EQ(HelloPlaceOf(CLIENT_CLASS_MONITOR, true), HelloPlace::LoggedInUser);
}

TEST(ClientPlaces, EachHelloFindsItsShareFullOrNot) {
  using P = HelloPlace;
  using S = PlaceShare;
  const struct {
    const char* name;
    PlacesHeld held;  // monitors, shutdown clients, logged-in users, shutdown clients from the address
    HelloPlace place;
    PlaceShare full;
  } cases[] = {
      {"an empty server", {0, 0, 0, 0}, P::ShutdownClient, S::None},
      {"the address's second shutdown client", {0, 1, 0, 1}, P::ShutdownClient, S::None},
      {"the address's third shutdown client", {0, 2, 0, 2}, P::ShutdownClient, S::AddressShutdownClients},
      {"a shutdown client when monitors hold their half", {128, 100, 0, 0}, P::ShutdownClient, S::None},
      {"a shutdown client when logged-in users hold the rest", {128, 0, 64, 0}, P::ShutdownClient, S::None},
      {"a shutdown client when clients without login hold theirs", {128, 112, 0, 0}, P::ShutdownClient,
       S::WithoutLogin},
      {"the last monitoring place", {127, 0, 0, 0}, P::Monitor, S::None},
      {"monitors hold their half", {128, 0, 0, 0}, P::Monitor, S::Monitors},
      {"a monitor when shutdown clients fill the places without login", {100, 140, 0, 0}, P::Monitor,
       S::WithoutLogin},
      {"a monitor when logged-in users hold theirs", {100, 0, 92, 0}, P::Monitor, S::MonitorsAndUsers},
      {"a logged-in user when monitors hold their half", {128, 0, 63, 0}, P::LoggedInUser, S::None},
      {"a logged-in user when shutdown clients fill the places without login", {128, 112, 0, 0}, P::LoggedInUser,
       S::None},
      {"logged-in users and monitors hold three quarters", {128, 0, 64, 0}, P::LoggedInUser, S::MonitorsAndUsers},
      {"logged-in users alone hold three quarters", {0, 0, 192, 0}, P::LoggedInUser, S::MonitorsAndUsers},
      // Registered clients never hold more than the cap together.
      {"a logged-in user when shutdown clients and users hold every place", {0, 240, 16, 0}, P::LoggedInUser, S::All},
      {"a shutdown client when shutdown clients and users hold every place", {0, 200, 56, 0}, P::ShutdownClient,
       S::All},
      {"a shutdown client beside the last place", {0, 200, 55, 0}, P::ShutdownClient, S::None},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FullShare(c.held, c.place, 256), c.full) << c.name;
  }
}

TEST(ClientPlaces, RefusalsSayWhatWasFull) {
  EXPECT_EQ(NoRoomReply(HelloPlace::Monitor), "102,87,No room for another monitoring client");
  EXPECT_EQ(NoRoomReply(HelloPlace::ShutdownClient), "102,87,No room for another shutdown client");
  EXPECT_EQ(NoRoomReply(HelloPlace::LoggedInUser), "102,87,No room for another logged-in user's client");
  EXPECT_EQ(NoRoomLogLine(HelloPlace::ShutdownClient, PlaceShare::All, 256, "127.0.0.9"),
            "Shutdown client refused: 256 registered clients are the most allowed");
  EXPECT_EQ(NoRoomLogLine(HelloPlace::ShutdownClient, PlaceShare::AddressShutdownClients, 256, "127.0.0.9"),
            "Shutdown client refused: 2 shutdown clients without login from 127.0.0.9 are the most allowed");
  EXPECT_EQ(NoRoomLogLine(HelloPlace::Monitor, PlaceShare::Monitors, 256, "127.0.0.9"),
            "Monitoring client refused: 128 monitoring clients without login are the most allowed, the other places "
            "are kept for shutdown clients and logged-in users");
  EXPECT_EQ(NoRoomLogLine(HelloPlace::LoggedInUser, PlaceShare::MonitorsAndUsers, 256, "127.0.0.9"),
            "Logged-in user's client refused: 192 monitoring clients and logged-in users are the most allowed, the "
            "other places are kept for shutdown clients");
}

// The turns (rule 3): an address that has had no turn before every one that has; of those the
// newest connection first; then the address whose turn is longest past; of one address, or of
// addresses whose turns fell at once, the newest connection first.
TEST(ClientPlaces, TheTurnsOrderConnectionsByTheirAddressesLastTurnsThenNewestFirst) {
  const auto at = [](int seconds) -> LastTurn { return std::chrono::steady_clock::time_point(std::chrono::seconds(seconds)); };
  const LastTurn none;
  const struct {
    LastTurn turn;
    std::uint64_t id;
    LastTurn otherTurn;
    std::uint64_t otherId;
    bool first;
  } cases[] = {
      {none, 1, at(5), 9, true},    // no turn yet: before an address that has had one, however new that one
      {at(5), 9, none, 1, false},
      {none, 7, none, 3, true},     // neither: the newer connection
      {none, 3, none, 7, false},
      {at(1), 3, at(5), 7, true},   // the older turn first, however old the connection
      {at(5), 7, at(1), 3, false},
      {at(5), 7, at(5), 3, true},   // the same turn: the newer connection
      {at(5), 3, at(5), 7, false},
      {at(5), 3, at(5), 3, false},  // not before itself
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ComesFirstInTurns(c.turn, c.id, c.otherTurn, c.otherId), c.first)
        << (c.turn ? "turned" : "none") << " #" << c.id << " vs " << (c.otherTurn ? "turned" : "none") << " #" << c.otherId;
  }
}

// An address keeps its last turn until a login of it is accepted; beyond the addresses kept, the
// oldest turns are forgotten, never the newest.
TEST(PlaceTurns, AnAddressKeepsItsLastTurnUntilALoginOfItIsAcceptedOrItIsAmongTheOldest) {
  CPlaceTurns turns;
  const auto at = [](int seconds) { return std::chrono::steady_clock::time_point(std::chrono::seconds(seconds)); };
  EXPECT_FALSE(turns.Of("127.0.0.1").has_value());
  turns.Took("127.0.0.1", at(1));
  turns.Took("127.0.0.1", at(3));
  EXPECT_EQ(turns.Of("127.0.0.1"), LastTurn(at(3)));
  turns.Forget("127.0.0.1");
  EXPECT_FALSE(turns.Of("127.0.0.1").has_value());
  for (std::size_t i = 0; i < CPlaceTurns::kAddressesKept; ++i) {
    turns.Took("10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256), at(100 + static_cast<int>(i)));
  }
  turns.Took("192.168.0.1", at(100000));
  EXPECT_FALSE(turns.Of("10.0.0.0").has_value());  // the oldest
  EXPECT_TRUE(turns.Of("10.0.15.255").has_value());  // the newest before it
  EXPECT_EQ(turns.Of("192.168.0.1"), LastTurn(at(100000)));
}

}  // namespace
