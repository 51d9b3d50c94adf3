// The timeline checker: generated, seeded timelines of a smart unit (self-tests of random length
// started by the server or from the panel; the line gone, a brownout, a high line, a frequency
// fault at random moments and of random length; single answers dropped, refused with "NA", late;
// the unit out of smart mode; the adapter gone and back) run through the power decision on a
// fake clock, and through the whole power path (poll cycle, events, the shutdown countdown with
// OSDelay 10, the recording stand-in for the operating-system shutdown) against the simulated
// unit. Each run checks the promises:
// - no operating-system shutdown unless the line was unfit (outside the unit's window) for
//   OSDelay up to the poll bound before it, and always one when the line stayed unfit longer
//   than OSDelay and the poll bound;
// - no On Battery while the unit names its test and the line reads fit (beyond the poll bound);
// - Communications Lost only after its run of failures, Restored only by a status reading that
//   fits.
// A failing seed prints its timeline; GW_TIMELINE_SEED=n runs that one alone.
#include "PowerRunSupport.h"
#include "SimRandom.h"
#include "SmartStayWindow.h"
#include "server/engine/PowerDecision.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

using namespace powerrun;

constexpr double kOsDelay = 10.0;

// One fault of the line: 'L' gone, 'B' a brownout, 'H' a high line, 'F' a frequency fault.
struct LineFault {
  double from;
  double to;
  char kind;
  double value;  // volts for B and H, hertz for F
};
struct SelfTest {
  double at;
  bool server;  // started by the server's Self Test, else from the unit's panel
};
// A single answer that meets a fault: the request, and 'D' dropped, 'N' "NA", 'T' late, 'S' split
// (its rest comes with the next answer).
struct AnswerFault {
  double at;
  std::string request;
  char how;
};
struct Window {
  double from;
  double to;
};

struct Timeline {
  std::uint32_t seed = 0;
  double length = 0;
  int testSeconds = 10;
  bool causeKept = false;
  bool causeStuck = false;
  bool testOutlasts = false;
  std::vector<LineFault> faults;
  std::vector<SelfTest> tests;
  std::vector<AnswerFault> answerFaults;
  std::vector<double> modeLosses;
  std::vector<Window> adapterGone;

  std::string Describe() const {
    std::ostringstream text;
    text << "timeline seed " << seed << ": " << length << " s, tests of " << testSeconds << " s"
         << (causeKept ? ", cause kept through a failure" : "") << (causeStuck ? ", cause stuck" : "")
         << (testOutlasts ? ", test outlasts line faults" : "") << "\n";
    for (const SelfTest& t : tests) text << "  " << t.at << " s: self-test from the " << (t.server ? "server" : "panel") << "\n";
    for (const LineFault& f : faults) {
      text << "  " << f.from << ".." << f.to << " s: line fault " << f.kind;
      if (f.kind != 'L') text << " " << f.value;
      text << "\n";
    }
    for (const AnswerFault& a : answerFaults) text << "  " << a.at << " s: answer to " << a.request << " " << a.how << "\n";
    for (const double at : modeLosses) text << "  " << at << " s: the unit leaves smart mode\n";
    for (const Window& w : adapterGone) text << "  " << w.from << ".." << w.to << " s: adapter gone\n";
    return text.str();
  }
};

double Rounded(double seconds) { return std::round(seconds * 2.0) / 2.0; }

// Whether [from, to) comes within `margin` of any fault.
bool NearFault(const Timeline& timeline, double from, double to, double margin) {
  return std::any_of(timeline.faults.begin(), timeline.faults.end(),
                     [&](const LineFault& f) { return from < f.to + margin && f.from - margin < to; });
}

Timeline Generate(std::uint32_t seed, double length, double pollBound) {
  SimRandom random(seed * 2654435761u + 1);
  Timeline timeline;
  timeline.seed = seed;
  timeline.length = length;
  const int lengths[] = {5, 10, 20, 45, 120, 300};
  timeline.testSeconds = lengths[random.Below(6)];
  timeline.causeKept = random.Below(2) == 1;
  timeline.causeStuck = random.Below(4) == 0;
  timeline.testOutlasts = random.Below(2) == 1;
  // Line faults, one after another: short ones (a dip), ones about OSDelay long, long ones.
  double at = Rounded(random.Uniform(3, length / 3));
  while (at < length - 5) {
    LineFault fault;
    fault.from = at;
    double duration = 0;
    const std::uint32_t kind = random.Below(8);
    if (kind < 3) {
      duration = random.Uniform(0.5, 5);
    } else if (kind < 6) {
      duration = random.Uniform(5, kOsDelay + pollBound + 2);
    } else {
      duration = random.Uniform(kOsDelay + pollBound + 1, 60);
    }
    fault.to = Rounded(std::min(at + std::max(duration, 0.5), length));
    const char kinds[] = {'L', 'B', 'H', 'F'};
    fault.kind = kinds[random.Below(4)];
    fault.value = fault.kind == 'B'   ? std::round(random.Uniform(90, 190))
                  : fault.kind == 'H' ? std::round(random.Uniform(258, 290))
                                      : (random.Below(2) == 0 ? 40.0 : 70.0);
    if (fault.to > fault.from) timeline.faults.push_back(fault);
    at = Rounded(fault.to + random.Uniform(5, length / 2));
  }
  for (std::uint32_t i = random.Below(4); i > 0; --i) {
    timeline.tests.push_back({Rounded(random.Uniform(2, length - 5)), random.Below(2) == 0});
  }
  const char* requests[] = {"Q", "G", "L", "l", "u", "F", "Y"};
  const char hows[] = {'D', 'N', 'T', 'S'};
  for (std::uint32_t i = 4 + random.Below(12); i > 0; --i) {
    timeline.answerFaults.push_back({Rounded(random.Uniform(1, length)), requests[random.Below(7)], hows[random.Below(4)]});
  }
  if (random.Below(3) == 0) timeline.modeLosses.push_back(Rounded(random.Uniform(5, length)));
  // The adapter gone away from the line faults: a unit that cannot be heard cannot show them.
  for (std::uint32_t i = random.Below(3); i > 0; --i) {
    const double from = Rounded(random.Uniform(5, length - 5));
    const double to = Rounded(from + random.Uniform(2, 25));
    if (!NearFault(timeline, from, to, kOsDelay + pollBound + 5)) timeline.adapterGone.push_back({from, to});
  }
  for (const Window& w : timeline.adapterGone) {
    // Nothing is dropped in the middle of the loss: the checks keep their meaning.
    timeline.modeLosses.erase(std::remove_if(timeline.modeLosses.begin(), timeline.modeLosses.end(),
                                             [&](double m) { return m >= w.from - 5 && m <= w.to + 5; }),
                              timeline.modeLosses.end());
  }
  // One answer dropped at a time: two faults within a second of each other are one.
  std::sort(timeline.answerFaults.begin(), timeline.answerFaults.end(),
            [](const AnswerFault& a, const AnswerFault& b) { return a.at < b.at; });
  std::vector<AnswerFault> spaced;
  for (const AnswerFault& a : timeline.answerFaults) {
    if (spaced.empty() || a.at - spaced.back().at >= 3) spaced.push_back(a);
  }
  timeline.answerFaults = spaced;
  return timeline;
}

// What the promises found wrong, empty when nothing.
struct Findings {
  std::vector<std::string> wrong;
  std::vector<std::string> kinds;
  // The first time of each kind of wrong.
  void Add(double at, const std::string& what) {
    if (std::find(kinds.begin(), kinds.end(), what.substr(0, 30)) != kinds.end()) return;
    kinds.push_back(what.substr(0, 30));
    std::ostringstream text;
    text << at << " s: " << what;
    wrong.push_back(text.str());
  }
};

// The unit's true state over time, sampled at each step, for the checks.
struct Truth {
  double at;
  bool unfit;        // the line is outside the unit's window
  bool testFit;      // on battery for the test, naming it, with the line fit
};

void CheckShutdown(const std::vector<Truth>& truth, std::optional<double> shutdownAt, double pollBound,
                   Findings& findings) {
  // A shutdown only after the line was unfit from OSDelay before it to the poll bound before it.
  if (shutdownAt) {
    for (const Truth& t : truth) {
      if (t.at >= *shutdownAt - kOsDelay && t.at <= *shutdownAt - pollBound && !t.unfit) {
        findings.Add(*shutdownAt, "operating-system shutdown while the line was fit at " + std::to_string(t.at) + " s");
        break;
      }
    }
  }
  // Always one after the line stayed unfit longer than OSDelay and the poll bound.
  double unfitSince = -1;
  for (const Truth& t : truth) {
    if (!t.unfit) {
      unfitSince = -1;
      continue;
    }
    if (unfitSince < 0) unfitSince = t.at;
    if (t.at - unfitSince > kOsDelay + pollBound && (!shutdownAt || *shutdownAt > t.at)) {
      findings.Add(t.at, "no operating-system shutdown with the line unfit since " + std::to_string(unfitSince) + " s");
      break;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The decision alone, on a fake clock: a status reading each second, the follow-up answers as
// the unit would give them, single answers missing.

struct DecisionRun {
  std::optional<double> shutdownAt;
  std::vector<Truth> truth;
  Findings findings;
  std::vector<std::string> trace;
};

DecisionRun RunDecision(const Timeline& timeline, double pollBound) {
  const CSelfTestTransfer transfer = SmartStayWindow();
  CPowerDecision decision(transfer);
  DecisionRun run;
  SimRandom drops(timeline.seed ^ 0x5bd1e995u);

  bool testRunning = false;
  double testEnds = 0;
  double ownTestAt = -1000;
  char cause = 'O';
  bool wasUnfit = false;
  bool set = false;
  double setAt = 0;
  std::string lastMissing;
  for (double t = 0; t < timeline.length && !run.shutdownAt; t += 0.5) {
    const LineFault* fault = nullptr;
    for (const LineFault& f : timeline.faults) {
      if (t >= f.from && t < f.to) fault = &f;
    }
    const bool unfit = fault != nullptr;
    if (unfit && !wasUnfit) {
      const bool kept = (testRunning && (timeline.causeKept || timeline.testOutlasts)) ||
                        (timeline.causeStuck && cause == 'S');
      if (!kept) cause = fault->kind == 'H' ? 'H' : fault->kind == 'F' ? 'T' : 'L';
    }
    wasUnfit = unfit;
    for (const SelfTest& test : timeline.tests) {
      if (test.at == t && !unfit && !testRunning) {
        testRunning = true;
        testEnds = t + timeline.testSeconds;
        cause = 'S';
        if (test.server) ownTestAt = t;
      }
    }
    if (testRunning && ((unfit && !timeline.testOutlasts) || t >= testEnds)) testRunning = false;
    const bool onBattery = unfit || testRunning;
    run.truth.push_back({t, unfit, testRunning && !unfit && cause == 'S'});
    if (set && t >= setAt + kOsDelay) run.shutdownAt = setAt + kOsDelay;
    if (run.shutdownAt) break;
    const bool gone = std::any_of(timeline.adapterGone.begin(), timeline.adapterGone.end(),
                                  [t](const Window& w) { return t >= w.from && t < w.to; });
    if (std::fmod(t, 1.0) != 0.0 || gone) continue;  // a status reading each second
    // One answer of the reading may be missing, never the same one twice in a row.
    const char* answers[] = {"Q", "G", "L", "l", "u", "F"};
    std::string missing;
    if (drops.Below(6) == 0) {
      missing = answers[drops.Below(6)];
      if (missing == lastMissing) missing.clear();
    }
    lastMissing = missing;
    if (missing == "Q") continue;
    if (!onBattery) {
      decision.OnUtility();
      set = false;
      continue;
    }
    CStayReading reading;
    reading.at = static_cast<std::int64_t>(t * 1000);
    reading.ownTestUnderWay = t < ownTestAt + 30;
    if (missing != "G") reading.cause = std::string(1, cause);
    const double volts = !fault ? 230 : fault->kind == 'L' ? 0 : fault->kind == 'F' ? 230 : fault->value;
    const double hertz = !fault ? 50 : fault->kind == 'L' ? 0 : fault->kind == 'F' ? fault->value : 50;
    if (missing != "L") reading.line = volts;
    if (missing != "l") reading.lowTransfer = 196;
    if (missing != "u") reading.highTransfer = 253;
    if (missing != "F") reading.frequency = hertz;
    const CStayVerdict verdict = decision.OnBattery(reading, set);
    if (verdict == CStayVerdict::PowerFailure && !set) {
      set = true;
      setAt = t;
    }
    if (verdict == CStayVerdict::HeldAndClear) set = false;
    std::ostringstream line;
    line << t << " s: cause " << (reading.cause ? *reading.cause : "-") << " line " << volts << " Hz " << hertz
         << (missing.empty() ? "" : " missing " + missing) << " -> "
         << (verdict == CStayVerdict::PowerFailure ? "power failure" : verdict == CStayVerdict::Held ? "held" : "held, cleared");
    run.trace.push_back(line.str());
    // No On Battery while the unit has named its test with the line fit for the poll bound.
    if (set) {
      bool allFit = true;
      for (const Truth& past : run.truth) {
        if (past.at >= t - pollBound && !past.testFit) allFit = false;
      }
      if (allFit) run.findings.Add(t, "On Battery set while the unit names its test with the line fit");
    }
  }
  CheckShutdown(run.truth, run.shutdownAt, pollBound, run.findings);
  return run;
}

std::optional<std::uint32_t> OnlySeed() {
  const char* only = std::getenv("GW_TIMELINE_SEED");
  if (only == nullptr || *only == '\0') return std::nullopt;
  return static_cast<std::uint32_t>(std::strtoul(only, nullptr, 10));
}

TEST(PowerTimelines, TheDecisionKeepsItsPromisesOverGeneratedTimelines) {
  constexpr int kTimelines = 2000;
  constexpr double kPollBound = 3.5;  // a reading each second, one missing answer, one more reading
  const auto started = std::chrono::steady_clock::now();
  int failed = 0;
  int shutdowns = 0;
  const std::optional<std::uint32_t> only = OnlySeed();
  for (std::uint32_t seed = only.value_or(1); seed <= (only ? *only : kTimelines); ++seed) {
    const Timeline timeline = Generate(seed, 600, kPollBound);
    const DecisionRun run = RunDecision(timeline, kPollBound);
    if (run.shutdownAt) ++shutdowns;
    if (run.findings.wrong.empty()) continue;
    ++failed;
    if (failed > 5) continue;
    std::string text = timeline.Describe();
    for (const std::string& wrong : run.findings.wrong) text += "  WRONG " + wrong + "\n";
    const std::size_t from = run.trace.size() > 25 ? run.trace.size() - 25 : 0;
    for (std::size_t i = from; i < run.trace.size(); ++i) text += "    " + run.trace[i] + "\n";
    ADD_FAILURE() << text;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("decision timelines: %d run, %d failed, %d ended in an operating-system shutdown, %.2f s\n",
              only ? 1 : kTimelines, failed, shutdowns, seconds);
  // Over many seeds some must reach a shutdown, or the checks of it check nothing; one seed alone
  // may end without one.
  if (!only) {
    EXPECT_GT(shutdowns, 0) << "the timelines never reach a shutdown: they check nothing of it";
  }
}

// ---------------------------------------------------------------------------------------------
// The whole power path against the simulated unit.

class PowerTimelineRun : public PowerRun {
 protected:
  static constexpr double kPollBound = 4.0;  // a status reading every second step, one lost, follow-ups

  // Runs `timeline`; what went wrong goes to `findings`, the trace of the last steps to `trace`.
  void RunTimeline(const Timeline& timeline, Findings& findings, std::vector<std::string>& trace) {
    UpsVariant variant;
    variant.selfTestTransfer = true;
    variant.selfTestSeconds = timeline.testSeconds;
    variant.testCauseKept = timeline.causeKept;
    variant.causeStuck = timeline.causeStuck;
    variant.testOutlastsLineFaults = timeline.testOutlasts;
    // The communications event asks for no shutdown here: the promises concern the line.
    ASSERT_NO_FATAL_FAILURE(Start(variant, timeline.seed, "smartsig", UpsProtocol::Smart, false));
    std::vector<Truth> truth;
    int goneSteps = 0;
    std::int32_t commLost = 0;
    for (double t = 0; t < timeline.length && !shutdownAt; t += kStep) {
      for (const LineFault& f : timeline.faults) {
        if (f.from == t) {
          if (f.kind == 'L') simulator->FailUtility();
          if (f.kind == 'B') simulator->Brownout(f.value);
          if (f.kind == 'H') simulator->HighLine(f.value);
          if (f.kind == 'F') simulator->FrequencyFault(f.value);
        }
        if (f.to == t) simulator->RestoreUtility();
      }
      for (const SelfTest& test : timeline.tests) {
        if (test.at != t) continue;
        if (test.server) {
          std::lock_guard guard(*lock);
          RequestUserControl(ControlNamed("Self Test"), 0);  // refused while one runs: as a user's second click
        } else {
          simulator->StartOwnSelfTest();
        }
      }
      for (const AnswerFault& a : timeline.answerFaults) {
        if (a.at != t) continue;
        simulator->FaultNextAnswer(a.request, a.how == 'D'   ? ::AnswerFault::Silent
                                              : a.how == 'N' ? ::AnswerFault::Na
                                              : a.how == 'S' ? ::AnswerFault::Split
                                                             : ::AnswerFault::Late);
      }
      for (const double m : timeline.modeLosses) {
        if (m == t) simulator->LeaveProtocolMode();
      }
      for (const Window& w : timeline.adapterGone) {
        if (w.from == t) simulator->SetAnswerMode(AnswerMode::Silent);
        if (w.to == t) simulator->SetAnswerMode(AnswerMode::Normal);
      }
      const bool gone = simulator->Mode() == AnswerMode::Silent;
      goneSteps = gone ? goneSteps + 1 : 0;
      const UpsReadings r = simulator->Readings();
      truth.push_back({t, !r.utilityPresent, r.testOnBattery && r.utilityPresent && simulator->TransferCause() == 'S'});

      const std::size_t sentBefore = line->written.size();
      Step();
      const std::string asked = line->written.size() > sentBefore ? line->written[sentBefore] : "";
      std::ostringstream text;
      text << t << " s: asked";
      for (std::size_t i = sentBefore; i < line->written.size(); ++i) text << " " << line->written[i];
      text << " | unit " << (r.utilityPresent ? "line fit" : "line unfit") << (r.testOnBattery ? ", testing" : "")
           << ", cause " << simulator->TransferCause() << " | On Battery " << State("On Battery") << ", comms lost "
           << State("Communications Lost");
      trace.push_back(text.str());

      // No On Battery while the unit has named its test with the line fit for the poll bound.
      if (State("On Battery") == 1) {
        bool allFit = true;
        for (const Truth& past : truth) {
          if (past.at >= t - kPollBound && !past.testFit) allFit = false;
        }
        if (allFit && t >= kPollBound) findings.Add(t, "On Battery set while the unit names its test with the line fit");
      }
      // Communications Lost only after its run of failures: the adapter gone for a while; back
      // only by a status reading that fits.
      const std::int32_t lost = State("Communications Lost");
      if (lost == 1 && commLost != 1 && goneSteps < 6) {
        findings.Add(t, "Communications Lost with the unit gone for only " + std::to_string(goneSteps) + " steps");
      }
      if (lost != 1 && commLost == 1 && (asked != "Q" || gone)) {
        findings.Add(t, "Communications Restored by the answer to " + asked);
      }
      commLost = lost;
    }
    CheckShutdown(truth, shutdownAt, kPollBound, findings);
  }
};

// The seeds whose timelines run end to end; each runs in its own fixture (a shutdown that began
// stays begun).
class PowerTimelineSeed : public PowerTimelineRun, public testing::WithParamInterface<std::uint32_t> {};

TEST_P(PowerTimelineSeed, ThePowerPathKeepsItsPromises) {
  const std::uint32_t seed = GetParam();
  const Timeline timeline = Generate(seed, 150, kPollBound);
  Findings findings;
  std::vector<std::string> trace;
  const auto started = std::chrono::steady_clock::now();
  ASSERT_NO_FATAL_FAILURE(RunTimeline(timeline, findings, trace));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("timeline %u: %s, %.2f s\n", seed, shutdownAt ? "operating-system shutdown" : "no shutdown", seconds);
  if (findings.wrong.empty()) return;
  std::string text = timeline.Describe();
  for (const std::string& wrong : findings.wrong) text += "  WRONG " + wrong + "\n";
  const std::size_t from = trace.size() > 30 ? trace.size() - 30 : 0;
  for (std::size_t i = from; i < trace.size(); ++i) text += "    " + trace[i] + "\n";
  ADD_FAILURE() << text;
}

// Seeds 1 to 60, or the one GW_TIMELINE_SEED names, whatever it is.
std::vector<std::uint32_t> EndToEndSeeds() {
  if (const std::optional<std::uint32_t> only = OnlySeed()) return {*only};
  std::vector<std::uint32_t> seeds;
  for (std::uint32_t seed = 1; seed <= 60; ++seed) seeds.push_back(seed);
  return seeds;
}

INSTANTIATE_TEST_SUITE_P(Seed, PowerTimelineSeed, testing::ValuesIn(EndToEndSeeds()));

}  // namespace
