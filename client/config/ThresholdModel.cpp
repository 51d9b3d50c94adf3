/*
 * Implements the threshold model: reading records 221 into a layout and bound texts, the sample
 * meters, the checks of OK and the text of the request. OnReply splits a comma list, sorts the
 * wire zone types into a layout and keeps each bound three ways: as received, in its shortest form
 * as shown, and as the field holds it now. Check and Request both use the received text for any
 * field that still shows its shortest form, so an untouched bound goes back byte for byte.
 */
#include "ThresholdModel.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace gw {

namespace {

// Takes the text up to the next comma; after the last field `more` turns false and every later
// call gives an empty field. For "7,3" the calls give "7", then "3" (with more now false), then
// "".
std::string_view NextField(std::string_view& rest, bool& more) {
  if (!more) return {};
  const auto comma = rest.find(',');
  std::string_view field = rest.substr(0, comma);
  if (comma == std::string_view::npos) {
    more = false;
    rest = {};
  } else {
    rest.remove_prefix(comma + 1);
  }
  return field;
}

// The whole text must be one int32: "", "+5", "5x" and numbers past the int32 range all give
// nullopt.
std::optional<std::int32_t> WholeNumber(std::string_view text) {
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A type field read leniently: digits after an optional sign, anything else 0.
int TypeField(std::string_view text) {
  // A text from_chars cannot read, such as "x" or a number out of range, leaves value at 0.
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Returned by reference for ids outside the fields, so it must outlive every call.
const std::string kEmpty;

}  // namespace

int ThresholdTypeFromWire(int type) {
  switch (type) {
    case 1: return 3;
    case 2: return 2;
    case 3: return 1;
    default: return 0;
  }
}

// Swapping 1 and 3 is its own inverse, so one map serves both directions.
int ThresholdTypeToWire(int type) { return ThresholdTypeFromWire(type); }

std::optional<float> ReadThresholdBound(std::string_view text) {
  // The form is checked by hand before from_chars, which would also accept "1e5", "inf" or "nan";
  // ".5", "1." and "-" fail at the digit checks.
  std::size_t i = text.starts_with('-') ? 1 : 0;
  const std::size_t first = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  if (i == first) return std::nullopt;
  if (i < text.size() && text[i] == '.') {
    const std::size_t fraction = ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == fraction) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  double number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // A number beyond the float range, such as "1" followed by 40 zeros, is refused rather than
  // stored as infinity.
  if (std::fabs(number) > static_cast<double>(std::numeric_limits<float>::max())) return std::nullopt;
  return static_cast<float>(number);
}

std::string ShortestBoundText(std::string_view text) {
  if (!ReadThresholdBound(text)) return std::string(text);
  std::string shortest(text);
  // Zeros are trimmed only after a '.', which stops the loop: "90.000000" becomes "90" and "0.50"
  // becomes "0.5", while "007" keeps its zeros.
  if (shortest.find('.') != std::string::npos) {
    while (shortest.back() == '0') shortest.pop_back();
    if (shortest.back() == '.') shortest.pop_back();
  }
  // Any text left with only '-' and '0', such as "-0" from "-0.000", becomes "0".
  if (shortest.find_first_not_of("-0") == std::string::npos) return "0";
  return shortest;
}

ThresholdSample ThresholdSampleFor(int layout, const std::string& normal, const std::string& warning,
                                   const std::string& danger) {
  ThresholdSample s;
  const auto band = [](double (&b)[2], double from, double to) {
    b[0] = from;
    b[1] = to;
  };
  // Scale marks are 2 * maximum + 1; for layout 1, "|N||W||D|" splits into seven pieces for seven
  // marks, with the names on the middle marks 0.5, 1.5 and 2.5 of the bands.
  switch (layout) {
    case 1:
      s.maximum = 3;
      s.scaleMarks = 7;
      s.labels = "|" + normal + "||" + warning + "||" + danger + "|";
      band(s.danger, 2, 3);
      band(s.warning, 1, 2);
      band(s.normal, 0, 1);
      break;
    case 2:
      s.maximum = 3;
      s.scaleMarks = 7;
      s.labels = "|" + danger + "||" + warning + "||" + normal + "|";
      band(s.danger, 0, 1);
      band(s.warning, 1, 2);
      band(s.normal, 2, 3);
      break;
    case 3:
      s.maximum = 5;
      s.scaleMarks = 11;
      s.labels = "|" + danger + "||" + warning + "||" + normal + "||" + warning + "||" + danger + "|";
      // The bands nest: Danger 0..5 around Warning 1..4 around Normal 2..3, with the five names on
      // the half marks 0.5 through 4.5.
      band(s.danger, 0, 5);
      band(s.warning, 1, 4);
      band(s.normal, 2, 3);
      break;
    default:
      s.labels = "|" + normal + "|";
      break;
  }
  return s;
}

std::vector<int> ThresholdFieldsOf(int layout) {
  switch (layout) {
    case 1:
    case 2: return {722, 723};
    case 3: return {724, 725, 726, 727};
    default: return {};
  }
}

std::size_t ThresholdModel::Slot(int id) {
  // Any id outside 722..727 maps to slot 0; the public accessors check the range before they call
  // this.
  return id >= kThresholdFirstField && id < kThresholdFirstField + 6 ? static_cast<std::size_t>(id - kThresholdFirstField)
                                                                     : 0;
}

bool ThresholdModel::OnReply(std::string_view body) {
  std::string_view rest = body;
  bool more = true;
  // The record reads as the variable, the zone count n, then n wire types with n-1 bounds between
  // them. For "12,3,3,90.000000,2,95.000000,1" that is variable 12, types 3, 2, 1 and bounds
  // "90.000000" and "95.000000".
  const auto variable = WholeNumber(NextField(rest, more));
  if (!variable || *variable != m_variable) return false;
  const auto count = WholeNumber(NextField(rest, more));
  // An unreadable count becomes -1, so no types or bounds are read and the record falls to layout
  // 0, unrecognised.
  const std::int32_t n = count.value_or(-1);

  std::array<int, 5> types{};  // wire codes
  std::array<std::string_view, 4> bounds{};
  for (int i = 1; i <= 5; ++i) {
    // Type i is read while i <= n and bound i while i < n and i <= 4, so they alternate; at most
    // five types and four bounds are read, and the missing ones stay 0 and empty.
    if (i <= n) types[static_cast<std::size_t>(i - 1)] = TypeField(NextField(rest, more));
    if (i <= 4 && i < n) bounds[static_cast<std::size_t>(i - 1)] = NextField(rest, more);
  }

  int layout = 0;
  int bands = 1;  // the bands the layout shows
  // Wire 3, 2, 1 from the bottom is layout 1; 1, 2, 3 is layout 2, or layout 3 when the fourth and
  // fifth types are 2 and 1.
  if (types[0] == 3 && types[1] == 2 && types[2] == 1) {
    layout = 1;
    bands = 3;
  } else if (types[0] == 1 && types[1] == 2 && types[2] == 3) {
    layout = types[3] == 2 && types[4] == 1 ? 3 : 2;
    bands = layout == 3 ? 5 : 3;
  }
  const std::vector<int> fields = ThresholdFieldsOf(layout);
  // The record is exact only when the count equals the layout's bands, every shown bound reads,
  // and a layout 0 record is a single Normal zone. Danger, Normal, Danger (1, 3, 1) falls to
  // layout 0 with types[0] of 1, so it is unrecognised.
  bool exact = count.has_value() && n == bands && (layout != 0 || types[0] == 3);
  for (std::size_t k = 0; k < fields.size(); ++k) {
    if (!ReadThresholdBound(bounds[k])) exact = false;
  }
  // Layout 0 leaves the fields as they were; the others show their bounds.
  for (std::size_t k = 0; k < fields.size(); ++k) {
    // Each field of the layout keeps the raw text for sending and the shortest form for display,
    // and its current text is reset to that form.
    const std::size_t slot = Slot(fields[k]);
    m_received[slot] = std::string(bounds[k]);
    m_shown[slot] = ShortestBoundText(bounds[k]);
    m_texts[slot] = m_shown[slot];
  }
  m_layout = layout;
  m_unrecognised = !exact;
  // A new record clears any layout the user picked, so RadioIndex and Request judge the record
  // afresh.
  m_chosen = false;
  m_replyReceived = true;
  return true;
}

void ThresholdModel::ChooseLayout(int layout) {
  // -1 (no radio) and any other value outside 0..3 become layout 0; picking counts as a change
  // even when it is the layout already shown.
  m_layout = layout >= 0 && layout <= 3 ? layout : 0;
  m_chosen = true;
}

const std::string& ThresholdModel::FieldText(int id) const {
  if (id < kThresholdFirstField || id >= kThresholdFirstField + 6) return kEmpty;
  return m_texts[Slot(id)];
}

void ThresholdModel::SetFieldText(int id, std::string text) {
  if (id < kThresholdFirstField || id >= kThresholdFirstField + 6) return;
  m_texts[Slot(id)] = std::move(text);
}

int ThresholdModel::FieldLimit(int id) const {
  if (id < kThresholdFirstField || id >= kThresholdFirstField + 6) return kThresholdFieldLimit;
  // A shown bound such as "123456.5" (8 characters) raises the limit to 8.
  return std::max(kThresholdFieldLimit, static_cast<int>(m_shown[Slot(id)].size()));
}

// All six texts are compared, including those of hidden fields.
bool ThresholdModel::Edited() const { return m_chosen || m_texts != m_shown; }

std::optional<ThresholdRefusal> ThresholdModel::Check() const {
  static const char* const kEmptyText[] = {
      "Please enter a value for threshold zone 1", "Please enter a value for threshold zone 2",
      "Please enter a value for threshold zone 3", "Please enter a value for threshold zone 4"};
  static const char* const kNotNumber[] = {
      "The value for threshold zone 1 must be a number", "The value for threshold zone 2 must be a number",
      "The value for threshold zone 3 must be a number", "The value for threshold zone 4 must be a number"};
  static const char* const kNotGreater[] = {
      "", "The value for zone 2 must be greater than the value for zone 1",
      "The value for zone 3 must be greater than the value for zone 2",
      "The value for zone 4 must be greater than the value for zone 3"};
  const std::vector<int> fields = ThresholdFieldsOf(m_layout);
  std::optional<float> previous;
  for (std::size_t k = 0; k < fields.size(); ++k) {
    const std::size_t slot = Slot(fields[k]);
    if (m_texts[slot].empty()) return ThresholdRefusal{fields[k], kEmptyText[k]};
    // An untouched field is checked by its received text, which is the text that will be sent.
    const std::string& sent = m_texts[slot] == m_shown[slot] ? m_received[slot] : m_texts[slot];
    const std::optional<float> value = ReadThresholdBound(sent);
    if (!value) return ThresholdRefusal{fields[k], kNotNumber[k]};
    // Each bound must be strictly greater than the one below it: 90 then 90 is refused on the
    // second field. The first field has no previous bound, so the empty message is never used.
    if (previous && !(*value > *previous)) return ThresholdRefusal{fields[k], kNotGreater[k]};
    previous = value;
  }
  return std::nullopt;
}

std::string ThresholdModel::Request() const {
  if (!m_replyReceived) return {};
  const auto sent = [this](int id) {
    const std::size_t slot = Slot(id);
    return m_texts[slot] == m_shown[slot] ? m_received[slot] : m_texts[slot];
  };
  // An unrecognised layout 0 has no fields, so its request stays empty until the user picks a
  // layout.
  if (m_unrecognised && !m_chosen) {
    // Only a deliberate change replaces zones this dialog cannot show.
    bool edited = false;
    for (int id : ThresholdFieldsOf(m_layout)) edited = edited || m_texts[Slot(id)] != m_shown[Slot(id)];
    if (!edited) return {};
  }
  const std::string v = std::to_string(m_variable);
  switch (m_layout) {
    // The record lists five zone types from the bottom with the bounds between them; layouts 1 and
    // 2 fill the last two with type 0 and empty bounds, and layout 0 sends one Normal zone.
    case 1: return "221," + v + ",3,3," + sent(722) + ",2," + sent(723) + ",1,,0,,0";
    case 2: return "221," + v + ",3,1," + sent(722) + ",2," + sent(723) + ",3,,0,,0";
    case 3:
      return "221," + v + ",5,1," + sent(724) + ",2," + sent(725) + ",3," + sent(726) + ",2," + sent(727) + ",1";
    default: return "221," + v + ",1,3,,,,,,,,";
  }
}

}  // namespace gw
