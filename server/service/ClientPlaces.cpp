/*
 * Turns the MaxConnections setting into the size of each share of registered places, decides which
 * share a hello would go beyond, orders connections in the turns, and words the refusal reply and
 * log line. Every share size comes from Places, which raises N to at least one, so each size is at
 * least one. FullShare weighs the held counts against those sizes in a fixed order, and
 * NoRoomLogLine names the size of the share FullShare reported.
 */
#include "ClientPlaces.h"

#include "server/interfaces/ClientNotifier.h"

#include <algorithm>

namespace {

// A zero or negative setting counts as one place, so every share below is at least one place.
int Places(int maxConnections) { return std::max(1, maxConnections); }

}  // namespace

// Half of N by integer division: 256 gives 128, and 1 gives 0, which is raised to 1.
int MonitorPlaces(int maxConnections) { return std::max(1, Places(maxConnections) / 2); }

int WithoutLoginPlaces(int maxConnections) {
  const int places = Places(maxConnections);
  // A sixteenth is kept back; below 16, places / 16 is 0 and the whole of N is allowed (10 gives
  // 10).
  return places - places / 16;
}

int MonitorAndUserPlaces(int maxConnections) {
  const int places = Places(maxConnections);
  // A quarter is kept back: 256 gives 192, and 3 gives 3 - 0 = 3.
  return std::max(1, places - places / 4);
}

int LoginUnderWayPlaces(int maxConnections) {
  const int places = Places(maxConnections);
  // The sixteenth that WithoutLoginPlaces keeps back, at least one: 256 gives 16, and 10 gives 0,
  // which is raised to 1.
  return std::max(1, places - WithoutLoginPlaces(maxConnections));
}

bool ComesFirstInTurns(const LastTurn& turn, std::uint64_t id, const LastTurn& otherTurn, std::uint64_t otherId) {
  // Between different turns, having had no turn comes first, then the earlier time; with the same
  // turn, the larger (newer) id comes first.
  if (turn != otherTurn) return !turn || (otherTurn && *turn < *otherTurn);
  return id > otherId;
}

HelloPlace HelloPlaceOf(int clientClass, bool loggedIn) {
  if (loggedIn) return HelloPlace::LoggedInUser;
  return clientClass == CLIENT_CLASS_SHUTDOWN ? HelloPlace::ShutdownClient : HelloPlace::Monitor;
}

PlaceShare FullShare(const PlacesHeld& held, HelloPlace place, int maxConnections) {
  const int withoutLogin = held.monitors + held.shutdownClients;
  const int monitorsAndUsers = held.monitors + held.loggedInUsers;
  // The total is checked first, so once N registered places are held every place hears All,
  // whatever the other shares hold.
  if (withoutLogin + held.loggedInUsers >= Places(maxConnections)) return PlaceShare::All;
  switch (place) {
    case HelloPlace::ShutdownClient:
      // At N = 256, a third shutdown client from one address is refused here before the shared
      // limits are looked at.
      if (held.shutdownClientsFromAddress >= kShutdownPlacesPerAddress) return PlaceShare::AddressShutdownClients;
      if (withoutLogin >= WithoutLoginPlaces(maxConnections)) return PlaceShare::WithoutLogin;
      return PlaceShare::None;
    case HelloPlace::Monitor:
      // A monitor meets its own half first, then the two shares it also counts against.
      if (held.monitors >= MonitorPlaces(maxConnections)) return PlaceShare::Monitors;
      if (withoutLogin >= WithoutLoginPlaces(maxConnections)) return PlaceShare::WithoutLogin;
      if (monitorsAndUsers >= MonitorAndUserPlaces(maxConnections)) return PlaceShare::MonitorsAndUsers;
      return PlaceShare::None;
    case HelloPlace::LoggedInUser:
      // A logged-in user counts only against the monitors-and-users share, so the places beyond it
      // stay for shutdown clients.
      if (monitorsAndUsers >= MonitorAndUserPlaces(maxConnections)) return PlaceShare::MonitorsAndUsers;
      return PlaceShare::None;
  }
  // Reached only when place holds a value outside the three enumerators, which is then given room.
  return PlaceShare::None;
}

namespace {

const char* PlaceName(HelloPlace place) {
  switch (place) {
    case HelloPlace::ShutdownClient:
      return "shutdown client";
    case HelloPlace::LoggedInUser:
      return "logged-in user's client";
    case HelloPlace::Monitor:
      // Monitor, and any value outside the enumerators, take the name after the switch.
      break;
  }
  return "monitoring client";
}

}  // namespace

std::string NoRoomReply(HelloPlace place) { return std::string("102,87,No room for another ") + PlaceName(place); }

std::string NoRoomLogLine(HelloPlace place, PlaceShare share, int maxConnections, const std::string& address) {
  std::string line = PlaceName(place);
  // Upper-cases the first letter by its ASCII offset; each name above begins with a lower-case
  // letter.
  line[0] = static_cast<char>(line[0] - 'a' + 'A');
  line += " refused: ";
  switch (share) {
    case PlaceShare::AddressShutdownClients:
      return line + std::to_string(kShutdownPlacesPerAddress) + " shutdown clients without login from " + address +
             " are the most allowed";
    case PlaceShare::Monitors:
      return line + std::to_string(MonitorPlaces(maxConnections)) +
             " monitoring clients without login are the most allowed, the other places are kept for shutdown clients "
             "and logged-in users";
    case PlaceShare::WithoutLogin:
      return line + std::to_string(WithoutLoginPlaces(maxConnections)) +
             " clients without login are the most allowed, the other places are kept for logged-in users";
    case PlaceShare::MonitorsAndUsers:
      return line + std::to_string(MonitorAndUserPlaces(maxConnections)) +
             " monitoring clients and logged-in users are the most allowed, the other places are kept for shutdown "
             "clients";
    case PlaceShare::All:
      return line + std::to_string(Places(maxConnections)) + " registered clients are the most allowed";
    case PlaceShare::None:
      // None names no share, so only the prefix ending in " refused: " is returned.
      break;
  }
  return line;
}
