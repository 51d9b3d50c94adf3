/*
 * Matches an answer against a pattern in a single pass, moving one index through the answer and
 * one through the pattern, and gathers every placeholder's characters into one capture. The
 * capture is then checked for length and mask, and when that fails it is checked once more after
 * number alignment.
 */
#include "ResponseMatch.h"

#include "common/DecimalDigits.h"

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

// Accepts only nines with at most one point and digits on both sides of it; "999.9" gives 3 and 1,
// while "99." and ".9" are rejected.
bool IsNumberMask(std::string_view mask, std::size_t& integerDigits, std::size_t& decimals) {
  const std::size_t point = mask.find('.');
  const std::string_view whole = mask.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : mask.substr(point + 1);
  auto nines = [](std::string_view part) { return part.find_first_not_of('9') == std::string_view::npos; };
  if (whole.empty() || !nines(whole) || !nines(fraction)) return false;
  if (point != std::string_view::npos && fraction.empty()) return false;
  integerDigits = whole.size();
  decimals = fraction.size();
  return true;
}

bool AllDigits(std::string_view text) {
  for (const char c : text) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

// Only the mask's length is walked, so capture characters past the end of the mask are never
// checked.
bool FitsMask(std::string_view capture, std::string_view mask) {
  for (std::size_t i = 0; i < mask.size(); ++i) {
    const char data = i < capture.size() ? capture[i] : ' ';
    if (!MaskAccepts(mask[i], data)) return false;
  }
  return true;
}

}  // namespace

void DropLineFeedsAroundCarriageReturn(std::string& answer, std::string_view expected) {
  if (expected.empty() || expected.back() != '\r') return;
  // An answer made only of line feeds gives npos here, and erasing from 0 to npos empties it.
  answer.erase(0, answer.find_first_not_of('\n'));
  if (answer.size() >= 2 && answer.ends_with("\r\n")) answer.pop_back();
}

bool AlignNumberToMask(std::string& capture, std::string_view mask) {
  std::size_t integerDigits = 0;
  std::size_t decimals = 0;
  if (!IsNumberMask(mask, integerDigits, decimals)) return false;
  const std::size_t point = capture.find('.');
  const std::string_view text(capture);
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  // Only a number with more decimals than the mask shows: a shorter one stays a misfit.
  if (whole.empty() || fraction.size() <= decimals || !AllDigits(whole) || !AllDigits(fraction)) return false;

  // The last `decimals` characters of digits are the rounded fraction and the rest is the integer
  // part; "5.875" against "99.99" gives integer "5" and fraction "88", laid out as "05.88".
  const std::string digits = RoundedDecimalDigits(whole, fraction, decimals);
  std::string integer = digits.substr(0, digits.size() - decimals);
  // An all-zero integer part is erased completely, and the padding below puts the zeros back.
  integer.erase(0, std::min(integer.find_first_not_of('0'), integer.size()));
  if (integer.size() > integerDigits) return false;
  std::string aligned(integerDigits - integer.size(), '0');
  aligned += integer;
  if (decimals > 0) {
    aligned += '.';
    aligned.append(digits, digits.size() - decimals, decimals);
  }
  capture = std::move(aligned);
  return true;
}

bool MaskAccepts(char mask, char data) {
  switch (mask) {
    case '!': return IsDigit(data) || IsLower(data) || IsUpper(data);
    case '9': return IsDigit(data) || data == '@' || data == '-';
    case 'a': return IsLower(data);
    case 'A': return IsUpper(data);
    case 'H': return IsHexDigit(data);
    default: break;
  }
  // A mask digit is an upper bound: '5' accepts '0' through '5'.
  if (mask >= '0' && mask <= '8') return IsDigit(data) && data <= mask;
  return true;
}

int MatchResponse(std::string& response, std::string_view expected, std::int32_t length,
                  std::string_view mask) {
  std::size_t r = 0;
  std::size_t t = 0;
  std::string capture;
  bool capturing = false;
  // A leading placeholder starts capturing before any literal has been compared.
  if (PlaceholderAt(expected, 0)) {
    t = kPlaceholder.size();
    capturing = true;
  }

  if (t < expected.size()) {
    while (r < response.size()) {
      if (capturing) {
        // The capture ends before the literal that follows its placeholder.
        while (r < response.size() && response[r] != expected[t]) capture += response[r++];
        // The answer ran out before the literal that ends the capture, so t stays short of the
        // pattern's end and the match fails below.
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
  // A placeholder at the end of the pattern takes whatever remains of the answer.
  if (capturing) {
    capture.append(response, r, std::string::npos);
    r = response.size();
  }

  // With pattern "V[X]\r" and answer "V230", the answer runs out while capturing and t is still at
  // the CR, so the result is 0.
  const bool fits = r == response.size() && t >= expected.size();
  response = std::move(capture);
  if (!fits) return 0;
  auto fitsLengthAndMask = [&](const std::string& capture) {
    return (length == -1 || static_cast<std::int64_t>(capture.size()) == length) && FitsMask(capture, mask);
  };
  if (fitsLengthAndMask(response)) return 1;
  // A number printed otherwise than the mask shows it: read as the mask lays it out.
  std::string aligned = response;
  if (!AlignNumberToMask(aligned, mask) || !fitsLengthAndMask(aligned)) return 0;
  response = std::move(aligned);
  return 1;
}
