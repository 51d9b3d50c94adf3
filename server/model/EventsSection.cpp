/*
 * Reads the [Events] section into the event table and the global event indexes. ReadEvents first
 * clears the count, the four global indexes and the self-test transfer settings; each NAMESET then
 * opens the next record, and the keys after it fill that record until the next NAMESET. Keys are
 * tried in turn: the table-driven number and text keys, the named event keys, then the self-test
 * transfer keys, which write the one shared SelfTestTransfer block and mark the current event as
 * its carrier. A COMMAND entry adds the event's index to that command's EventList, so the command
 * tables must be filled first.
 */
#include "server/model/EventsSection.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "server/model/DriverCodes.h"
#include "server/model/DriverTables.h"
#include "server/model/IniSectionReader.h"
#include "server/model/LineEscapes.h"
#include "common/TranslateText.h"

namespace {

// Keys whose value is a signed 32-bit number of the event.
struct IntegerKey {
  const char* key;
  std::int32_t CUpsEvent::*field;
};

// Each key is compared exactly with the entry's key; the first match wins, so a key listed twice
// here would only ever set the first field.
constexpr IntegerKey kIntegerKeys[] = {
    {"BROADCASTDELAY", &CUpsEvent::BroadcastDelay},
    {"BROADCASTINT", &CUpsEvent::BroadcastInt},
    {"PAGEDELAY", &CUpsEvent::PageDelay},
    {"COMMANDDELAY", &CUpsEvent::CommandDelay},
    {"COLORSET", &CUpsEvent::ColorSet},
    {"COLORCLEAR", &CUpsEvent::ColorClear},
    {"OSDELAY", &CUpsEvent::OSDelay},
    {"UPSDELAY", &CUpsEvent::UPSDelay},
    {"RSCDELAY", &CUpsEvent::RSCDelay},
};

// Keys whose value is stored unchanged.
struct TextKey {
  const char* key;
  std::string CUpsEvent::*field;
};

constexpr TextKey kTextKeys[] = {
    {"FORMULA", &CUpsEvent::Formula},  // resolved afresh before each evaluation
    {"COMMANDFILESET", &CUpsEvent::CommandFileSet},
    {"COMMANDFILECLEAR", &CUpsEvent::CommandFileClear},
    {"PAGERECIPIENT", &CUpsEvent::PageRecipient},
};


// True when the key was a table key and is now stored, so ReadEvents skips its own checks; a
// repeated key in the file overwrites the earlier value.
bool ApplyTableKey(CUpsEvent& event, const CIniEntry& entry) {
  for (const IntegerKey& k : kIntegerKeys) {
    if (entry.Key == k.key) {
      event.*k.field = LenientInt(entry.Value);
      return true;
    }
  }
  for (const TextKey& k : kTextKeys) {
    if (entry.Key == k.key) {
      event.*k.field = entry.Value;
      return true;
    }
  }
  return false;
}

// The numbers of a list ("100,120,230"), read leniently; those not above 0 are left out.
std::vector<double> PositiveList(const std::string& value) {
  std::vector<double> numbers;
  std::size_t start = 0;
  // Example: "100,120,230" has commas at 3 and 7, giving the pieces "100", "120" and the tail
  // "230", after which the missing comma ends the loop.
  while (start <= value.size()) {
    const std::size_t comma = value.find(',', start);
    const double number = LenientDouble(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (number > 0) numbers.push_back(number);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return numbers;
}

// A pair "from,to" of numbers at or above 0 with from below to: taken whole, or (a pair that
// cannot hold) not at all, the defaults kept.
void ReadPair(const std::string& value, double& from, double& to) {
  const std::size_t comma = value.find(',');
  if (comma == std::string::npos) return;
  const double first = LenientDouble(value.substr(0, comma));
  const double second = LenientDouble(value.substr(comma + 1));
  // Example: "70,95" sets 70 and 95; "95,70" or "-1,95" changes nothing, and a value without a
  // comma returns before anything is read.
  if (first < 0 || second <= first) return;
  from = first;
  to = second;
}

// The keys of the unit's nominal line and the tolerances around it. False when `key` is none
// of them.
bool ApplyNominalLineKey(CSelfTestTransfer& transfer, const std::string& key, const std::string& value) {
  if (key == "NOMINALVOLTAGES") {
    transfer.NominalVoltagesText = value;
    // A list with no number above 0 keeps the built-in voltages, while its text is still stored
    // for writing the entry back.
    if (std::vector<double> list = PositiveList(value); !list.empty()) transfer.NominalVoltages = std::move(list);
  } else if (key == "NOMINALFREQUENCIES") {
    transfer.NominalFrequenciesText = value;
    if (std::vector<double> list = PositiveList(value); !list.empty()) transfer.NominalFrequencies = std::move(list);
  } else if (key == "LINETOLERANCE") {
    transfer.LineToleranceText = value;
    // Without a comma both current tolerances pass the check below and are written back unchanged,
    // so the value changes nothing.
    double below = transfer.LineToleranceBelow;
    double above = transfer.LineToleranceAbove;
    const std::size_t comma = value.find(',');
    if (comma != std::string::npos) {
      below = LenientDouble(value.substr(0, comma));
      above = LenientDouble(value.substr(comma + 1));
    }
    // Below 100 percent under the nominal voltage, and some way either side of it.
    if (below > 0 && below < 100 && above > 0) {
      transfer.LineToleranceBelow = below;
      transfer.LineToleranceAbove = above;
    }
  } else if (key == "FREQUENCYTOLERANCE") {
    transfer.FrequencyToleranceText = value;
    if (const double hertz = LenientDouble(value); hertz > 0) transfer.FrequencyTolerance = hertz;
  } else if (key == "LOWTRANSFERRANGE") {
    transfer.LowTransferRangeText = value;
    ReadPair(value, transfer.LowTransferRangeFrom, transfer.LowTransferRangeTo);
  } else if (key == "HIGHTRANSFERRANGE") {
    transfer.HighTransferRangeText = value;
    ReadPair(value, transfer.HighTransferRangeFrom, transfer.HighTransferRangeTo);
  } else if (key == "FREQUENCYRANGE") {
    transfer.FrequencyRangeText = value;
    ReadPair(value, transfer.FrequencyRangeFrom, transfer.FrequencyRangeTo);
  } else {
    return false;
  }
  return true;
}

// The keys by which the power-failure event names how a self-test's transfer is told apart;
// the event that carries them becomes the one whose set is checked.
void ApplySelfTestTransferKey(int index, const std::string& key, const std::string& value) {
  CSelfTestTransfer& transfer = DriverTables.SelfTestTransfer;
  // Command keys keep the raw text for writing back and the expanded form for sending.
  std::string expanded = value;
  ExpandLineEscapes(expanded);
  if (key == "TRANSFERCAUSECOMMAND") {
    transfer.CauseCommandText = value;
    transfer.CauseCommand = expanded;
  } else if (key == "SELFTESTCAUSE") {
    transfer.SelfTestCause = value;
  } else if (key == "LINECOMMAND") {
    transfer.LineCommandText = value;
    transfer.LineCommand = expanded;
  } else if (key == "LOWTRANSFERCOMMAND") {
    transfer.LowTransferCommandText = value;
    transfer.LowTransferCommand = expanded;
  } else if (key == "HIGHTRANSFERCOMMAND") {
    transfer.HighTransferCommandText = value;
    transfer.HighTransferCommand = expanded;
  } else if (key == "FREQUENCYCOMMAND") {
    transfer.FrequencyCommandText = value;
    transfer.FrequencyCommand = expanded;
  } else if (key == "LINEMAXIMUM") {
    transfer.LineMaximumText = value;
    transfer.LineMaximum = LenientDouble(value);
  } else if (key == "FREQUENCYMINIMUM") {
    transfer.FrequencyMinimumText = value;
    transfer.FrequencyMinimum = LenientDouble(value);
  } else if (key == "FREQUENCYMAXIMUM") {
    transfer.FrequencyMaximumText = value;
    transfer.FrequencyMaximum = LenientDouble(value);
  } else if (key == "LINEMINIMUM") {
    transfer.LineMinimumText = value;
    transfer.LineMinimum = LenientDouble(value);
  } else if (key == "SELFTESTLENGTH") {
    transfer.SelfTestLength = LenientInt(value);
  } else if (key == "LONGESTTEST") {
    transfer.LongestTest = LenientInt(value);
  } else if (!ApplyNominalLineKey(transfer, key, value)) {
    return;
  }
  // Each recognised key moves Event to the current event; when several events carry such keys,
  // their settings merge into the one block and the last event read wins.
  transfer.Event = index;
}

}  // namespace

int ReadEvents(const std::vector<std::string>& lines) {
  DriverTables.EventCount = 0;
  DriverTables.UpsCommEvent = -1;
  DriverTables.SelfTestEvent = -1;
  DriverTables.ShutdownActiveEvent = -1;
  DriverTables.BatteryLowEvent = -1;
  // Reset before loading, so an unreadable file or a missing section leaves no stale events or
  // self-test settings from an earlier read.
  DriverTables.SelfTestTransfer = CSelfTestTransfer{};
  CIniSection section;
  if (!section.Load(lines, "Events")) return 0;

  int index = -1;
  for (const CIniEntry& entry : section.Entries()) {
    const std::string& key = entry.Key;
    const std::string& value = entry.Value;
    if (key == "NAMESET") {
      // Example: with MAX_EVENTS records already used, the next NAMESET ends the loop, so that
      // event's keys never reach the last record.
      if (DriverTables.EventCount >= MAX_EVENTS) break;  // full: the rest is not read
      index = DriverTables.EventCount++;
      DriverTables.Events[index].SetStartValues(TranslateText(value, 1));
      continue;
    }
    if (index < 0) continue;  // keys before the first event act on no record
    CUpsEvent& event = DriverTables.Events[index];
    if (ApplyTableKey(event, entry)) continue;
    if (key == "NAMECLEAR") {
      event.NameClear = TranslateText(value, 1);
    } else if (key == "COMMANDTYPE") {
      // A letter naming no command type keeps the earlier type; COMMANDTYPE must come before
      // COMMAND, which searches the table of the type set at that moment.
      if (const int type = CommandTypeFromLetter(value, false); type != 0) event.CommandType = type;
    } else if (key == "COMMAND") {
      event.CommandText = value;
      event.Command = value;
      ExpandLineEscapes(event.Command);
      // No match leaves the event unlinked; when two commands share the text, only the first one
      // found gets the event.
      const int command = FindCommand(event.CommandType, event.Command);
      if (command >= 0) AppendIndexToList(CommandRecord(event.CommandType, command)->EventList, index);
    } else if (key == "ACTIONMASK") {
      event.ActionMask = ExtendMask(value);
    } else if (key == "CATEGORY") {
      event.Category = LenientInt16(value);
    } else if (key == "TYPE") {
      event.Type = LenientInt16(value);
    } else if (key == "UPSCOMMEVENT") {
      // Only a value of exactly 1 marks the event; a later event marked the same way takes the
      // index over.
      if (LenientInt(value) == 1) DriverTables.UpsCommEvent = index;
    } else if (key == "SELFTESTEVENT") {
      if (LenientInt(value) == 1) DriverTables.SelfTestEvent = index;
    } else if (key == "SHUTDOWNACTIVEEVENT") {
      if (LenientInt(value) == 1) DriverTables.ShutdownActiveEvent = index;
    } else if (key == "BATTERYLOWEVENT") {
      if (LenientInt(value) == 1) DriverTables.BatteryLowEvent = index;
    } else {
      // Every key not handled above, misspelt ones included, ends here and is dropped unless it is
      // a self-test transfer key.
      ApplySelfTestTransferKey(index, key, value);
    }
  }
  return 1;
}

// Returns 0 both for an unreadable file and for a file without [Events], with the tables reset in
// either case.
int ReadEvents(const std::string& path) {
  std::vector<std::string> lines;
  static_cast<void>(ReadIniLines(path, lines));  // unreadable: no lines, no section
  return ReadEvents(lines);
}
