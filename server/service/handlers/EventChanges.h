// Requests 507, 512 and 517: a client changes an event's overview, its action mask or its
// action record. The mask and action-record changes are written into the event's entry of the
// driver configuration (EventSectionRewrite.h); the overview stays in the table for this run.
//
// Every value is checked before it is kept: no control character or "|" anywhere, masks of
// "0" and "1" only (kept filled up with "0" to eight, as the reader keeps them), delays from 0
// to MAX_EVENT_DELAY seconds, command files as plain names of the command-file folder.
// A refused change leaves the table and the file as they were.
//
// Change DriverTables and the driver configuration: call under the server lock.
#pragma once

#include <string>
#include <string_view>

// Longest action delay in seconds: its milliseconds still fit the action timer's interval.
constexpr int MAX_EVENT_DELAY = 2147483;

// `text`: NameSet, NameClear, Category, ActionMask, ColorSet, ColorClear. 1 when taken.
[[nodiscard]] int SetEventOverview(int index, std::string_view text);

// 1 when the mask was taken (the entry is then rewritten; `rewritten` tells whether that
// worked), 0 when refused.
[[nodiscard]] int SetEventActionMask(int index, std::string_view mask, const std::string& configurationPath,
                       int* rewritten = nullptr);

// `text`: ActionMask, PageDelay, PageRecipient, BroadcastDelay, BroadcastInt, CommandDelay,
// CommandFileSet, CommandFileClear, OSDelay, UPSDelay, RSCDelay; the first ten each followed
// by ",", anything after the eleventh ignored. As SetEventActionMask otherwise.
int SetEventInfo(int index, std::string_view text, const std::string& configurationPath, int* rewritten = nullptr);
