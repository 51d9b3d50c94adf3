/*
 * Checks a new system entry. Both fields are trimmed, and an empty name or one already listed is
 * rejected. A name with a dot is then judged as either an IP address or a host name. Labels splits
 * on dots for both of those tests. CheckNewSystem puts the first failure in `message` and stops
 * there.
 */
#include "AddSystemCheck.h"

namespace gw {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::vector<std::string_view> Labels(std::string_view text) {
  std::vector<std::string_view> labels;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = text.find('.', start);
    // Every dot ends a label, so "a..b" gives an empty middle label and a trailing dot gives an
    // empty last one; both callers reject empty labels.
    labels.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) return labels;
    start = dot + 1;
  }
}

}  // namespace

std::string TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  // Text that is all blanks, or empty, gives an empty string, which CheckNewSystem treats as a
  // missing name.
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

std::string NormalisedIpAddress(std::string_view text) {
  const std::vector<std::string_view> numbers = Labels(text);
  // Exactly four parts are required: "1.2.3" has three and "1.2.3.4.5" has five, and both give
  // empty.
  if (numbers.size() != 4) return {};
  std::string address;
  for (std::string_view number : numbers) {
    if (number.empty()) return {};
    int value = 0;
    for (char c : number) {
      if (!IsDigit(c)) return {};
      value = value * 10 + (c - '0');
      if (value > 255) return {};  // also ends the reading of long runs of digits
    }
    if (!address.empty()) address += '.';
    // to_string drops leading zeros, so "010" is written as 10.
    address += std::to_string(value);
  }
  return address;
}

bool IsHostName(std::string_view text) {
  if (text.empty() || text.size() > 253) return false;
  const std::vector<std::string_view> labels = Labels(text);
  for (std::string_view label : labels) {
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (char c : label) {
      if (!IsLetter(c) && !IsDigit(c) && c != '-') return false;
    }
  }
  bool lastAllDigits = true;
  // Labels always returns at least one label, so back() exists. A name such as "server.123" is
  // rejected because its last label is all digits, while "a1" passes.
  for (char c : labels.back()) lastAllDigits = lastAllDigits && IsDigit(c);
  return !lastAllDigits;
}

AddSystemCheck CheckNewSystem(std::string_view typedSystem, std::string_view typedDescription,
                              const std::vector<SystemListEntry>& listed) {
  AddSystemCheck check;
  check.system = TrimBlanks(typedSystem);
  check.description = TrimBlanks(typedDescription);
  if (check.system.empty()) {
    check.message = "A system name is required";
    return check;
  }
  // The name as typed is compared, before an address is rewritten.
  for (const SystemListEntry& entry : listed) {
    if (entry.system == check.system) {
      check.message = "This system name is already in use";
      return check;
    }
  }
  // A name without a dot is accepted as it stands, with no further check.
  if (check.system.find('.') != std::string::npos) {
    bool digitsAndDots = true;
    // Only names made entirely of digits and dots are read as addresses; "1.2.3.x" goes to the
    // host-name test instead.
    for (char c : check.system) digitsAndDots = digitsAndDots && (IsDigit(c) || c == '.');
    if (digitsAndDots) {
      const std::string address = NormalisedIpAddress(check.system);
      if (address.empty()) {
        check.message = "Invalid IP Address";
        return check;
      }
      check.system = address;
      check.addressNote = true;
    } else if (!IsHostName(check.system)) {
      check.message = "Invalid system name";
      return check;
    }
  }
  check.accepted = true;
  return check;
}

}  // namespace gw
