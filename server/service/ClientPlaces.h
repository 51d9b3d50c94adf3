// Which registered clients (a hello answered 101) may hold the places of MaxConnections. Saying
// hello needs no login, so without shares a peer could take every place with hellos of one
// class and a real shutdown client, which must hear of a shutdown, would be closed at once.
// With N = MaxConnections:
//
//   - a shutdown client without login: at most kShutdownPlacesPerAddress from one address (a
//     machine runs one or two);
//   - a monitoring client without login (a hello of any other class): at most MonitorPlaces,
//     half of N (128 of 256);
//   - clients without login together: at most WithoutLoginPlaces, N less a sixteenth (240 of
//     256), the rest kept for users who logged in;
//   - monitoring clients without login and logged-in users' clients together: at most
//     MonitorAndUserPlaces, three quarters of N (192 of 256), the rest kept for shutdown
//     clients.
//
// So a flood of hellos of any class from fewer than (WithoutLoginPlaces - MonitorPlaces) /
// kShutdownPlacesPerAddress addresses (56 at the defaults) leaves room for a real shutdown
// client, and a flood of logged-in users' hellos leaves a quarter. (A shutdown client whose
// address holds its share with one of the same name replaces that one: CClientService.)
//
// Pure functions: any thread.
#pragma once

#include <string>

inline constexpr int kShutdownPlacesPerAddress = 2;

int MonitorPlaces(int maxConnections);
int WithoutLoginPlaces(int maxConnections);
int MonitorAndUserPlaces(int maxConnections);
// Logins under way before a hello (the first message answered, the proof not yet come): at most
// the places kept for logged-in users, a sixteenth of N (16 of 256); they also count with the
// monitoring clients and logged-in users against MonitorAndUserPlaces. So they take neither the
// places kept for shutdown clients nor, with clients without login, more than N: a flood of
// logins begun and hellos from fewer than 56 addresses still leaves room for a shutdown client.
int LoginUnderWayPlaces(int maxConnections);

// What a hello asks a place as.
enum class HelloPlace { Monitor, ShutdownClient, LoggedInUser };
HelloPlace HelloPlaceOf(int clientClass, bool loggedIn);

// The registered clients that hold places, by what they hold them as (the asking connection
// itself left out); `shutdownClientsFromAddress` counts the asker's address only.
struct PlacesHeld {
  int monitors = 0;
  int shutdownClients = 0;
  int loggedInUsers = 0;
  int shutdownClientsFromAddress = 0;
};

// The share a hello would go beyond, or None when it has room.
enum class PlaceShare { None, AddressShutdownClients, Monitors, WithoutLogin, MonitorsAndUsers };
PlaceShare FullShare(const PlacesHeld& held, HelloPlace place, int maxConnections);

// The answer to a hello refused for want of a place: "102,87,No room for another ..." (87 is
// EUSERS, "too many users"; the client may try again later).
std::string NoRoomReply(HelloPlace place);
// The log line of such refusals, without the count: which share was full and what it keeps
// room for (`address`: the asker's, named by the share per address).
std::string NoRoomLogLine(HelloPlace place, PlaceShare share, int maxConnections, const std::string& address);
