/*
 * Builds the viewer's texts from error codes, paths and profile names, and makes three small
 * choices: the title texts a frame gets, whether the status line's line count needs a new text,
 * and which font text the edit window starts with.
 */
#include "viewer/ViewerTexts.h"

#include "platform/gui/FontSpec.h"

#include <cstring>

namespace gw::viewer {

std::string OpenErrorText(int error) {
  return "An error occurred opening the file.  The return code was " + std::to_string(error);
}
std::string SaveOpenErrorText(std::string_view path, int error) {
  return "Error Saving File " + std::string(path) + ", open failed with rc = " + std::to_string(error) + ": " +
         std::strerror(error);
}
std::string SaveAllocErrorText(int error) {
  return "Error Saving File, malloc failed with rc = " + std::to_string(error);
}
std::string SaveWriteErrorText(int error) {
  return "Error Saving File, write failed with rc = " + std::to_string(error);
}
std::string SaveCopyErrorText(int error) {
  return "Error Saving File, its folder cannot be written and no copy of the old file could be kept, rc = " +
         std::to_string(error) + ". The file was left as it was.";
}
std::string KeptCopyText(std::string_view copy) {
  return "The old contents of the file are kept in " + std::string(copy) + ".";
}
std::string SaveAsErrorText(int error) {
  return "Error Saving File As, stat failed with rc = " + std::to_string(error);
}
std::string SavingAsStatus(std::string_view path) { return "Saving File As " + std::string(path); }
std::string FontNotKeptText(std::string_view profile) {
  return "The font cannot be kept: " + std::string(profile) + " cannot be written. It is used until the viewer ends.";
}

// The window title itself goes unprefixed to both places; any other text, e.g. "a.txt", gives the
// frame "VLEDIT - a.txt" and the task list "a.txt".
TitleTexts TitleFor(std::string_view text) {
  if (text == kWindowTitle) return {std::string(text), std::string(text)};
  return {kTitlePrefix + std::string(text), std::string(text)};
}

std::optional<std::string> LineStatus::Update(int line, int lineCount) {
  if (line == m_shown) return std::nullopt;
  m_shown = line;
  return "Line " + std::to_string(line) + " of " + std::to_string(lineCount);
}

// An absent or over-long value, or one ParseFontSpec rejects, falls back to "8.Courier"; the
// parsed spec is thrown away, only the check counts.
std::string StartFontText(const std::optional<std::string>& stored) {
  if (!stored || stored->size() > kFontTextLimit) return kDefaultFont;
  FontSpec spec;
  return ParseFontSpec(*stored, spec) ? *stored : kDefaultFont;
}

}  // namespace gw::viewer
