/*
 * Fits a meter title to a width: MeterTitleText splits the title at blanks and passes each word to
 * BrokenWord, which keeps a fitting word whole, else breaks it at its best place and breaks the
 * rest again the same way.
 */
#include "client/views/MeterTitle.h"

#include <cstdlib>
#include <limits>
#include <vector>

namespace gw {
namespace {

// UTF-8 continuation bytes (10xxxxxx) never start a character, so breaks fall only between whole
// characters.
bool StartsCharacter(unsigned char c) { return (c & 0xC0) != 0x80; }

// The word in lines that fit `width`, joined by line feeds.
std::string BrokenWord(const std::string& word, int width, const TitleTextWidth& textWidth) {
  if (textWidth(word) <= width) return word;
  std::size_t best = 0;
  bool bestAfterHyphen = false;
  int bestImbalance = std::numeric_limits<int>::max();
  // i starts at 1 so the first part is never empty; the loop stops at the first part too wide,
  // since parts only grow.
  for (std::size_t i = 1; i < word.size(); ++i) {
    if (!StartsCharacter(static_cast<unsigned char>(word[i]))) continue;
    const bool afterHyphen = word[i - 1] == '-';
    const std::string first = afterHyphen ? word.substr(0, i) : word.substr(0, i) + "-";
    const int firstWidth = textWidth(first);
    if (firstWidth > width) break;
    const int imbalance =
        std::abs(textWidth(std::string_view(word).substr(0, i)) - textWidth(std::string_view(word).substr(i)));
    // A hyphen of the word's own wins over any other place.
    if ((afterHyphen && !bestAfterHyphen) || (afterHyphen == bestAfterHyphen && imbalance < bestImbalance)) {
      best = i;
      bestAfterHyphen = afterHyphen;
      bestImbalance = imbalance;
    }
  }
  if (best == 0) return word;  // not even one character and a hyphen fit
  const std::string first = bestAfterHyphen ? word.substr(0, best) : word.substr(0, best) + "-";
  // The rest is broken again if it is still too wide.
  return first + "\n" + BrokenWord(word.substr(best), width, textWidth);
}

}  // namespace

std::string MeterTitleText(const std::string& title, int width, const TitleTextWidth& textWidth) {
  std::string text;
  std::size_t start = 0;
  // With <= and the break on npos, an empty title or a trailing blank still yields one empty word.
  while (start <= title.size()) {
    const std::size_t blank = title.find(' ', start);
    const std::size_t end = blank == std::string::npos ? title.size() : blank;
    text += BrokenWord(title.substr(start, end - start), width, textWidth);
    if (blank == std::string::npos) break;
    text += ' ';
    start = blank + 1;
  }
  return text;
}

}  // namespace gw
