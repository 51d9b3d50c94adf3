/*
 * Rewrites one event's entry in the [Events] section of the driver configuration from
 * DriverTables. WriteEventSection hands RewriteSettingsFile a callback that copies the old lines
 * into the new ones. The callback finds the entry by counting NameSet lines inside the section,
 * keeps that NameSet line, and puts AppendEntryBody's lines in place of the old lines up to the
 * next NameSet line or section header. Every other line is copied unchanged. When the section has
 * fewer entries, a new NameSet line and body go at the section's end.
 */
#include "EventSectionRewrite.h"

#include "EventReplies.h"
#include "server/model/DriverTables.h"
#include "server/model/IniSectionReader.h"
#include "server/model/SettingsRewrite.h"

#include <utility>
#include <vector>

namespace {

using std::to_string;

// Only a '[' in the very first column ends the section; leading blanks are not skipped.
bool StartsSection(const std::string& line) { return !line.empty() && line.front() == '['; }

// Only IsKeyLine's verdict is used; the value it extracts is dropped.
bool IsNameSetLine(const std::string& line) {
  std::string ignored;
  return IsKeyLine(line, "NameSet", ignored);
}

// An unknown command type gives an empty letter, so the line becomes "CommandType=" with no value.
const char* CommandTypeLetter(int type) {
  switch (type) {
    case COMMAND_TYPE_INIT: return "I";
    case COMMAND_TYPE_CONTROL: return "C";
    case COMMAND_TYPE_CONFIG: return "F";
    case COMMAND_TYPE_DATA: return "D";
    default: return "";
  }
}

// The entry's lines after its NameSet line, ending with the empty line.
void AppendEntryBody(const CUpsEvent& e, int index, std::vector<std::string>& lines) {
  lines.push_back("NameClear=" + e.NameClear);
  lines.push_back("Category=" + to_string(e.Category));
  // Type and colours are read from the entry at each start: carried so that they survive.
  lines.push_back("Type=" + to_string(e.Type));
  lines.push_back("ColorSet=" + to_string(e.ColorSet));
  lines.push_back("ColorClear=" + to_string(e.ColorClear));
  if (!e.Command.empty()) {
    // The reader links the event to its command by the type in force at the Command line.
    lines.push_back(std::string("CommandType=") + CommandTypeLetter(e.CommandType));
    lines.push_back("Command=" + e.CommandText);
  }
  if (!e.Formula.empty()) lines.push_back("Formula=" + e.Formula);
  if (!e.ActionMask.empty()) lines.push_back("ActionMask=" + e.ActionMask);
  lines.push_back("BroadcastDelay=" + to_string(e.BroadcastDelay));
  lines.push_back("BroadcastInt=" + to_string(e.BroadcastInt));
  lines.push_back("CommandDelay=" + to_string(e.CommandDelay));
  if (!e.CommandFileSet.empty()) lines.push_back("CommandFileSet=" + e.CommandFileSet);
  if (!e.CommandFileClear.empty()) lines.push_back("CommandFileClear=" + e.CommandFileClear);
  lines.push_back("PageDelay=" + to_string(e.PageDelay));
  if (!e.PageRecipient.empty()) lines.push_back("PageRecipient=" + e.PageRecipient);
  lines.push_back("OSDelay=" + to_string(e.OSDelay));
  lines.push_back("UPSDelay=" + to_string(e.UPSDelay));
  // Written also when 0: without the line the reader would start the event with its default.
  lines.push_back("RSCDelay=" + to_string(e.RSCDelay));
  // Each flag slot is compared on its own, so one event can carry several of these lines.
  if (DriverTables.UpsCommEvent == index) lines.push_back("UPSCommEvent=1");
  if (DriverTables.SelfTestEvent == index) lines.push_back("SelfTestEvent=1");
  if (DriverTables.ShutdownActiveEvent == index) lines.push_back("ShutdownActiveEvent=1");
  if (DriverTables.BatteryLowEvent == index) lines.push_back("BatteryLowEvent=1");
  // These keys go only under the event the self-test transfer names; a text key is left out when
  // empty and a number when 0.
  if (const CSelfTestTransfer& transfer = DriverTables.SelfTestTransfer; transfer.Event == index) {
    if (!transfer.CauseCommandText.empty()) lines.push_back("TransferCauseCommand=" + transfer.CauseCommandText);
    if (!transfer.SelfTestCause.empty()) lines.push_back("SelfTestCause=" + transfer.SelfTestCause);
    if (!transfer.LineCommandText.empty()) lines.push_back("LineCommand=" + transfer.LineCommandText);
    if (!transfer.LineMinimumText.empty()) lines.push_back("LineMinimum=" + transfer.LineMinimumText);
    if (!transfer.LowTransferCommandText.empty()) lines.push_back("LowTransferCommand=" + transfer.LowTransferCommandText);
    if (!transfer.HighTransferCommandText.empty()) lines.push_back("HighTransferCommand=" + transfer.HighTransferCommandText);
    if (!transfer.LineMaximumText.empty()) lines.push_back("LineMaximum=" + transfer.LineMaximumText);
    if (!transfer.FrequencyCommandText.empty()) lines.push_back("FrequencyCommand=" + transfer.FrequencyCommandText);
    if (!transfer.FrequencyMinimumText.empty()) lines.push_back("FrequencyMinimum=" + transfer.FrequencyMinimumText);
    if (!transfer.FrequencyMaximumText.empty()) lines.push_back("FrequencyMaximum=" + transfer.FrequencyMaximumText);
    if (transfer.SelfTestLength != 0) lines.push_back("SelfTestLength=" + to_string(transfer.SelfTestLength));
    if (transfer.LongestTest != 0) lines.push_back("LongestTest=" + to_string(transfer.LongestTest));
    // Key prefixes paired with pointers into the transfer, so the loop writes them in this fixed
    // order and skips empty texts.
    const std::pair<const char*, const std::string*> nominalLine[] = {
        {"NominalVoltages=", &transfer.NominalVoltagesText},  {"NominalFrequencies=", &transfer.NominalFrequenciesText},
        {"LineTolerance=", &transfer.LineToleranceText},      {"FrequencyTolerance=", &transfer.FrequencyToleranceText},
        {"LowTransferRange=", &transfer.LowTransferRangeText}, {"HighTransferRange=", &transfer.HighTransferRangeText},
        {"FrequencyRange=", &transfer.FrequencyRangeText}};
    for (const auto& [key, text] : nominalLine) {
      if (!text->empty()) lines.push_back(key + *text);
    }
  }
  // The empty line closes the entry; the old entry's own closing blank line is skipped with its
  // body below.
  lines.emplace_back();
}

}  // namespace

int WriteEventSection(const std::string& configurationPath, int index) {
  // An index outside the events table writes nothing and returns 0 without touching the file.
  if (!IsEventIndex(index)) return 0;
  const CUpsEvent& event = DriverTables.Events[index];

  return RewriteSettingsFile(configurationPath, [&](const std::vector<std::string>& oldLines,
                                                    std::vector<std::string>& newLines) {
    std::size_t i = 0;
    while (i < oldLines.size() && !IsIniSectionHeader(oldLines[i], "Events")) newLines.push_back(oldLines[i++]);
    // No [Events] section: the callback returns false, so nothing is written.
    if (i == oldLines.size()) return false;
    newLines.push_back(oldLines[i++]);

    int entries = 0;
    bool found = false;
    for (; i < oldLines.size() && !StartsSection(oldLines[i]); ++i) {
      newLines.push_back(oldLines[i]);
      // The comparison uses the count before it is raised, so index 0 matches the first NameSet
      // line; for index 2 the third matches and entries is then 3. That NameSet line is already
      // copied, and i steps past it by hand because break skips the loop's ++i.
      if (IsNameSetLine(oldLines[i]) && entries++ == index) {
        found = true;
        ++i;
        break;
      }
    }
    // When not found, i stands either at the end of the file (give up) or at the next section's
    // header, where the new entry is inserted.
    if (!found && i == oldLines.size()) return false;  // the section ends the file without the entry

    if (!found) newLines.push_back("NameSet=" + event.NameSet);
    AppendEntryBody(event, index, newLines);
    // Everything up to the next NameSet or header is dropped, blank lines and any comments of the
    // old entry included.
    if (found) {
      // The old entry's remaining lines give way to the new ones.
      while (i < oldLines.size() && !StartsSection(oldLines[i]) && !IsNameSetLine(oldLines[i])) ++i;
    }
    // Later entries and sections follow unchanged.
    for (; i < oldLines.size(); ++i) newLines.push_back(oldLines[i]);
    return true;
  });
}
