/*
 * Reads reply 515 into an EventActionsReply, loads it into EventManagerModel's boxes and delay
 * spins, and turns the edited state back into request 517. RecipientListModel keeps the sorted
 * recipient names that reply 550 refills. SelectEvent only records the wanted event, so
 * OnEventActions must take that event's 515 before SaveRequest builds anything. Each delay keeps
 * both the seconds received and the position they mapped to, and Seconds compares the two to
 * choose between the exact received value and the spin's own seconds. Click keeps the OS shutdown
 * box on whenever the UPS shutdown box is on.
 */
#include "EventManagerModel.h"

#include "DelayPosition.h"
#include "common/ProtocolFields.h"
#include "common/SharedRules.h"

#include <algorithm>
#include <charconv>

namespace gw {

namespace {

// A delay as the server keeps it: a plain decimal number within 0..kLongestEventDelay.
std::optional<std::int32_t> DelaySeconds(std::string_view text) {
  // from_chars takes no '+', no spaces and no trailing text, and fails with out-of-range beyond
  // int32. So "300" gives 300, while "3000000", "-5", "12s" and "" all give nullopt.
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < 0 || value > kLongestEventDelay) return std::nullopt;
  return value;
}

// As DelaySeconds without the upper limit: any non-negative whole number is an event index.
std::optional<std::int32_t> EventIndex(std::string_view text) {
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

}  // namespace

// kUpsShutdownDelay is index 5; every other delay, index 0 included, starts at position 1.
std::int32_t LowestDelayPosition(int delay) { return delay == kUpsShutdownDelay ? 4 : 1; }

std::optional<EventActionsReply> ReadEventActionsReply(std::string_view body) {
  // 515: event, mask, paging delay, recipient, first broadcast, interval, command delay, set
  // file, clear file, OS delay, UPS delay, remote-message delay (the rest).
  FieldReader reader(body);
  // Eleven fields must come before the rest; the twelfth, the remote-message delay, is whatever
  // Rest returns. The reply's field order differs from EventDelay's, hence the assignments by name
  // below.
  std::array<std::string_view, 11> fields;
  for (std::string_view& field : fields) {
    if (!reader.Take(field)) return std::nullopt;
  }
  // Only the event number is checked here; the mask, delays and names stay raw text for
  // OnEventActions to judge.
  const auto event = EventIndex(fields[0]);
  if (!event) return std::nullopt;
  EventActionsReply reply;
  reply.event = *event;
  reply.mask = fields[1];
  reply.delays[kPagingDelay] = fields[2];
  reply.recipient = fields[3];
  reply.delays[kFirstBroadcastDelay] = fields[4];
  reply.delays[kBroadcastInterval] = fields[5];
  reply.delays[kCommandDelay] = fields[6];
  reply.setFile = fields[7];
  reply.clearFile = fields[8];
  reply.delays[kOsShutdownDelay] = fields[9];
  reply.delays[kUpsShutdownDelay] = fields[10];
  reply.delays[kRemoteMessageDelay] = reader.Rest();
  return reply;
}

// m_shown is left alone, so Waiting turns true until the matching reply 515 arrives.
void EventManagerModel::SelectEvent(std::int32_t event) { m_current = event; }

bool EventManagerModel::OnEventActions(const EventActionsReply& reply) {
  // A reply for an event no longer selected is dropped, as is any reply while nothing is selected.
  if (reply.event != m_current || m_current < 0) return false;
  m_shown = reply.event;
  SetMask(reply.mask);
  for (int k = 0; k < kEventDelayCount; ++k) {
    Delay& delay = m_delays[static_cast<std::size_t>(k)];
    delay.received = DelaySeconds(reply.delays[static_cast<std::size_t>(k)]);
    if (delay.received) {
      // Received seconds past the scale, e.g. 50000 against 43,200 at position 735, show at 735,
      // while received keeps 50000 for the save.
      delay.position = std::min(DelaySecondsToPosition(*delay.received), kLastEventDelayPosition);
    } else {
      // Not a delay the server keeps: the nearest position the spin can take.
      const bool negative = !reply.delays[static_cast<std::size_t>(k)].empty() &&
                            reply.delays[static_cast<std::size_t>(k)].front() == '-';
      const bool digits = !reply.delays[static_cast<std::size_t>(k)].empty() &&
                          reply.delays[static_cast<std::size_t>(k)].find_first_not_of("-0123456789") ==
                              std::string::npos;
      // An all-digit text that failed is too large (e.g. "3000000") and sits at the top; a
      // negative, non-numeric or empty text sits at the delay's lowest position, 4 for the UPS
      // shutdown.
      delay.position = digits && !negative ? kLastEventDelayPosition : LowestDelayPosition(k);
    }
    // Recording the starting position lets Seconds and LabelPosition tell an untouched delay from
    // a moved one.
    delay.receivedPosition = delay.position;
  }
  m_setFile = reply.setFile;
  m_clearFile = reply.clearFile;
  m_eventRecipient = reply.recipient;
  return true;
}

void EventManagerModel::OnActionMask(std::string_view mask) { SetMask(mask); }

// Any character but '1' clears its box and characters past the seventh are ignored, e.g. "0001"
// checks only the OS shutdown box. Unlike Click it does not force the OS box on, so a received
// mask may hold the UPS box alone.
void EventManagerModel::SetMask(std::string_view mask) {
  // A position the mask does not reach is off, as the server reads a short mask.
  for (std::size_t k = 0; k < m_checks.size(); ++k) m_checks[k] = k < mask.size() && mask[k] == '1';
}

void EventManagerModel::Click(int action, bool checked) {
  if (action < 0 || action >= kEventActionCount) return;
  m_checks[static_cast<std::size_t>(action)] = checked;
  // Runs after every click, so unchecking the OS box while the UPS box is on turns it straight
  // back on.
  if (m_checks[kUpsShutdownAction] && !m_checks[kOsShutdownAction]) m_checks[kOsShutdownAction] = true;
}

std::string EventManagerModel::Mask() const {
  std::string mask;
  // One character per box in EventAction order, e.g. OS and UPS shutdown on give "0001100" before
  // the trailing "0".
  for (bool checked : m_checks) mask += checked ? '1' : '0';
  return mask + '0';
}

void EventManagerModel::SpinChanged(int delay, long position) {
  if (delay < 0 || delay >= kEventDelayCount) return;
  // Clamping in long before narrowing keeps a huge spin value from wrapping; e.g. position 2 on
  // the UPS shutdown delay becomes 4.
  m_delays[static_cast<std::size_t>(delay)].position =
      static_cast<std::int32_t>(std::clamp<long>(position, LowestDelayPosition(delay), kLastEventDelayPosition));
}

std::int32_t EventManagerModel::Seconds(int delay) const {
  // delay is not range-checked: it must be an EventDelay below kEventDelayCount.
  const Delay& d = m_delays[static_cast<std::size_t>(delay)];
  // Equality, not a touched flag, decides: a spin moved away and back returns the exact received
  // seconds again, so a value the scale cannot show exactly still goes back unchanged.
  if (d.received && d.position == d.receivedPosition) return *d.received;
  return DelayPositionToSeconds(d.position);
}

std::int32_t EventManagerModel::LabelPosition(int delay) const {
  const Delay& d = m_delays[static_cast<std::size_t>(delay)];
  // Unlike OnEventActions this position is not capped at 735, so the label can name a received
  // delay longer than the scale.
  if (d.received && d.position == d.receivedPosition) return DelaySecondsToPosition(*d.received);
  return d.position;
}

std::vector<std::string> EventManagerModel::TimingWarnings() const {
  std::vector<std::string> warnings;
  // int64 keeps ups - os from overflowing whatever Seconds returns.
  const std::int64_t os = Seconds(kOsShutdownDelay);
  const std::int64_t ups = Seconds(kUpsShutdownDelay);
  const std::int64_t remote = Seconds(kRemoteMessageDelay);
  const bool osOn = m_checks[kOsShutdownAction];
  const bool upsOn = m_checks[kUpsShutdownAction];
  // The first two warnings exclude each other: OS at 120 and UPS at 150 seconds gives only the
  // second, as 30 is within 60; UPS at 100 gives only the first.
  if (osOn && upsOn && ups < os) {
    warnings.emplace_back("Warning: The UPS will shutdown before the OS has completed its shutdown");
  } else if (osOn && upsOn && ups - os <= 60) {
    warnings.emplace_back("Warning: The OS might not complete its shutdown before the UPS is shutdown");
  }
  if (!osOn && upsOn) {
    warnings.emplace_back("Warning: The event will shutdown the UPS without first performing an OS shutdown");
  }
  // A remote-message delay equal to the OS delay already warns.
  if (osOn && m_checks[kRemoteMessageAction] && remote >= os) {
    warnings.emplace_back(
        "Warning: The OS might complete its shutdown before the Remote Shutdown Clients start their shutdowns");
  }
  return warnings;
}

EventManagerModel::Verdict EventManagerModel::SaveRequest(const std::string& setFile, const std::string& clearFile,
                                                          const std::string& recipient) const {
  Verdict verdict;
  // With no event selected both request and message stay empty.
  if (m_current < 0) return verdict;
  if (Waiting()) {
    verdict.message = "The event's actions have not arrived from the server yet";
    return verdict;
  }
  for (const std::string* file : {&setFile, &clearFile}) {
    if (!IsPlainCommandFileName(*file)) {
      verdict.message =
          "A file to execute must be a plain file name of letters, digits, \".\", \"_\" and \"-\", not beginning "
          "with \".\" or \"-\", of at most 255 characters";
      return verdict;
    }
  }
  // A comma or bar in the name would split request 517's fields, so such a name is refused rather
  // than sent.
  if (recipient.find_first_of(",|") != std::string::npos) {
    verdict.message = "The recipient's name cannot be sent";
    return verdict;
  }
  // Fields go back in reply 515's order, and m_shown equals m_current once Waiting is false; e.g.
  // event 3 starts "517,3,00011000,60,...".
  const auto s = [this](int delay) { return "," + std::to_string(Seconds(delay)); };
  verdict.request = "517," + std::to_string(m_shown) + "," + Mask() + s(kPagingDelay) + "," + recipient +
                    s(kFirstBroadcastDelay) + s(kBroadcastInterval) + s(kCommandDelay) + "," + setFile + "," +
                    clearFile + s(kOsShutdownDelay) + s(kUpsShutdownDelay) + s(kRemoteMessageDelay);
  return verdict;
}

int RecipientListModel::Find(const std::string& name) const {
  // Exact, case-sensitive comparison; -1 when absent.
  const auto found = std::find(m_names.begin(), m_names.end(), name);
  return found == m_names.end() ? -1 : static_cast<int>(found - m_names.begin());
}

int RecipientListModel::Insert(const std::string& name) {
  const int found = Find(name);
  if (found >= 0) return found;
  // upper_bound keeps m_names ascending only because every name enters through Insert after a
  // clear; e.g. {"Ann","Zed"} takes "Bob" at index 1.
  const auto at = std::upper_bound(m_names.begin(), m_names.end(), name);
  const auto inserted = m_names.insert(at, name);
  return static_cast<int>(inserted - m_names.begin());
}

RecipientListModel::Refill RecipientListModel::OnRecipientList(std::string_view body, const std::string& shown,
                                                               std::string& eventRecipient) {
  m_names.clear();
  // Empty names from ",," or a trailing comma are skipped, and repeats collapse in Insert.
  for (std::string_view rest = body; !rest.empty();) {
    const auto comma = rest.find(',');
    const std::string name(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    if (!name.empty()) Insert(name);
  }
  Refill refill;
  // An empty m_chosen marks the first refill; if neither candidate below is listed it stays empty
  // and the next refill counts as first again.
  const bool first = m_chosen.empty();
  if (first) {
    // The first refill keeps what the list showed, else the event's own recipient.
    if (!shown.empty() && Find(shown) >= 0) {
      m_chosen = shown;
      eventRecipient = shown;
      refill.select = shown;
    } else if (!eventRecipient.empty() && Find(eventRecipient) >= 0) {
      m_chosen = eventRecipient;
      refill.select = eventRecipient;
    }
  } else if (Find(m_chosen) >= 0) {
    refill.select = m_chosen;
  }
  // Only a recipient picked since the first refill is a change of the shown event.
  refill.changed = !first && shown != m_chosen;
  return refill;
}

}  // namespace gw
