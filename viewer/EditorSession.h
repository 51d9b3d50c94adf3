// What the readme viewer decides about its file: opening, starting a new text, saving, saving
// under another name, and leaving with changed text. The window side is an EditorHost (the
// edit window, message boxes, the file dialog, title and status line); the session keeps the
// current file, how its bytes are written, and whether the next save must ask for a name.
// GUI thread, like the window it serves.
#pragma once

#include "viewer/ViewerText.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gw::viewer {

struct FileChoice {
  bool save = false;
  std::string title;
  std::string button;
  std::string initialPath;
};

class EditorHost {
 public:
  virtual ~EditorHost() = default;
  // A message box as DisplayMessages shows it (string id or 0, text, style); the answer. A
  // question closed without a choice (Escape, its window's Close) answers kAnswerCancel.
  virtual int ShowMessage(std::uint32_t stringId, const std::string& text, int style) = 0;
  // The standard file dialog; nullopt when the user did not choose a file.
  virtual std::optional<std::string> ChooseFile(const FileChoice& choice) = 0;
  virtual bool IsModified() const = 0;
  // The whole text, UTF-8 with LF line ends.
  virtual std::string Text() const = 0;
  // Replaces the whole text and marks it unchanged.
  virtual void SetText(std::string_view text) = 0;
  virtual void MarkUnchanged() = 0;
  virtual void SetTitle(const std::string& frameTitle, const std::string& taskListTitle) = 0;
  virtual void SetStatus(const std::string& text) = 0;
};

enum class Outcome { Done, Cancelled, Failed };

struct OpenOutcome {
  Outcome outcome = Outcome::Done;
  int error = 0;  // errno when Failed (EINVAL: the file is no text)
};

class EditorSession {
 public:
  explicit EditorSession(EditorHost& host) : m_host(host) {}
  EditorSession(const EditorSession&) = delete;
  EditorSession& operator=(const EditorSession&) = delete;

  // Opens `path`, or the file the user chooses when it is null. Nothing changes unless the
  // file was read whole and the user kept or saved any changed text. Shows no message.
  OpenOutcome FileOpen(const std::string* path);
  // FileOpen with the open error shown (the Open command and the command line's file).
  OpenOutcome OpenAndReport(const std::string* path);
  // Clears the text after asking to save changes; false (text kept) when that save did not
  // happen or the question was closed without an answer. With `reset` the text becomes untitled.
  bool FileNew(bool reset);
  // Saves to the current file, or asks for a name first (Save As) when there is none or the
  // next save was marked to ask. Failures show their message and leave the file whole.
  Outcome FileSave();
  Outcome FileSaveAs();
  // Before the program ends: true when it may (nothing changed, the user said No, or the
  // changes were saved); false keeps it open (also when the question was closed unanswered).
  bool ConfirmLeave();

  const std::string& CurrentFile() const { return m_path; }
  const TextFormat& Format() const { return m_format; }

 private:
  Outcome SaveTo(const std::string& path);
  // Asks about changed text: true when it may be replaced (No, or Yes and saved).
  bool KeepOrSaveChanges();
  void UpdateTitleBar(const std::string& text);

  EditorHost& m_host;
  std::string m_path;  // empty for a new text
  TextFormat m_format;
  bool m_newFileExists = false;  // the next save asks for a name
};

}  // namespace gw::viewer
