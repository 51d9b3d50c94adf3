// Lines about refused or invalid requests, and the transfer reports a client sends, are what a
// client can make the server write as fast as it can send; an accepted change is logged always,
// those only within a budget per asker:
// a burst of kRefusalBurst lines, then one more every kRefusalRefill. The first line let through
// after others were held back says how many were.
//
// Under the server lock (the budget lives in the asker's session).
#pragma once

#include <chrono>
#include <string>

class ClientAsker;

struct RefusalLogBudget {
  double lines = -1;  // lines that may still be written; below 0 until first used
  std::chrono::steady_clock::time_point refilledAt{};
  long suppressed = 0;
};

inline constexpr int kRefusalBurst = 10;
inline constexpr std::chrono::seconds kRefusalRefill{10};

// Whether `line`, about a request of `asker` that was refused or invalid, is to be written now.
// When it is and lines were held back before it, their count is appended to `line`.
[[nodiscard]] bool AdmitRefusalLine(ClientAsker& asker, std::string& line,
                                    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());
