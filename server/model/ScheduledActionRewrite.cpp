#include "server/model/ScheduledActionRewrite.h"

#include <utility>
#include <vector>

#include "server/model/IniSectionReader.h"
#include "server/model/SettingsRewrite.h"

namespace {

constexpr const char* kHeader = "[ScheduledActions]";

void AppendRecord(std::vector<std::string>& lines, const std::string& date, const std::string& time,
                  std::int32_t frequency, std::int32_t action) {
  lines.push_back("Date=" + date);
  lines.push_back("Time=" + time);
  lines.push_back("Frequency=" + std::to_string(frequency));
  lines.push_back("Action=" + std::to_string(action));
  lines.emplace_back();
}

// Whether `line` is the record's key line number `position` (0 Date .. 3 Action) and matches.
bool MatchesRecordLine(const std::string& line, std::size_t position, const std::string& date,
                       const std::string& time, std::int32_t frequency, std::int32_t action) {
  static const char* const keys[] = {"Date", "Time", "Frequency", "Action"};
  std::string value;
  if (!IsKeyLine(line, keys[position], value)) return false;
  switch (position) {
    case 0: return value == date;
    case 1: return value == time;
    case 2: return LenientInt(value) == frequency;
    default: return LenientInt(value) == action;
  }
}

}  // namespace

int AddScheduledAction(const std::string& configurationPath, const std::string& date,
                       const std::string& time, std::int32_t frequency, std::int32_t action) {
  if (HoldsLineBreak(date) || HoldsLineBreak(time)) return 0;
  return RewriteSettingsFile(configurationPath, [&](const std::vector<std::string>& oldLines,
                                                    std::vector<std::string>& newLines) {
    bool inserted = false;
    for (const std::string& line : oldLines) {
      newLines.push_back(line);
      if (!inserted && IsWholeHeaderLine(line, kHeader)) {
        AppendRecord(newLines, date, time, frequency, action);
        inserted = true;
      }
    }
    if (!inserted) {
      newLines.emplace_back();
      newLines.push_back(kHeader);
      AppendRecord(newLines, date, time, frequency, action);
    }
    return true;
  });
}

int RemoveScheduledAction(const std::string& configurationPath, const std::string& date,
                          const std::string& time, std::int32_t frequency, std::int32_t action) {
  return RewriteSettingsFile(configurationPath, [&](const std::vector<std::string>& oldLines,
                                                    std::vector<std::string>& newLines) {
    std::size_t i = 0;
    for (; i < oldLines.size(); ++i) {
      newLines.push_back(oldLines[i]);
      if (IsWholeHeaderLine(oldLines[i], kHeader)) break;
    }
    if (i == oldLines.size()) return false;  // no section: nothing to remove

    // Lines of a record that matches so far are held back; the Action line that completes the
    // match drops them. A line that breaks the match releases them unchanged and is then
    // examined afresh, since it may itself begin a matching record.
    // The empty line that follows a removed record goes with it, so that adding and removing
    // actions never piles up empty lines.
    std::vector<std::string> held;
    bool removedRecord = false;
    for (++i; i < oldLines.size(); ++i) {
      const std::string& line = oldLines[i];
      const bool afterRemoved = std::exchange(removedRecord, false);
      if (afterRemoved && line.empty()) continue;
      if (!held.empty() && MatchesRecordLine(line, held.size(), date, time, frequency, action)) {
        if (held.size() == 3) {
          held.clear();  // the whole record matched: none of its four lines is written
          removedRecord = true;
        } else {
          held.push_back(line);
        }
        continue;
      }
      newLines.insert(newLines.end(), held.begin(), held.end());
      held.clear();
      if (MatchesRecordLine(line, 0, date, time, frequency, action)) {
        held.push_back(line);
      } else {
        newLines.push_back(line);
      }
    }
    newLines.insert(newLines.end(), held.begin(), held.end());
    return true;
  });
}
