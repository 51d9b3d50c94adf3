// The shutdown-sequence checker: generated, seeded histories of the way from a power failure to the
// operating-system shutdown and the UPS's shutdown, run through the whole power path (the
// shipped driver, the real poll cycle, the real events and the shutdown countdown) against the
// simulated unit: q1line, whose driver can cancel a UPS shutdown, and smartsig, whose cannot.
// A history is a row of power failures, short and long, with returns between them; cancels from
// clients; for each operating-system shutdown that begins, the system's answer: refused ahead
// (the server may not shut down: the answer is known when the countdown starts), taken or
// refused by the shutdown program at once or late, the power back meanwhile or not; a shutdown
// command that hangs past the time it is waited for (the system going down meanwhile or not);
// the system's stop of the server before the command's answer (while the shutdown program waits
// or its command runs: the system going down, or an administrator's stop behind a refusal) or
// after it (a shutdown taken: at once, or a few steps later), or the machine runs on; units that
// answer the UPS shutdown, refuse it, echo it or stay silent.
// Every history checks the promises:
// - the UPS's shutdown command reaches the unit only while the system's last answer was a
//   shutdown taken;
// - a shutdown taken with the UPS's shutdown armed sends it: at the next steps while the server
//   runs, or on its way out when the system stops it, also when the stop came before the
//   command's answer or the command hung;
// - a failure that lasts OSDelay (and the time to see it) gets an operating-system shutdown,
//   counted from when the system answered a shutdown still under way as it began, unless a
//   client cancelled it;
// - between failures, once the system has answered, the countdown is at rest (no timer, no
//   seconds left, no UPS delay, no shutdown under way) and the clients last heard "status -1".
// A failing seed prints its history and its last steps; GW_SEQUENCE_SEED=n runs that one alone.
#include "PowerRunSupport.h"
#include "SimRandom.h"
#include "shutdown/ShutdownProgram.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

using namespace powerrun;

// The time from a unit going to battery to the event's set, and from a countdown's start to its
// first tick: what a failure needs beyond OSDelay to be acted on.
constexpr double kActBound = 8.0;
constexpr int kWayOutSteps = 12;  // as the server's stop gives the UPS's shutdown

struct Outage {
  double from = 0;
  double to = 0;
  bool refusedAhead = false;     // the system would not let this server shut down, asked ahead
  double cancelAt = -1;          // a client cancels the countdown then (-1: none)
};

// The system's answer to one operating-system shutdown that begins (not refused ahead).
struct Answer {
  bool taken = false;    // the truth: the shutdown command started the system's shutdown
  double after = 0;      // seconds after the shutdown began
  bool stops = false;    // taken: the system stops the server
  double stopAfter = 0;  // seconds after the answer
  bool hangs = false;    // the command gives no answer in its time (the shutdown program says so)
  bool stopsBefore = false;  // the system stops the server before the command's answer

  // How the shutdown program ends: taken 0, refused 2, no answer 3.
  int ProgramStatus() const { return hangs ? gw::kShutdownUnansweredExit : taken ? 0 : gw::kShutdownFailedExit; }
};

struct History {
  std::uint32_t seed = 0;
  bool q1 = true;
  int osDelay = 10;
  int upsDelay = -1;  // -1: no UPS shutdown among the event's actions
  ControlAnswer q1Controls = ControlAnswer::Silent;
  int smartAnswer = 0;  // 0 OK, 1 "*", 2 unknown, 3 silent to "S", 4 "NA" to "S"
  std::vector<Outage> outages;
  std::vector<Answer> answers;  // in the order the shutdowns begin, used round
  double length = 0;

  bool Armed() const { return upsDelay - (osDelay - CShutdownCountdown::kTickSeconds) > 0; }

  std::string Describe() const {
    static const char* const q1Names[] = {"silent", "(ACK", "(NAK", "OK", "NA", "echo"};
    static const char* const smartNames[] = {"OK", "*", "unknown answer", "silence", "NA"};
    std::ostringstream text;
    text << "shutdown history seed " << seed << ": " << (q1 ? "q1line" : "smartsig") << ", OSDelay " << osDelay
         << ", UPSDelay " << upsDelay << (Armed() ? " (armed)" : " (not armed)") << ", the unit answers controls "
         << (q1 ? q1Names[static_cast<int>(q1Controls)] : smartNames[smartAnswer]) << ", " << length << " s\n";
    for (const Outage& o : outages) {
      text << "  " << o.from << ".." << o.to << " s: power failure" << (o.refusedAhead ? ", refused ahead" : "");
      if (o.cancelAt >= 0) text << ", a client cancels at " << o.cancelAt << " s";
      text << "\n";
    }
    text << "  the system's answers in turn:";
    for (const Answer& a : answers) {
      text << " " << (a.taken ? "taken" : "refused") << (a.hangs ? " (the command hangs)" : "") << " after " << a.after
           << " s";
      if (a.stopsBefore) {
        text << ", stops the server before the answer";
      } else if (a.taken) {
        text << (a.stops ? ", stops the server " + Seconds(a.stopAfter) + " later" : ", runs on");
      }
      text << ";";
    }
    text << "\n";
    return text.str();
  }
  static std::string Seconds(double s) {
    std::ostringstream text;
    text << s << " s";
    return text.str();
  }
};

double Rounded(double seconds) { return std::round(seconds * 2.0) / 2.0; }

History Generate(std::uint32_t seed) {
  SimRandom random(seed * 2246822519u + 7);
  History h;
  h.seed = seed;
  h.q1 = seed % 2 == 1;
  const int osDelays[] = {10, 15, 30};
  h.osDelay = osDelays[random.Below(3)];
  const int upsDelays[] = {-1, h.osDelay - 10, h.osDelay, h.osDelay + 50};
  h.upsDelay = upsDelays[random.Below(4)];
  if (h.upsDelay == 0) h.upsDelay = -1;
  const ControlAnswer q1Answers[] = {ControlAnswer::Silent, ControlAnswer::Ack, ControlAnswer::Nak, ControlAnswer::Echo};
  h.q1Controls = q1Answers[random.Below(4)];
  h.smartAnswer = static_cast<int>(random.Below(5));
  double at = Rounded(random.Uniform(2, 10));
  const int count = 3 + static_cast<int>(random.Below(3));
  for (int i = 0; i < count; ++i) {
    Outage o;
    o.from = at;
    const bool longOne = random.Below(3) != 0;
    const double duration = longOne ? random.Uniform(h.osDelay + 12, h.osDelay + 45) : random.Uniform(1, h.osDelay - 3);
    o.to = Rounded(at + duration);
    o.refusedAhead = random.Below(7) == 0;
    if (longOne && random.Below(5) == 0) o.cancelAt = Rounded(o.from + random.Uniform(2, h.osDelay + 2));
    h.outages.push_back(o);
    at = Rounded(o.to + random.Uniform(2, 25));
  }
  h.length = at + 30;
  const double afters[] = {0, 0.5, 2, 6, 11, 20};
  const double stopAfters[] = {0, 0.5, 1, 3};
  // The command's hangs and the stops before its answer come from a stream of their own: the
  // rest of each history stays as it was.
  SimRandom command(seed * 40503u + 11);
  for (int i = 0; i < 8; ++i) {
    Answer a;
    a.taken = random.Below(3) == 0;
    a.after = afters[random.Below(6)];
    a.stops = random.Below(5) < 3;
    a.stopAfter = stopAfters[random.Below(4)];
    a.hangs = command.Below(4) == 0;
    // A system that goes down stops its services, also while the command hangs; behind a refusal
    // only an administrator stops the server, and seldom. A stop while the command hangs is the
    // system going down: what the server takes it for, and so the truth here.
    a.stopsBefore = a.taken ? (a.hangs || command.Below(4) == 0) : !a.hangs && command.Below(6) == 0;
    h.answers.push_back(a);
  }
  return h;
}

std::optional<std::uint32_t> OnlySeed() {
  const char* only = std::getenv("GW_SEQUENCE_SEED");
  if (only == nullptr || *only == '\0') return std::nullopt;
  char* end = nullptr;
  const unsigned long value = std::strtoul(only, &end, 10);
  if (*end != '\0') return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

class ShutdownSequenceRun : public PowerRun {
 protected:
  void TearDown() override {
    gate.Open(2);
    osShutdown.WaitFinished();
  }

  void Wrong(const std::string& text) {
    std::ostringstream line;
    line << Now() << " s: " << text;
    wrong.push_back(line.str());
  }

  bool ShutdownCommand(const std::string& written) const {
    return history.q1 ? written.rfind("S", 0) == 0 : written == "S";
  }

  // The commands written since `from`: each shutdown command is checked against the system's
  // last answer.
  void CheckWritten(std::size_t from, std::string& sent) {
    for (std::size_t i = from; i < line->written.size(); ++i) {
      std::string shown = line->written[i];
      if (!shown.empty() && shown.back() == '\r') shown.pop_back();
      sent += " " + shown;
      if (!ShutdownCommand(line->written[i])) continue;
      ++shutdownsSent;
      if (!lastAnswerTaken) Wrong("the UPS shutdown \"" + shown + "\" went out without a shutdown the system took");
    }
  }

  // The shutdowns that began since the last call, as the event log has them.
  int NewBegins() {
    const auto texts = EventLogTexts();
    const auto begun = static_cast<std::size_t>(
        std::count(texts.begin(), texts.end(), std::string("Operating system shutdown initiated")));
    const int fresh = static_cast<int>(begun - beginsSeen);
    beginsSeen = begun;
    return fresh;
  }

  std::string LastCountdownNotice() const {
    const auto notices = recorder.Notices(301);
    for (auto it = notices.rbegin(); it != notices.rend(); ++it) {
      if (it->text.rfind("status ", 0) == 0) return it->text;
    }
    return "";
  }

  void SetRefusedAhead(bool refused) {
    std::lock_guard guard(startedMutex);
    shutdownRefusal = refused ? "this user may not shut the machine down" : "";
  }

  // The system answers the shutdown under way.
  void AnswerNow(const Answer& answer) {
    const bool taken = answer.taken;
    if (!gate.WaitForProgram()) {
      Wrong("the shutdown program never started");
      return;
    }
    lastAnswerTaken = taken;  // known here before the server hears it
    gate.Release(answer.ProgramStatus());
    osShutdown.WaitFinished();
    underWay = false;
    answerTimes.push_back(Now());
    trace.push_back(History::Seconds(Now()) + ": the system " + (taken ? "took" : "refused") + " the shutdown" +
                    (answer.hangs ? ", its command hanging" : ""));
    if (taken && history.Armed()) {
      owedSince = Now();
      sentWhenOwed = shutdownsSent;
    }
  }

  // The server's stop as the system's going down brings it: the shutdown's outcome is in, the
  // poll timer has ended, and the UPS's shutdown still owed goes out on the way.
  void StopServer() {
    const std::size_t before = line->written.size();
    {
      std::lock_guard guard(*lock);
      poll->StepWhile([this] { return countdown.UpsShutdownOwed(); }, kWayOutSteps);
    }
    std::string sent;
    CheckWritten(before, sent);
    trace.push_back(History::Seconds(Now()) + ": the system stops the server; on the way out:" + sent);
    stopped = true;
  }

  // The system stops the server while the shutdown is under way: the server learns of it at once
  // and waits for the shutdown's outcome before its way out (the poll goes on meanwhile).
  void StopComes() {
    osShutdown.ServerStops();
    trace.push_back(History::Seconds(Now()) + ": the system stops the server before the command's answer");
  }

  void CheckRest(const std::string& when) {
    std::lock_guard guard(*lock);
    if (countdown.CountdownRunning() || countdown.SecondsLeft() != -1 || countdown.UpsShutdownDelay() != -1 ||
        countdown.ShutdownBegun()) {
      std::ostringstream text;
      text << "not at rest " << when << ": timer " << countdown.CountdownRunning() << ", seconds left "
           << countdown.SecondsLeft() << ", UPS delay " << countdown.UpsShutdownDelay() << ", shutdown under way "
           << countdown.ShutdownBegun();
      Wrong(text.str());
    }
    const std::string told = LastCountdownNotice();
    if (!told.empty() && told != "status -1") Wrong("the clients last heard \"" + told + "\" " + when);
  }

  void RunHistory() {
    UpsVariant variant;
    if (history.q1) {
      variant.controls = history.q1Controls;
    } else {
      const ShutdownAnswer answers[] = {ShutdownAnswer::Ok, ShutdownAnswer::Star, ShutdownAnswer::Unknown};
      if (history.smartAnswer < 3) variant.shutdownAnswer = answers[history.smartAnswer];
      if (history.smartAnswer == 3) variant.silentTo = "S";
      if (history.smartAnswer == 4) variant.notAvailable = "S";
    }
    variant.holdShutdown = true;  // a shutdown the unit took shows until the end
    programEnd = [this] { return gate.Wait(); };
    ASSERT_NO_FATAL_FAILURE(Start(variant, history.seed, history.q1 ? "q1line" : "smartsig",
                                  history.q1 ? UpsProtocol::Q1 : UpsProtocol::Smart, false));
    {
      std::lock_guard guard(*lock);
      CUpsEvent& onBattery = DriverTables.Events[static_cast<std::size_t>(EventNamed("On Battery"))];
      onBattery.OSDelay = history.osDelay;
      if (history.upsDelay > 0) {
        onBattery.ActionMask = "00011000";
        onBattery.UPSDelay = history.upsDelay;
      }
    }

    std::size_t nextAnswer = 0;
    double answerAt = -1;
    Answer answer;
    double stopAt = -1;
    double stopBeforeAt = -1;  // the system's stop while the command has not answered
    double lastEnd = -1;
    for (double t = 0; t < history.length && !stopped; t += kStep) {
      for (const Outage& o : history.outages) {
        if (o.from == t) {
          if (!underWay && lastEnd >= 0 && t - lastEnd >= 2) CheckRest("before the failure at " + History::Seconds(t));
          SetRefusedAhead(o.refusedAhead);
          simulator->FailUtility();
          trace.push_back(History::Seconds(t) + ": the power fails");
        }
        if (o.to == t) {
          simulator->RestoreUtility();
          lastEnd = t;
          trace.push_back(History::Seconds(t) + ": the power returns");
        }
        if (o.cancelAt == t) {
          std::lock_guard guard(*lock);
          bool running = false;
          const bool cancelled = countdown.CancelByClient(running);
          trace.push_back(History::Seconds(t) + ": a client cancels (" + (cancelled ? "cancelled" : "nothing to cancel") + ")");
        }
      }
      if (stopBeforeAt >= 0 && t >= stopBeforeAt) {
        stopBeforeAt = -1;
        StopComes();
      }
      if (answerAt >= 0 && t >= answerAt) {
        answerAt = -1;
        AnswerNow(answer);
        if (answer.stopsBefore) {
          StopServer();  // it waited for the outcome, and goes its way out now
          break;
        }
        if (answer.taken && answer.stops) stopAt = t + answer.stopAfter;
      }
      if (stopAt >= 0 && t >= stopAt) {
        StopServer();
        break;
      }
      const std::size_t before = line->written.size();
      Step();
      std::string sent;
      CheckWritten(before, sent);
      std::ostringstream text;
      text << t << " s:" << (sent.empty() ? " -" : sent) << " | On Battery " << State("On Battery") << ", "
           << LastCountdownNotice();
      trace.push_back(text.str());
      if (owedSince >= 0) {
        if (shutdownsSent > sentWhenOwed) {
          owedSince = -1;
        } else if (Now() - owedSince > 4 * kStep + 0.1) {
          Wrong("the UPS shutdown armed behind the shutdown the system took has not gone out");
          owedSince = -1;
        }
      }
      const int begins = NewBegins();
      if (begins == 0) continue;
      beginTimes.push_back(Now());
      trace.push_back(History::Seconds(Now()) + ": an operating-system shutdown begins");
      bool refusedAhead = false;
      {
        std::lock_guard guard(startedMutex);
        refusedAhead = !shutdownRefusal.empty();
      }
      if (refusedAhead) {
        osShutdown.WaitFinished();  // refused without the shutdown program
        lastAnswerTaken = false;
        answerTimes.push_back(Now());
        continue;
      }
      const Answer& next = history.answers[nextAnswer++ % history.answers.size()];
      underWay = true;
      answer = next;
      if (next.after == 0) {
        if (next.stopsBefore) StopComes();
        AnswerNow(answer);
        if (next.stopsBefore) {
          StopServer();
          break;
        }
        if (answer.taken && next.stops) {
          stopAt = Now() + next.stopAfter;
          if (next.stopAfter == 0) StopServer();
        }
      } else {
        ASSERT_TRUE(gate.WaitForProgram());  // the shutdown thread has asked; nothing changes under it
        answerAt = Now() + next.after;
        // Halfway: while the shutdown program waits, or its command runs.
        if (next.stopsBefore) stopBeforeAt = Rounded(Now() + next.after / 2);
      }
    }
    if (owedSince >= 0 && shutdownsSent == sentWhenOwed) Wrong("the UPS shutdown owed never went out");
    if (!stopped && !underWay) CheckRest("at the end");
    CheckFailuresActedOn();
  }

  // Each failure long enough gets a shutdown, counted from the answer to one still under way.
  void CheckFailuresActedOn() {
    for (const Outage& o : history.outages) {
      if (o.cancelAt >= 0) continue;
      if (stopped && o.from > Now()) continue;
      double from = o.from;
      for (std::size_t i = 0; i < beginTimes.size(); ++i) {
        // A shutdown under way when the failure began: its answer opens the way for the next.
        const double answered = i < answerTimes.size() ? answerTimes[i] : history.length;
        if (beginTimes[i] < o.from && answered > o.from) from = std::max(from, answered);
      }
      const double deadline = from + history.osDelay + kActBound;
      if (o.to < deadline) continue;
      const bool begun = std::any_of(beginTimes.begin(), beginTimes.end(),
                                     [&](double b) { return b >= o.from && b <= deadline; });
      if (!begun) {
        std::ostringstream text;
        text << "the failure " << o.from << ".." << o.to << " s got no operating-system shutdown by " << deadline << " s";
        Wrong(text.str());
      }
    }
  }

  eventtest::ProgramGate gate;
  History history;
  std::vector<std::string> wrong;
  std::vector<std::string> trace;
  std::vector<double> beginTimes;
  std::vector<double> answerTimes;
  int shutdownsSent = 0;
  bool lastAnswerTaken = false;
  bool underWay = false;
  bool stopped = false;
  double owedSince = -1;
  int sentWhenOwed = 0;
  std::size_t beginsSeen = 0;
};

class ShutdownSequenceSeed : public ShutdownSequenceRun, public testing::WithParamInterface<std::uint32_t> {};

TEST_P(ShutdownSequenceSeed, EveryFailureIsActedOnAndTheUpsWaitsForTheSystem) {
  const std::uint32_t seed = GetParam();
  const std::optional<std::uint32_t> only = OnlySeed();
  if (only && *only != seed) GTEST_SKIP() << "GW_SEQUENCE_SEED=" << *only;
  history = Generate(seed);
  const auto started = std::chrono::steady_clock::now();
  ASSERT_NO_FATAL_FAILURE(RunHistory());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("shutdown history %u: %zu shutdowns began, %d UPS shutdowns sent%s, %.2f s\n", seed, beginTimes.size(),
              shutdownsSent, stopped ? ", the server stopped" : "", seconds);
  if (wrong.empty()) return;
  std::string text = history.Describe();
  for (const std::string& w : wrong) text += "  WRONG " + w + "\n";
  const std::size_t from = trace.size() > 40 ? trace.size() - 40 : 0;
  for (std::size_t i = from; i < trace.size(); ++i) text += "    " + trace[i] + "\n";
  ADD_FAILURE() << text;
}

INSTANTIATE_TEST_SUITE_P(Seed, ShutdownSequenceSeed, testing::Range<std::uint32_t>(1, 81));

}  // namespace
