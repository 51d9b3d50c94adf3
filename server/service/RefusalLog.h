// Lines about refused or invalid requests, the transfer reports a client sends, and every line a
// peer without a login causes (its connection closed for want of a terminator, a client that
// left or does not take what is sent to it, a transfer it asked for that failed while sending)
// are what a client can make the server write as fast
// as it can send or connect; an accepted change is logged always, those only within a budget per
// client address (ClientAsker::AdmitLogLine: a machine that opens more connections gets no more
// lines):
// a burst of kRefusalBurst lines, then one more every kRefusalRefill. The first line let through
// after others were held back says how many were.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>

class ClientAsker;

struct RefusalLogBudget {
  double lines = -1;  // lines that may still be written; below 0 until first used
  std::chrono::steady_clock::time_point refilledAt{};
  long suppressed = 0;
};

inline constexpr int kRefusalBurst = 10;
inline constexpr std::chrono::seconds kRefusalRefill{10};

// Whether `line` may be written now out of `budget`. When it may and lines were held back before
// it, their count is appended to `line`.
[[nodiscard]] bool AdmitToBudget(RefusalLogBudget& budget, std::string& line, std::chrono::steady_clock::time_point now);

// The budgets of the client addresses. An address quiet for long enough to have its whole burst
// back is forgotten once many are kept, so addresses that come and go do not pile up.
class RefusalLogBudgets {
 public:
  // Any thread, with or without the server lock: lines of a connection are also decided on its
  // receive thread and on the outbox writer, which may not take that lock.
  [[nodiscard]] bool Admit(const std::string& address, std::string& line,
                           std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

  // Without Admit running beside it (tests).
  RefusalLogBudget& Of(const std::string& address,
                       std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());
  std::size_t Size() const { return m_budgets.size(); }

 private:
  std::mutex m_mutex;  // guards m_budgets in Admit; nothing else is taken while it is held
  std::map<std::string, RefusalLogBudget> m_budgets;
};

// Whether `line`, about `asker`, is to be written now (ClientAsker::AdmitLogLine). When it is
// and lines were held back before it, their count is appended to `line`. Under the server lock
// for the local client; any thread for a connection.
[[nodiscard]] bool AdmitRefusalLine(ClientAsker& asker, std::string& line,
                                    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());
