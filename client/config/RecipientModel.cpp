/*
 * Implements RecipientModel and its free helpers. It parses reply 552 into a record, keeps the
 * sorted name list and checks names and numbers before building requests 551, 553 and 554.
 * m_expected ties these together: AskRequest and a change's ApplyRequest set it, OnRecipientReply
 * accepts only a reply for it, and ExpectNone clears it.
 */
#include "RecipientModel.h"

#include "common/ProtocolFields.h"
#include "common/SharedRules.h"

#include <algorithm>

namespace gw {

namespace {

bool HoldsControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

bool IsNumberText(std::string_view text) {
  // Comma and bar are refused because they would split the request's fields; an empty number
  // passes this check.
  return text.find_first_of(",|") == std::string_view::npos && !HoldsControlCharacter(text);
}

}  // namespace

std::optional<RecipientRecord> ReadRecipientReply(std::string_view body) {
  FieldReader reader(body);
  std::string_view name, type, number;
  // Name, type and number must each be present; the service is the rest of the body.
  if (!reader.Take(name) || !reader.Take(type) || !reader.Take(number)) return std::nullopt;
  RecipientRecord record;
  record.name = name;
  // Any type other than exactly "1" reads as numeric, such as "0" or "2".
  record.alphanumeric = type == "1";
  record.number = number;
  record.service = reader.Rest();
  return record;
}

bool ApplyPossible(bool modified, const RecipientRecord& fields) {
  if (!modified) return false;
  // The service is required only for an alphanumeric pager.
  return !fields.name.empty() && !fields.number.empty() && (!fields.alphanumeric || !fields.service.empty());
}

std::string TrimmedName(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  // Empty or all-blank text gives an empty name.
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(' ');
  // Only blanks are trimmed: "  ab " has first 2 and last 3, so it gives length 2, "ab".
  return std::string(text.substr(first, last - first + 1));
}

void RecipientModel::SetNames(const std::vector<std::string>& names) {
  m_names.clear();
  for (const std::string& name : names) {
    const std::string trimmed = TrimmedName(name);
    // Blank names are dropped; Insert drops duplicates and keeps the order.
    if (!trimmed.empty()) Insert(trimmed);
  }
}

int RecipientModel::Find(const std::string& name) const {
  // The comparison is exact and case-sensitive, and the search is linear.
  const auto found = std::find(m_names.begin(), m_names.end(), name);
  return found == m_names.end() ? -1 : static_cast<int>(found - m_names.begin());
}

int RecipientModel::Insert(const std::string& name) {
  const int found = Find(name);
  if (found >= 0) return found;
  // upper_bound keeps the list sorted in std::string's byte order; a duplicate has already
  // returned its index above.
  const auto at = std::upper_bound(m_names.begin(), m_names.end(), name);
  const auto inserted = m_names.insert(at, name);
  return static_cast<int>(inserted - m_names.begin());
}

bool RecipientModel::Remove(const std::string& name) {
  const int found = Find(name);
  if (found < 0) return false;
  m_names.erase(m_names.begin() + found);
  return true;
}

std::string RecipientModel::AskRequest(const std::string& name) {
  m_expected = name;
  return "551," + name;
}

std::optional<RecipientRecord> RecipientModel::OnRecipientReply(std::string_view body) const {
  std::optional<RecipientRecord> record = ReadRecipientReply(body);
  // A reply is shown only when it parses and names the awaited recipient exactly; with nothing
  // awaited, every reply is dropped. m_expected stays set, so a repeated 552 for the same name is
  // shown again.
  if (!record || !m_expected || record->name != *m_expected) return std::nullopt;
  return record;
}

RecipientModel::Verdict RecipientModel::ApplyRequest(bool adding, const RecipientRecord& fields) {
  Verdict verdict;
  const std::string name = TrimmedName(fields.name);
  // The checks run in order and the first fault sets the only message.
  if (name.empty()) {
    verdict.message = "Please enter the recipient's name";
  } else if (!IsAcceptableRecipientName(name) || HoldsControlCharacter(name)) {
    verdict.message =
        "A recipient's name cannot hold square brackets, \"=\", \",\" or \"|\", nor be the name of a section of the "
        "server's settings";
  } else if (adding && Find(name) >= 0) {
    verdict.message = "A recipient of that name is already listed";
  } else if (!IsNumberText(fields.number) || !IsNumberText(fields.service)) {
    verdict.message = "A phone or pager number cannot hold \",\" or \"|\"";
  }
  if (!verdict.message.empty()) return verdict;
  verdict.name = name;
  // The trimmed name is sent, with the type as 1 or 0, then number and service as typed. Adding
  // "ab" as numeric with number 123 and an empty service gives "553,ab,0,123,".
  verdict.request = std::string(adding ? "553," : "554,") + name + "," + (fields.alphanumeric ? "1" : "0") + "," +
                    fields.number + "," + fields.service;
  // A change is answered with 552 for the name.
  if (!adding) m_expected = name;
  return verdict;
}

}  // namespace gw
