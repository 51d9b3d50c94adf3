/*
 * Predicates over names that are received or typed; each returns false at the first rule it breaks
 * and does no I/O.
 */
#include "common/SharedRules.h"

#include <algorithm>

bool IsPlainHostName(std::string_view name) {
  if (name.empty() || name.size() > 253) return false;
  std::size_t labelStart = 0;
  // Each pass takes one dot-separated label. An empty label from a leading, trailing or doubled
  // dot fails, so "a..b" and "a." are refused.
  while (labelStart <= name.size()) {
    const std::size_t dot = name.find('.', labelStart);
    const std::size_t labelEnd = dot == std::string_view::npos ? name.size() : dot;
    const std::string_view label = name.substr(labelStart, labelEnd - labelStart);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (const char c : label) {
      const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
      if (!ok) return false;
    }
    if (dot == std::string_view::npos) break;
    labelStart = dot + 1;
  }
  return true;
}

bool IsBareFileName(std::string_view name) {
  if (name.empty() || name.front() == '.') return false;
  if (name.find_first_of("/\\:") != std::string_view::npos) return false;
  // Any ".." inside the name is refused, not only a name that is just "..", so "a..b" fails.
  if (name.find("..") != std::string_view::npos) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Control bytes and DEL are refused, while bytes above 0x7F pass, so UTF-8 names are allowed.
    return byte < 0x20 || byte == 0x7f;
  });
}

bool IsPlainCommandFileName(std::string_view text) {
  if (text.empty()) return true;
  if (text.size() > 255 || text.front() == '.' || text.front() == '-') return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
  });
}

bool IsAcceptableRecipientName(const std::string& name) {
  if (name.find_first_of("[]=,|\r\n") != std::string::npos) return false;
  static const char* const sections[] = {"DRIVER",  "APPLICATION", "COMMUNICATIONS", "LOGGING",
                                         "MODEM",   "RECIPIENTS",  "DISPLAY"};
  std::string upper = name;
  // Upper-cases ASCII letters only, so "Driver" and "driver" both match DRIVER while other bytes
  // stay as they are.
  for (char& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  for (const char* section : sections) {
    if (upper == section) return false;
  }
  return true;
}
