#include "ResponseMatch.h"

namespace {

constexpr std::string_view kPlaceholder = "[X]";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool PlaceholderAt(std::string_view expected, std::size_t t) {
  return expected.compare(t, kPlaceholder.size(), kPlaceholder) == 0;
}

}  // namespace

bool MaskAccepts(char mask, char data) {
  switch (mask) {
    case '!': return IsDigit(data) || IsLower(data) || IsUpper(data);
    case '9': return IsDigit(data) || data == '@' || data == '-';
    case 'a': return IsLower(data);
    case 'A': return IsUpper(data);
    case 'H': return IsHexDigit(data);
    default: break;
  }
  if (mask >= '0' && mask <= '8') return IsDigit(data) && data <= mask;
  return true;
}

int MatchResponse(std::string& response, std::string_view expected, std::int32_t length,
                  std::string_view mask) {
  std::size_t r = 0;
  std::size_t t = 0;
  std::string capture;
  bool capturing = false;
  if (PlaceholderAt(expected, 0)) {
    t = kPlaceholder.size();
    capturing = true;
  }

  if (t < expected.size()) {
    while (r < response.size()) {
      if (capturing) {
        // The capture ends before the literal that follows its placeholder.
        while (r < response.size() && response[r] != expected[t]) capture += response[r++];
        if (r == response.size()) break;
        capturing = false;
      }
      if (response[r] != expected[t]) {
        response = std::move(capture);
        return 0;
      }
      ++r;
      ++t;
      if (t < expected.size() && PlaceholderAt(expected, t)) {
        t += kPlaceholder.size();
        capturing = true;
      }
      if (t >= expected.size()) break;
    }
  }
  if (capturing) {
    capture.append(response, r, std::string::npos);
    r = response.size();
  }

  const bool fits = r == response.size() && t >= expected.size();
  response = std::move(capture);
  if (!fits) return 0;
  if (length != -1 && static_cast<std::int64_t>(response.size()) != length) return 0;
  for (std::size_t i = 0; i < mask.size(); ++i) {
    const char data = i < response.size() ? response[i] : ' ';
    if (!MaskAccepts(mask[i], data)) return 0;
  }
  return 1;
}
