/*
 * Turns the client's shared tables into what the Summary page shows and decides, without touching
 * any window. Constant control-id tables tie each reading row and each layout's meters to dialog
 * controls, and SummaryHitTest walks those tables back from a control id to a slot. The reading
 * and meter builders look up a slot's variable in tables.variables and derive texts, lamp, range,
 * zones and gauge position. SummaryRedrawFor and SummaryRefreshRequests pick the slots a reply
 * touches or a refresh asks for. ChooseSummaryVariable is the only writer: it changes a slot,
 * writes its setting and, for a meter, returns a 202 request whose reply refills the range it
 * cleared.
 */
#include "client/views/SummaryModel.h"

#include "client/app/Translate.h"
#include "client/config/ClientSettings.h"
#include "client/views/VariableTexts.h"

#include <limits>

namespace gw {

namespace {

// Row r is reading slot r, with its controls in the order groupBox, lamp, name, value; the same
// rows serve every layout.
constexpr std::array<ReadingControls, MAX_SUMMARY_READINGS> kReadingControls = {{
    {425, 406, 301, 345},
    {415, 408, 616, 348},
    {417, 410, 320, 352},
    {419, 411, 325, 356},
    {421, 412, 335, 360},
    {422, 413, 338, 363},
    {423, 414, 341, 365},
}};

// Only the vertical page has separate title and value controls; the zeros in the other two tables
// never match a control, because SummaryHitTest returns early for ids of 0 or below.
constexpr std::array<MeterControls, 3> kVerticalMeters = {{{297, 294, 389}, {242, 328, 393}, {248, 332, 396}}};
constexpr std::array<MeterControls, 4> kHorizontalMeters = {{{382, 0, 0}, {384, 0, 0}, {387, 0, 0}, {391, 0, 0}}};
constexpr std::array<MeterControls, 4> kAnalogMeters = {{{385, 0, 0}, {388, 0, 0}, {392, 0, 0}, {395, 0, 0}}};

// Null whenever IsVariable rejects the index, such as the -1 of an empty slot; otherwise a pointer
// into the table, so callers can treat null as "no variable".
const CVariable* VariableOf(const ClientTables& tables, std::int32_t index) {
  if (!tables.variables.IsVariable(index)) return nullptr;
  return &tables.variables.Variables[static_cast<std::size_t>(index)];
}

// Meter slot 3 counts as valid even on the vertical page, which draws only slots 0..2.
bool IsMeterSlot(int meter) { return meter >= 0 && meter < MAX_SUMMARY_METERS; }
bool IsReadingSlot(int reading) { return reading >= 0 && reading < MAX_SUMMARY_READINGS; }

// Whether a variable may be shown on a meter: the third flag of its display mask.
bool OfferedForMeters(const CVariable& v) { return v.DisplayMask.size() >= 3 && v.DisplayMask[2] == '1'; }

}  // namespace

// An unknown layout yields 0, so SummaryRedrawFor then lists no meters at all.
int SummaryMeterCount(int layout) {
  switch (layout) {
    case kSummaryVertical:
      return 3;
    case kSummaryHorizontal:
    case kSummaryAnalog:
      return 4;
    default:
      return 0;
  }
}

const std::array<ReadingControls, MAX_SUMMARY_READINGS>& SummaryReadingControls() { return kReadingControls; }

// The empty span for an unknown layout lets SummaryHitTest find no meter without a separate check.
std::span<const MeterControls> SummaryMeterControls(int layout) {
  switch (layout) {
    case kSummaryVertical:
      return kVerticalMeters;
    case kSummaryHorizontal:
      return kHorizontalMeters;
    case kSummaryAnalog:
      return kAnalogMeters;
    default:
      return {};
  }
}

// Inverse of SummaryLayoutOfRadio; both use 0 for "none", which is neither a layout nor a radio id
// here.
int SummaryRadioOfLayout(int layout) {
  switch (layout) {
    case kSummaryVertical:
      return kVerticalRadio;
    case kSummaryHorizontal:
      return kHorizontalRadio;
    case kSummaryAnalog:
      return kAnalogRadio;
    default:
      return 0;
  }
}

int SummaryLayoutOfRadio(int controlId) {
  switch (controlId) {
    case kVerticalRadio:
      return kSummaryVertical;
    case kHorizontalRadio:
      return kSummaryHorizontal;
    case kAnalogRadio:
      return kSummaryAnalog;
    default:
      return 0;
  }
}

SummaryReading SummaryReadingOf(const ClientTables& tables, int reading) {
  // Starts as a blank row with a grey lamp, and is returned unchanged for a slot out of range or a
  // slot without a variable.
  SummaryReading shown{{}, {}, kGreyLampBitmap};
  if (!IsReadingSlot(reading)) return shown;
  // textVariables holds the variable index shown by each reading slot.
  const CVariable* v = VariableOf(tables, tables.textVariables[static_cast<std::size_t>(reading)]);
  if (!v) return shown;
  shown.name = TranslateClientText(v->Name);
  shown.value = VariableValueText(*v);
  shown.lampBitmap = ReadingLampBitmap(v->ZoneState);
  return shown;
}

// Own limits win only when both are set and strictly ordered: with own 10..10 and server 0..50,
// the own pair fails and 0..50 is used; if the server pair also fails, MeterRange's defaults give
// 0..100.
MeterRange SummaryMeterRange(const ClientTables& tables, int meter) {
  if (!IsMeterSlot(meter)) return {};
  const CMeterSettings& own = tables.meters[static_cast<std::size_t>(meter)];
  if (own.m_bMinimumSet && own.m_bMaximumSet && own.m_nMinimum < own.m_nMaximum) {
    return {static_cast<double>(own.m_nMinimum), static_cast<double>(own.m_nMaximum)};
  }
  const ServerMeterRange& server = tables.serverRanges[static_cast<std::size_t>(meter)];
  if (server.minimumKnown && server.maximumKnown && server.minimum < server.maximum) {
    return {static_cast<double>(server.minimum), static_cast<double>(server.maximum)};
  }
  return {};
}

// Traced: "-12.7" takes the sign, reads 1 then 2, stops at '.', and returns -12; "abc" and "-"
// give 0.
int GaugeValueOfText(std::string_view text) {
  std::size_t at = 0;
  bool negative = false;
  // Only one leading sign is read, so "+5" gives 5 and "--5" gives 0.
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
  long long value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    // value stays at most INT_MAX before this step, so value * 10 + 9 still fits in long long and
    // the check below sees the true result.
    value = value * 10 + (text[at] - '0');
    // Far beyond any gauge's range: hold it at the limit rather than overflow.
    if (value > std::numeric_limits<int>::max()) {
      // A very long digit run clamps to INT_MAX, and a leading '-' turns it into -INT_MAX.
      value = std::numeric_limits<int>::max();
      break;
    }
  }
  return static_cast<int>(negative ? -value : value);
}

// "Flow (l/s)" gives "Flow " with its trailing blank, so the label becomes "Flow  - 3.2" for a
// value of "3.2".
std::string MeterLabelName(const std::string& name) {
  const std::size_t open = name.find('(');
  return open == std::string::npos ? name : name.substr(0, open);
}

// nullopt for an empty slot lets the caller leave the gauge as it was.
std::optional<SummaryMeter> SummaryMeterOf(const ClientTables& tables, int meter) {
  if (!IsMeterSlot(meter)) return std::nullopt;
  const CMeterSettings& settings = tables.meters[static_cast<std::size_t>(meter)];
  const CVariable* v = VariableOf(tables, settings.m_nVariable);
  if (!v) return std::nullopt;

  SummaryMeter shown;
  shown.variable = settings.m_nVariable;
  shown.title = TranslateClientText(v->Name);
  shown.valueText = VariableValueText(*v);
  shown.label = MeterLabelName(shown.title) + " - " + shown.valueText;
  const MeterRange range = SummaryMeterRange(tables, meter);
  shown.minimum = range.minimum;
  shown.maximum = range.maximum;
  // The zones are kept in the order green (fields 8 and 9 of reply 203), yellow (6, 7) and
  // red (4, 5); the gauge paints red, yellow and green in that order.
  const std::array<float, 6>& z = settings.m_fZones;
  shown.zones = {{{z[4], z[5]}, {z[2], z[3]}, {z[0], z[1]}}};
  // The position comes from the value as received: a number, or an enumerated value's index.
  shown.value = GaugeValueOfText(v->ValueText);
  return shown;
}

// With rebuild every reading and every meter of the layout is listed; otherwise only slots showing
// `variable`, so a variable shown nowhere yields two empty lists.
SummaryRedraw SummaryRedrawFor(const ClientTables& tables, int layout, std::int32_t variable, bool rebuild) {
  SummaryRedraw redraw;
  for (int r = 0; r < MAX_SUMMARY_READINGS; ++r) {
    if (rebuild || tables.textVariables[static_cast<std::size_t>(r)] == variable) redraw.readings.push_back(r);
  }
  const int meters = SummaryMeterCount(layout);
  for (int m = 0; m < meters; ++m) {
    if (rebuild || tables.meters[static_cast<std::size_t>(m)].m_nVariable == variable) redraw.meters.push_back(m);
  }
  return redraw;
}

bool SummaryRebuildEnds(int layout, bool final) { return layout == kSummaryVertical || final; }

// Walks every entry of tables.meters, including slot 3 on the vertical page; -1 marks a slot with
// nothing to ask about.
std::vector<std::string> SummaryRefreshRequests(const ClientTables& tables) {
  std::vector<std::string> requests;
  for (const CMeterSettings& meter : tables.meters) {
    if (meter.m_nVariable != -1) requests.push_back("202," + std::to_string(meter.m_nVariable));
  }
  return requests;
}

// Meters are matched before readings, so a control id appearing in both tables would name the
// meter.
std::optional<SummaryTarget> SummaryHitTest(int layout, int controlId) {
  if (controlId <= 0) return std::nullopt;
  const std::span<const MeterControls> meters = SummaryMeterControls(layout);
  for (std::size_t m = 0; m < meters.size(); ++m) {
    const MeterControls& c = meters[m];
    if (controlId == c.gauge || controlId == c.title || controlId == c.value) {
      return SummaryTarget{SummaryTargetKind::Meter, static_cast<int>(m)};
    }
  }
  // An unknown layout names no reading either, even though the reading controls do not depend on
  // the layout.
  if (layout < kSummaryVertical || layout > kSummaryAnalog) return std::nullopt;
  for (std::size_t r = 0; r < kReadingControls.size(); ++r) {
    const ReadingControls& c = kReadingControls[r];
    if (controlId == c.groupBox || controlId == c.lamp || controlId == c.name || controlId == c.value) {
      return SummaryTarget{SummaryTargetKind::Reading, static_cast<int>(r)};
    }
  }
  return std::nullopt;
}

std::optional<SummaryMenu> SummaryMenuFor(const ClientTables& tables, SummaryTarget target) {
  const bool meter = target.kind == SummaryTargetKind::Meter;
  // Each kind is checked against its own bound: meter index 0..3, reading index 0..6.
  if (meter ? !IsMeterSlot(target.index) : !IsReadingSlot(target.index)) return std::nullopt;
  const std::int32_t current = meter ? tables.meters[static_cast<std::size_t>(target.index)].m_nVariable
                                     : tables.textVariables[static_cast<std::size_t>(target.index)];
  SummaryMenu menu;
  menu.selectText = TranslateClientText("Select ~Variable");
  const VariableTable& table = tables.variables;
  // The loop is bounded by both the table's Count and MAX_VARIABLES, so a Count larger than the
  // array cannot push the index past it.
  for (std::int32_t i = 0; i < table.Count && i < MAX_VARIABLES; ++i) {
    const CVariable& v = table.Variables[static_cast<std::size_t>(i)];
    if (v.DisplayPosition == -1) continue;
    if (meter && !OfferedForMeters(v)) continue;
    // Variable 5 gets command 586; it is checked only when it is the slot's current variable, so
    // an empty slot (-1) checks nothing.
    menu.variables.push_back({kFirstVariableCommand + i, TranslateClientText(v.Name, kDriverTexts), i == current});
  }
  menu.hasMinMax = meter;
  if (meter) menu.minMaxText = TranslateClientText("Set ~Min/Max...");
  menu.thresholdsText = TranslateClientText("Set ~Thresholds...");
  return menu;
}

SummaryChoice ChooseSummaryVariable(ClientTables& tables, SummaryTarget target, int command,
                                    const std::string& systemName) {
  SummaryChoice choice;
  // Command 586 gives variable 5; commands outside 581..681 are rejected below, which limits the
  // index to 0..100.
  const std::int32_t variable = command - kFirstVariableCommand;
  if (command < kFirstVariableCommand || command > kLastVariableCommand || !tables.variables.IsVariable(variable)) {
    return choice;
  }
  const std::vector<std::string> names = tables.variables.Names();
  if (target.kind == SummaryTargetKind::Reading) {
    if (!IsReadingSlot(target.index)) return choice;
    std::int32_t& slot = tables.textVariables[static_cast<std::size_t>(target.index)];
    // Picking the variable already shown writes nothing and leaves changed false and request
    // empty.
    if (slot == variable) return choice;
    slot = variable;
    if (!tables.settingsFile.empty()) {
      // Settings keys count from 1, so reading slot 0 is written as Text1.
      WriteTextSetting(tables.settingsFile, systemName, variable, target.index + 1, names);
    }
    choice.changed = true;
    return choice;
  }
  if (!IsMeterSlot(target.index)) return choice;
  const auto m = static_cast<std::size_t>(target.index);
  CMeterSettings& meter = tables.meters[m];
  if (meter.m_nVariable == variable) return choice;
  meter.m_nVariable = variable;
  // With its own limits dropped and the server range cleared below, SummaryMeterRange yields
  // 0..100 until the 202 reply brings the new variable's details.
  meter.m_bMinimumSet = false;
  meter.m_bMaximumSet = false;
  // The old variable's range must not stand for the new one: the next reply 203 brings its own.
  tables.serverRanges[m] = ServerMeterRange{};
  if (!tables.settingsFile.empty()) {
    WriteMeterSetting(tables.settingsFile, systemName, meter, target.index + 1, names);
  }
  choice.changed = true;
  // The request asks the server about the newly chosen variable so the meter can get its range and
  // zones.
  choice.request = "202," + std::to_string(variable);
  return choice;
}

}  // namespace gw
