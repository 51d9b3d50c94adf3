/*
 * Builds the log file names and the comma-separated lines of the data log, the event log and the
 * network copy, all starting with the same time fields. Text fields are flattened to one line
 * before they are appended.
 */
#include "LogLines.h"

#include <cstdio>

namespace {

std::string DateName(const CDateTime& day) {
  char text[48];
  // The year is not padded; month and day are: 6 April 1998 gives "19980406".
  std::snprintf(text, sizeof text, "%lld%02d%02d", static_cast<long long>(day.Year()), day.Month(), day.Day());
  return text;
}

void AppendOneLine(std::string& out, std::string_view text) {
  // Each CR and each LF becomes its own blank, so a CR LF pair becomes two blanks.
  for (const char c : text) out += (c == '\r' || c == '\n') ? ' ' : c;
}

std::string ValueFields(std::int32_t category, float value, std::int32_t colour) {
  char text[96];
  // The value is rounded to one decimal and the trailing comma lets the text follow at once:
  // category 3, value 12.34, colour 2 give "3,12.3,2,".
  std::snprintf(text, sizeof text, "%d,%.1f,%d,", static_cast<int>(category), static_cast<double>(value),
                static_cast<int>(colour));
  return text;
}

}  // namespace

CDateTime ArchivePeriodStart(const CDateTime& day, int period) {
  CDateTime start = day;
  switch (period) {
    case ARCHIVE_WEEKLY:
      // Steps back by Weekday() days to reach the week's first day.
      start.AddDays(-day.Weekday());
      break;
    case ARCHIVE_MONTHLY:
      // Steps back to the 1st: on the 8th, 1 - 8 adds -7 days.
      start.AddDays(1 - day.Day());
      break;
    default:
      break;
  }
  return start;
}

std::string ArchiveFileName(const CDateTime& now, int period, std::string_view extension) {
  // Checked here as well, since ArchivePeriodStart accepts any period.
  if (period != ARCHIVE_DAILY && period != ARCHIVE_WEEKLY && period != ARCHIVE_MONTHLY) return {};
  std::string name = DateName(ArchivePeriodStart(now, period));
  name += extension;
  return name;
}

std::string NetworkCopyFileName(const CDateTime& now) {
  return ArchiveFileName(now, ARCHIVE_MONTHLY, EVENT_LOG_EXTENSION);
}

std::string LogTimeFields(const CDateTime& now) {
  char text[64];
  std::snprintf(text, sizeof text, "%lld,%02d,%02d,%02d:%02d:%02d", static_cast<long long>(now.Year()), now.Month(),
                now.Day(), now.Hour(), now.Minute(), now.Second());
  return text;
}

std::string DataLogLine(const CDateTime& now, std::string_view record) {
  std::string line = LogTimeFields(now);
  line += ',';
  AppendOneLine(line, record);
  return line;
}

std::string EventLogLine(const CDateTime& now, std::string_view text, std::int32_t category, float value,
                         std::int32_t colour) {
  std::string line = LogTimeFields(now);
  line += ',';
  line += ValueFields(category, value, colour);
  AppendOneLine(line, text);
  return line;
}

std::string NetworkEventLogLine(const CDateTime& now, std::string_view computerName, std::string_view text,
                                std::int32_t category, float value, std::int32_t colour) {
  std::string line = LogTimeFields(now);
  line += ',';
  AppendOneLine(line, computerName);
  line += ',';
  line += ValueFields(category, value, colour);
  AppendOneLine(line, text);
  return line;
}
