// The texts the readme viewer shows and the small decisions behind them: the window titles,
// the status line's line count, the font kept in the profile. No Qt; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gw::viewer {

inline constexpr char kWindowTitle[] = "Velmora Gridwarden Readme";
inline constexpr char kTitlePrefix[] = "VLEDIT - ";
inline constexpr char kReadmeFile[] = "readme.txt";
inline constexpr char kStartStatus[] = "Readme Viewer";  // the status line until something happens
inline constexpr char kUntitled[] = "Untitled";
inline constexpr char kFileSaved[] = "File has been saved";
inline constexpr char kSaveChangesQuestion[] = "Do you want to save changes?";
inline constexpr char kSearchNotFound[] = "Search text not found.";
inline constexpr char kReplaceFailed[] = "Error Replacing Text";
inline constexpr char kSearchCloseText[] = "~Close Search Facility\tAlt+F4";
inline constexpr char kOpenDialogTitle[] = "Open a Text File";
inline constexpr char kOpenDialogButton[] = "~Open";
inline constexpr char kSaveDialogTitle[] = "Saving a File";
inline constexpr char kSaveDialogButton[] = "~Save";
inline constexpr char kFontDialogTitle[] = "Pick a Font";

// The profile keeps the font under this application and key.
inline constexpr char kProfileApp[] = "Gridwarden Editor";
inline constexpr char kFontKey[] = "User Font";
inline constexpr char kDefaultFont[] = "8.Courier";
// A font text longer than this is not a font the font dialog could have written.
inline constexpr std::size_t kFontTextLimit = 256;

// The overwrite question of the Save As dialog, in the string table.
inline constexpr int kOverwriteQuestionId = 907;

// Message styles of DisplayMessages.
inline constexpr int kStyleCritical = 48;
inline constexpr int kStyleQuestion = 80;
inline constexpr int kStyleWarning = 96;
inline constexpr int kAnswerCancel = 2;  // a question closed without a choice (Escape, Close)
inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNo = 7;

std::string OpenErrorText(int error);      // "An error occurred opening the file.  The return code was %d"
// "Error Saving File <path>, open failed with rc = %d: <the reason in words>"
std::string SaveOpenErrorText(std::string_view path, int error);
std::string SaveAllocErrorText(int error);
std::string SaveWriteErrorText(int error);
// A file written in place (its folder may not be written): no copy of the old contents could be
// kept, so it was left as it was; or the old contents could not be put back after a failed
// write and stay in the copy.
std::string SaveCopyErrorText(int error);
std::string KeptCopyText(std::string_view copy);
std::string SaveAsErrorText(int error);    // "Error Saving File As, stat failed with rc = %d"
std::string SavingAsStatus(std::string_view path);  // "Saving File As %s"
// A font chosen that no profile took (FontSetting.h): `profile` is where it was to be kept.
std::string FontNotKeptText(std::string_view profile);

// The frame's title and the task-list entry for a text: "VLEDIT - " + text, unless the text is
// the window title itself; the task list shows the bare text.
struct TitleTexts {
  std::string frame;
  std::string taskList;
  friend bool operator==(const TitleTexts&, const TitleTexts&) = default;
};
TitleTexts TitleFor(std::string_view text);

// The status line's "Line %d of %d": a new text only when the cursor's line (from 1) is not the
// line shown last.
class LineStatus {
 public:
  std::optional<std::string> Update(int line, int lineCount);
  void Forget() { m_shown = 0; }

 private:
  int m_shown = 0;
};

// The font the edit window starts with: the stored "User Font" when it is a font text, else
// "8.Courier". The whole value is read: a font chosen with a long face name or several attributes
// comes back as it was written.
std::string StartFontText(const std::optional<std::string>& stored);

}  // namespace gw::viewer
