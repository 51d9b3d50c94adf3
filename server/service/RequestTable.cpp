/*
 * Looks up request codes in two fixed tables: the served codes, each with its login rule, and the
 * reply or notice codes the dispatcher drops.
 */
#include "RequestTable.h"

#include <algorithm>
#include <iterator>

namespace {

// The order carries no meaning, since FindRequestRule scans the whole table; if a code were listed
// twice, its first entry would win.
constexpr RequestRule kRequests[] = {
    {100, LoginRule::None},    {103, LoginRule::None},    {104, LoginRule::None},    {107, LoginRule::None},
    {120, LoginRule::None},    {150, LoginRule::None},    {152, LoginRule::First},   {190, LoginRule::None},
    {202, LoginRule::None},    {205, LoginRule::None},    {220, LoginRule::None},    {221, LoginRule::First},
    {300, LoginRule::None},    {310, LoginRule::None},    {320, LoginRule::None},    {350, LoginRule::None},
    {380, LoginRule::None},    {400, LoginRule::None},    {500, LoginRule::First},   {501, LoginRule::First},
    {506, LoginRule::None},    {507, LoginRule::Handler}, {511, LoginRule::None},    {512, LoginRule::Handler},
    {516, LoginRule::None},    {517, LoginRule::First},   {551, LoginRule::None},    {553, LoginRule::First},
    {554, LoginRule::First},   {555, LoginRule::First},   {600, LoginRule::Handler}, {700, LoginRule::None},
    {702, LoginRule::First},   {703, LoginRule::First},   {801, LoginRule::None},    {803, LoginRule::None},
};

// No code here also appears in kRequests, so an ignored code never reaches a handler.
constexpr int kIgnored[] = {101, 102, 105, 106, LOGIN_CHALLENGE_REPLY, 121, 151, 201, 203, 204, 301, 311,
                            321, 351, 381, 401, 402, 403, 505, 510, 515, 701, 900, 901};

}  // namespace

// Linear scan; the returned pointer points into the static table, so it stays valid for the
// program's whole run.
const RequestRule* FindRequestRule(int code) {
  const auto it = std::find_if(std::begin(kRequests), std::end(kRequests),
                               [code](const RequestRule& rule) { return rule.code == code; });
  return it == std::end(kRequests) ? nullptr : &*it;
}

bool IsIgnoredCode(int code) { return std::find(std::begin(kIgnored), std::end(kIgnored), code) != std::end(kIgnored); }
