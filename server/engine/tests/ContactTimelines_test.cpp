// The timeline checker for contact-closure units: generated, seeded timelines of a shipped
// contact-closure driver on the whole power path (the real poll cycle, serial port and line on a
// pseudo-terminal, the real events and the shutdown countdown with OSDelay 10 on On Battery, the
// recording stand-in for the operating-system shutdown), on a manual clock.
//
// Each timeline draws one of the four drivers, failures of the line (the on-battery contact) short,
// about OSDelay long and long, the battery running low during some of them (the battery-low
// contact), and the port vanishing and returning (the adapter unplugged and plugged back, for a
// step or for minutes), or there only some time after the start. The line comes back only while
// the port is there: what the unit shows while it cannot be read is not known to anyone.
//
// The oracle is the simulated truth, never what the server shows:
// - at each step the port is there, the contacts read are the unit's: the port is opened and read
//   at the first step after it is back (or there for the first time);
// - while it is gone, nothing read from it changes: the contacts keep their last states;
// - Communications Lost exactly when the port has been gone for the run of failures a smart unit
//   is given, and never at a step the port is there;
// - an operating-system shutdown only with the line failed from OSDelay before it; always one when
//   the line stayed failed longer than OSDelay and two poll steps from its first step the port
//   was there;
// - after any history, back to rest: nothing set, no countdown.
// A failing seed prints its timeline; GW_TIMELINE_SEED=n runs that one alone and GW_TIMELINE_SEEDS=
// from-to a sweep, as for the smart units' timelines.
#include "ContactRunSupport.h"
#include "SimRandom.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace contactrun;
using powerrun::SeedRange;
using powerrun::SeedsAsked;

constexpr double kOsDelay = 10.0;
constexpr int kPollBound = 2;  // seconds: two poll steps of the drivers' poll interval

// ---------------------------------------------------------------------------------------------
// The alphabet: the line failing and returning, the battery running low, the port vanishing and
// returning (or there only after the start). Times in whole seconds, one poll step each.

struct LineFailure {
  int from;
  int to;
  int lowFrom;  // the battery runs low from here until the line returns; past `to`: not at all
};
struct PortGone {
  int from;
  int to;  // back at this step
};

struct ContactTimeline {
  std::uint32_t seed = 0;
  int length = 0;
  ContactDriver driver{};
  std::vector<LineFailure> failures;
  std::vector<PortGone> gone;  // one from 0 when the port is there only after the start

  bool Unfit(int t) const {
    return std::any_of(failures.begin(), failures.end(), [t](const LineFailure& f) { return t >= f.from && t < f.to; });
  }
  bool Low(int t) const {
    return std::any_of(failures.begin(), failures.end(),
                       [t](const LineFailure& f) { return t >= f.lowFrom && t < f.to; });
  }
  bool Gone(int t) const {
    return std::any_of(gone.begin(), gone.end(), [t](const PortGone& g) { return t >= g.from && t < g.to; });
  }

  std::string Describe() const {
    std::ostringstream text;
    text << "contact timeline seed " << seed << " (GW_TIMELINE_SEED=" << seed << " runs it alone): " << length
         << " s, driver " << driver.stem << "\n";
    for (const LineFailure& f : failures) {
      text << "  " << f.from << ".." << f.to << " s: line failed";
      if (f.lowFrom < f.to) text << ", battery low from " << f.lowFrom << " s";
      text << "\n";
    }
    for (const PortGone& g : gone) {
      text << "  " << g.from << ".." << g.to << " s: " << (g.from == 0 ? "port not there yet" : "port gone") << "\n";
    }
    return text.str();
  }
};

ContactTimeline GenerateContacts(std::uint32_t seed, int length) {
  SimRandom random(seed * 2246822519u + 7);
  ContactTimeline timeline;
  timeline.seed = seed;
  timeline.length = length;
  timeline.driver = kDrivers[random.Below(4)];
  // Failures one after another: a dip, about OSDelay, long ones.
  auto seconds = [&random](double from, double to) { return static_cast<int>(std::lround(random.Uniform(from, to))); };
  int at = seconds(3, length / 3.0);
  while (at < length - 5) {
    const std::uint32_t kind = random.Below(3);
    const int duration = kind == 0   ? seconds(1, 5)
                         : kind == 1 ? seconds(5, kOsDelay + kPollBound + 2)
                                     : seconds(kOsDelay + kPollBound + 1, 60);
    LineFailure failure{at, std::min(at + duration, length), length + 1};
    if (random.Below(3) == 0) failure.lowFrom = failure.from + seconds(0, duration);
    timeline.failures.push_back(failure);
    at = failure.to + seconds(3, length / 2.0);
  }
  if (random.Below(4) == 0) timeline.gone.push_back({0, seconds(1, 40)});
  for (std::uint32_t i = random.Below(4); i > 0; --i) {
    const int from = seconds(3, length - 5);
    const int to = std::min(from + (random.Below(3) == 0 ? seconds(30, 120) : seconds(1, 20)), length);
    timeline.gone.push_back({from, to});
  }
  // The line returns only while the port is there (and not within two steps of its return): a
  // return nobody could read is no promise. Overlapping absences are one.
  std::erase_if(timeline.gone, [&](const PortGone& g) {
    return std::any_of(timeline.failures.begin(), timeline.failures.end(),
                       [&](const LineFailure& f) { return f.to >= g.from && f.to <= g.to + kPollBound; });
  });
  std::sort(timeline.gone.begin(), timeline.gone.end(), [](const PortGone& a, const PortGone& b) { return a.from < b.from; });
  std::vector<PortGone> merged;
  for (const PortGone& g : timeline.gone) {
    if (!merged.empty() && g.from <= merged.back().to) {
      merged.back().to = std::max(merged.back().to, g.to);
    } else {
      merged.push_back(g);
    }
  }
  timeline.gone = merged;
  return timeline;
}

// What the promises found wrong: the first of each kind, with its time.
struct ContactFindings {
  std::vector<std::string> wrong;
  std::vector<std::string> kinds;
  void Add(int at, const std::string& kind, const std::string& detail = "") {
    if (std::find(kinds.begin(), kinds.end(), kind) != kinds.end()) return;
    kinds.push_back(kind);
    wrong.push_back(std::to_string(at) + " s: " + kind + detail);
  }
};

class ContactTimelineRun : public ContactRun {
 protected:
  // Runs `timeline`; what went wrong goes to `findings`, the last steps to `trace`.
  void RunContacts(const ContactTimeline& timeline, ContactFindings& findings, std::vector<std::string>& trace) {
    ASSERT_NO_FATAL_FAILURE(StartContacts(timeline.driver, !timeline.Gone(0)));
    {
      // On Battery asks for the operating-system shutdown after OSDelay; nothing else acts.
      std::lock_guard guard(*lock);
      CUpsEvent& onBattery = DriverTables.Events[static_cast<std::size_t>(drivertest::EventNamed("On Battery"))];
      onBattery.ActionMask = "00010000";
      onBattery.OSDelay = static_cast<std::int32_t>(kOsDelay);
    }
    bool plugged = !timeline.Gone(0);
    std::vector<bool> unfit;  // the truth at each step
    std::string lastSource = Shown("Power Source");
    std::string lastBattery = Shown("Battery Condition");
    int goneSteps = 0;
    int unfitSeenSince = -1;  // the first step of this failure the port was there
    for (int t = 0; t < timeline.length && !shutdownAt; ++t) {
      const bool gone = timeline.Gone(t);
      if (gone && plugged) cable->Unplug();
      if (!gone && !plugged) cable->Plug();
      plugged = !gone;
      SetContacts(timeline.Unfit(t), timeline.Low(t));
      unfit.push_back(timeline.Unfit(t));
      goneSteps = gone ? goneSteps + 1 : 0;
      PollOnce();

      const std::string source = Shown("Power Source");
      const std::string battery = Shown("Battery Condition");
      const std::int32_t lost = State("Communications Lost");
      std::ostringstream text;
      text << t << " s: line " << (timeline.Unfit(t) ? "failed" : "fit") << (timeline.Low(t) ? ", battery low" : "")
           << (gone ? ", port gone" : "") << " | shown " << source << ", " << battery << " | On Battery "
           << State("On Battery") << ", comms lost " << lost;
      trace.push_back(text.str());

      if (!gone && (source != (timeline.Unfit(t) ? "Battery" : "Utility") || battery != (timeline.Low(t) ? "Low" : "Normal"))) {
        findings.Add(t, "the contacts not read with the port there", ": shown " + source + ", " + battery);
      }
      if (gone && (source != lastSource || battery != lastBattery)) {
        findings.Add(t, "a contact changed while the port was gone");
      }
      lastSource = source;
      lastBattery = battery;
      const bool lostDue = goneSteps > CPollCycle::kFailuresTolerated;
      if ((lost == 1) != lostDue) {
        findings.Add(t, lost == 1 ? "Communications Lost" : "no Communications Lost",
                     " with the port gone for " + std::to_string(goneSteps) + " steps");
      }
      // A failure left unseen longer than OSDelay and the poll bound from its first step the port
      // was there.
      unfitSeenSince = !timeline.Unfit(t) ? -1 : (unfitSeenSince < 0 && !gone ? t : unfitSeenSince);
      if (unfitSeenSince >= 0 && !shutdownAt && t - unfitSeenSince > kOsDelay + kPollBound) {
        findings.Add(t, "no operating-system shutdown", " with the line failed and read since " + std::to_string(unfitSeenSince) + " s");
      }
    }
    // A shutdown only with the line failed from OSDelay before it.
    if (shutdownAt) {
      const int at = static_cast<int>(*shutdownAt);
      for (int t = std::max(0, at - static_cast<int>(kOsDelay)); t < at && t < static_cast<int>(unfit.size()); ++t) {
        if (!unfit[static_cast<std::size_t>(t)]) {
          findings.Add(at, "operating-system shutdown with the line fit", " at " + std::to_string(t) + " s");
          break;
        }
      }
      EXPECT_TRUE(OsShutdownStarted());
      return;
    }
    // Back to rest: the line whole, the port there.
    if (!plugged) cable->Plug();
    SetContacts(false, false);
    for (int step = 0; step < 20; ++step) PollOnce();
    if (State("On Battery") != 0 || State("Communications Lost") != 0 || Shown("Power Source") != "Utility") {
      findings.Add(timeline.length, "not back to rest");
    }
    std::lock_guard guard(*lock);
    if (countdown.CountdownRunning() || shutdownAt) findings.Add(timeline.length, "not back to rest: a countdown or shutdown");
  }

};

class ContactTimelineSeed : public ContactTimelineRun, public testing::WithParamInterface<std::uint32_t> {};

TEST_P(ContactTimelineSeed, ThePowerPathKeepsItsPromises) {
  const ContactTimeline timeline = GenerateContacts(GetParam(), 300);
  ContactFindings findings;
  std::vector<std::string> trace;
  ASSERT_NO_FATAL_FAILURE(RunContacts(timeline, findings, trace));
  std::printf("contact timeline %u: %s\n", timeline.seed, shutdownAt ? "operating-system shutdown" : "no shutdown");
  if (findings.wrong.empty()) return;
  std::printf("failing contact timeline %u: %s\n", timeline.seed, findings.wrong.front().c_str());
  std::string text = timeline.Describe();
  for (const std::string& wrong : findings.wrong) text += "  WRONG " + wrong + "\n";
  const std::size_t from = trace.size() > 30 ? trace.size() - 30 : 0;
  for (std::size_t i = from; i < trace.size(); ++i) text += "    " + trace[i] + "\n";
  ADD_FAILURE() << text;
}

// Seeds 1 to 40, or those asked for.
std::vector<std::uint32_t> ContactSeeds() {
  const SeedRange seeds = SeedsAsked().value_or(SeedRange{1, 40});
  std::vector<std::uint32_t> list;
  for (std::uint32_t seed = seeds.from; seed <= seeds.to; ++seed) list.push_back(seed);
  return list;
}

INSTANTIATE_TEST_SUITE_P(Seed, ContactTimelineSeed, testing::ValuesIn(ContactSeeds()));

}  // namespace
