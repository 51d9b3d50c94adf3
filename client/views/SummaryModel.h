// What the Summary tab shows and decides, without windows: the seven readings, the meters of
// each layout (texts, range, threshold zones and value), which of them a reply redraws, which
// control a mouse press names, the pop-up menu of a reading or meter, the choice of a variable
// from it (the settings written and the request sent), and the layout buttons.
//
// The readings and meters themselves live in the client's tables (ClientTables: meters,
// serverRanges, textVariables), shared by the three layouts, so a layout switch keeps them.
// User-interface thread; the functions read (and ChooseSummaryVariable writes) the tables.
#pragma once

#include "client/app/ClientTables.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gw {

inline constexpr int MAX_SUMMARY_METERS = 4;
inline constexpr int MAX_SUMMARY_READINGS = 7;

// The summary layouts, as client.ini [Display] Summary numbers them, and their dialogs.
inline constexpr int kSummaryVertical = 1;
inline constexpr int kSummaryHorizontal = 2;
inline constexpr int kSummaryAnalog = 3;
inline constexpr int kVerticalSummaryDialog = 122;
inline constexpr int kHorizontalSummaryDialog = 126;
inline constexpr int kAnalogSummaryDialog = 127;

// The meters a layout draws: 3 on the vertical page (slot 3 is kept but never drawn), else 4.
int SummaryMeterCount(int layout);

// Controls of one reading row, the same on every layout.
struct ReadingControls {
  int groupBox;
  int lamp;
  int name;
  int value;
};
const std::array<ReadingControls, MAX_SUMMARY_READINGS>& SummaryReadingControls();

// Controls of one meter: its gauge, and on the vertical page the title above and the value
// below it (0 where the gauge labels itself).
struct MeterControls {
  int gauge;
  int title;
  int value;
};
std::span<const MeterControls> SummaryMeterControls(int layout);

// The "Meter Type" buttons.
inline constexpr int kMeterTypeGroup = 368;
inline constexpr int kVerticalRadio = 371;
inline constexpr int kHorizontalRadio = 399;
inline constexpr int kAnalogRadio = 376;
int SummaryRadioOfLayout(int layout);    // 0 for no layout
int SummaryLayoutOfRadio(int controlId);  // 0 for any other control

// One reading row.
struct SummaryReading {
  std::string name;   // the translated English name; empty without a variable
  std::string value;  // VariableValueText; empty without a variable
  int lampBitmap;     // kRedLampBitmap, kYellowLampBitmap or kGreyLampBitmap
};
// Reading `reading` (0..6; any other shows as a reading without a variable).
SummaryReading SummaryReadingOf(const ClientTables& tables, int reading);

// A threshold zone of a gauge, from its low to its high bound.
struct MeterZone {
  double low = 0.0;
  double high = 0.0;
  friend bool operator==(const MeterZone&, const MeterZone&) = default;
};

// One meter as its gauge and texts show it.
struct SummaryMeter {
  std::int32_t variable = -1;
  std::string title;      // vertical page: the translated name
  std::string valueText;  // vertical page: VariableValueText
  std::string label;      // horizontal and analog pages: the name cut before "(", " - ", the value
  double minimum = 0.0;
  double maximum = 100.0;
  // Red, yellow and green, in the gauge's order: the zones of colours 1, 2 and 3 of reply 203.
  std::array<MeterZone, 3> zones{};
  int value = 0;
};
// Meter slot `meter` (0..3); nullopt when it shows no variable (the meter then keeps what it
// showed) or for any other index.
std::optional<SummaryMeter> SummaryMeterOf(const ClientTables& tables, int meter);

// The range a meter runs over: its own limits when both are set and the minimum is below the
// maximum; else the server's range when both ends are known and in that order; else 0..100.
struct MeterRange {
  double minimum = 0.0;
  double maximum = 100.0;
  friend bool operator==(const MeterRange&, const MeterRange&) = default;
};
MeterRange SummaryMeterRange(const ClientTables& tables, int meter);

// A value text as a gauge position: an optional sign and the digits up to the first other
// character ("12.7" gives 12, "-5" gives -5); no digits give 0.
int GaugeValueOfText(std::string_view text);
// A name as a gauge label begins: up to its first "(", the characters before it kept as they
// are (a blank included); the whole name without one.
std::string MeterLabelName(const std::string& name);

// What a reply about variable `variable` redraws: every reading and every meter of the layout
// that shows it, or all of them while the page is being rebuilt.
struct SummaryRedraw {
  std::vector<int> readings;
  std::vector<int> meters;
};
SummaryRedraw SummaryRedrawFor(const ClientTables& tables, int layout, std::int32_t variable, bool rebuild);
// Whether an update ends the rebuild: on the vertical page the first one does; on the others
// only a final one (reply 203), so that the meters are redrawn until their details arrive.
bool SummaryRebuildEnds(int layout, bool final);

// Requests 202 for every meter slot 0..3 that shows a variable.
std::vector<std::string> SummaryRefreshRequests(const ClientTables& tables);

// What a pop-up menu applies to.
enum class SummaryTargetKind { Meter = 0, Reading = 1 };
struct SummaryTarget {
  SummaryTargetKind kind = SummaryTargetKind::Meter;
  int index = 0;
  friend bool operator==(const SummaryTarget&, const SummaryTarget&) = default;
};
// The target a control of the page names: a meter's gauge (on the vertical page also its title
// and value texts), or any control of a reading row. nullopt for every other control.
std::optional<SummaryTarget> SummaryHitTest(int layout, int controlId);

// The pop-up menu's commands.
inline constexpr int kSelectVariableMenu = 684;
inline constexpr int kSetMinMaxCommand = 578;
inline constexpr int kSetThresholdsCommand = 579;
inline constexpr int kFirstVariableCommand = 581;
inline constexpr int kLastVariableCommand = 681;

struct SummaryMenuItem {
  int command = 0;
  std::string text;
  bool checked = false;
  friend bool operator==(const SummaryMenuItem&, const SummaryMenuItem&) = default;
};
struct SummaryMenu {
  std::string selectText;               // "Select ~Variable", translated
  std::vector<SummaryMenuItem> variables;  // its submenu
  bool hasMinMax = false;               // meters only
  std::string minMaxText;               // "Set ~Min/Max...", translated
  std::string thresholdsText;           // "Set ~Thresholds...", translated
};
// The menu for `target`: the variables with a display position, in table order (for a meter
// only those whose display mask has "1" in its third place), each named through the driver's
// language file, the target's current variable checked. nullopt for a meter above 3 or a
// reading above 6 (or below 0).
std::optional<SummaryMenu> SummaryMenuFor(const ClientTables& tables, SummaryTarget target);

// What choosing command `command` (581 + a variable index) for `target` did.
struct SummaryChoice {
  bool changed = false;  // the slot took another variable and its setting was written
  std::string request;   // for a meter: "202,<variable>" to send; else empty
};
// A reading takes the variable and writes Text<n>; a meter takes it, drops its own limits and
// the server's range of the old variable, and writes Meter<n> with its limits; both into
// `systemName`'s section of the tables' settings file (nothing is written without one). The
// variable a slot already shows, an index not below the variable count, or a target out of
// range change nothing.
SummaryChoice ChooseSummaryVariable(ClientTables& tables, SummaryTarget target, int command,
                                    const std::string& systemName);

}  // namespace gw
