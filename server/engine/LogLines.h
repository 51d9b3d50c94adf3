// The names of the log files and the layout of their lines. Pure functions: any thread.
//
// A log is split into files by its archive period; each file is named by the first day it
// covers: the year as a plain number, then month and day with two digits, then the extension.
// Weeks run Monday to Sunday. Network copies are always monthly.
//
// Lines (the caller adds the CR LF line end):
//   data log      1998,04,08,14:03:09,<record>
//   event log     1998,04,08,14:03:09,<category>,<value %.1f>,<colour>,<text>
//   network copy  1998,04,08,14:03:09,<computer>,<category>,<value %.1f>,<colour>,<text>
// A line break inside a text would split one entry into two broken ones, so CR and LF in
// texts are written as blanks.
#pragma once

#include "DateTime.h"

#include <cstdint>
#include <string>
#include <string_view>

constexpr int ARCHIVE_DAILY = 0;
constexpr int ARCHIVE_WEEKLY = 1;
constexpr int ARCHIVE_MONTHLY = 2;

inline constexpr std::string_view DATA_LOG_EXTENSION = ".DAT";
inline constexpr std::string_view EVENT_LOG_EXTENSION = ".EVT";

// The first day of the archive period that holds `day`; `day` itself for a period that is
// not one of the three.
CDateTime ArchivePeriodStart(const CDateTime& day, int period);

// "19980406.DAT" for a weekly data log written on 11 April 1998. Empty for a period other
// than ARCHIVE_DAILY, ARCHIVE_WEEKLY and ARCHIVE_MONTHLY: such a log is not written.
std::string ArchiveFileName(const CDateTime& now, int period, std::string_view extension);

// The monthly file of the network copy: "19980401.EVT".
std::string NetworkCopyFileName(const CDateTime& now);

// "1998,04,08,14:03:09"
std::string LogTimeFields(const CDateTime& now);

std::string DataLogLine(const CDateTime& now, std::string_view record);
std::string EventLogLine(const CDateTime& now, std::string_view text, std::int32_t category, float value,
                         std::int32_t colour);
std::string NetworkEventLogLine(const CDateTime& now, std::string_view computerName, std::string_view text,
                                std::int32_t category, float value, std::int32_t colour);
