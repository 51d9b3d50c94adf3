// Lines about refused or invalid requests, the transfer reports a client sends, and every line a
// peer without a login causes (its connection closed for want of a terminator, a client that
// left or does not take what is sent to it, a transfer it asked for that failed while sending)
// are what a client can make the server write as fast
// as it can send or connect; an accepted change is logged always, those only within a budget per
// client address (ClientAsker::AdmitLogLine: a machine that opens more connections gets no more
// lines):
// a burst of kRefusalBurst lines, then one more every kRefusalRefill. The first line let through
// after others were held back says how many were. The lines of clients without a login share a
// second budget, of all addresses together (kStrangerBurst, then one every kStrangerRefill), so
// that more addresses write no more lines either: the first line it lets through after it held
// others back says how many it held back, and from how many addresses.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <string>

class ClientAsker;

struct RefusalLogBudget {
  double lines = -1;  // lines that may still be written; below 0 until first used
  std::chrono::steady_clock::time_point refilledAt{};
  long suppressed = 0;
};

inline constexpr int kRefusalBurst = 10;
inline constexpr std::chrono::seconds kRefusalRefill{10};
// The budget of all addresses' lines about clients without a login together.
inline constexpr int kStrangerBurst = 100;
inline constexpr std::chrono::seconds kStrangerRefill{1};

// Whether `line` may be written now out of `budget`. When it may and lines were held back before
// it, their count is appended to `line`.
[[nodiscard]] bool AdmitToBudget(RefusalLogBudget& budget, std::string& line, std::chrono::steady_clock::time_point now);

// The budgets of the client addresses, and the one all of them share for the lines of clients
// without a login. An address quiet for long enough to have its whole burst back is forgotten
// once many are kept, so addresses that come and go do not pile up.
class RefusalLogBudgets {
 public:
  // Whether `line` about a client at `address` may be written now: within the address's budget
  // and, for a client without a login (`withoutLogin`), within the budget all such clients share.
  // A line held back by the shared budget counts for its address too (the address's next line
  // says how many of its lines were left out), but does not use up the address's budget. Any
  // thread, with or without the server lock: lines of a connection are also decided on its
  // receive thread and on the outbox writer, which may not take that lock.
  [[nodiscard]] bool Admit(const std::string& address, std::string& line,
                           std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now(),
                           bool withoutLogin = true);

  // Without Admit running beside it (tests).
  RefusalLogBudget& Of(const std::string& address,
                       std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());
  std::size_t Size() const { return m_budgets.size(); }

 private:
  std::mutex m_mutex;  // guards everything below in Admit; nothing else is taken while it is held
  std::map<std::string, RefusalLogBudget> m_budgets;
  RefusalLogBudget m_strangers;               // all addresses' lines of clients without a login
  std::set<std::string> m_strangersHeldFrom;  // the addresses whose lines m_strangers has held back
};

// Whether `line`, about `asker`, is to be written now (ClientAsker::AdmitLogLine). When it is
// and lines were held back before it, their count is appended to `line`. Under the server lock
// for the local client; any thread for a connection.
[[nodiscard]] bool AdmitRefusalLine(ClientAsker& asker, std::string& line,
                                    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());
