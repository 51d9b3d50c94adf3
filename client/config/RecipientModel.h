// What the paging recipients dialog decides: the recipient that reply 552 shows, when Apply is
// possible, the checks of a recipient before it is sent, the requests 551, 553, 554 and 555, and
// the dialog's sorted list of names.
//
// Names and numbers are checked as the server checks them: a name is trimmed, not empty, holds
// no "[", "]", "=", ",", "|" or control character and is none of Server.ini's own sections in
// any letter case; the numbers hold no ",", "|" or control character. A new recipient whose
// name is listed is refused (the server would overwrite that recipient). A reply 552 for a
// name other than the one asked for (the server answers "552,0" for an unknown name) shows
// nothing. Names compare exactly, as the server's do. Messages are English; the dialog
// translates them. Pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gw {

// One recipient as reply 552 gives it and the fields hold it.
struct RecipientRecord {
  std::string name;
  bool alphanumeric = false;  // pager type "1"; any other type is numeric
  std::string number;
  std::string service;        // the paging service's phone number (alphanumeric pagers)
};

// The fields of reply 552: name, type, number, service (the rest); nullopt without a type.
std::optional<RecipientRecord> ReadRecipientReply(std::string_view body);

// Apply is possible after a change when the name and the number are filled in and a numeric
// pager, or an alphanumeric one with its service number.
bool ApplyPossible(bool modified, const RecipientRecord& fields);

// A name as typed, without leading and trailing blanks.
std::string TrimmedName(std::string_view text);

class RecipientModel {
 public:
  // The names of the event manager's list (blank ones dropped, trimmed), sorted.
  void SetNames(const std::vector<std::string>& names);
  const std::vector<std::string>& Names() const { return m_names; }
  int Find(const std::string& name) const;
  // Inserts `name` in ascending order unless it is listed; its index.
  int Insert(const std::string& name);
  // Removes `name`; false when it was not listed.
  bool Remove(const std::string& name);

  // Request 551 for `name`; reply 552 is then expected for it.
  std::string AskRequest(const std::string& name);
  // Reply 552: the recipient to show, or nullopt (fields emptied) when it is not the one asked.
  std::optional<RecipientRecord> OnRecipientReply(std::string_view body) const;
  // No 552 is awaited any more (a new recipient is being typed in).
  void ExpectNone() { m_expected.reset(); }

  // Request 553 (adding) or 554 for what the fields hold, or the English message of the first
  // fault; the name is sent trimmed.
  struct Verdict {
    std::string request;
    std::string name;
    std::string message;
  };
  Verdict ApplyRequest(bool adding, const RecipientRecord& fields);
  // Request 555 for `name`.
  static std::string DeleteRequest(const std::string& name) { return "555," + name; }

 private:
  std::vector<std::string> m_names;
  std::optional<std::string> m_expected;  // the name whose 552 is awaited
};

}  // namespace gw
