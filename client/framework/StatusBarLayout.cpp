/*
 * Works out where the status bar draws things: the bitmap's offset, the hover field's x, how panel
 * text wraps into lines, and how the shutdown name is shortened. FittedShutdownText relies on
 * PanelTextLines through Fits, trying ever shorter name prefixes. No state is shared.
 */
#include "client/framework/StatusBarLayout.h"

#include <algorithm>

// Integer halving rounds toward zero: panel 20, bitmap 15 gives 2; a taller bitmap gives 0.
int PanelBitmapY(int panelHeight, int bitmapHeight) { return std::max(0, (panelHeight - bitmapHeight) / 2); }

int HoverFieldX(int barWidth, int panelLeft, int panelRight, int fieldWidth) {
  if (panelRight + fieldWidth <= barWidth) return panelRight;
  // Example: bar 300, panel 250 to 280, field 60: 280 + 60 overflows, so the field goes at 190.
  if (panelLeft - fieldWidth >= 0) return panelLeft - fieldWidth;
  return std::max(0, barWidth - fieldWidth);
}

std::vector<std::string> PanelTextLines(const std::string& text, int width, const TextMeasure& measure) {
  std::vector<std::string> lines;
  std::string line;
  size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
    if (pos >= text.size()) break;
    size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(pos, end - pos);
    const std::string longer = line.empty() ? word : line + " " + word;
    // The joined line is measured, not the word alone, so the blank between words counts.
    if (measure(longer) <= width) {
      line = longer;
      pos = end;
      continue;
    }
    // A too-wide word on an empty line would loop forever; stopping here drops it and every word
    // after it.
    if (line.empty()) break;  // a word wider than the area
    lines.push_back(line);
    line.clear();
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

int PanelTextLineCount(int panelHeight, int lineHeight) {
  if (lineHeight <= 0) return 1;
  // Line k sits k heights down, so a 30-high panel with 10-high lines shows 3 - 1 = 2.
  return std::max(1, panelHeight / lineHeight - 1);
}

namespace {

// Whether the text's every word shows in at most `lines` lines.
bool Fits(const std::string& text, int width, int lines, const TextMeasure& measure) {
  const std::vector<std::string> drawn = PanelTextLines(text, width, measure);
  if (static_cast<int>(drawn.size()) > lines) return false;
  size_t words = 0, drawnWords = 0;
  auto countWords = [](const std::string& t) {
    size_t n = 0;
    bool inWord = false;
    for (char c : t) {
      if (c != ' ' && !inWord) ++n;
      inWord = c != ' ';
    }
    return n;
  };
  words = countWords(text);
  for (const std::string& line : drawn) drawnWords += countWords(line);
  // The word counts catch words that PanelTextLines dropped after a too-wide word.
  return drawnWords == words;
}

// The first n characters (not bytes) of a UTF-8 text.
std::string FirstCharacters(const std::string& text, size_t n) {
  size_t end = 0;
  for (size_t taken = 0; end < text.size() && taken < n; ++taken) {
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  return text.substr(0, end);
}

}  // namespace

std::string FittedShutdownText(const std::string& name, const std::string& rest, int width, int lines,
                               const TextMeasure& measure) {
  const std::string whole = name + " " + rest;
  if (Fits(whole, width, lines, measure)) return whole;
  size_t characters = 0;
  // Counts only bytes that are not UTF-8 continuation bytes, which is one per character.
  for (unsigned char c : name) characters += (c & 0xC0) != 0x80;
  for (size_t n = characters; n-- > 0;) {
    const std::string text = FirstCharacters(name, n) + "... " + rest;
    if (Fits(text, width, lines, measure)) return text;
  }
  // Returned even when it does not fit.
  return "... " + rest;
}
