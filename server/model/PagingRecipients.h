// Paging recipients, kept in Server.ini (in the current directory) and nowhere else:
//   [Recipients]            one "Name<n>=<name>" line per recipient, numbered from 0
//   [<name>]                PageType, PageNumber and PageService of that recipient
// Every call reads or rewrites the file anew, so a change is visible to the next request.
// Names compare exactly, with case. Writes go through the line-copy rewrite (SettingsRewrite.h).
// The server calls these inside a request dispatch, under its server lock.
#pragma once

#include <cstddef>
#include <string>

#include "common/SharedRules.h"

// With an empty `name`: the list for reply 550, the names of [Recipients] in line order joined
// by "," (empty text without entries or section). With a name: the details for reply 552,
// "name,kind,number,service" (a missing key gives an empty field), or "0" when the recipient
// has no section. "0" in both forms when Server.ini cannot be read.
std::string ReadRecipients(const std::string& name);

// `request` is the text of request 553 or 554 after its code: "name,kind,number,service" (the
// service runs to the end; missing fields are empty). Lists the name once and puts its section,
// with the new values, at the end of the file. A text without a comma is a name to delete
// (request 555). Returns 1 when Server.ini was rewritten, 0 when it was left unchanged: the file
// or the new one cannot be written or would be too large for the server to read at start, or the
// name or a value is refused (IsAcceptableRecipientName, IsAcceptableRecipientValue, a name or
// kind longer than kMostRecipientFieldLength or one character).
[[nodiscard]] int WriteRecipients(const std::string& request);

// Removes `name` from the list, renumbering the others from 0 without gaps, and removes its
// section. Returns as WriteRecipients; a refused name leaves the file unchanged.
[[nodiscard]] int DeleteRecipient(const std::string& name);

// IsAcceptableRecipientName, the rule a recipient's name follows: common/SharedRules.h.

// The longest name, pager number and paging-service number WriteRecipients takes: what the
// client's recipient dialog lets a user type. A kind is one character at most ("0" numeric,
// "1" alphanumeric).
inline constexpr std::size_t kMostRecipientFieldLength = 60;

// A recipient's values (kind, number, service) become lines of its section. A value holding "["
// ("[Logging]") could be taken for a section header, and a line break would start a line of its
// own: both are refused, and so is a value longer than kMostRecipientFieldLength.
bool IsAcceptableRecipientValue(const std::string& value);
