/*
 * Checks a client's text for an event's overview, action mask or action record, and only when
 * every field passes writes it into DriverTables.Events. Fields are split with FieldReader and
 * numbers read with LenientInt. The mask and record changes then rewrite the event's section
 * through WriteEventSection: the return tells whether the change was taken, `rewritten` whether
 * the file followed.
 */
#include "EventChanges.h"

#include "EventReplies.h"
#include "EventSectionRewrite.h"
#include "ProtocolValues.h"
#include "server/model/DriverCodes.h"
#include "server/model/DriverTables.h"
#include "server/model/IniSectionReader.h"

#include <array>

namespace {

// MAX_EVENT_DELAY itself passes; one second more, or any negative value, is refused.
bool IsDelay(std::int32_t seconds) { return seconds >= 0 && seconds <= MAX_EVENT_DELAY; }

// Returns 1 whatever the write gave: the table has already changed, so the change counts as taken
// and only `rewritten` carries the file's failure.
int Rewrite(int index, const std::string& configurationPath, int* rewritten) {
  const int written = WriteEventSection(configurationPath, index);
  if (rewritten) *rewritten = written;
  return 1;
}

}  // namespace

// Five fields each closed by ",", then the rest as ColorClear. "A,B,3,101,2" has only four commas,
// so the fifth Next finds no comma and the text is refused.
int SetEventOverview(int index, std::string_view text) {
  if (!IsEventIndex(index) || text.empty() || HoldsForbiddenCharacter(text)) return 0;
  FieldReader reader(text);
  std::array<std::string_view, 5> fields;
  for (std::string_view& field : fields) {
    bool comma = false;
    field = reader.Next(comma);
    if (!comma) return 0;
  }
  const std::string_view colorClear = reader.Rest();
  // The mask is checked before any field is assigned, so a refusal leaves the event untouched.
  if (!IsActionMaskText(fields[3])) return 0;

  CUpsEvent& event = DriverTables.Events[index];
  event.NameSet = fields[0];
  event.NameClear = fields[1];
  // Category and the colors are not range-checked; they take whatever LenientInt reads.
  event.Category = LenientInt16(fields[2]);
  event.ActionMask = ExtendMask(fields[3]);
  event.ColorSet = LenientInt(fields[4]);
  event.ColorClear = LenientInt(colorClear);
  return 1;
}

int SetEventActionMask(int index, std::string_view mask, const std::string& configurationPath, int* rewritten) {
  // Cleared first, so a refusal never reports a rewrite.
  if (rewritten) *rewritten = 0;
  if (mask.empty() || !IsEventIndex(index) || !IsActionMaskText(mask)) return 0;
  DriverTables.Events[index].ActionMask = ExtendMask(mask);
  return Rewrite(index, configurationPath, rewritten);
}

int SetEventInfo(int index, std::string_view text, const std::string& configurationPath, int* rewritten) {
  if (rewritten) *rewritten = 0;
  // The whole text is checked: the notice repeats it, ignored fields included.
  if (text.empty() || !IsEventIndex(index) || HoldsForbiddenCharacter(text)) return 0;
  FieldReader reader(text);
  std::array<std::string_view, 11> fields;
  for (std::size_t k = 0; k < fields.size(); ++k) {
    bool comma = false;
    fields[k] = reader.Next(comma);
    // Only the eleventh field may end without a comma.
    if (!comma && k + 1 < fields.size()) return 0;
  }
  // All seven delays are read and checked before any assignment; one out of range refuses the
  // whole record.
  const std::int32_t pageDelay = LenientInt(fields[1]);
  const std::int32_t broadcastDelay = LenientInt(fields[3]);
  const std::int32_t broadcastInt = LenientInt(fields[4]);
  const std::int32_t commandDelay = LenientInt(fields[5]);
  const std::int32_t osDelay = LenientInt(fields[8]);
  const std::int32_t upsDelay = LenientInt(fields[9]);
  const std::int32_t rscDelay = LenientInt(fields[10]);
  for (const std::int32_t delay : {pageDelay, broadcastDelay, broadcastInt, commandDelay, osDelay, upsDelay, rscDelay}) {
    if (!IsDelay(delay)) return 0;
  }
  if (!IsActionMaskText(fields[0]) || !IsPlainCommandFileName(fields[6]) || !IsPlainCommandFileName(fields[7])) {
    return 0;
  }

  // Every check has passed here, so the record is taken whole or not at all.
  CUpsEvent& event = DriverTables.Events[index];
  event.ActionMask = ExtendMask(fields[0]);
  event.PageDelay = pageDelay;
  event.PageRecipient = fields[2];
  event.BroadcastDelay = broadcastDelay;
  event.BroadcastInt = broadcastInt;
  event.CommandDelay = commandDelay;
  event.CommandFileSet = fields[6];
  event.CommandFileClear = fields[7];
  event.OSDelay = osDelay;
  event.UPSDelay = upsDelay;
  event.RSCDelay = rscDelay;
  return Rewrite(index, configurationPath, rewritten);
}
