#include "server/model/EventsSection.h"

#include <cstdint>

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

// The keys by which the power-failure event names how a self-test's transfer is told apart;
// the event that carries them becomes the one whose set is checked.
void ApplySelfTestTransferKey(int index, const std::string& key, const std::string& value) {
  CSelfTestTransfer& transfer = DriverTables.SelfTestTransfer;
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
    transfer.LongestTest = LenientInt(value);
  } else {
    return;
  }
  transfer.Event = index;
}

}  // namespace

int ReadEvents(const std::vector<std::string>& lines) {
  DriverTables.EventCount = 0;
  DriverTables.UpsCommEvent = -1;
  DriverTables.SelfTestEvent = -1;
  DriverTables.ShutdownActiveEvent = -1;
  DriverTables.SelfTestTransfer = CSelfTestTransfer{};
  CIniSection section;
  if (!section.Load(lines, "Events")) return 0;

  int index = -1;
  for (const CIniEntry& entry : section.Entries()) {
    const std::string& key = entry.Key;
    const std::string& value = entry.Value;
    if (key == "NAMESET") {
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
      if (const int type = CommandTypeFromLetter(value, false); type != 0) event.CommandType = type;
    } else if (key == "COMMAND") {
      event.CommandText = value;
      event.Command = value;
      ExpandLineEscapes(event.Command);
      const int command = FindCommand(event.CommandType, event.Command);
      if (command >= 0) AppendIndexToList(CommandRecord(event.CommandType, command)->EventList, index);
    } else if (key == "ACTIONMASK") {
      event.ActionMask = ExtendMask(value);
    } else if (key == "CATEGORY") {
      event.Category = LenientInt16(value);
    } else if (key == "TYPE") {
      event.Type = LenientInt16(value);
    } else if (key == "UPSCOMMEVENT") {
      if (LenientInt(value) == 1) DriverTables.UpsCommEvent = index;
    } else if (key == "SELFTESTEVENT") {
      if (LenientInt(value) == 1) DriverTables.SelfTestEvent = index;
    } else if (key == "SHUTDOWNACTIVEEVENT") {
      if (LenientInt(value) == 1) DriverTables.ShutdownActiveEvent = index;
    } else {
      ApplySelfTestTransferKey(index, key, value);
    }
  }
  return 1;
}

int ReadEvents(const std::string& path) {
  std::vector<std::string> lines;
  static_cast<void>(ReadIniLines(path, lines));  // unreadable: no lines, no section
  return ReadEvents(lines);
}
