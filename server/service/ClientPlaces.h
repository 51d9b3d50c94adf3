// Who holds the server's connections, and who makes room for whom. A client gets a place by
// what it has said, never by what others hold; in this order:
//
//   1. A client that has said hello (answered 101) is registered and holds a place of its kind
//      among N = MaxConnections registered places, by the shares below; it is never closed to
//      make room. A hello beyond its share is refused.
//   2. Every other connection (silent, logging in, waiting for a failed login's answer) holds
//      one of N places of a pool of its own, beside the registered ones: nothing in the pool takes
//      a registered place, and a hello never has to win one from it. One whose whole hello waits
//      to be answered holds no place of the pool and is never closed to make room.
//   3. The turns. An address has had its turn when one of its connections in the pool was
//      closed to make room or ended having said nothing, or one of its logins before a hello was
//      given a login place or refused one (PlaceTurns.h). First in the turns come the connections of addresses that
//      have had none (or whose last login was accepted), the newest connection first; then those
//      of the address whose turn is longest past. So a client of an address the server has not
//      yet had to deal with comes before every address it has dealt with, and before every
//      connection that was there before it: a flood, however many connections it holds and
//      however fast it opens new ones, sends ever newer connections only from addresses whose
//      turns it has just had, and those come last.
//   4. A new connection finds room in the pool (its address's, when the address holds
//      MaxConnectionsPerAddress connections) by closing, first, a connection that has said
//      nothing whole; then a failed login waiting for its answer; then a login that has asked
//      and not begun (its first message waiting, or waiting for a login place). Of those that
//      stand so, one of the address holding most of the pool goes (a failed login: most failed
//      logins waiting), the last in the turns (a failed login: the one that has failed most
//      often, then the newest failure). A login under way
//      and a login done are kept; when only those are left the newcomer is closed.
//   5. Logins make room among themselves (CClientService::AskLoginPlace): a login's first
//      message waits for a login place, and the places go to the waiting logins first in the
//      turns, never to a failed login. When every place is taken, one of the address holding
//      most logins under way gives way while it holds two more than the asker's; else the one
//      that has held its challenge unanswered longest (one whose proof has come, waiting to be
//      handled, has answered), once that is over the settings' loginProofGrace (a round trip on
//      a crowded machine).
//
// What is left to a flood: from more addresses than the pool has places, each of which the server
// has not dealt with yet, it can close a client that has said nothing so far (once every
// connection of the addresses already dealt with is gone), and put its logins before a login
// that waits (each for at most a login place's grace). An address keeps its turn for as long as
// the turns of 4,096 addresses are kept (PlaceTurns.h).
//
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
//     clients;
//   - all registered clients together: at most N.
//
// So a flood of hellos of any class from fewer than (WithoutLoginPlaces - MonitorPlaces) /
// kShutdownPlacesPerAddress addresses (56 at the defaults) leaves room for a real shutdown
// client, and a flood of logged-in users' hellos leaves a quarter. (A shutdown client whose
// address holds its share with one of the same name replaces that one: CClientService.)
//
// Pure functions: any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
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
enum class PlaceShare { None, AddressShutdownClients, Monitors, WithoutLogin, MonitorsAndUsers, All };
PlaceShare FullShare(const PlacesHeld& held, HelloPlace place, int maxConnections);

// When an address last had its turn (rule 3); none when it has had none.
using LastTurn = std::optional<std::chrono::steady_clock::time_point>;
// Whether a connection of an address whose last turn is `turn`, numbered `id` (a newer connection
// has a larger number), comes before one of `otherTurn`, `otherId` in the turns (rule 3).
bool ComesFirstInTurns(const LastTurn& turn, std::uint64_t id, const LastTurn& otherTurn, std::uint64_t otherId);

// Where a connection that has not said hello stands when room is made for a new one (rule 4):
// those standing lower make room first; Kept ones never do, and one whose whole hello waits to be
// answered holds no place of the pool at all (rule 2: it is on its way to a registered place, or
// to its refusal).
enum class PoolStanding { Silent, AnswerWaits, LoginAsked, Kept, HelloWaits };

// The answer to a hello refused for want of a place: "102,87,No room for another ..." (87 is
// EUSERS, "too many users"; the client may try again later).
std::string NoRoomReply(HelloPlace place);
// The log line of such refusals, without the count: which share was full and what it keeps
// room for (`address`: the asker's, named by the share per address).
std::string NoRoomLogLine(HelloPlace place, PlaceShare share, int maxConnections, const std::string& address);
