// What the threshold dialog decides: which of its four zone layouts a threshold record of the
// server (reply or notice 221) shows, the bound texts of its six entry fields, the sample meter
// of a layout, the checks of OK and the request 221 it sends.
//
// Layouts: 0 one Normal zone; 1 Normal, Warning, Danger from the bottom; 2 Danger, Warning,
// Normal; 3 Danger, Warning, Normal, Warning, Danger. Layouts 1 and 2 use fields 722 and 723,
// layout 3 fields 724..727. Zone types on the wire: 1 Danger, 2 Warning, 3 Normal, 0 none.
//
// A bound is a decimal number as the server stores it: an optional "-", digits, an optional
// fraction ("90", "-12.5"); the server writes its bounds "%f" ("90.000000"). A received bound is
// shown in its shortest form ("90") and sent back exactly as received while its field still
// shows that text. A record whose zones none of the layouts shows (three bands Danger, Normal,
// Danger, say) is shown with no layout chosen and is never replaced unless the user picks a
// layout. Nothing can be sent before the record of the dialog's variable has arrived.
// Texts are English; the dialog translates them. Pure; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gw {

inline constexpr int kThresholdFirstField = 722;  // fields 722..727
inline constexpr int kThresholdFieldLimit = 6;

// Wire type <-> the dialog's own numbering (Normal 1, Warning 2, Danger 3): 1 and 3 swap, 2
// stays, anything else is 0. The same map both ways.
int ThresholdTypeFromWire(int type);
int ThresholdTypeToWire(int type);

// Whether `text` is a bound the server takes; its value when it is.
std::optional<float> ReadThresholdBound(std::string_view text);
// A received bound in its shortest form: trailing zeros of the fraction and a bare "." dropped,
// "-0" as "0". A text that is no bound stays as it is.
std::string ShortestBoundText(std::string_view text);

// The sample meter of a layout (any value outside 1..3 is layout 0).
struct ThresholdSample {
  double maximum = 1;
  int scaleMarks = 3;
  std::string labels;  // "|Normal|" style: the zone names at the zones' middles
  double danger[2] = {0, 0};
  double warning[2] = {0, 0};
  double normal[2] = {0, 1};
};
ThresholdSample ThresholdSampleFor(int layout, const std::string& normal, const std::string& warning,
                                   const std::string& danger);

// The entry fields a layout uses, bottom zone first.
std::vector<int> ThresholdFieldsOf(int layout);

// The first failing check of OK: the field to give the focus to and the English message.
struct ThresholdRefusal {
  int field = 0;
  std::string message;
  bool operator==(const ThresholdRefusal&) const = default;
};

class ThresholdModel {
 public:
  explicit ThresholdModel(std::int32_t variable) : m_variable(variable) {}

  std::int32_t Variable() const { return m_variable; }

  // A reply or notice 221 (the text after "221,"). False, changing nothing, when it is for
  // another variable.
  bool OnReply(std::string_view body);
  bool ReplyReceived() const { return m_replyReceived; }
  // The record holds zones no layout shows.
  bool Unrecognised() const { return m_unrecognised; }

  // The layout shown (0..3).
  int Layout() const { return m_layout; }
  // The radio to check: the layout, or -1 while a record no layout resembles is shown unchanged.
  int RadioIndex() const { return m_unrecognised && !m_chosen && m_layout == 0 ? -1 : m_layout; }
  // The user picked layout `layout` (a radio or a picture; -1 none); values outside 0..3 are 0.
  void ChooseLayout(int layout);

  // Field `id` (722..727): its text, and what the dialog's fields hold now.
  const std::string& FieldText(int id) const;
  void SetFieldText(int id, std::string text);
  // The field's character limit: 6, or the length of a longer received bound so that it shows whole.
  int FieldLimit(int id) const;

  // Whether the user changed anything since the record arrived (a layout picked, a bound typed):
  // what OK would send and closing would lose.
  bool Edited() const;

  // The checks of OK, in field order; nullopt when every field of the layout passes.
  std::optional<ThresholdRefusal> Check() const;
  // The request 221 for the layout shown; empty when nothing is to be sent (no record yet, or an
  // unrecognised record the user did not replace). Call after Check passed.
  std::string Request() const;

 private:
  static std::size_t Slot(int id);

  std::int32_t m_variable = -1;
  bool m_replyReceived = false;
  bool m_unrecognised = false;
  bool m_chosen = false;
  int m_layout = 0;
  std::array<std::string, 6> m_texts;     // fields 722..727
  std::array<std::string, 6> m_received;  // the bound as received, by field
  std::array<std::string, 6> m_shown;     // ... and as it was shown
};

}  // namespace gw
