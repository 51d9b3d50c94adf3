/*
 * Turns the bodies of the server's replies into entries of ClientTables and tells the windows of
 * each change through ClientReplyTarget. Each public parser reads fields in order with
 * FieldReader, checks every index against its table (IsVariable, IsEvent or the array bounds),
 * stores what it read and then calls only the target hooks that suit the page shown. Variable
 * values pass through StoreValue, which keeps the raw text in Received so that
 * RefreshVariableTexts can rebuild the shown texts later. Reply 321 keeps only indices the
 * variable table has, so it relies on a 204 list already stored. Reply 351 uses lookahead helpers
 * because its value names hold "," themselves.
 */
#include "client/app/ReplyParsers.h"

#include "client/app/DateTime.h"
#include "client/app/Translate.h"
#include "common/LenientNumbers.h"
#include "common/ProtocolCodes.h"
#include "common/ProtocolFields.h"

#include <algorithm>
#include <vector>
#include <charconv>
#include <cstdio>

namespace gw {

namespace {

// Upper bound of a variable's decimals; ParseVariables clamps each variable's count to 0..15, so
// FixedPoint's printf precision stays small.
constexpr int kMaxDecimals = 15;

// Formats `value` with `decimals` digits after the point, e.g. 3.14159 with 2 gives "3.14". It
// tries a 64-byte buffer first; a huge value such as 1e300 needs about 300 characters, so a second
// pass writes into a string of exactly the reported length. A negative snprintf result (a format
// error) gives an empty text.
std::string FixedPoint(double value, int decimals) {
  char text[64];
  const int length = std::snprintf(text, sizeof text, "%.*f", decimals, value);
  if (length < 0) return {};
  if (static_cast<std::size_t>(length) < sizeof text) return std::string(text, static_cast<std::size_t>(length));
  // One byte more than the text because snprintf always writes a terminating null; the resize
  // below drops that byte again.
  std::string longer(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(longer.data(), longer.size(), "%.*f", decimals, value);
  longer.resize(static_cast<std::size_t>(length));
  return longer;
}

// True only for exactly eight ASCII digits, such as "20240131"; a sign, a space or seven digits
// all fail.
bool IsEightDigits(std::string_view text) {
  return text.size() == 8 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The value texts of variable `v` for the value field `field`, by the variable's type. A
// reading the UPS does not give comes as "NA" in every type: never a number 0 or the first
// value name.
void StoreValue(CVariable& v, std::string_view field) {
  // The raw text is kept so that RefreshVariableTexts can remake both texts after the language or
  // the date layout changes.
  v.Received = field;
  v.Available = field != protocol::kValueNotAvailable;
  if (!v.Available) {
    v.ValueText = field;
    v.DisplayText = field;
    return;
  }
  switch (v.Type) {
    case VALUE_TYPE_INTEGER:
      v.ValueText = field;
      v.DisplayText = field;
      return;
    case VALUE_TYPE_FLOAT:
      // The field is read leniently and rounded to the variable's decimals, so "12.5" with
      // Decimals 2 gives "12.50". ValueText takes the same rounded text.
      v.DisplayText = FixedPoint(LenientDouble(field), v.Decimals);
      v.ValueText = v.DisplayText;
      return;
    case VALUE_TYPE_ENUM: {
      v.ValueText = field;
      // The field is the number of a value name; a number past the end gives the last name. An
      // empty name stays empty instead of being passed to the translator.
      const std::string name = EnumeratedValueName(v.Units, field);
      v.DisplayText = name.empty() ? std::string() : TranslateClientText(name, kDriverTexts);
      return;
    }
    case VALUE_TYPE_DATE:
      // A missing date, whether empty or "None", shows the translated "Unknown" in both texts.
      if (field.empty() || field == "None") {
        v.ValueText = TranslateClientText("Unknown");
        v.DisplayText = v.ValueText;
        return;
      }
      v.ValueText = field;
      // Only a whole YYYYMMDD is a date; anything else is shown as it came.
      v.DisplayText = IsEightDigits(field) ? FormatDateDigits(field, -1) : std::string(field);
      return;
    // Any other type is kept as it came, and its shown text is translated with the driver texts.
    default:
      v.ValueText = field;
      v.DisplayText = TranslateClientText(std::string(field), kDriverTexts);
      return;
  }
}

// An optional sign and then at least one ASCII digit: "-12" passes, while "", "+" and "12a" fail.
// This lets the reply 351 lookahead tell a real number from a value name, which lenient reading
// would accept.
bool IsStrictInteger(std::string_view field) {
  if (!field.empty() && (field[0] == '-' || field[0] == '+')) field.remove_prefix(1);
  return !field.empty() && std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The leading "+" is removed because std::from_chars rejects it. After that the whole field must
// parse as a double, so "-1.5" passes and "1.5x" or "" fail.
bool IsStrictNumber(std::string_view field) {
  if (!field.empty() && field[0] == '+') field.remove_prefix(1);
  if (field.empty()) return false;
  double value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  return error == std::errc() && end == field.data() + field.size();
}

// Up to `count` fields from the start of `text`; `complete` when a "," follows the last.
std::size_t PeekFields(std::string_view text, std::string_view* fields, std::size_t count, bool& complete) {
  // The reader is local, so the caller's position never moves; this only peeks.
  FieldReader reader(text);
  std::size_t n = 0;
  complete = false;
  while (n < count) {
    bool comma = false;
    fields[n++] = reader.Next(comma);
    // A field with no "," after it ends the peek: "1,2" with count 3 returns 2, and "1,2,3"
    // returns 3, both with complete false. Only "1,2,3," sets complete.
    if (!comma) return n;
  }
  complete = true;
  return n;
}

// Whether `text` begins with a parameter group of reply 351: default value, data type,
// description, interval, minimum, maximum, value names.
bool StartsWithParameterGroup(std::string_view text) {
  std::string_view f[6];
  bool complete = false;
  // All six fields must be followed by "," because value names come after them. Only data type and
  // interval must be integers and minimum and maximum numbers; the default and the description are
  // not checked. For example, "5,1,Delay,1,0,60,a" passes.
  return PeekFields(text, f, 6, complete) == 6 && complete && IsStrictInteger(f[1]) && IsStrictInteger(f[3]) &&
         IsStrictNumber(f[4]) && IsStrictNumber(f[5]);
}

// Whether `text` begins with a command of reply 351: name, parameter count, schedulable and,
// with parameters, a parameter group.
bool StartsWithCommand(std::string_view text) {
  std::string_view f[3];
  bool complete = false;
  const std::size_t n = PeekFields(text, f, 3, complete);
  // Needs a name followed by two strict integers, the parameter count and the schedulable flag.
  if (n < 3 || !IsStrictInteger(f[1]) || !IsStrictInteger(f[2])) return false;
  // A command with no parameters matches even when nothing follows it.
  if (LenientInt(f[1]) <= 0) return true;
  if (!complete) return false;
  FieldReader rest(text);
  // Skips name, count and schedulable so that the group check starts at the default value.
  for (int i = 0; i < 3; ++i) rest.Next();
  return StartsWithParameterGroup(rest.Rest());
}

// The value names of a parameter group, which the server sends with their ",". They end at the
// end of the body, or at the first "," after which what the reply must hold next begins: the
// next group of the same command (`groupFollows`) or the next command. `more` tells whether
// anything follows.
std::string_view TakeValueNames(FieldReader& reader, bool groupFollows, bool& more) {
  // Tries each "," in turn and takes the first one after which the expected next item parses. For
  // example, "a,b,Reboot,0,0" with groupFollows false fails after "a", because "Reboot" is not an
  // integer, but matches after "b". So the names are "a,b" and the reader is left at "Reboot,0,0".
  const std::string_view rest = reader.Rest();
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = rest.find(',', from);
    if (comma == std::string_view::npos) {
      // No later item was found, so the names take the whole rest and the reader is left empty.
      reader = FieldReader(std::string_view());
      more = false;
      return rest;
    }
    const std::string_view after = rest.substr(comma + 1);
    if (groupFollows ? StartsWithParameterGroup(after) : StartsWithCommand(after)) {
      reader = FieldReader(after);
      more = true;
      return rest.substr(0, comma);
    }
    from = comma + 1;
  }
}

// The alarm always goes into the list, but a row is inserted only while the Alarms page is shown;
// -2 tells that page the oldest alarm was dropped.
void TellAlarm(ClientReplyTarget& target, const AlarmEntry& alarm) {
  const bool dropped = target.AddAlarm(alarm);
  if (target.PageShown() == ShownPage::Alarms) target.InsertAlarm(dropped ? -2 : -1);
}

}  // namespace

std::string EnumeratedValueName(std::string_view units, std::string_view field) {
  // The field is read leniently, so a field that is not a number gives whatever LenientInt makes
  // of it. A negative result or an empty `units` gives no name.
  const std::int32_t number = LenientInt(field);
  if (number < 0 || units.empty()) return {};
  FieldReader names(units);
  std::string_view name;
  // Reads names up to index `number` and stops early when a name has no "," after it. With units
  // "Off,On,Auto", field "1" gives "On" and field "5" gives "Auto".
  for (std::int32_t i = 0; i <= number; ++i) {
    bool more = false;
    name = names.Next(more);
    if (!more) break;
  }
  return std::string(name);
}

void RefreshVariableTexts(VariableTable& table) {
  // Bounded both by Count and by the array size, so a corrupt Count cannot index past the table.
  for (std::int32_t i = 0; i < table.Count && i < MAX_VARIABLES; ++i) {
    CVariable& v = table.Variables[static_cast<std::size_t>(i)];
    v.TranslatedName = TranslateClientText(v.Name, kDriverTexts);
    // A copy is needed because StoreValue assigns v.Received from its view and then reads that
    // view again; passing v.Received itself would alias the string being overwritten.
    const std::string received = v.Received;
    StoreValue(v, received);
  }
}

void ParseVariables(ClientTables& tables, ClientReplyTarget& target, std::string_view body, bool definitions) {
  // Without the main dialog even the tables stay as they were.
  if (!target.MainDialogExists()) return;
  VariableTable& table = tables.variables;
  // A 204 list starts over: indices must begin again at 0, and display positions are counted anew.
  if (definitions) {
    table.Count = 0;
    table.ListedCount = 0;
  }
  const ShownPage page = target.PageShown();
  // Only the Variables and Summary pages show variable rows, so only they are asked to redraw.
  const bool tellPage = page == ShownPage::Variables || page == ShownPage::Summary;
  bool pageChanged = false;

  FieldReader reader(body);
  while (!reader.Rest().empty()) {
    std::string_view index, name, type, mask, decimals, units, value;
    // A 204 record is index, name, type, mask, decimals, units, value and zone, while a 201 record
    // is index, value and zone. A missing field stops the parse and keeps the records already
    // stored.
    if (!reader.Take(index)) break;
    if (definitions && !(reader.Take(name) && reader.Take(type) && reader.Take(mask) && reader.Take(decimals) &&
                         reader.Take(units))) {
      break;
    }
    if (!reader.Take(value)) break;
    bool more = false;
    // The zone ends each record, and `more` tells whether another record follows it.
    const std::string_view zone = reader.Next(more);

    const std::int32_t i = LenientInt(index);
    if (definitions) {
      // The records come in index order from 0; a gap, a repeat, a negative index or a 41st
      // variable ends the list, so the count is what was stored and each listed variable has a
      // position of its own.
      if (i < 0 || i >= MAX_VARIABLES || i != table.Count) break;
      ++table.Count;
    } else if (!table.IsVariable(i)) {
      break;
    }
    CVariable& v = table.Variables[static_cast<std::size_t>(i)];
    if (definitions) {
      std::string unitText(units);
      // Value names arrive with "|" between them, because "," separates fields; they are turned
      // back into "," so EnumeratedValueName can split them.
      std::replace(unitText.begin(), unitText.end(), '|', ',');
      v.Name = name;
      v.TranslatedName = TranslateClientText(v.Name, kDriverTexts);
      v.Type = LenientInt(type);
      v.DisplayMask = mask;
      v.Units = std::move(unitText);
      v.Decimals = std::clamp(LenientInt(decimals), 0, kMaxDecimals);
      // A mask starting with '0' keeps the variable off the list. Others get the next 1-based
      // position, so masks "1", "0", "1" give positions 1, -1 and 2.
      if (v.DisplayMask.empty() || v.DisplayMask[0] != '0') {
        v.DisplayPosition = ++table.ListedCount;
      } else {
        v.DisplayPosition = -1;
      }
    }
    // The zone and the value are stored for both reply kinds, so a 201 update changes only these
    // and the texts.
    v.ZoneState = LenientInt(zone);
    StoreValue(v, value);
    if (tellPage && target.UpdateVariable(i, 0)) pageChanged = true;
    if (!more) break;
  }
  if (definitions) {
    // A meter or reading that names a variable the new list no longer has shows nothing.
    for (CMeterSettings& meter : tables.meters) {
      if (!table.IsVariable(meter.m_nVariable)) meter.m_nVariable = -1;
    }
    for (std::int32_t& text : tables.textVariables) {
      if (!table.IsVariable(text)) text = -1;
    }
  }
  // The status bar's layout is refreshed only when a row changed on the Variables page.
  if (pageChanged && page == ShownPage::Variables) target.RefreshStatusBar(1);
  // Called whenever the main dialog exists, even after a record stopped the parse early.
  target.ShowMainWindow();
}

void ParseVariableDetail(ClientTables& tables, ClientReplyTarget& target, std::string_view body) {
  if (!target.MainDialogExists()) return;
  // variable, minimum, maximum, then the low and high bounds of the ranges 1, 2 and 3.
  std::string_view f[9];
  std::size_t n = 0;
  FieldReader reader(body);
  // Reads up to nine fields and stops at the first field with no "," after it.
  for (bool more = true; more && n < 9;) f[n++] = reader.Next(more);
  // Fewer than three fields (variable, minimum, maximum) change nothing.
  if (n < 3) return;
  const std::int32_t variable = LenientInt(f[0]);
  if (!tables.variables.IsVariable(variable)) return;

  bool changed = false;
  // The meter's zones in order: fields 8, 9, 6, 7, 4 and 5 of the body.
  constexpr std::size_t kZoneFields[6] = {7, 8, 5, 6, 3, 4};
  // The same variable may be on several of the four meters, and each meter that shows it is
  // updated.
  for (int m = 0; m < 4; ++m) {
    CMeterSettings& meter = tables.meters[static_cast<std::size_t>(m)];
    if (meter.m_nVariable != variable) continue;
    ServerMeterRange& range = tables.serverRanges[static_cast<std::size_t>(m)];
    // The server's minimum and maximum are taken only once per meter; ForgetDisplayChoices clears
    // the known flags for the next 321.
    if (!range.minimumKnown) {
      range.minimum = LenientInt(f[1]);
      range.minimumKnown = true;
      changed = true;
    }
    if (!range.maximumKnown) {
      range.maximum = LenientInt(f[2]);
      range.maximumKnown = true;
      changed = true;
    }
    // Zone bounds are read only when all nine fields came; a shorter body sets the range alone.
    if (n < 9) continue;
    for (std::size_t k = 0; k < 6; ++k) {
      const std::string_view text = f[kZoneFields[k]];
      // "MIN" and "MAX" stand for the meter's current minimum and maximum as tables.MeterMinimum
      // and MeterMaximum give them, and any other text is read as a float.
      const float bound = text == "MIN"   ? static_cast<float>(tables.MeterMinimum(m))
                          : text == "MAX" ? static_cast<float>(tables.MeterMaximum(m))
                                          : LenientFloat(text);
      // Only a real difference counts as a change, so an identical reply triggers no redraw.
      if (meter.m_fZones[k] != bound) {
        meter.m_fZones[k] = bound;
        changed = true;
      }
    }
  }
  if (!changed) return;
  if (target.PageShown() == ShownPage::Summary) target.UpdateVariable(variable, 1);
  target.RefreshStatusBar(1);
}

void ParseStatus(ClientTables& tables, ClientReplyTarget& target, std::string_view body) {
  if (!target.MainDialogExists()) return;
  CStatusInfo& status = tables.status;
  FieldReader reader(body);
  std::string_view commLost, onBattery, battery;
  // The fields are comm-lost flag, on-battery, battery, then the shutdown time as the rest. A
  // missing field leaves that and every later status value as it was.
  if (reader.Take(commLost)) {
    status.bUpsCommLost = LenientInt(commLost);
    if (reader.Take(onBattery)) {
      // "NA": the UPS does not tell its power source now; neither source is shown.
      status.bOnBattery = onBattery == protocol::kValueNotAvailable ? kPowerSourceNotAvailable : LenientInt(onBattery);
      if (reader.Take(battery)) {
        const std::int32_t value = LenientInt(battery);
        // A contact-closure UPS tells only whether its battery is low.
        if (battery == protocol::kValueNotAvailable) {
          status.nBattery = kBatteryNotAvailable;
        } else {
          // In a nonzero server mode the battery value becomes a flag: "0" gives -1 and any other
          // value gives -2. In mode 0, "85" stays 85.
          status.nBattery = tables.server.mode != 0 ? (value == 0 ? -1 : -2) : value;
        }
        status.strShutdownTime = reader.Rest();
      }
    }
  }
  // The status bar is refreshed for every 301 that reaches here, even when no field was read.
  target.RefreshStatusBar(0);
  if (tables.server.mode != 0 && target.PageShown() == ShownPage::Summary) target.UpdatePicture();
}

void OnServerInfoReply(ClientTables& tables, ClientReplyTarget& target, std::string_view body) {
  ServerIdentity& server = tables.server;
  FieldReader reader(body);
  bool more = false;
  // Kept so the menu is rebuilt only when the mode really changes.
  const std::int32_t oldMode = server.mode;
  server.mode = LenientInt(reader.Next(more));
  // A body holding only the mode stores it and returns before the remaining fields.
  if (!more) return;
  std::string_view date, version;
  if (!reader.Take(date)) return;
  server.date = date;
  if (!reader.Take(version)) return;
  server.version = version;
  // An older server ends with the driver file; a newer one adds its system identifier and the
  // UPS's manufacturer and model.
  bool moreFields = false;
  server.driverFile = reader.Next(moreFields);
  // Cleared first, so a reply from a server that sends no identity does not keep a previous
  // server's values.
  server.systemId.clear();
  server.manufacturer.clear();
  server.model.clear();
  std::string_view systemId, manufacturer;
  if (moreFields && reader.Take(systemId) && reader.Take(manufacturer)) {
    server.systemId = systemId;
    server.manufacturer = manufacturer;
    // The model is the rest of the body, so it may itself contain ",".
    server.model = reader.Rest();
  }
  if (server.mode != oldMode) target.UpdateMenu();
}

void ForgetDisplayChoices(ClientTables& tables) {
  // Also drops the user's minimum and maximum flags, so that the server's range can be taken
  // again.
  for (std::size_t m = 0; m < tables.meters.size(); ++m) {
    tables.meters[m].m_nVariable = -1;
    tables.meters[m].m_bMinimumSet = false;
    tables.meters[m].m_bMaximumSet = false;
    tables.serverRanges[m] = ServerMeterRange{};
  }
  tables.textVariables.fill(-1);
}

void OnDisplayConfigReply(ClientTables& tables, ClientReplyTarget& target, std::string_view body,
                          const std::string& systemName) {
  // Everything is reset first, so any slot the reply leaves out stays at -1.
  ForgetDisplayChoices(tables);

  FieldReader reader(body);
  bool more = !body.empty();
  // Fields 0 to 3 are Meter1..Meter4 and fields 4 to 10 are Text1..Text7; an empty body reads none
  // of them.
  for (std::size_t k = 0; more && k < 11; ++k) {
    const std::int32_t variable = LenientInt(reader.Next(more));
    if (k < 4) tables.meters[k].m_nVariable = variable;
    else tables.textVariables[k - 4] = variable;
  }
  // Only variables of the table are kept, from the reply and from client.ini alike.
  const auto keepValid = [&tables] {
    for (CMeterSettings& meter : tables.meters) {
      if (!tables.variables.IsVariable(meter.m_nVariable)) meter.m_nVariable = -1;
    }
    for (std::int32_t& text : tables.textVariables) {
      if (!tables.variables.IsVariable(text)) text = -1;
    }
  };
  // Checked before client.ini is read and again after, because the file's choices may also name
  // variables the current table lacks. The checked result is then written back.
  keepValid();
  if (!tables.settingsFile.empty()) {
    const std::vector<std::string> names = tables.variables.Names();
    ReadSystemDisplaySettings(tables.settingsFile, systemName, tables.meters, tables.textVariables, false, names);
    keepValid();
    WriteSystemDisplaySettings(tables.settingsFile, systemName, tables.meters, tables.textVariables, names);
  }
  for (const CMeterSettings& meter : tables.meters) {
    // One 202 request for each meter that shows a variable, including a variable shown on several
    // meters.
    if (meter.m_nVariable != -1) target.SendRequest("202," + std::to_string(meter.m_nVariable));
  }
  if (target.PageShown() != ShownPage::Summary) return;
  std::vector<std::int32_t> chosen(tables.textVariables.begin(), tables.textVariables.end());
  for (const CMeterSettings& meter : tables.meters) chosen.push_back(meter.m_nVariable);
  // Sorting and removing duplicates means a variable in several slots is redrawn once; -1 sorts
  // among them and is skipped.
  std::sort(chosen.begin(), chosen.end());
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  for (const std::int32_t variable : chosen) {
    if (variable != -1) target.UpdateVariable(variable, 0);
  }
}

void OnUserControlsReply(ClientTables& tables, std::string_view body) {
  UserControlTable& table = tables.controls;
  // The table is rebuilt from scratch; commands past MAX_USER_CONTROLS are not read.
  table.Count = 0;
  FieldReader reader(body);
  bool more = !body.empty();
  while (more && table.Count < MAX_USER_CONTROLS) {
    std::string_view name, count;
    if (!reader.Take(name) || !reader.Take(count)) break;
    const std::string_view schedule = reader.Next(more);

    CUserControl& control = table.Controls[static_cast<std::size_t>(table.Count++)];
    // The slot is reset, so groups from an earlier reply do not linger past the new CommandCount.
    control = CUserControl();
    control.Name = name;
    control.Schedule = LenientInt16(schedule);
    // A negative parameter count counts as none, and the stored count is capped at
    // MAX_CONTROL_PARAMETERS.
    const std::int32_t groups = std::max(LenientInt(count), 0);
    control.CommandCount = static_cast<std::int16_t>(std::min(groups, MAX_CONTROL_PARAMETERS));
    // Groups past the fifth are read and dropped, so the next command starts where it should.
    for (std::int32_t g = 0; more && g < groups; ++g) {
      std::string_view data, dataType, description, interval, minimum, maximum;
      if (!(reader.Take(data) && reader.Take(dataType) && reader.Take(description) && reader.Take(interval) &&
            reader.Take(minimum) && reader.Take(maximum))) {
        more = false;
        break;
      }
      // Every group but the command's last expects another group after its names, and the last
      // expects the next command.
      const std::string_view names = TakeValueNames(reader, g + 1 < groups, more);
      if (g >= MAX_CONTROL_PARAMETERS) continue;
      const auto slot = static_cast<std::size_t>(g);
      control.Data[slot] = data;
      control.DataType[slot] = LenientInt(dataType);
      control.DataDesc[slot] = description;
      control.Interval[slot] = LenientInt(interval);
      control.Minimum[slot] = LenientFloat(minimum);
      control.Maximum[slot] = LenientFloat(maximum);
      control.EnumValues[slot] = names;
    }
  }
}

void ParseEventDefinitions(ClientTables& tables, std::string_view body) {
  EventTable& table = tables.events;
  // Count is rebuilt as the number of records stored; it is not the highest index plus one.
  table.Count = 0;
  FieldReader reader(body);
  bool more = !body.empty();
  while (more) {
    std::string_view index, setName, clearName, category, setColour, clearColour, type, mask;
    if (!(reader.Take(index) && reader.Take(setName) && reader.Take(clearName) && reader.Take(category) &&
          reader.Take(setColour) && reader.Take(clearColour) && reader.Take(type) && reader.Take(mask))) {
      break;
    }
    // The state is the record's last field, and `more` tells whether another record follows.
    const std::string_view state = reader.Next(more);
    const std::int32_t i = LenientInt(index);
    // Records outside the table are skipped; only stored ones count.
    if (i < 0 || i >= MAX_EVENTS) continue;
    CEventRecord& event = table.Events[static_cast<std::size_t>(i)];
    event.SetName = setName;
    event.ClearName = clearName;
    event.Category = LenientInt16(category);
    event.SetColour = LenientInt(setColour);
    event.ClearColour = LenientInt(clearColour);
    event.Type = LenientInt16(type);
    event.ActionMask = mask;
    event.State = LenientInt(state);
    // Each stored record adds one, capped at MAX_EVENTS, so a repeated index is counted again.
    table.Count = std::min(table.Count + 1, MAX_EVENTS);
  }
}

bool ParseEventState(ClientTables& tables, ClientReplyTarget& target, std::string_view body) {
  if (!target.MainDialogExists()) return false;
  FieldReader reader(body);
  std::string_view index;
  if (!reader.Take(index)) return false;
  const std::int32_t i = LenientInt(index);
  if (!tables.events.IsEvent(i)) return false;
  CEventRecord& event = tables.events.Events[static_cast<std::size_t>(i)];
  // The state is the rest of the body after the index.
  event.State = LenientInt(reader.Rest());

  AlarmEntry alarm;
  // State 1 takes the set colour and name, and any other state takes the clear ones.
  alarm.colour = event.State == 1 ? event.SetColour : event.ClearColour;
  alarm.text = event.State == 1 ? event.SetName : event.ClearName;
  alarm.category = event.Category;
  const bool dropped = target.AddAlarm(alarm);
  const ShownPage page = target.PageShown();
  if (page == ShownPage::Events) target.UpdateEvent(i);
  if (page == ShownPage::Alarms) target.InsertAlarm(dropped ? -2 : -1);
  return true;
}

bool ParseAlarmUpdate(ClientTables& tables, ClientReplyTarget& target, std::string_view body) {
  if (!target.MainDialogExists()) return false;
  FieldReader reader(body);
  std::string_view index, text;
  if (!reader.Take(index) || !reader.Take(text)) return false;
  const std::int32_t i = LenientInt(index);
  if (!tables.variables.IsVariable(i)) return false;
  const CVariable& v = tables.variables.Variables[static_cast<std::size_t>(i)];
  AlarmEntry alarm;
  // A threshold alarm has a fixed colour and category, and its text is the variable's untranslated
  // name.
  alarm.colour = 4;
  alarm.text = v.Name;
  alarm.category = 3;
  alarm.detail = text;
  alarm.value = LenientFloat(reader.Rest());
  // An enumerated variable's number is a value index, so no value is shown for it.
  alarm.showValue = v.Type != VALUE_TYPE_ENUM;
  TellAlarm(target, alarm);
  return true;
}

void ParseEventActionMask(ClientTables& tables, ClientReplyTarget& target, std::string_view body) {
  FieldReader reader(body);
  std::string_view index;
  if (!reader.Take(index)) return;
  const std::int32_t i = LenientInt(index);
  if (!tables.events.IsEvent(i)) return;
  // Unlike reply 517, the mask here is the whole rest of the body.
  tables.events.Events[static_cast<std::size_t>(i)].ActionMask = reader.Rest();
  target.EventSummaryUpdateEvent(i);
  target.EventManagerActionMask(i);
}

void ParseEventInfo(ClientTables& tables, ClientReplyTarget& target, std::string_view body) {
  EventActionFields fields;
  std::size_t n = 0;
  FieldReader reader(body);
  // Reads at most twelve fields; the twelfth takes the rest of the body, even when it holds ",".
  for (bool more = !body.empty(); more && n < fields.size();) {
    // The recipient text and the last field may be the rest of the body.
    fields[n] = n + 1 == fields.size() ? std::string(reader.Rest()) : std::string(reader.Next(more));
    ++n;
  }
  // Needs at least the index and the action mask.
  if (n < 2) return;
  const std::int32_t i = LenientInt(fields[0]);
  const bool isEvent = tables.events.IsEvent(i);
  // The mask is stored only for an event of the table, while the Event Manager below still gets
  // all twelve fields.
  if (isEvent) tables.events.Events[static_cast<std::size_t>(i)].ActionMask = fields[1];
  // The Event Manager takes only the event it shows, whatever the index.
  if (n == fields.size()) target.EventManagerEventActions(fields);
  if (isEvent) target.EventSummaryUpdateEvent(i);
}

std::string EventActionsBody(const EventActionFields& fields) {
  std::string body;
  // Joins the fields with "," between them and none after the last: {"3","1",...} gives "3,1,...".
  for (std::size_t k = 0; k < fields.size(); ++k) body += (k ? "," : "") + fields[k];
  return body;
}

void ParseEventInfoChanged(ClientTables& tables, ClientReplyTarget& target, std::string_view body) {
  FieldReader reader(body);
  std::string_view index;
  if (!reader.Take(index)) return;
  const std::int32_t i = LenientInt(index);
  if (!tables.events.IsEvent(i)) return;
  // Only the field after the index is taken as the mask; anything after it is ignored.
  tables.events.Events[static_cast<std::size_t>(i)].ActionMask = reader.Next();
  target.EventSummaryUpdateEvent(i);
}

void StoreLoggingSettings(ClientTables& tables, std::string_view body) {
  FieldReader reader(body);
  std::string_view dropped;
  // Skips the first four fields; whatever the reader has left after that becomes the network-alert
  // server.
  for (int k = 0; k < 4 && reader.Take(dropped); ++k) {
  }
  tables.server.networkServer = reader.Rest();
}

void ForwardRecipientReply(ClientReplyTarget& target, int code, std::string_view body) {
  // Any other code is ignored.
  if (code == protocol::kRecipientNamesReply) target.EventManagerRecipientList(std::string(body));
  if (code == protocol::kRecipientReply) target.RecipientDialogRecipientList(std::string(body));
}

}  // namespace gw
