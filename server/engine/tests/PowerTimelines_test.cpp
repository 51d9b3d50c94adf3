// The timeline checker: generated, seeded timelines drawn from the whole alphabet of what a smart
// unit can answer, run through the power decision on a fake clock and through the whole power path
// (poll cycle, events, the shutdown countdown with OSDelay 10, the recording stand-in for the
// operating-system shutdown) against the simulated unit.
//
// Each timeline draws a unit (of every common nominal line, 100 to 240 V, 50 or 60 Hz; answering
// one request late or not; each part of its window, l, u and F, given, answered "NA", left silent or
// answered with an impossible value throughout; rarely L answered "NA" throughout; now and then L
// and F reading its output; its utility held off the nominal line inside the unit's window), faults
// of its line (gone, a brownout, a high line, a frequency below the unit's window or above it, up
// to the highest a line can have), self-tests from the server or the panel of random length, a
// server started during a test or during a fault, and single answers of every class to every
// request the decision reads (Q, G, L, l, u, F), also at a test's first readings: missing, "NA",
// one request late, split, a zero, a number out of range (a frequency too low, or the highest its
// mask carries), another request's field. The unit leaves smart mode or its adapter goes away now
// and then, and another unit may take its place on the port.
//
// The oracle is the simulated line itself, never what the unit answered:
// - an operating-system shutdown only when the real line was outside the unit's window from
//   OSDelay before it to the poll bound before it, the battery low so, the unit named its test with
//   no readable line for longer than SelfTestLength and OSDelay, or the unit stayed on battery
//   longer than the longest test and OSDelay;
// - always one once the line was unfit OSDelay and the poll bound past SelfTestLength from the
//   stay's start where the unit's readings show the fault, and past the longest test where they
//   cannot (L and F reading the output, a voltage inside every nominal line's window with the
//   crossed transfer point not given, a frequency in the other nominal frequency's window or not
//   read);
// - no On Battery while the unit names its test with the line fit (beyond the poll bound), short
//   of a stay past the longest test;
// - Communications Lost only after its run of failures, Restored only by a status reading that
//   fits;
// - after any history, back to rest: nothing set, no countdown, and a test with the line fit held.
// A failing seed prints its timeline; GW_TIMELINE_SEED=n runs that one alone, end to end as well,
// and GW_TIMELINE_SEEDS=from-to a sweep. Each end-to-end run prints a digest of its trace: a seed
// gives the same one alone, after other seeds, or in another process.
#include "PowerRunSupport.h"
#include "SimRandom.h"
#include "SmartStayWindow.h"
#include "UpsModel.h"
#include "server/engine/PowerDecision.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

namespace {

using namespace powerrun;

constexpr double kOsDelay = 10.0;
constexpr double kSelfTestLength = 30.0;  // the smart driver's SelfTestLength
constexpr double kLongestTest = 120.0;    // the longest test the checker's driver allows
// The nominal lines units are sold for.
const int kNominalVolts[] = {100, 110, 115, 120, 127, 200, 208, 220, 230, 240};
constexpr double kHighestLineHertz = 90.0;  // the highest frequency a line can have (the driver's FrequencyRange)

// ---------------------------------------------------------------------------------------------
// The alphabet of the interface: what a unit can answer to each request the decision reads.

// The requests of a stay: the status, the cause, the line, the low and high transfer points, the
// frequency.
const char* const kRequests[] = {"Q", "G", "L", "l", "u", "F"};

// One answer's class. The line's own states (fit, unfit low, unfit high) are drawn as faults of the
// simulated line (LineFault), so the readings of L and F follow the line; the classes here are
// what the unit makes of an answer beside that.
enum class AnswerClass {
  Missing,     // no answer at all
  Na,          // "NA"
  Late,        // it comes one request late
  Split,       // its first half now, the rest with the next answer
  Zero,        // a zero that cannot be true ("000" transfer point, "00.00" Hz with the line there, "0" cause)
  OutOfRange,  // a number no unit of its rating can show ("999.9" V, "10.00" Hz, a transfer point of 999 or 050)
  OtherField,  // another request's answer in its place
  OutOfRangeHigh,  // a frequency above any line's, the highest its mask can carry ("99.99")
};
const char* const kClassNames[] = {"missing", "NA", "one late", "split", "zero", "out of range", "another request's field",
                                   "out of range high"};

// How a unit answers one part of its window throughout.
enum class PartAnswer { Given, Na, Silent, Implausible };
const char* const kPartNames[] = {"given", "NA", "silent", "implausible"};

// The unit: its rating and how it answers throughout.
struct Unit {
  int volts = 230;
  int hertz = 50;
  bool oneLate = false;
  PartAnswer line = PartAnswer::Given;  // L: given or NA throughout
  PartAnswer low = PartAnswer::Given;   // l
  PartAnswer high = PartAnswer::Given;  // u
  PartAnswer frequency = PartAnswer::Given;  // F
  std::string impossibleHertz = "00.00";      // F's answer throughout when it is implausible
  bool readsOutput = false;  // L and F read the unit's output: on battery they show its inverter
  double lineVolts = 0;      // the utility held off the nominal voltage, inside the unit's window (0: not)
  double lineHertz = 0;      // the same of the frequency

  // Its real window, as the simulated unit transfers (UpsModel::SetNominalLine): 15 % below and
  // 10 % above its nominal voltage, 3 Hz either side of its nominal frequency.
  double LowTransfer() const { return std::round(volts * 0.85); }
  double HighTransfer() const { return std::round(volts * 1.1); }
  double LowestHertz() const { return hertz - UpsModel::kFrequencyTolerance; }
  double HighestHertz() const { return hertz + UpsModel::kFrequencyTolerance; }
  bool LineReadable() const { return line == PartAnswer::Given; }
  bool FrequencyReadable() const { return frequency == PartAnswer::Given; }
  double UtilityVolts() const { return lineVolts > 0 ? lineVolts : volts; }
  double UtilityHertz() const { return lineHertz > 0 ? lineHertz : hertz; }
};

// Whether the unit's answers show `fault` (kind and value as LineFault's) while it names its test:
// the line gone; a voltage outside a transfer point it gives, or outside every nominal line's
// window (85-139.7 V, 170-264 V); a frequency it gives outside every nominal frequency's (47-53,
// 57-63 Hz). Firmware whose L and F read its output shows none; a unit whose line cannot be read
// shows it by the bound of a line unread.
bool Shows(const Unit& unit, char kind, double value) {
  if (unit.readsOutput && unit.LineReadable()) return false;
  if (!unit.LineReadable() || kind == 'L') return true;
  if (kind == 'B' || kind == 'H') {
    const bool insideFamilies = (value > 85.0 && value < 127 * 1.1) || (value > 170.0 && value < 264.0);
    return value <= 80 || (unit.low == PartAnswer::Given && value <= unit.LowTransfer()) ||
           (unit.high == PartAnswer::Given && value >= unit.HighTransfer()) || !insideFamilies;
  }
  const bool insideBands = std::fabs(value - 50) <= 3 || std::fabs(value - 60) <= 3;
  return unit.FrequencyReadable() && (!insideBands || value < 45 || value > 65);
}

// The text of an implausible or misplaced answer to `request` of `unit`; empty where the class
// does not apply to the request (a status has no zero), or is a plain fault (missing, NA, late,
// split).
std::string ClassText(const std::string& request, AnswerClass how, const Unit& unit) {
  const std::string lowText = std::to_string(static_cast<int>(unit.LowTransfer()));
  const std::string highText = std::to_string(static_cast<int>(unit.HighTransfer()));
  switch (how) {
    case AnswerClass::Zero:
      if (request == "G") return "0";
      if (request == "l" || request == "u") return "000";
      if (request == "F") return "00.00";
      return "";
    case AnswerClass::OutOfRange:
      if (request == "L") return "999.9";
      if (request == "l") return "999";
      if (request == "u") return "050";
      if (request == "F") return "10.00";  // below any line's frequency (the driver's FrequencyRange)
      return "";
    case AnswerClass::OtherField:
      if (request == "Q") return std::to_string(unit.volts) + ".0";
      if (request == "G" || request == "L") return "10";
      if (request == "l") return highText;
      if (request == "u") return lowText;
      if (request == "F") return std::to_string(unit.volts) + ".0";
      return "";
    case AnswerClass::OutOfRangeHigh:
      return request == "F" ? "99.99" : "";
    default:
      return "";
  }
}

// The number the driver reads from `text` for `request`, as its pattern takes it: nothing where the
// pattern turns it away (the smart driver's masks: G one upper-case letter, L "999.9", l and u
// "999", F "99.99").
std::optional<double> DriverReads(const std::string& request, const std::string& text) {
  if (request == "L" && text == "999.9") return 999.9;
  if ((request == "l" || request == "u") && text.size() == 3 && text.find_first_not_of("0123456789") == std::string::npos) {
    return std::stod(text);
  }
  if (request == "F" && (text == "00.00" || text == "10.00" || text == "99.99")) return std::stod(text);
  return std::nullopt;
}

// One fault of the line: 'L' gone, 'B' a brownout, 'H' a high line, 'f' the frequency too low,
// 'F' too high.
struct LineFault {
  double from;
  double to;
  char kind;
  double value;  // volts for B and H, hertz for f and F
};
struct SelfTest {
  double at;
  bool server;  // started by the server's Self Test, else from the unit's panel
};
// A single answer of one class.
struct AnswerFault {
  double at;
  std::string request;
  AnswerClass how;
};
struct Window {
  double from;
  double to;
};

struct Timeline {
  std::uint32_t seed = 0;
  double length = 0;
  Unit unit;
  int testSeconds = 10;
  bool causeKept = false;
  bool causeStuck = false;
  bool testOutlasts = false;
  std::vector<LineFault> faults;
  std::vector<SelfTest> tests;
  std::vector<AnswerFault> answerFaults;
  std::vector<double> modeLosses;
  std::vector<Window> adapterGone;
  // Another unit put on the port at `replacedAt` (no line fault after it); negative: none.
  double replacedAt = -1;
  Unit replacement;

  std::string Describe() const {
    std::ostringstream text;
    text << "timeline seed " << seed << " (GW_TIMELINE_SEED=" << seed << " runs it alone): " << length << " s, a "
         << unit.volts << " V " << unit.hertz << " Hz unit" << (unit.oneLate ? " answering one request late" : "")
         << ", L " << kPartNames[static_cast<int>(unit.line)] << ", l " << kPartNames[static_cast<int>(unit.low)]
         << ", u " << kPartNames[static_cast<int>(unit.high)] << ", F " << kPartNames[static_cast<int>(unit.frequency)]
         << (unit.frequency == PartAnswer::Implausible ? " \"" + unit.impossibleHertz + "\"" : "")
         << (unit.readsOutput ? ", L and F reading the output" : "")
         << (unit.lineVolts > 0 ? ", the utility at " + std::to_string(unit.lineVolts) + " V" : "")
         << (unit.lineHertz > 0 ? ", the utility at " + std::to_string(unit.lineHertz) + " Hz" : "")
         << "; tests of " << testSeconds << " s" << (causeKept ? ", cause kept through a failure" : "")
         << (causeStuck ? ", cause stuck" : "") << (testOutlasts ? ", test outlasts line faults" : "") << "\n";
    for (const SelfTest& t : tests) text << "  " << t.at << " s: self-test from the " << (t.server ? "server" : "panel") << "\n";
    for (const LineFault& f : faults) {
      text << "  " << f.from << ".." << f.to << " s: line fault " << f.kind;
      if (f.kind != 'L') text << " " << f.value;
      text << "\n";
    }
    for (const AnswerFault& a : answerFaults) {
      text << "  " << a.at << " s: answer to " << a.request << " " << kClassNames[static_cast<int>(a.how)];
      if (const std::string shown = ClassText(a.request, a.how, unit); !shown.empty()) text << " \"" << shown << "\"";
      text << "\n";
    }
    for (const double at : modeLosses) text << "  " << at << " s: the unit leaves smart mode\n";
    for (const Window& w : adapterGone) text << "  " << w.from << ".." << w.to << " s: adapter gone\n";
    if (replacedAt >= 0) {
      text << "  " << replacedAt << " s: replaced by a " << replacement.volts << " V " << replacement.hertz
           << " Hz unit (l " << kPartNames[static_cast<int>(replacement.low)] << ", u "
           << kPartNames[static_cast<int>(replacement.high)] << ", F " << kPartNames[static_cast<int>(replacement.frequency)]
           << ")\n";
    }
    return text.str();
  }
};

double Rounded(double seconds) { return std::round(seconds * 2.0) / 2.0; }

// Whether [from, to) comes within `margin` of any fault.
bool NearFault(const Timeline& timeline, double from, double to, double margin) {
  return std::any_of(timeline.faults.begin(), timeline.faults.end(),
                     [&](const LineFault& f) { return from < f.to + margin && f.from - margin < to; });
}

// `more` draws what later additions to the alphabet need, from a stream of its own: the timelines
// drawn before them stay as they were.
Unit DrawUnit(SimRandom& random, SimRandom& more, SimRandom& extra) {
  Unit unit;
  unit.volts = random.Below(2) == 0 ? 120 : 230;
  unit.hertz = random.Below(2) == 0 ? 50 : 60;
  unit.oneLate = random.Below(6) == 0;
  // Each part of the window given by most units; without it (NA or silence), or answered with an
  // impossible value throughout, by some.
  const auto part = [&random] {
    const std::uint32_t draw = random.Below(8);
    return draw < 5 ? PartAnswer::Given : static_cast<PartAnswer>(draw - 4);
  };
  unit.low = part();
  unit.high = part();
  unit.frequency = part();
  unit.line = random.Below(12) == 0 ? PartAnswer::Na : PartAnswer::Given;
  // The implausible frequency throughout: a zero, or the highest number its mask can carry.
  if (more.Below(2) == 0) unit.impossibleHertz = "99.99";
  // A frequency of zero is impossible only beside a line that reads present: from a unit whose line
  // cannot be read it is what a line gone shows, until the unit has read it on the utility too.
  if (unit.line == PartAnswer::Na && unit.frequency == PartAnswer::Implausible && unit.impossibleHertz == "00.00") {
    unit.frequency = PartAnswer::Na;
  }
  // Every common nominal line, firmware whose L and F read the output, a utility off its nominal
  // line that the unit accepts (drawn from a stream of their own: the earlier draws stay).
  if (extra.Below(2) == 0) unit.volts = kNominalVolts[extra.Below(10)];
  unit.readsOutput = extra.Below(8) == 0;
  if (extra.Below(3) == 0) unit.lineVolts = std::round(unit.volts * extra.Uniform(0.9, 1.05));
  if (extra.Below(4) == 0) unit.lineHertz = std::round((unit.hertz + extra.Uniform(-2, 2)) * 10) / 10;
  return unit;
}

Timeline Generate(std::uint32_t seed, double length, double pollBound) {
  SimRandom random(seed * 2654435761u + 1);
  SimRandom more(seed * 40503u + 17);
  SimRandom extra(seed * 69069u + 12345);
  Timeline timeline;
  timeline.seed = seed;
  timeline.length = length;
  timeline.unit = DrawUnit(random, more, extra);
  const Unit& unit = timeline.unit;
  const int lengths[] = {5, 10, 20, 45, 120, 300};
  timeline.testSeconds = lengths[random.Below(6)];
  timeline.causeKept = random.Below(2) == 1;
  timeline.causeStuck = random.Below(4) == 0;
  timeline.testOutlasts = random.Below(2) == 1;
  // Line faults, one after another: short ones (a dip), ones about OSDelay long, long ones. A unit
  // whose line cannot be read shows none of them (its stays are its tests alone).
  double at = Rounded(random.Uniform(3, length / 3));
  while (unit.LineReadable() && at < length - 5) {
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
    const char kinds[] = {'L', 'B', 'H', 'f', 'F'};
    fault.kind = kinds[random.Below(5)];
    switch (fault.kind) {
      case 'B': fault.value = std::round(random.Uniform(0.4, 0.8) * unit.volts); break;
      case 'H': fault.value = std::round(random.Uniform(1.15, 1.3) * unit.volts); break;
      case 'f': fault.value = std::round(unit.LowestHertz() - random.Uniform(1, 15)); break;
      case 'F':
        fault.value = std::round(unit.HighestHertz() + random.Uniform(1, 15));
        // Now and then far above: up to the highest frequency a line can have.
        if (more.Below(3) == 0) fault.value = std::floor(more.Uniform(unit.HighestHertz() + 16, kHighestLineHertz));
        break;
      default: fault.value = 0;
    }
    if (fault.to > fault.from) timeline.faults.push_back(fault);
    at = Rounded(fault.to + random.Uniform(5, length / 2));
  }
  for (std::uint32_t i = random.Below(4); i > 0; --i) {
    timeline.tests.push_back({Rounded(random.Uniform(2, length - 5)), random.Below(2) == 0});
  }
  // Single answers of every class to every request, where the class applies.
  for (std::uint32_t i = 4 + random.Below(12); i > 0; --i) {
    AnswerFault fault{Rounded(random.Uniform(1, length)), kRequests[random.Below(6)],
                      static_cast<AnswerClass>(random.Below(7))};
    if (fault.how == AnswerClass::OutOfRange && fault.request == "F" && more.Below(2) == 0) fault.how = AnswerClass::OutOfRangeHigh;
    const bool plain = fault.how == AnswerClass::Missing || fault.how == AnswerClass::Na ||
                       fault.how == AnswerClass::Late || fault.how == AnswerClass::Split;
    // A frequency of zero is impossible only beside a line that reads present: from a unit whose
    // line cannot be read it is what a line gone shows.
    const bool zeroUnjudged = fault.request == "F" && fault.how == AnswerClass::Zero && !unit.LineReadable();
    if (plain || (!ClassText(fault.request, fault.how, unit).empty() && !zeroUnjudged)) {
      timeline.answerFaults.push_back(fault);
    }
  }
  if (random.Below(3) == 0) timeline.modeLosses.push_back(Rounded(random.Uniform(5, length)));
  // The adapter gone away from the line faults: a unit that cannot be heard cannot show them (nor
  // its test, where its line cannot be read: the longest test counts from the readings).
  for (std::uint32_t i = random.Below(3); i > 0; --i) {
    const double from = Rounded(random.Uniform(5, length - 5));
    const double to = Rounded(from + random.Uniform(2, 25));
    if (!NearFault(timeline, from, to, kOsDelay + pollBound + 5) && unit.LineReadable()) {
      timeline.adapterGone.push_back({from, to});
    }
  }
  for (const Window& w : timeline.adapterGone) {
    // Nothing is dropped in the middle of the loss: the checks keep their meaning.
    timeline.modeLosses.erase(std::remove_if(timeline.modeLosses.begin(), timeline.modeLosses.end(),
                                             [&](double m) { return m >= w.from - 5 && m <= w.to + 5; }),
                              timeline.modeLosses.end());
  }
  // A server started during a test or during a fault.
  const std::uint32_t start = extra.Below(6);
  if (start == 0) timeline.tests.insert(timeline.tests.begin(), SelfTest{0, false});
  if (start == 1 && unit.LineReadable()) {
    const char kinds[] = {'L', 'B', 'H', 'f', 'F'};
    LineFault fault{0, Rounded(extra.Uniform(2, 40)), kinds[extra.Below(5)], 0};
    switch (fault.kind) {
      case 'B': fault.value = std::round(extra.Uniform(0.4, 0.8) * unit.volts); break;
      case 'H': fault.value = std::round(extra.Uniform(1.15, 1.3) * unit.volts); break;
      case 'f': fault.value = std::round(unit.LowestHertz() - extra.Uniform(1, 15)); break;
      case 'F': fault.value = std::round(unit.HighestHertz() + extra.Uniform(1, 15)); break;
      default: break;
    }
    if (timeline.faults.empty() || timeline.faults.front().from > fault.to + 5) {
      timeline.faults.insert(timeline.faults.begin(), fault);
      // A unit that cannot be heard cannot show the fault: no adapter gone near it.
      std::erase_if(timeline.adapterGone, [&](const Window& w) { return w.from < fault.to + kOsDelay + pollBound + 5; });
    }
  }
  // Answers lost, late, NA or impossible at a test's first readings.
  for (const SelfTest& test : timeline.tests) {
    if (extra.Below(2) != 0) continue;
    timeline.answerFaults.push_back({test.at + 0.5 * extra.Below(3), kRequests[1 + extra.Below(5)],
                                     static_cast<AnswerClass>(extra.Below(7))});
  }
  std::erase_if(timeline.answerFaults, [&unit](const AnswerFault& a) {
    const bool plain = a.how == AnswerClass::Missing || a.how == AnswerClass::Na || a.how == AnswerClass::Late ||
                       a.how == AnswerClass::Split;
    return !plain && ClassText(a.request, a.how, unit).empty();
  });
  // Another unit on the port, after the last line fault, away from the tests.
  if (extra.Below(4) == 0) {
    const double at = Rounded(extra.Uniform(length / 3, length - 20));
    timeline.replacement = DrawUnit(extra, extra, extra);
    const bool clear = (timeline.faults.empty() || timeline.faults.back().to + kOsDelay + pollBound + 5 < at) &&
                       std::none_of(timeline.tests.begin(), timeline.tests.end(), [&](const SelfTest& t) {
                         return t.at > at - timeline.testSeconds - 5 && t.at < at + 5;
                       }) &&
                       std::none_of(timeline.adapterGone.begin(), timeline.adapterGone.end(),
                                    [at](const Window& w) { return at > w.from - 5 && at < w.to + 5; });
    if (clear) {
      timeline.replacedAt = at;
      std::erase_if(timeline.modeLosses, [at](double m) { return m > at - 5 && m < at + 5; });
    }
  }
  // One answer fault at a time: two within three seconds of each other are one.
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

// The unit's true state over time, sampled at each step, for the checks: from the simulated line,
// never from what the unit answered.
struct Truth {
  double at;
  bool unfit;       // the line is outside the unit's window
  bool testFit;     // on battery for the test, naming it, with the line fit and readable
  bool testUnread;  // on battery for the test, naming it, with no readable line
  // The line is unfit in a way nothing the unit shows tells while it names its test (Shows): only
  // the longest test bounds the stay.
  bool hidden = false;
  bool onBattery = false;   // the unit is on battery, for whatever reason
  bool batteryLow = false;  // the unit reports its battery low
  bool heard = true;        // the unit can be heard (its adapter is there)
};

// Per sample, the start of the stay on battery it lies in as the unit's readings show it (negative:
// none): a stay starts at the first sample on battery the unit is heard at, and ends once it is
// heard on the utility (`bridged`: only for longer than between two status readings, which may all
// have missed it). The bridged start is the earlier of the two, for what a shutdown may follow; the
// other, for what one must.
constexpr double kReadingGap = 1.5;
std::vector<double> StayStarts(const std::vector<Truth>& truth, bool bridged) {
  std::vector<double> starts;
  double start = -1;
  double lastOn = -1e9;
  for (std::size_t i = 0; i < truth.size(); ++i) {
    const Truth& t = truth[i];
    // Unbridged, a stay starts only where the unit stays heard until a status reading is sure to come.
    bool heardOn = t.heard;
    for (std::size_t k = i; !bridged && k < truth.size() && truth[k].at <= t.at + kReadingGap; ++k) {
      heardOn = heardOn && truth[k].heard;
    }
    if (heardOn && t.onBattery) {
      if (start < 0) start = t.at;
      lastOn = t.at;
    } else if (t.heard && start >= 0 && (!bridged || t.at - lastOn > kReadingGap)) {
      start = -1;
    }
    starts.push_back(start);
  }
  return starts;
}
double StayStart(const std::vector<Truth>& truth, double at) {
  const std::vector<double> starts = StayStarts(truth, true);
  double start = -1;
  for (std::size_t i = 0; i < truth.size() && truth[i].at <= at; ++i) start = starts[i];
  return start;
}

void CheckShutdown(const std::vector<Truth>& truth, std::optional<double> shutdownAt, double pollBound,
                   Findings& findings) {
  // A shutdown only after the line was unfit from OSDelay before it to the poll bound before it,
  // the battery low so, the unit named its test with no readable line for longer than
  // SelfTestLength, or the unit stayed on battery longer than the longest test.
  if (shutdownAt) {
    const double s = *shutdownAt;
    const double lastSeen = s - pollBound;
    // Each sample of the last OSDelay shows a power failure: the line unfit, the battery low, or the
    // stay past the longest test.
    const std::vector<double> starts = StayStarts(truth, true);
    bool failureThroughout = true;
    for (std::size_t i = 0; i < truth.size(); ++i) {
      const Truth& t = truth[i];
      if (t.at < s - kOsDelay || t.at > lastSeen) continue;
      const bool pastLongest = starts[i] >= 0 && t.at - starts[i] >= kLongestTest - kReadingGap;
      if (!t.unfit && !t.batteryLow && !pastLongest) failureThroughout = false;
    }
    double unreadSince = -1;
    double lastUnread = -1;
    for (const Truth& t : truth) {
      if (t.at > lastSeen) break;
      // One test right after another, with less than a status reading's second between them, is
      // one stay to what the unit shows.
      if (t.testUnread) {
        if (unreadSince < 0) unreadSince = t.at;
        lastUnread = t.at;
      } else if (unreadSince >= 0 && t.at - lastUnread >= 1.0) {
        unreadSince = -1;
      }
    }
    const bool unreadLongEnough = unreadSince >= 0 && s - unreadSince >= kSelfTestLength + kOsDelay - pollBound;
    if (!failureThroughout && !unreadLongEnough) {
      findings.Add(s, "operating-system shutdown while the line was fit (or read for the unit's test)");
    }
  }
  // Always one once the line stayed unfit OSDelay and the poll bound past SelfTestLength from the
  // stay's start (past the longest test where nothing the unit shows tells the fault), or the test
  // stood unread longer than SelfTestLength, OSDelay and the poll bound.
  double unfitSince = -1;
  double unreadSince = -1;
  bool hidden = false;
  const std::vector<double> starts = StayStarts(truth, false);
  for (std::size_t i = 0; i < truth.size(); ++i) {
    const Truth& t = truth[i];
    if (shutdownAt && *shutdownAt <= t.at) break;
    const double batterySince = starts[i];
    unfitSince = t.unfit ? (unfitSince < 0 ? t.at : unfitSince) : -1;
    hidden = t.unfit && (hidden || t.hidden);
    unreadSince = t.testUnread ? (unreadSince < 0 ? t.at : unreadSince) : -1;
    const double stayStart = batterySince >= 0 ? batterySince : t.at;
    const double deadline = hidden ? stayStart + kLongestTest + kOsDelay + pollBound
                                   : std::max(unfitSince + kOsDelay, stayStart + kSelfTestLength + kOsDelay) + pollBound;
    if (unfitSince >= 0 && t.at > deadline) {
      findings.Add(t.at, "no operating-system shutdown with the line unfit since " + std::to_string(unfitSince) + " s" +
                             (hidden ? " (hidden)" : ""));
      break;
    }
    if (unreadSince >= 0 && t.at - unreadSince > kSelfTestLength + kOsDelay + pollBound) {
      findings.Add(t.at, "no operating-system shutdown with the test unread since " + std::to_string(unreadSince) + " s");
      break;
    }
  }
}

// No On Battery while the unit has named its test with the line fit for the poll bound (a stay
// past the longest test aside).
void CheckNoFailureInTest(const std::vector<Truth>& truth, double now, double pollBound, bool set, Findings& findings) {
  if (!set || now < pollBound) return;
  for (const Truth& past : truth) {
    if (past.at >= now - pollBound && !past.testFit) return;
  }
  if (const double start = StayStart(truth, now); start >= 0 && now - start >= kLongestTest - kReadingGap) return;
  findings.Add(now, "On Battery set while the unit names its test with the line fit");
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

// What the driver reads of one transfer point or the frequency, given throughout as `part` with
// `implausible` as its impossible answer, and `fault` (when one meets this answer).
std::optional<double> PartReading(const std::string& request, PartAnswer part, double value, const std::string& implausible,
                                  const AnswerFault* fault, const Unit& unit) {
  if (fault != nullptr && fault->request == request) return DriverReads(request, ClassText(request, fault->how, unit));
  if (part == PartAnswer::Given) return value;
  if (part == PartAnswer::Implausible) return DriverReads(request, implausible);
  return std::nullopt;
}

DecisionRun RunDecision(const Timeline& timeline, double pollBound) {
  CSelfTestTransfer transfer = SmartStayWindow();
  transfer.LongestTest = static_cast<std::int32_t>(kLongestTest);
  Unit unit = timeline.unit;
  CPowerDecision decision(transfer);
  DecisionRun run;

  bool testRunning = false;
  double testEnds = 0;
  double ownTestAt = -1000;
  char cause = 'O';
  bool wasUnfit = false;
  bool set = false;
  double setAt = 0;
  std::size_t nextFault = 0;
  for (double t = 0; t < timeline.length && !run.shutdownAt; t += 0.5) {
    if (t == timeline.replacedAt) {
      // Another unit on the port: out of its protocol mode, put back in it, its window forgotten.
      unit = timeline.replacement;
      decision.ForgetUnit();
    }
    const LineFault* fault = nullptr;
    for (const LineFault& f : timeline.faults) {
      if (t >= f.from && t < f.to) fault = &f;
    }
    const bool unfit = fault != nullptr;
    if (unfit && !wasUnfit) {
      const bool kept = (testRunning && (timeline.causeKept || timeline.testOutlasts)) ||
                        (timeline.causeStuck && cause == 'S');
      if (!kept) cause = fault->kind == 'H' ? 'H' : (fault->kind == 'f' || fault->kind == 'F') ? 'T' : 'L';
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
    const bool onTest = testRunning && !unfit && cause == 'S';
    const bool hidden = unfit && cause == 'S' && !Shows(unit, fault->kind, fault->value);
    const bool gone = std::any_of(timeline.adapterGone.begin(), timeline.adapterGone.end(),
                                  [t](const Window& w) { return t >= w.from && t < w.to; });
    // A test the unit cannot be heard naming is no test shown: the poll bound runs from its return.
    run.truth.push_back({t, unfit, onTest && unit.LineReadable() && !gone, onTest && !unit.LineReadable(), hidden,
                         onBattery, false, !gone});
    if (set && t >= setAt + kOsDelay) run.shutdownAt = setAt + kOsDelay;
    if (run.shutdownAt) break;
    if (std::fmod(t, 1.0) != 0.0 || gone) continue;  // a status reading each second
    // The single answer fault that falls due meets this reading.
    const AnswerFault* answerFault = nullptr;
    if (nextFault < timeline.answerFaults.size() && timeline.answerFaults[nextFault].at <= t) {
      answerFault = &timeline.answerFaults[nextFault++];
    }
    if (answerFault != nullptr && answerFault->request == "Q") continue;  // no status reading fits
    const auto faulted = [answerFault](const char* request) { return answerFault != nullptr && answerFault->request == request; };
    if (!onBattery) {
      decision.OnUtility();
      set = false;
      continue;
    }
    CStayReading reading;
    reading.at = static_cast<std::int64_t>(t * 1000);
    reading.ownTestUnderWay = t < ownTestAt + kLongestTest;
    if (!faulted("G")) reading.cause = std::string(1, cause);
    const double volts = !fault                                      ? unit.UtilityVolts()
                         : fault->kind == 'L'                         ? 0
                         : (fault->kind == 'B' || fault->kind == 'H') ? fault->value
                                                                      : unit.UtilityVolts();
    const double hertz = !fault                                      ? unit.UtilityHertz()
                         : fault->kind == 'L'                         ? 0
                         : (fault->kind == 'f' || fault->kind == 'F') ? fault->value
                                                                      : unit.UtilityHertz();
    // Every request of the stay at every reading; a single answer takes the place of the unit's
    // own, "NA" included. Firmware that reads its output shows the inverter's line.
    if (faulted("L")) {
      reading.line = DriverReads("L", ClassText("L", answerFault->how, unit));
    } else if (unit.LineReadable()) {
      reading.line = unit.readsOutput ? unit.volts : volts;
    }
    reading.lowTransfer = PartReading("l", unit.low, unit.LowTransfer(), "000", answerFault, unit);
    reading.highTransfer = PartReading("u", unit.high, unit.HighTransfer(), "000", answerFault, unit);
    reading.frequency =
        PartReading("F", unit.frequency, unit.readsOutput ? unit.hertz : hertz, unit.impossibleHertz, answerFault, unit);
    const CStayVerdict verdict = decision.OnBattery(reading, set);
    if (verdict == CStayVerdict::PowerFailure && !set) {
      set = true;
      setAt = t;
    }
    if (verdict == CStayVerdict::HeldAndClear) set = false;
    const auto shown = [](const std::optional<double>& value) { return value ? std::to_string(*value).substr(0, 6) : std::string("-"); };
    std::ostringstream line;
    line << t << " s: cause " << (reading.cause ? *reading.cause : "-") << " L " << shown(reading.line) << " l "
         << shown(reading.lowTransfer) << " u " << shown(reading.highTransfer) << " F " << shown(reading.frequency)
         << " (line " << volts << " V " << hertz << " Hz) -> "
         << (verdict == CStayVerdict::PowerFailure ? "power failure" : verdict == CStayVerdict::Held ? "held" : "held, cleared");
    run.trace.push_back(line.str());
    CheckNoFailureInTest(run.truth, t, pollBound, set, run.findings);
  }
  CheckShutdown(run.truth, run.shutdownAt, pollBound, run.findings);
  if (run.shutdownAt) return run;
  // Back to rest after any history: on the utility the hold is gone, and a test the unit names with
  // its line fit (answered as the unit answers throughout) is held from its first reading on.
  decision.OnUtility();
  if (decision.Holding()) run.findings.Add(timeline.length, "a hold outlived the return to the utility");
  for (int second = 0; second < 5; ++second) {
    CStayReading reading;
    reading.at = static_cast<std::int64_t>((timeline.length + 10 + second) * 1000);
    reading.cause = "S";
    if (unit.LineReadable()) reading.line = unit.volts;
    if (reading.line) {
      reading.lowTransfer = PartReading("l", unit.low, unit.LowTransfer(), "000", nullptr, unit);
      reading.highTransfer = PartReading("u", unit.high, unit.HighTransfer(), "000", nullptr, unit);
    }
    reading.frequency = PartReading("F", unit.frequency, unit.hertz, unit.impossibleHertz, nullptr, unit);
    if (decision.OnBattery(reading, false) == CStayVerdict::PowerFailure) {
      run.findings.Add(timeline.length + 10 + second, "after the history, a test with the line fit is a power failure");
      break;
    }
  }
  return run;
}

// Which parts of a failing timeline it fails on: whether it passes without the impossible answers
// (each part answered as the unit's, no zero, out-of-range value or misplaced field), with the whole
// window given (every part answered), or only with both and the frequency faults outside the
// driver's fixed band as well. Shown beside the timeline.
std::string Explain(const Timeline& timeline, double pollBound) {
  const auto without = [](Timeline changed, bool impossible, bool parts, bool band) {
    auto& unit = changed.unit;
    for (PartAnswer* part : {&unit.low, &unit.high, &unit.frequency}) {
      if (impossible && *part == PartAnswer::Implausible) *part = PartAnswer::Given;
      if (parts && (*part == PartAnswer::Na || *part == PartAnswer::Silent)) *part = PartAnswer::Given;
    }
    if (impossible) {
      std::erase_if(changed.answerFaults, [](const AnswerFault& a) {
        return a.how == AnswerClass::Zero || a.how == AnswerClass::OutOfRange || a.how == AnswerClass::OtherField ||
               a.how == AnswerClass::OutOfRangeHigh;
      });
    }
    if (band) {
      for (LineFault& f : changed.faults) {
        if (f.kind == 'f' && f.value >= 45) f.value = 44;
        if (f.kind == 'F' && f.value <= 65) f.value = 66;
      }
    }
    return changed;
  };
  const auto passes = [pollBound](const Timeline& changed) { return RunDecision(changed, pollBound).findings.wrong.empty(); };
  if (passes(without(timeline, true, false, false))) {
    // Which impossible answer alone: one part answered so throughout, or one class of single answers.
    const std::pair<const char*, PartAnswer Unit::*> parts[] = {{"l", &Unit::low}, {"u", &Unit::high}, {"F", &Unit::frequency}};
    for (const auto& [name, member] : parts) {
      if (timeline.unit.*member != PartAnswer::Implausible) continue;
      Timeline changed = timeline;
      changed.unit.*member = PartAnswer::Given;
      if (passes(changed)) return std::string("passes without ") + name + " answered impossibly throughout";
    }
    for (const AnswerFault& a : timeline.answerFaults) {
      if (ClassText(a.request, a.how, timeline.unit).empty()) continue;
      Timeline changed = timeline;
      std::erase_if(changed.answerFaults, [&a](const AnswerFault& b) { return b.request == a.request && b.how == a.how; });
      if (passes(changed)) {
        return "passes without the answers to " + a.request + " " + kClassNames[static_cast<int>(a.how)] + " \"" +
               ClassText(a.request, a.how, timeline.unit) + "\"";
      }
    }
    return "passes without the impossible answers";
  }
  if (passes(without(timeline, false, true, false))) return "passes with every part of the window given";
  if (passes(without(timeline, true, true, false))) return "passes without the impossible answers and with the whole window";
  if (passes(without(timeline, true, true, true))) {
    return "passes only with the frequency faults outside the driver's fixed band as well (and the above)";
  }
  return "fails also with the whole window, no impossible answers and the frequency faults outside the fixed band";
}

TEST(PowerTimelines, TheDecisionKeepsItsPromisesOverGeneratedTimelines) {
  constexpr int kTimelines = 2000;
  constexpr double kPollBound = 3.5;  // a reading each second, one missing answer, one more reading
  const auto started = std::chrono::steady_clock::now();
  int failed = 0;
  int shutdowns = 0;
  const std::optional<SeedRange> asked = SeedsAsked();
  const SeedRange seeds = asked.value_or(SeedRange{1, kTimelines});
  std::vector<std::uint32_t> list;
  for (std::uint32_t seed = seeds.from; seed <= seeds.to; ++seed) list.push_back(seed);
  // 929871: a unit one request late whose cause answers "NA" at a test's first reading.
  if (!asked) list.push_back(929871);
  for (const std::uint32_t seed : list) {
    const Timeline timeline = Generate(seed, 600, kPollBound);
    const DecisionRun run = RunDecision(timeline, kPollBound);
    if (run.shutdownAt) ++shutdowns;
    if (run.findings.wrong.empty()) continue;
    ++failed;
    std::printf("failing decision timeline %u: %s; %s\n", seed, run.findings.wrong.front().c_str(),
                Explain(timeline, kPollBound).c_str());
    if (failed > 5) continue;
    std::string text = timeline.Describe();
    for (const std::string& wrong : run.findings.wrong) text += "  WRONG " + wrong + "\n";
    const std::size_t from = run.trace.size() > 25 ? run.trace.size() - 25 : 0;
    for (std::size_t i = from; i < run.trace.size(); ++i) text += "    " + run.trace[i] + "\n";
    ADD_FAILURE() << text;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("decision timelines: %d run, %d failed, %d ended in an operating-system shutdown, %.2f s\n",
              static_cast<int>(list.size()), failed, shutdowns, seconds);
  // Over many seeds some must reach a shutdown, or the checks of it check nothing; one seed alone
  // may end without one.
  if (!asked) {
    EXPECT_GT(shutdowns, 0) << "the timelines never reach a shutdown: they check nothing of it";
  }
}

// ---------------------------------------------------------------------------------------------
// The whole power path against the simulated unit.

class PowerTimelineRun : public PowerRun {
 protected:
  static constexpr double kPollBound = 4.0;  // a status reading every second step, one lost, follow-ups

  // The simulated unit's truth at `t` (seconds into `timeline`).
  Truth Sample(const Timeline& timeline, double t) const {
    const Unit& unit = timeline.replacedAt >= 0 && t >= timeline.replacedAt ? timeline.replacement : timeline.unit;
    const bool gone = simulator->Mode() == AnswerMode::Silent;
    const UpsReadings r = simulator->Readings();
    const bool onTest = r.testOnBattery && r.utilityPresent && simulator->TransferCause() == 'S';
    const auto fault = std::find_if(timeline.faults.begin(), timeline.faults.end(),
                                    [t](const LineFault& f) { return t >= f.from && t < f.to; });
    const bool hidden = !r.utilityPresent && fault != timeline.faults.end() && simulator->TransferCause() == 'S' &&
                        !Shows(unit, fault->kind, fault->value);
    const bool onBattery = !r.utilityPresent || r.testOnBattery;
    return {t,         !r.utilityPresent, onTest && unit.LineReadable() && !gone, onTest && !unit.LineReadable(), hidden,
            onBattery, r.batteryLow,       !gone};
  }

  // Runs `timeline`; what went wrong goes to `findings`, the trace of the last steps to `trace`.
  // The simulated unit of `unit`.
  static UpsVariant VariantOf(const Timeline& timeline, const Unit& unit) {
    UpsVariant variant = TestingUnit(unit.volts, unit.hertz, timeline.testSeconds);
    variant.testCauseKept = timeline.causeKept;
    variant.causeStuck = timeline.causeStuck;
    variant.testOutlastsLineFaults = timeline.testOutlasts;
    variant.answersOneLate = unit.oneLate;
    variant.lineReadsOutput = unit.readsOutput;
    const std::pair<const char*, PartAnswer> parts[] = {{"L", unit.line}, {"l", unit.low}, {"u", unit.high}, {"F", unit.frequency}};
    for (const auto& [request, part] : parts) {
      if (part == PartAnswer::Na) variant.notAvailable += request;
      if (part == PartAnswer::Silent) variant.silentTo += request;
      if (part == PartAnswer::Implausible) variant.fixedAnswers.emplace_back(request, std::string(request) == "F" ? unit.impossibleHertz : "000");
    }
    return variant;
  }
  // The unit's utility off its nominal line, where it is drawn so.
  void HoldUtility(const Unit& unit) {
    if (unit.lineVolts > 0) {
      ASSERT_TRUE(simulator->SetLineVoltage(unit.lineVolts)) << unit.lineVolts << " V";
    }
    if (unit.lineHertz > 0) {
      ASSERT_TRUE(simulator->SetLineFrequency(unit.lineHertz)) << unit.lineHertz << " Hz";
    }
  }

  void RunTimeline(const Timeline& timeline, Findings& findings, std::vector<std::string>& trace) {
    const Unit* unitNow = &timeline.unit;
    // The communications event asks for no shutdown here: the promises concern the line.
    ASSERT_NO_FATAL_FAILURE(Start(VariantOf(timeline, timeline.unit), timeline.seed, "smartsig", UpsProtocol::Smart, false));
    {
      std::lock_guard guard(*lock);
      DriverTables.SelfTestTransfer.LongestTest = static_cast<std::int32_t>(kLongestTest);
    }
    ASSERT_NO_FATAL_FAILURE(HoldUtility(timeline.unit));
    std::vector<Truth> truth;
    std::set<std::string> waiting;  // requests whose single answer fault has not met them yet
    std::set<std::string> asked;    // requests written so far
    // Requests whose next answer is lost, late or split: the unit keeps such a fault through its
    // silence, and the step that meets it may fail like one of the adapter's absence.
    std::set<std::string> unanswered;
    int goneSteps = 0;
    int failedSteps = 0;  // steps in a row at which the unit was gone or may have failed to answer
    std::int32_t commLost = 0;
    for (double t = 0; t < timeline.length && !shutdownAt; t += kStep) {
      if (t == timeline.replacedAt) {
        unitNow = &timeline.replacement;
        ReplaceUnit(VariantOf(timeline, timeline.replacement), timeline.seed + 1);
        ASSERT_NO_FATAL_FAILURE(HoldUtility(timeline.replacement));
      }
      const Unit& unit = *unitNow;
      for (const LineFault& f : timeline.faults) {
        if (f.from == t) {
          const bool started = f.kind == 'L'   ? (simulator->FailUtility(), true)
                               : f.kind == 'B' ? simulator->Brownout(f.value)
                               : f.kind == 'H' ? simulator->HighLine(f.value)
                                               : simulator->FrequencyFault(f.value);
          ASSERT_TRUE(started) << "line fault " << f.kind << " " << f.value << " at " << t << " s";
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
        // A single answer at a time, to a request the unit has been asked before: faults do not
        // pile up on the first asks of a stay's requests (two silences there are a unit that lacks
        // the request).
        if (a.at != t || !asked.contains(a.request) || !waiting.insert(a.request).second) continue;
        if (a.how == AnswerClass::Missing || a.how == AnswerClass::Late || a.how == AnswerClass::Split) {
          unanswered.insert(a.request);
        }
        switch (a.how) {
          case AnswerClass::Missing: simulator->FaultNextAnswer(a.request, ::AnswerFault::Silent); break;
          case AnswerClass::Na: simulator->FaultNextAnswer(a.request, ::AnswerFault::Na); break;
          case AnswerClass::Late: simulator->FaultNextAnswer(a.request, ::AnswerFault::Late); break;
          case AnswerClass::Split: simulator->FaultNextAnswer(a.request, ::AnswerFault::Split); break;
          default: simulator->ReplaceNextAnswer(a.request, ClassText(a.request, a.how, unit)); break;
        }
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
      truth.push_back(Sample(timeline, t));

      const std::size_t sentBefore = line->written.size();
      Step();
      bool answerMayHaveFailed = false;
      for (std::size_t i = sentBefore; i < line->written.size(); ++i) {
        waiting.erase(line->written[i]);
        asked.insert(line->written[i]);
        if (!gone && unanswered.erase(line->written[i]) > 0) answerMayHaveFailed = true;
      }
      failedSteps = gone || answerMayHaveFailed ? failedSteps + 1 : 0;
      const std::string first = line->written.size() > sentBefore ? line->written[sentBefore] : "";
      std::ostringstream text;
      text << t << " s: asked";
      for (std::size_t i = sentBefore; i < line->written.size(); ++i) text << " " << line->written[i];
      text << " | unit " << (r.utilityPresent ? "line fit" : "line unfit") << " " << r.inputVoltage << " V "
           << r.frequency << " Hz" << (r.testOnBattery ? ", testing" : "") << ", cause " << simulator->TransferCause()
           << " | On Battery " << State("On Battery") << ", comms lost " << State("Communications Lost");
      trace.push_back(text.str());

      CheckNoFailureInTest(truth, t, kPollBound, State("On Battery") == 1, findings);
      // Communications Lost only after its run of failures: the adapter gone for a while (an answer
      // lost at its return may end the run); back only by a status reading that fits.
      const std::int32_t lost = State("Communications Lost");
      if (lost == 1 && commLost != 1 && failedSteps < 6) {
        findings.Add(t, "Communications Lost after only " + std::to_string(failedSteps) +
                            " steps in a row with the unit gone or an answer lost");
      }
      if (lost != 1 && commLost == 1 && (first != "Q" || gone)) {
        findings.Add(t, "Communications Restored by the answer to " + first);
      }
      commLost = lost;
    }
    CheckShutdown(truth, shutdownAt, kPollBound, findings);
    if (shutdownAt) return;
    // Back to rest after any history: the line whole, the unit heard, its test over; then nothing
    // is set, no countdown runs, and a test the unit names with the line fit raises nothing.
    // The truth goes on being sampled: a failure that ran into the timeline's end may still end
    // in its shutdown within the poll bound of the line's return (the server reads the return
    // only then), and a test that goes on with no readable line still counts from where it began.
    simulator->RestoreUtility();
    simulator->SetAnswerMode(AnswerMode::Normal);
    for (const double until = Now() + timeline.testSeconds + 40.0 - kStep / 2; Now() < until;) {
      truth.push_back(Sample(timeline, Now()));
      Step();
    }
    if (State("On Battery") != 0 || State("Communications Lost") != 0) {
      findings.Add(Now(), "not back to rest: On Battery " + std::to_string(State("On Battery")) + ", Communications Lost " +
                              std::to_string(State("Communications Lost")));
    }
    {
      std::lock_guard guard(*lock);
      if (countdown.CountdownRunning()) findings.Add(Now(), "not back to rest: the countdown still runs");
    }
    if (shutdownAt) {
      CheckShutdown(truth, shutdownAt, kPollBound, findings);
      return;
    }
    if (!simulator->StartOwnSelfTest()) return;
    // The first readings of the test may miss an answer (one left over from the timeline): the poll
    // bound passes first.
    Run(kPollBound);
    const std::size_t setsBefore = Logged("On Battery");
    for (int step = 0; step < 12; ++step) {
      const std::size_t sentBefore = line->written.size();
      Step();
      std::ostringstream text;
      text << Now() << " s (at rest): asked";
      for (std::size_t i = sentBefore; i < line->written.size(); ++i) text << " " << line->written[i];
      text << " | testing " << simulator->Readings().testOnBattery << " | On Battery " << State("On Battery");
      trace.push_back(text.str());
    }
    if (Logged("On Battery") != setsBefore || State("On Battery") != 0) {
      findings.Add(Now(), "at rest, On Battery set during a test with the line fit");
    }
  }
};

// A digest of a run's trace (FNV-1a): two runs of a seed compare by it across processes.
std::uint64_t Digest(const std::vector<std::string>& trace) {
  std::uint64_t digest = 14695981039346656037ull;
  for (const std::string& line : trace) {
    for (const char c : line + "\n") digest = (digest ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  return digest;
}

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
  std::printf("timeline %u: %s, %.2f s, trace %016llx\n", seed, shutdownAt ? "operating-system shutdown" : "no shutdown",
              seconds, static_cast<unsigned long long>(Digest(trace)));
  if (findings.wrong.empty()) return;
  const DecisionRun alone = RunDecision(timeline, kPollBound);
  std::printf("failing timeline %u: %s; the decision alone %s\n", seed, findings.wrong.front().c_str(),
              alone.findings.wrong.empty() ? "keeps its promises on it" : ("fails it too and " + Explain(timeline, kPollBound)).c_str());
  std::string text = timeline.Describe();
  for (const std::string& wrong : findings.wrong) text += "  WRONG " + wrong + "\n";
  const std::size_t from = trace.size() > 30 ? trace.size() - 30 : 0;
  for (std::size_t i = from; i < trace.size(); ++i) text += "    " + trace[i] + "\n";
  ADD_FAILURE() << text;
}

// Seeds 1 to 60 and those a wider sweep found failing once, or those asked for, whatever they are.
std::vector<std::uint32_t> EndToEndSeeds() {
  std::vector<std::uint32_t> seeds;
  if (const std::optional<SeedRange> asked = SeedsAsked()) {
    for (std::uint32_t seed = asked->from; seed <= asked->to; ++seed) seeds.push_back(seed);
    return seeds;
  }
  for (std::uint32_t seed = 1; seed <= 60; ++seed) seeds.push_back(seed);
  // 2031: a unit one request late that never answers u: the frequency's answer comes only with
  // the request after it, during a test whose cause stays set at 43 Hz. 484, 2312: a test from the panel or the server that began before the line was read on the utility, and
  // a frequency fault into the other nominal frequency's window (62 Hz on a 50 Hz unit, 49 Hz on
  // a 60 Hz one) while the unit names its test.
  // 2428, 2545: a unit one request late that refuses F at every ask, and leaves its protocol mode.
  // 1034: a unit one request late whose frequency is read in a stay and at once as a data reading,
  // and the init request after that; the unit leaves its protocol mode.
  // 1799: "00.00" Hz throughout from a unit whose test began before any reading on the utility,
  // then L refused once during the test.
  // 1687, 1804: a failure that runs into the timeline's end, its shutdown falling due just after
  // the line's return (in 1687 the unit has left smart mode just before).
  // 5300, 15445, 8268, 14229, 15725: answers of a stay lost, split or impossible at a test's first
  // readings (the cause given up, a nominal taken from the line), then a real fault; 11300: a unit
  // leaving smart mode during a test. 17124: a brownout set while the unit's transfer points are
  // forgotten. 5931: an answer lost at the adapter's return, the eleventh failure in a row.
  for (const std::uint32_t seed : {2031u, 484u, 2312u, 2428u, 2545u, 1034u, 1799u, 1687u, 1804u, 5300u, 15445u, 8268u,
                                   14229u, 15725u, 11300u, 17124u, 5931u}) {
    seeds.push_back(seed);
  }
  return seeds;
}

INSTANTIATE_TEST_SUITE_P(Seed, PowerTimelineSeed, testing::ValuesIn(EndToEndSeeds()));

// One end-to-end run in a fixture of its own, outside the test framework's own fixtures.
class OneTimeline : public PowerTimelineRun {
 public:
  struct Outcome {
    std::vector<std::string> trace;
    std::vector<std::string> wrong;
    std::optional<double> shutdownAt;
  };
  static Outcome Of(std::uint32_t seed) {
    OneTimeline run;
    Outcome outcome;
    Findings findings;
    run.RunTimeline(Generate(seed, 150, kPollBound), findings, outcome.trace);
    outcome.wrong = findings.wrong;
    outcome.shutdownAt = run.shutdownAt;
    return outcome;
  }
  void TestBody() override {}
};

// A seed's run depends on its seed alone: run first in its process or after other seeds (units
// late or not, shutdowns taken, the unit out of smart mode, frequency faults), it gives the same
// trace, the same findings and the same shutdown. Nothing a run leaves behind (the driver's
// tables, the simulator, a clock, a cache) reaches the next.
TEST(PowerTimelineSeeds, ASeedRunsTheSameAfterOtherSeedsAsFirst) {
  const std::uint32_t seeds[] = {742, 1687, 2031, 2428, 1804, 1034};
  std::map<std::uint32_t, OneTimeline::Outcome> first;
  for (const std::uint32_t seed : seeds) first[seed] = OneTimeline::Of(seed);
  for (auto seed = std::rbegin(seeds); seed != std::rend(seeds); ++seed) {
    const OneTimeline::Outcome again = OneTimeline::Of(*seed);
    const OneTimeline::Outcome& before = first[*seed];
    EXPECT_EQ(again.shutdownAt, before.shutdownAt) << "seed " << *seed;
    EXPECT_EQ(again.wrong, before.wrong) << "seed " << *seed;
    if (again.trace == before.trace) continue;
    std::size_t at = 0;
    while (at < again.trace.size() && at < before.trace.size() && again.trace[at] == before.trace[at]) ++at;
    ADD_FAILURE() << "seed " << *seed << " runs otherwise after other seeds, from step " << at << ":\n  first: "
                  << (at < before.trace.size() ? before.trace[at] : "(ended)")
                  << "\n  again: " << (at < again.trace.size() ? again.trace[at] : "(ended)");
  }
}

}  // namespace
