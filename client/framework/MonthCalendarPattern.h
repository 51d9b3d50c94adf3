// The style patterns of the month calendar: a day's style key matches a pattern as a whole,
// where "*" stands for any run of characters (none included), "?" for any one character and
// every other character for itself, letter case included. "[" and every other character have
// no special meaning. Characters are UTF-8 sequences, so "?" takes one whole character.
// Runs in time proportional to the product of the two lengths at worst; no recursion.
// Pure function; any thread.
#pragma once

#include <string_view>

bool MatchStylePattern(std::string_view pattern, std::string_view key);
