// What the event manager decides: one event's actions as reply 515 gives them, the check boxes
// and delay spins as the user changes them, the request 517 that stores them, the warnings about
// the shutdown timing, and the list of paging recipients that reply 550 refills.
//
// Delays travel as seconds and are shown on the delay scale (DelayPosition.h), positions 0..735
// (12 hours). A delay the user leaves where the reply put it goes back exactly as received (the
// scale rounds down and stops at 12 hours; the server keeps up to kLongestEventDelay seconds);
// a received delay that is no whole number within 0..kLongestEventDelay is shown at the nearest
// position it can take and goes back as that position's seconds.
//
// The event shown is the one whose reply 515 arrived last; after another event is selected the
// controls still hold the previous event's actions, so nothing can be saved until the selected
// event's 515 has come (Waiting). Command files are checked as the server checks them.
// Messages are English; the dialog translates them. Pure; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gw {

// The longest delay the server keeps, in seconds.
inline constexpr std::int32_t kLongestEventDelay = 2147483;
// The delay spins' scale: position 735 is 43,200 seconds.
inline constexpr std::int32_t kLastEventDelayPosition = 735;

// The seven delays, in the order the dialog keeps their positions.
enum EventDelay : int {
  kFirstBroadcastDelay = 0,
  kBroadcastInterval,
  kCommandDelay,
  kOsShutdownDelay,
  kPagingDelay,
  kUpsShutdownDelay,
  kRemoteMessageDelay,
  kEventDelayCount
};

// The actions of the mask, by their position in it (the eighth position is always "0").
enum EventAction : int {
  kBroadcastAction = 0,
  kPagingAction,
  kCommandAction,
  kOsShutdownAction,
  kUpsShutdownAction,
  kRemoteMessageAction,
  kSnmpTrapAction,
  kEventActionCount
};

// The lowest position of a delay's spin: 4 (60 seconds) for the UPS shutdown, else 1.
std::int32_t LowestDelayPosition(int delay);

// The fields of reply 515, read; nullopt when fewer than twelve fields came.
struct EventActionsReply {
  std::int32_t event = -1;
  std::string mask;
  std::array<std::string, kEventDelayCount> delays;  // as received, by EventDelay
  std::string recipient;
  std::string setFile;
  std::string clearFile;
};
std::optional<EventActionsReply> ReadEventActionsReply(std::string_view body);

class EventManagerModel {
 public:
  // --- events ---
  // The event selected in the list (-1 none). Selecting another event starts waiting for its
  // reply 515; the controls keep the previous event's actions meanwhile.
  void SelectEvent(std::int32_t event);
  std::int32_t CurrentEvent() const { return m_current; }
  // The event whose actions the controls hold (-1 none).
  std::int32_t ShownEvent() const { return m_shown; }
  bool Waiting() const { return m_current < 0 || m_shown != m_current; }

  // Reply 515: taken (true) only for the selected event.
  bool OnEventActions(const EventActionsReply& reply);
  // Reply 510's mask for the shown event: the check boxes follow it.
  void OnActionMask(std::string_view mask);

  // --- check boxes ---
  bool Checked(int action) const { return m_checks[static_cast<std::size_t>(action)]; }
  // A click that has toggled box `action` to `checked`. The operating-system shutdown cannot
  // be off while the UPS shutdown is on: unchecking it then leaves it checked, and checking the
  // UPS shutdown checks it.
  void Click(int action, bool checked);
  // The mask from the boxes, "0" appended: eight characters.
  std::string Mask() const;

  // --- delays ---
  // A spin's new position, held within the delay's own limits.
  void SpinChanged(int delay, long position);
  std::int32_t Position(int delay) const { return m_delays[static_cast<std::size_t>(delay)].position; }
  // The seconds a save sends.
  std::int32_t Seconds(int delay) const;
  // The position whose words the label shows (beyond 735 for an untouched long delay).
  std::int32_t LabelPosition(int delay) const;
  // Only the broadcast interval shows position 0 as "None".
  static bool ShowsNone(int delay) { return delay == kBroadcastInterval; }

  // --- files and recipient of the shown event ---
  const std::string& SetFile() const { return m_setFile; }
  const std::string& ClearFile() const { return m_clearFile; }
  const std::string& EventRecipient() const { return m_eventRecipient; }
  void SetEventRecipient(const std::string& name) { m_eventRecipient = name; }

  // --- saving ---
  // The shutdown-timing warnings that apply to what the boxes and delays hold, in the order
  // they are asked.
  std::vector<std::string> TimingWarnings() const;
  // Request 517 for the shown event with the texts of the two file fields and the recipient
  // list, or the English message of what cannot be sent (empty message and request: nothing
  // to save, no event shown).
  struct Verdict {
    std::string request;
    std::string message;
  };
  Verdict SaveRequest(const std::string& setFile, const std::string& clearFile, const std::string& recipient) const;

 private:
  struct Delay {
    std::int32_t position = 1;
    std::int32_t receivedPosition = -1;       // where the reply put it
    std::optional<std::int32_t> received;     // the seconds received, when a whole number in range
  };
  void SetMask(std::string_view mask);

  std::int32_t m_current = -1;
  std::int32_t m_shown = -1;
  std::array<bool, kEventActionCount> m_checks{};
  std::array<Delay, kEventDelayCount> m_delays{};
  std::string m_setFile;
  std::string m_clearFile;
  std::string m_eventRecipient;
};

// The paging recipients of the event manager's list, refilled by reply 550.
//
// Names compare exactly, as the server's do. The chosen recipient is what a refill selects: set
// by the first refill and by the recipient dialog.
class RecipientListModel {
 public:
  const std::vector<std::string>& Names() const { return m_names; }
  // Inserts `name` in ascending order unless it is listed; its index.
  int Insert(const std::string& name);
  int Find(const std::string& name) const;

  // Reply 550: the names after "," (empty: none are left). `shown` is the list's text before
  // the refill; `eventRecipient` the shown event's recipient (updated when the first refill
  // picks the shown text). The name to select (empty: none), and whether a recipient chosen
  // since the first refill differs from what was shown (a pending change of the event).
  struct Refill {
    std::string select;
    bool changed = false;
  };
  Refill OnRecipientList(std::string_view body, const std::string& shown, std::string& eventRecipient);

  const std::string& Chosen() const { return m_chosen; }
  void SetChosen(const std::string& name) { m_chosen = name; }

 private:
  std::vector<std::string> m_names;
  std::string m_chosen;
};

}  // namespace gw
