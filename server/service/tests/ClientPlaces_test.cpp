#include "server/service/ClientPlaces.h"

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

}  // namespace
